/* Buffer objects: the flag rules, creation over user memory, allocation,
 * regions, migration to a device; and the runtime context. Every test
 * checks that what the tracked allocation handed out came back. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

#include "log_capture.h"

namespace {

// These are short aliases for the memory flag bits, so the case tables below stay on one line
// each.
constexpr uint32_t CPU = VO_CIPR_MEMORY_CPU_PTR;
constexpr uint32_t HANDLE = VO_CIPR_MEMORY_HANDLE;
constexpr uint32_t ALLOC = VO_CIPR_MEMORY_ALLOCATE_CPU_PTR;
constexpr uint32_t COPY = VO_CIPR_MEMORY_COPY_FROM_USER;
constexpr uint32_t HW = VO_CIPR_MEMORY_HW_ONLY;
constexpr uint32_t CPU_ONLY = VO_CIPR_MEMORY_CPU_ONLY;
constexpr uint32_t MADE = VO_CIPR_MEMORY_ALLOCATED;
constexpr uint32_t USER = VO_CIPR_MEMORY_FROM_USER;

/* Tracked allocations and frees must balance over each test. */
class BufferTest : public ::testing::Test {
protected:
    // The counters are global across tests, so each test is measured from a snapshot taken here.
    void SetUp() override
    {
        allocs_ = g_alloc_counter;
        frees_ = g_free_counter;
    }
    void TearDown() override
    {
        // Fault injection is disarmed before the balance is checked, so a test that arms it does
        // not need to disarm it and cannot leave later tests failing.
        g_alloc_error = -1;
        EXPECT_EQ(g_alloc_counter - allocs_, g_free_counter - frees_) << "tracked memory leaked";
    }
    /* Messages of one level, entry traces left out. */
    static std::vector<std::string> texts(LogCapture const& log, int level)
    {
        std::vector<std::string> out;
        for (auto const& m : log.all())
            if (m.level == level)
                out.push_back(m.text);
        return out;
    }

private:
    int allocs_ = 0;
    int frees_ = 0;
};

// gUserBlock is the only user memory any test lends out. At 512 bytes it covers the largest user
// size used, 300.
char gUserBlock[512];

// Value-initialising the descriptor zeroes every field not set here, including anchor. The pointer
// argument chooses between gUserBlock and null.
vo_cipr_memory userMemory(uint32_t flags, uint32_t size, bool pointer, uint64_t handle)
{
    vo_cipr_memory memory{};
    memory.flags = flags;
    memory.size = size;
    memory.cpu_ptr = pointer ? gUserBlock : nullptr;
    memory.handle = handle;
    return memory;
}

/* A device stand-in: records what the buffer's operations were called with. */
struct FakeDevice {
    int migrations = 0;
    int destroys = 0;
    uint32_t reportedSize = 0;
};

int fakeMigrate(vo_cipr_buffer* buffer)
{
    // The device is reached through the buffer's device_context, so the migration must have stored
    // the ops' context before calling this. Setting device_id to 3 lets the test see that the
    // operation ran.
    static_cast<FakeDevice*>(buffer->device_context)->migrations++;
    buffer->device_id = 3;
    return OSTREL_OK;
}

// The buffer's memory is copied, then its size is replaced by reportedSize and its pointer and
// flags by gUserBlock with CPU | USER. Shrinking reportedSize is how the region bounds check is
// driven.
int fakeGetMemory(vo_cipr_buffer* buffer, vo_cipr_memory* out)
{
    auto* const device = static_cast<FakeDevice*>(buffer->device_context);
    *out = buffer->memory;
    out->size = device->reportedSize;
    out->cpu_ptr = gUserBlock;
    out->flags = CPU | USER;
    return OSTREL_OK;
}

int fakeDestroy(vo_cipr_buffer* buffer)
{
    static_cast<FakeDevice*>(buffer->device_context)->destroys++;
    return OSTREL_OK;
}

// The error is returned unchanged, which shows that vo_cipr_buffer_get_memory passes a device
// failure through as it is.
int failingGetMemory(vo_cipr_buffer*, vo_cipr_memory*) { return OSTREL_ERR_NO_MEMORY; }

} // namespace

TEST_F(BufferTest, FlagRulesOfTheMemoryDescriptor)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool pointer;
        uint64_t handle;
        int status;
        // Each entry is the start of one error message after the function prefix, in the order the
        // messages are logged. A case that breaks several rules lists them all.
        std::vector<std::string> faults; /* error texts after "_validate_buffer_bitfield: " */
    };
    std::string const ptrSetNull = "VO_CIPR_MEMORY_CPU_PTR (set) ptr = ";
    std::string const ptrNotSet = "VO_CIPR_MEMORY_CPU_PTR (not set) ptr = ";
    std::string const beforeAllocation = "memory accessor set before allocation";
    std::string const bothOnly = "Both VO_CIPR_MEMORY_CPU_ONLY and VO_CIPR_MEMORY_HW_ONLY are set at same time, which "
                                 "is the invalid case.";
    std::string const allocPending =
        "VO_CIPR_MEMORY_ALLOCATE_CPU_PTR needs to be unset to acknowledge allocation done!";
    std::string const copyPending = "VO_CIPR_MEMORY_COPY_FROM_USER needs to be unset to acknowledge copy done!";
    std::string const noAccessor = "missing memory accessor or HW_ONLY flag for allocated memory";

    // clang-format off
    Case const cases[] = {
        {"nothing yet", 0, false, 0, OSTREL_OK, {}},
        {"allocation requested", ALLOC, false, 0, OSTREL_OK, {}},
        {"copy requested", ALLOC | COPY, false, 0, OSTREL_OK, {}},
        {"device flags only", 0x10000, false, 0, OSTREL_OK, {}},
        {"cpu flag without pointer", CPU, false, 0, OSTREL_ERR_GENERAL, {ptrSetNull, beforeAllocation}},
        {"pointer without cpu flag", 0, true, 0, OSTREL_ERR_GENERAL, {ptrNotSet}},
        {"handle flag without handle", HANDLE, false, 0, OSTREL_ERR_GENERAL,
         {"VO_CIPR_MEMORY_HANDLE (set) handle = 0", beforeAllocation}},
        {"handle without handle flag", 0, false, 77, OSTREL_ERR_GENERAL,
         {"VO_CIPR_MEMORY_HANDLE (not set) handle = 77"}},
        {"cpu only and hw only", CPU_ONLY | HW, false, 0, OSTREL_ERR_GENERAL, {bothOnly}},
        {"accessor before any memory", CPU, true, 0, OSTREL_ERR_GENERAL, {beforeAllocation}},
        {"allocated, cpu pointer", CPU | MADE, true, 0, OSTREL_OK, {}},
        {"user handle", HANDLE | USER, false, 5, OSTREL_OK, {}},
        {"user pointer and handle", CPU | HANDLE | USER, true, 5, OSTREL_OK, {}},
        {"allocated for hardware only", HW | MADE, false, 0, OSTREL_OK, {}},
        {"allocated without accessor", MADE, false, 0, OSTREL_ERR_GENERAL, {noAccessor}},
        {"allocation not acknowledged", CPU | MADE | ALLOC, true, 0, OSTREL_ERR_GENERAL, {allocPending}},
        {"copy not acknowledged", CPU | USER | COPY, true, 0, OSTREL_ERR_GENERAL, {copyPending}},
        {"everything pending, no accessor", USER | ALLOC | COPY, false, 0, OSTREL_ERR_GENERAL,
         {allocPending, copyPending, noAccessor}},
        {"both only flags on allocated memory", CPU | MADE | CPU_ONLY | HW, true, 0, OSTREL_ERR_GENERAL, {bothOnly}},
        {"pointer flag mismatch on allocated memory", CPU | MADE, false, 0, OSTREL_ERR_GENERAL, {ptrSetNull}},
        {"mismatch and pending allocation, all reported", CPU | MADE | ALLOC, false, 0, OSTREL_ERR_GENERAL,
         {ptrSetNull, allocPending}},
    };
    // clang-format on
    vo_cipr_buffer holder{};
    for (Case const& c : cases) {
        vo_cipr_memory const memory = userMemory(c.flags, 16, c.pointer, c.handle);
        LogCapture log;
        // The same zeroed holder buffer is used for every case. Because a descriptor is given,
        // only the descriptor's flags are judged.
        EXPECT_EQ(_validate_buffer_bitfield(&holder, &memory), c.status) << c.what;
        std::vector<std::string> const errors = texts(log, VO_LOG_COMMON_ERROR);
        // The number of errors must match exactly. For example, "everything pending, no accessor"
        // (USER | ALLOC | COPY with no pointer) must log three errors, so validation reports every
        // broken rule rather than stopping at the first.
        ASSERT_EQ(errors.size(), c.faults.size()) << c.what;
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i].rfind("_validate_buffer_bitfield: " + c.faults[i], 0), 0u)
                << c.what << ": " << errors[i];
        EXPECT_TRUE(log.contains("E:_validate_buffer_bitfield", VO_LOG_COMMON_ENTRY)) << c.what;
    }

    /* Without a descriptor the buffer's own memory is checked. */
    holder.memory.flags = CPU | MADE;
    EXPECT_EQ(_validate_buffer_bitfield(&holder, nullptr), OSTREL_ERR_GENERAL);
    holder.memory.cpu_ptr = gUserBlock;
    EXPECT_EQ(_validate_buffer_bitfield(&holder, nullptr), OSTREL_OK);
    vo_cipr_memory const fine = userMemory(0, 16, false, 0);
    // A null buffer is refused with OSTREL_ERR_ARGUMENT even when the descriptor would pass the
    // rules.
    EXPECT_EQ(_validate_buffer_bitfield(nullptr, &fine), OSTREL_ERR_ARGUMENT);
}

TEST_F(BufferTest, CreationOverUserMemory)
{
    struct Case {
        const char* what;
        uint32_t size;
        uint32_t flags;
        bool withUser;
        vo_cipr_memory user;
        bool created;
        // An empty message means the case must log neither an error nor a warning.
        std::string message; /* logged at `level`; empty: nothing expected */
        int level;
    };
    std::string const create = "vo_cipr_buffer_create: ";
    // anchored is user memory whose anchor already names another buffer. Creation must refuse to
    // build on it.
    vo_cipr_buffer anchorOwner{};
    vo_cipr_memory anchored = userMemory(CPU, 200, true, 0);
    anchored.anchor = &anchorOwner;
    // clang-format off
    Case const cases[] = {
        {"no user memory", 64, 0, false, {}, true, "", 0},
        {"allocation requested", 64, ALLOC, false, {}, true, "", 0},
        {"size 0", 0, ALLOC, false, {}, false, "", 0},
        {"accessor flag requested without memory", 64, CPU, false, {}, false,
         "_validate_buffer_bitfield: memory accessor set before allocation", VO_LOG_COMMON_ERROR},
        {"user block equal", 200, 0, true, userMemory(CPU, 200, true, 0), true, "", 0},
        {"user block larger", 200, 0, true, userMemory(CPU, 300, true, 0), true,
         create + "requested bytes to allocate less than provided user memory in argument, truncating",
         VO_LOG_COMMON_WARNING},
        {"user block smaller", 200, 0, true, userMemory(CPU, 100, true, 0), false,
         create + "requested bytes to allocate more than provided user memory in argument", VO_LOG_COMMON_ERROR},
        {"cpu flag, no pointer", 64, 0, true, userMemory(CPU, 64, false, 0), false,
         create + "user did not provide pointer with VO_CIPR_MEMORY_CPU_PTR", VO_LOG_COMMON_ERROR},
        {"pointer and handle", 64, 0, true, userMemory(CPU | HANDLE, 64, true, 9), false,
         create + "VO_CIPR_MEMORY_CPU_PTR conflict with VO_CIPR_MEMORY_HANDLE", VO_LOG_COMMON_ERROR},
        {"pointer and allocation", 64, ALLOC, true, userMemory(CPU, 64, true, 0), false,
         create + "VO_CIPR_MEMORY_CPU_PTR conflict with VO_CIPR_MEMORY_ALLOCATE_CPU_PTR", VO_LOG_COMMON_ERROR},
        /* Allocation with copy is not allocation only, but the flags then
         * hold requests on memory that exists, which validation refuses. */
        {"pointer, allocation and copy", 64, ALLOC | COPY, true, userMemory(CPU, 64, true, 0), false,
         "_validate_buffer_bitfield: VO_CIPR_MEMORY_ALLOCATE_CPU_PTR needs to be unset", VO_LOG_COMMON_ERROR},
        {"handle flag, handle 0", 64, 0, true, userMemory(HANDLE, 64, false, 0), false,
         create + "user did not provide handle with VO_CIPR_MEMORY_HANDLE", VO_LOG_COMMON_ERROR},
        {"handle and copy", 64, COPY, true, userMemory(HANDLE, 64, false, 4), false,
         create + "VO_CIPR_MEMORY_COPY_FROM_USER conflict!  Copy from user handle not implemented.", VO_LOG_COMMON_ERROR},
        {"handle and allocation", 64, ALLOC, true, userMemory(HANDLE, 64, false, 4), false,
         create + "VO_CIPR_MEMORY_HANDLE conflict with VO_CIPR_MEMORY_ALLOCATE_CPU_PTR", VO_LOG_COMMON_ERROR},
        {"handle", 64, HW, true, userMemory(HANDLE, 64, false, 4), true, "", 0},
        {"neither pointer nor handle", 64, 0, true, userMemory(0, 64, true, 4), false,
         create + "Invalid user memory given as argument!", VO_LOG_COMMON_ERROR},
        {"anchored user memory", 200, 0, true, anchored, false,
         create + "inheriting object from another not supported!", VO_LOG_COMMON_ERROR},
    };
    // clang-format on
    for (Case const& c : cases) {
        LogCapture log;
        // The user descriptor is passed only when withUser is set. Otherwise creation works from
        // the size and flags alone.
        vo_cipr_buffer* const buffer = vo_cipr_buffer_create(c.size, c.flags, c.withUser ? &c.user : nullptr);
        EXPECT_EQ(buffer != nullptr, c.created) << c.what;
        // Every call writes an entry trace, whether it succeeds or not.
        EXPECT_TRUE(log.contains("E:vo_cipr_buffer_create", VO_LOG_COMMON_ENTRY)) << c.what;
        if (!c.message.empty()) {
            EXPECT_TRUE(log.contains(c.message, c.level)) << c.what;
        } else {
            EXPECT_TRUE(texts(log, VO_LOG_COMMON_ERROR).empty() && texts(log, VO_LOG_COMMON_WARNING).empty()) << c.what;
        }
        if (buffer == nullptr)
            continue;
        // The created buffer keeps the requested size even when the user block is larger. For
        // example, a 300-byte block with a request for 200 is recorded as 200, with a truncation
        // warning.
        EXPECT_EQ(buffer->memory.size, c.size) << c.what;
        // A new buffer is its own anchor, and it starts with the common allocate and get_memory
        // operations.
        EXPECT_EQ(buffer->memory.anchor, buffer) << c.what;
        EXPECT_EQ(buffer->allocate, &_cipr_memory_common_allocate) << c.what;
        EXPECT_EQ(buffer->get_memory, &_cipr_memory_common_get_memory) << c.what;
        EXPECT_FALSE(vo_cipr_buffer_is_region(buffer)) << c.what;
        if (c.withUser) {
            // taken is the single accessor the buffer adopted from the user memory. The buffer's
            // flags become that bit plus USER plus the requested flags. For example, the "handle"
            // case gives HANDLE | USER | HW, with a null pointer and handle 4.
            uint32_t const taken = (c.user.flags & CPU) ? CPU : HANDLE;
            EXPECT_EQ(buffer->memory.flags, taken | USER | c.flags) << c.what;
            EXPECT_EQ(buffer->memory.cpu_ptr, taken == CPU ? c.user.cpu_ptr : nullptr) << c.what;
            EXPECT_EQ(buffer->memory.handle, taken == HANDLE ? c.user.handle : 0u) << c.what;
        } else {
            EXPECT_EQ(buffer->memory.flags, c.flags) << c.what;
        }
        // Every created buffer is destroyed so TearDown's balance check holds.
        vo_cipr_buffer_destroy(buffer);
    }

    LogCapture log;
    // Arming injection at the current count makes the very first allocation, the buffer itself,
    // fail. TearDown disarms it.
    g_alloc_error = g_alloc_counter;
    EXPECT_EQ(vo_cipr_buffer_create(64, ALLOC, nullptr), nullptr);
    EXPECT_TRUE(log.contains("could not allocate buf", VO_LOG_COMMON_ERROR));
}

TEST_F(BufferTest, HostMemoryIsAllocatedOnFirstUseAndFreedWithTheBuffer)
{
    // ALLOC only requests storage. No store exists yet, which is why the count is taken after
    // creation.
    vo_cipr_buffer* const buffer = vo_cipr_buffer_create(64, ALLOC, nullptr);
    ASSERT_NE(buffer, nullptr);
    int const allocs = g_alloc_counter;
    vo_cipr_memory memory{};
    // The first get_memory makes exactly one 64-byte store. It clears ALLOC, sets CPU | MADE, and
    // installs the common destroy operation.
    ASSERT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_OK);
    EXPECT_EQ(g_alloc_counter, allocs + 1);
    ASSERT_NE(memory.cpu_ptr, nullptr);
    EXPECT_EQ(memory.size, 64u);
    EXPECT_EQ(memory.flags, CPU | MADE);
    EXPECT_EQ(memory.anchor, buffer);
    EXPECT_EQ(buffer->destroy, &_cipr_memory_common_destroy);
    std::memset(memory.cpu_ptr, 0xA5, 64); /* the whole block is ours */

    vo_cipr_memory again{};
    // A second call returns the same pointer without allocating again.
    ASSERT_EQ(vo_cipr_buffer_get_memory(buffer, &again), OSTREL_OK);
    EXPECT_EQ(again.cpu_ptr, memory.cpu_ptr);
    EXPECT_EQ(g_alloc_counter, allocs + 1);

    LogCapture log;
    // An explicit allocate on a store that already exists fails with OSTREL_ERR_ARGUMENT and logs
    // two errors: one from the common allocate and one from vo_cipr_buffer_allocate.
    EXPECT_EQ(vo_cipr_buffer_allocate(buffer), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("_cipr_memory_common_allocate: already allocated", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("vo_cipr_buffer_allocate: allocation failed", VO_LOG_COMMON_ERROR));

    /* A request that reappears beside a pointer is a fault, not a leak. */
    buffer->memory.flags |= ALLOC;
    log.clear();
    EXPECT_EQ(vo_cipr_buffer_get_memory(buffer, &again), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("ALLOCATE_CPU_PTR not handled but pointer exists!", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("vo_cipr_buffer_get_memory: operation failed", VO_LOG_COMMON_ERROR));
    // ALLOC is cleared again so the destroy below sees a buffer that follows the flag rules.
    buffer->memory.flags &= ~ALLOC;

    int const frees = g_free_counter;
    vo_cipr_buffer_destroy(buffer);
    // Destroying the buffer frees two blocks: its store and the buffer itself.
    EXPECT_EQ(g_free_counter, frees + 2); /* memory and buffer */
}

TEST_F(BufferTest, UserMemoryIsLentNotOwned)
{
    vo_cipr_memory const user = userMemory(CPU, 128, true, 0);
    vo_cipr_buffer* const buffer = vo_cipr_buffer_create(128, 0, &user);
    ASSERT_NE(buffer, nullptr);
    vo_cipr_memory memory{};
    ASSERT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_OK);
    EXPECT_EQ(memory.cpu_ptr, gUserBlock);
    EXPECT_EQ(memory.flags, CPU | USER);
    // No destroy operation is installed for lent memory, so destroying the buffer frees only the
    // buffer.
    EXPECT_EQ(buffer->destroy, nullptr);
    int const frees = g_free_counter;
    vo_cipr_buffer_destroy(buffer);
    EXPECT_EQ(g_free_counter, frees + 1); /* the buffer only */
}

TEST_F(BufferTest, CopyFromUserMakesAnOwnedCopy)
{
    // A pattern of i * 3 lets the memcmp below tell a real copy from zeroed or stale memory.
    for (int i = 0; i < 32; ++i)
        gUserBlock[i] = static_cast<char>(i * 3);
    vo_cipr_memory const user = userMemory(CPU, 32, true, 0);
    vo_cipr_buffer* const buffer = vo_cipr_buffer_create(32, 0, &user);
    ASSERT_NE(buffer, nullptr);
    /* Creation refuses a pending copy beside user memory, so the request
     * is made on the created buffer. */
    buffer->memory.flags |= COPY;
    // Allocation makes a new store, copies the 32 user bytes into it, clears COPY and adds MADE,
    // while USER is kept.
    ASSERT_EQ(vo_cipr_buffer_allocate(buffer), OSTREL_OK);
    EXPECT_NE(buffer->memory.cpu_ptr, gUserBlock);
    EXPECT_EQ(std::memcmp(buffer->memory.cpu_ptr, gUserBlock, 32), 0);
    EXPECT_EQ(buffer->memory.flags, CPU | USER | MADE);
    vo_cipr_buffer_destroy(buffer);
}

// Each case is a flag combination that allocation refuses. The pointer must stay null afterwards,
// and the destroy must still balance the counters.
TEST_F(BufferTest, AllocationFailuresLeaveNothingBehind)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int status;
        const char* message;
    };
    // clang-format off
    Case const cases[] = {
        {"copy without a source", COPY, OSTREL_ERR_GENERAL,
         "_cipr_memory_common_allocate: copy from handle to host only memory notimplemented"},
        {"device flags before migration", ALLOC | 0x10000, OSTREL_ERR_ARGUMENT,
         "_cipr_memory_common_allocate: device memory flags specified, migrate first!"},
    };
    // clang-format on
    for (Case const& c : cases) {
        vo_cipr_buffer* const buffer = vo_cipr_buffer_create(16, c.flags, nullptr);
        ASSERT_NE(buffer, nullptr) << c.what;
        LogCapture log;
        EXPECT_EQ(vo_cipr_buffer_allocate(buffer), c.status) << c.what;
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR)) << c.what;
        EXPECT_EQ(buffer->memory.cpu_ptr, nullptr) << c.what;
        vo_cipr_buffer_destroy(buffer);
    }

    vo_cipr_buffer* const buffer = vo_cipr_buffer_create(16, ALLOC, nullptr);
    ASSERT_NE(buffer, nullptr);
    // Injection armed at the current count refuses the store's allocation during get_memory.
    g_alloc_error = g_alloc_counter;
    vo_cipr_memory memory{};
    EXPECT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_ERR_NO_MEMORY);
    g_alloc_error = -1;
    // ALLOC is still set after the failure, so the request survives. Once injection is disarmed,
    // the next call succeeds.
    EXPECT_EQ(buffer->memory.flags, ALLOC); /* still requested, can be retried */
    EXPECT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_OK);
    vo_cipr_buffer_destroy(buffer);

    EXPECT_EQ(vo_cipr_buffer_allocate(nullptr), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_cipr_buffer_get_memory(nullptr, &memory), OSTREL_ERR_ARGUMENT);
    // A zeroed buffer anchored to itself has no operations at all. Both calls then fail with
    // OSTREL_ERR_INTERNAL instead of calling through a null pointer.
    vo_cipr_buffer bare{};
    bare.memory.anchor = &bare;
    EXPECT_EQ(vo_cipr_buffer_allocate(&bare), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(vo_cipr_buffer_get_memory(&bare, &memory), OSTREL_ERR_INTERNAL);
}

TEST_F(BufferTest, RegionsAreWindowsOnTheirParent)
{
    // The parent is 100 bytes. The regions cover 10..30 and 80..100, and each region starts with a
    // copy of the parent's ALLOC request.
    vo_cipr_buffer* const parent = vo_cipr_buffer_create(100, ALLOC, nullptr);
    ASSERT_NE(parent, nullptr);
    vo_cipr_buffer* const first = vo_cipr_buffer_create_region(parent, 10, 20);
    vo_cipr_buffer* const last = vo_cipr_buffer_create_region(parent, 80, 20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(vo_cipr_buffer_is_region(first));
    EXPECT_EQ(vo_cipr_buffer_get_parent(first), parent);
    EXPECT_EQ(first->memory.flags, ALLOC);
    EXPECT_EQ(first->region_offset, 10u);
    EXPECT_EQ(vo_list_length(parent->regions), 2u);

    /* The parent's store is made on the first request through a region. */
    vo_cipr_memory memory{};
    // The first request, made through the last region, triggers the parent's allocation. The
    // region's view is parent + offset with the region's own size, and its anchor is the region
    // itself.
    ASSERT_EQ(vo_cipr_buffer_get_memory(last, &memory), OSTREL_OK);
    ASSERT_NE(parent->memory.cpu_ptr, nullptr);
    EXPECT_EQ(memory.cpu_ptr, static_cast<char*>(parent->memory.cpu_ptr) + 80);
    EXPECT_EQ(memory.size, 20u);
    EXPECT_EQ(memory.anchor, last);
    ASSERT_EQ(vo_cipr_buffer_get_memory(first, &memory), OSTREL_OK);
    EXPECT_EQ(memory.cpu_ptr, static_cast<char*>(parent->memory.cpu_ptr) + 10);

    struct Refused {
        const char* what;
        vo_cipr_buffer* parent;
        uint32_t offset;
        uint32_t size;
        const char* message;
    };
    // 90 + 20 = 110 exceeds 100. Offset 0xFFFFFFFF plus size 2 would wrap to 1 in 32 bits, yet it
    // is still refused. A region of a region is refused as well. Size 0 and a null parent are
    // refused without a checked message.
    Refused const refused[] = {
        {"past the end", parent, 90, 20,
         "vo_cipr_buffer_create_region: parent buffer size 100 not enough for region requested (offset 90, size 20)"},
        {"offset wraps", parent, 0xFFFFFFFFu, 2, "not enough for region requested"},
        {"region of a region", first, 0, 4, "vo_cipr_buffer_create_region: nested regions are illecal"},
        {"size 0", parent, 0, 0, nullptr},
        {"no parent", nullptr, 0, 4, nullptr},
    };
    for (Refused const& r : refused) {
        LogCapture log;
        EXPECT_EQ(vo_cipr_buffer_create_region(r.parent, r.offset, r.size), nullptr) << r.what;
        if (r.message != nullptr) {
            EXPECT_TRUE(log.contains(r.message, VO_LOG_COMMON_ERROR)) << r.what;
        }
    }
    // Offset 0 with size 100 ends exactly at the parent's end and is accepted.
    vo_cipr_buffer* const whole = vo_cipr_buffer_create_region(parent, 0, 100);
    ASSERT_NE(whole, nullptr);
    vo_cipr_buffer_destroy(whole);

    {
        LogCapture log;
        EXPECT_EQ(vo_cipr_buffer_get_parent(parent), nullptr);
        EXPECT_TRUE(log.contains("vo_cipr_buffer_get_parent: not a child object"));
    }
    /* A region leaves its parent's list when destroyed. */
    vo_cipr_buffer_destroy(first);
    EXPECT_EQ(vo_list_length(parent->regions), 1u);
    EXPECT_EQ(vo_list_data_at(parent->regions, 0), last);
    vo_cipr_buffer_destroy(last);
    EXPECT_EQ(parent->regions, nullptr);
    vo_cipr_buffer_destroy(parent);
}

TEST_F(BufferTest, RegionsOutliveTheirParentWithoutReachingIt)
{
    vo_cipr_buffer* const parent = vo_cipr_buffer_create(64, ALLOC, nullptr);
    ASSERT_NE(parent, nullptr);
    vo_cipr_buffer* const a = vo_cipr_buffer_create_region(parent, 0, 32);
    vo_cipr_buffer* const b = vo_cipr_buffer_create_region(parent, 32, 32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    vo_cipr_memory memory{};
    ASSERT_EQ(vo_cipr_buffer_get_memory(a, &memory), OSTREL_OK);

    LogCapture log;
    // Destroying a parent while regions are alive warns and detaches them: their anchors become
    // null. They still count as regions, but with no parent they cannot reach memory.
    vo_cipr_buffer_destroy(parent);
    EXPECT_TRUE(
        log.contains("vo_cipr_buffer_destroy: parent buffer destroy leaves stale regions", VO_LOG_COMMON_WARNING));
    EXPECT_EQ(a->memory.anchor, nullptr);
    EXPECT_EQ(b->memory.anchor, nullptr);
    EXPECT_TRUE(vo_cipr_buffer_is_region(a));
    EXPECT_EQ(vo_cipr_buffer_get_parent(a), nullptr);
    EXPECT_EQ(vo_cipr_buffer_get_memory(a, &memory), OSTREL_ERR_INTERNAL);

    log.clear();
    // Each orphaned region logs the same warning once when it is destroyed.
    vo_cipr_buffer_destroy(a);
    vo_cipr_buffer_destroy(b);
    EXPECT_EQ(texts(log, VO_LOG_COMMON_WARNING),
              (std::vector<std::string>{"vo_cipr_buffer_destroy: parent already released",
                                        "vo_cipr_buffer_destroy: parent already released"}));

    log.clear();
    // A null buffer is reported as an error instead of being ignored.
    vo_cipr_buffer_destroy(nullptr);
    EXPECT_TRUE(log.contains("vo_cipr_buffer_destroy: NULL pointer given!", VO_LOG_COMMON_ERROR));
}

TEST_F(BufferTest, RegionMissingFromItsParentsListIsReported)
{
    vo_cipr_buffer* const parent = vo_cipr_buffer_create(64, ALLOC, nullptr);
    vo_cipr_buffer* const region = vo_cipr_buffer_create_region(parent, 0, 8);
    ASSERT_NE(region, nullptr);
    // The region is removed from the parent's list by hand. vo_list_remove reports one entry
    // removed, and the destroy below finds no entry to drop and logs an error.
    ASSERT_EQ(vo_list_remove(&parent->regions, region), 1);
    LogCapture log;
    vo_cipr_buffer_destroy(region);
    EXPECT_TRUE(log.contains("vo_cipr_buffer_destroy: region parent reference missing", VO_LOG_COMMON_ERROR));
    vo_cipr_buffer_destroy(parent);
}

TEST_F(BufferTest, MigrationHandsTheBufferToADevice)
{
    FakeDevice device;
    device.reportedSize = 64;
    // The values follow the order the assertions below check: allocate is left null so the buffer
    // keeps its own, then migrate, get_memory, destroy, and the device context.
    vo_cipr_device_ops const ops = {nullptr, fakeMigrate, fakeGetMemory, fakeDestroy, &device};
    vo_cipr_buffer* const buffer = vo_cipr_buffer_create(64, HW, nullptr);
    ASSERT_NE(buffer, nullptr);
    vo_cipr_buffer* const region = vo_cipr_buffer_create_region(buffer, 16, 8);
    ASSERT_NE(region, nullptr);

    {
        LogCapture log;
        // A region is refused even with valid ops, because only a whole buffer can be migrated.
        EXPECT_EQ(vo_cipr_memory_device_migrate_buffer(&ops, region), OSTREL_ERR_ARGUMENT);
        EXPECT_TRUE(
            log.contains("vo_cipr_memory_device_migrate_buffer: buffer regions cannot be independently migrated",
                         VO_LOG_COMMON_ERROR));
    }
    EXPECT_EQ(vo_cipr_memory_device_migrate_buffer(nullptr, buffer), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_cipr_memory_device_migrate_buffer(&ops, nullptr), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_cipr_buffer_get_device_id(buffer), 0u);

    ASSERT_EQ(vo_cipr_memory_device_migrate_buffer(&ops, buffer), OSTREL_OK);
    EXPECT_EQ(device.migrations, 1);
    EXPECT_EQ(vo_cipr_buffer_get_device_id(buffer), 3u);
    EXPECT_EQ(vo_cipr_buffer_get_device_id(nullptr), 0u);
    EXPECT_EQ(buffer->device_context, &device);
    // A null operation in the ops leaves the buffer's current operation in place, while a non-null
    // one replaces it.
    EXPECT_EQ(buffer->allocate, &_cipr_memory_common_allocate); /* null in ops: kept */
    EXPECT_EQ(buffer->get_memory, &fakeGetMemory);

    /* Regions read through the device's operation. */
    vo_cipr_memory memory{};
    // The region reads through the device's get_memory. It gets gUserBlock + 16 with size 8, its
    // own offset and size applied to the store the device reports.
    ASSERT_EQ(vo_cipr_buffer_get_memory(region, &memory), OSTREL_OK);
    EXPECT_EQ(memory.cpu_ptr, gUserBlock + 16);
    EXPECT_EQ(memory.size, 8u);
    // Offset 16 plus size 8 needs 24 bytes, so a reported store of 20 fails with
    // OSTREL_ERR_INTERNAL.
    device.reportedSize = 20; /* the store shrank below offset + size */
    {
        LogCapture log;
        EXPECT_EQ(vo_cipr_buffer_get_memory(region, &memory), OSTREL_ERR_INTERNAL);
        EXPECT_TRUE(log.contains("vo_cipr_buffer_get_memory: memory region doesn't fit in parent store!"));
    }
    /* Memory that breaks the flag rules is not handed out. */
    buffer->get_memory = [](vo_cipr_buffer* b, vo_cipr_memory* out) {
        *out = b->memory;
        // The buffer was created HW only and never given a store, so the copied cpu_ptr is null.
        // That null pointer next to the CPU flag is what validation rejects.
        out->flags = CPU | MADE; /* but no pointer */
        return OSTREL_OK;
    };
    {
        LogCapture log;
        EXPECT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_ERR_GENERAL);
        EXPECT_TRUE(log.contains("vo_cipr_buffer_get_memory: bitfield validation failed for memory returned"));
    }
    buffer->get_memory = failingGetMemory;
    EXPECT_EQ(vo_cipr_buffer_get_memory(buffer, &memory), OSTREL_ERR_NO_MEMORY);

    /* Migrating again without a migrate operation anywhere fails, but the
     * context is replaced all the same. */
    buffer->migrate = nullptr;
    vo_cipr_device_ops const bare = {nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(vo_cipr_memory_device_migrate_buffer(&bare, buffer), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(buffer->device_context, nullptr);
    buffer->device_context = &device;

    vo_cipr_buffer_destroy(region);
    vo_cipr_buffer_destroy(buffer);
    // Destroying the region does not reach the device. Only the buffer's destroy calls
    // fakeDestroy, once.
    EXPECT_EQ(device.destroys, 1);
}

TEST_F(BufferTest, RuntimeContextIsZeroedAndReleased)
{
    LogCapture log;
    // The new context is zeroed and 8 bytes in size. Creation writes an entry trace as the first
    // captured message.
    vo_cipr_context* const context = vo_cipr_create();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->reserved, 0u);
    EXPECT_EQ(sizeof *context, 8u);
    ASSERT_FALSE(log.all().empty());
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ENTRY);
    EXPECT_EQ(log.all()[0].tag, "VO_CIPR_ANDROID[XOS]");
    EXPECT_EQ(log.all()[0].text, "E:vo_cipr_create");
    vo_cipr_destroy(context);

    // With injection armed, the context's own allocation fails and null is returned. TearDown
    // disarms the injection.
    g_alloc_error = g_alloc_counter;
    EXPECT_EQ(vo_cipr_create(), nullptr);
}
