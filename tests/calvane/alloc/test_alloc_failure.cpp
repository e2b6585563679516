// libcalvane when memory runs out: every allocation of a parse fails in turn.
// The structure may come back with sections missing, but never with a leak,
// a double release or a section lost without a level-0 "no memory" message.
//
// This binary replaces malloc and its kin to fail the n-th allocation, so it
// is built only without the sanitizers (which bring their own); it counts
// live blocks itself to find leaks.
#include "blob_builder.h"
#include "section_records.h"

#include <calvane/calvane.h>
#include <vo_log/vo_log.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>

#include "malloc_failure.h"

// Messages kept without allocating, so that listening does not shift the
// allocation count.
struct Message {
    int level;
    char text[240];
};
Message g_messages[512];
size_t g_message_count = 0;

void capture(int level, const char* text, void*)
{
    if (g_message_count == std::size(g_messages))
        return;
    Message& m = g_messages[g_message_count++];
    m.level = level;
    std::strncpy(m.text, text, sizeof m.text - 1);
    m.text[sizeof m.text - 1] = '\0';
}

bool heard(int level, const char* text)
{
    for (size_t i = 0; i < g_message_count; ++i) {
        if (g_messages[i].level == level && std::strstr(g_messages[i].text, text) != nullptr)
            return true;
    }
    return false;
}

const char* const kSlotNames[] = {
#define ALLOC_TEST_SLOT_NAME(type, name, holds, within, what) #name,
    CMC_SLOTS(ALLOC_TEST_SLOT_NAME)
#undef ALLOC_TEST_SLOT_NAME
};

using Filled = std::array<bool, CMC_SLOT_COUNT>; // no heap: counted blocks stay put

// Which slots hold something, in slot order.
Filled filled(const cmc_t& cmc)
{
    Filled out{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&cmc);
    static const unsigned char zero[sizeof(void*)] = {};
    for (size_t i = 0; i < CMC_SLOT_COUNT; ++i)
        out[i] = std::memcmp(bytes + i * sizeof(void*), zero, sizeof zero) != 0;
    return out;
}

// A digest of the lens-shading planes (0 without them), taken without
// allocating.
uint64_t lens_shading_digest(const cmc_t& cmc)
{
    const cmc_lens_shading4x4* t = cmc.lens_shading4x4;
    if (t == nullptr)
        return 0;
    uint64_t h = 1469598103934665603ull;
    const size_t n = static_cast<size_t>(t->width) * t->height;
    for (uint16_t i = 0; i < t->table_count; ++i) {
        for (int cell = 0; cell < 16; ++cell) {
            const uint16_t* plane = t->entries[i].plane[cell / 4][cell % 4];
            for (size_t k = 0; plane != nullptr && k < n; ++k)
                h = (h ^ plane[k]) * 1099511628211ull;
        }
    }
    return h;
}

class CalvaneAllocationFailure : public testing::Test {
protected:
    void SetUp() override
    {
        vo_log_set_handler(&capture, nullptr);
        calvane_set_diagnostics(1); // errors, and the unusable module memory
    }
    void TearDown() override
    {
        calvane_set_diagnostics(-1);
        vo_log_set_handler(nullptr, nullptr);
    }

    // Fails every allocation of a parse of blob in turn.
    // expected: a slot the blob fills when memory is plentiful.
    void sweep(const char* name, const CalvaneBlob::Bytes& blob, const cmc_blob& nvm_desc, size_t expected);

    // Runs one init, failing allocation fail_at (0: none); nothing is
    // allocated by the test itself meanwhile.
    cmc_t* init(long fail_at, const cmc_blob* cmc, const cmc_blob* nvm)
    {
        g_message_count = 0;
        g_allocations = 0;
        g_fail_at = fail_at;
        g_failed = false;
        g_armed = true;
        cmc_t* result = calvane_init_v1(cmc, nvm);
        g_armed = false;
        return result;
    }
};

TEST_F(CalvaneAllocationFailure, EveryFailureCostsOnlyWhatIsReported)
{
    using CalvaneBlob::Record;
    // The sample, and the forms it lacks: a legacy record 3 converted into a
    // record 31, and a stored record 34.
    const CalvaneBlob::Record34Entry curve{0, 1, {{1.0f, 2.0f, 3, 4, 5}}, {{0.5f, 6}}, true, 0x77};
    const struct {
        const char* name;
        CalvaneBlob::Bytes blob;
        size_t slot; // one section it must yield
        // clang-format off
    } cases[] = {
        {"sample", CalvaneBlob::sample_blob(), offsetof(cmc_t, record_29_planes)},
        {"record 3 and a stored record 34",
         CalvaneBlob::build_blob({Record(3).u32(8, 2).u32(12, 7).u32(16, 0x18000).u32(28, 8).length(48),
                                  CalvaneBlob::record34({curve, curve})}),
         offsetof(cmc_t, record_31)},
    };
    // clang-format on
    const CalvaneBlob::Bytes nvm = CalvaneBlob::sample_nvm();
    const cmc_blob nvm_desc{nvm.data(), static_cast<uint32_t>(nvm.size())};
    for (const auto& c : cases)
        sweep(c.name, c.blob, nvm_desc, c.slot / sizeof(void*));
}

void CalvaneAllocationFailure::sweep(const char* name, const CalvaneBlob::Bytes& blob, const cmc_blob& nvm_desc,
                                     size_t expected)
{
    SCOPED_TRACE(name);
    const cmc_blob blob_desc{blob.data(), static_cast<uint32_t>(blob.size())};

    const long live_before = g_live;
    cmc_t* uncorrected = init(0, &blob_desc, nullptr);
    ASSERT_NE(uncorrected, nullptr);
    const uint64_t as_characterized = lens_shading_digest(*uncorrected);
    calvane_deinit(uncorrected);
    cmc_t* reference = init(0, &blob_desc, &nvm_desc);
    ASSERT_NE(reference, nullptr);
    const long total = g_allocations;
    const Filled full = filled(*reference);
    const uint64_t corrected = lens_shading_digest(*reference);
    calvane_deinit(reference);
    // The module's lens-shading correction runs in every case that has
    // lens shading, and memory can run out inside it.
    const bool corrects = corrected != as_characterized;
    int correction_failures = 0;
    ASSERT_EQ(g_live, live_before) << "the plain parse leaks";
    EXPECT_EQ(g_message_count, 0u) << "parses without errors: " << g_messages[0].text;
    ASSERT_TRUE(full[expected]) << kSlotNames[expected];
    ASSERT_TRUE(full[offsetof(cmc_t, record_34) / sizeof(void*)]);

    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
        const long live_at_start = g_live;
        cmc_t* cmc = init(n, &blob_desc, &nvm_desc);
        const bool failed = g_failed;
        const bool built = cmc != nullptr;
        Filled now{};
        uint64_t digest = 0;
        if (built) {
            now = filled(*cmc);
            digest = lens_shading_digest(*cmc);
        }
        calvane_deinit(cmc);
        // Taken before any expectation can allocate a failure report.
        const long leaked = g_live - live_at_start;

        ASSERT_TRUE(failed);
        EXPECT_EQ(leaked, 0) << "blocks leaked";
        if (!built) {
            EXPECT_TRUE(heard(0, "no memory for the characterization structure"));
            continue;
        }
        std::string lost;
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_FALSE(now[i] && !full[i]) << kSlotNames[i] << " filled only when memory runs out";
            if (full[i] && !now[i])
                lost += std::string(lost.empty() ? "" : ", ") + kSlotNames[i];
        }
        if (!lost.empty())
            EXPECT_TRUE(heard(0, "no memory")) << "lost without a word: " << lost;
        else // nothing lost: the module-memory data or its correction was what went
            EXPECT_TRUE(heard(0, "no memory") || heard(1, "module-memory data unusable"));
        // When the correction is what ran out of memory, the lens shading
        // stays as the blob gave it, not half corrected.
        if (heard(0, "no memory for the module's lens-shading tables")) {
            EXPECT_TRUE(corrects);
            EXPECT_EQ(digest, as_characterized);
            ++correction_failures;
        }
    }
    if (corrects) {
        EXPECT_GT(correction_failures, 0) << "no allocation of the correction was failed";
    }
}

TEST_F(CalvaneAllocationFailure, OthersSetReportsItsFailureAlways)
{
    calvane_set_diagnostics(-1);
    const CalvaneBlob::Bytes blob = CalvaneBlob::sample_blob();
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    cmc_t target{};
    g_message_count = 0;
    g_allocations = 0;
    g_fail_at = 1;
    g_failed = false;
    g_armed = true;
    vo_welkob_others_parser_init(&desc, &target);
    g_armed = false;
    EXPECT_TRUE(g_failed);
    EXPECT_EQ(target.others, nullptr);
    EXPECT_TRUE(heard(0, "memcpy_s: nullptr received"));
}

} // namespace

namespace {

// Record 22 of version 102 loses only its items when memory for them runs
// out: the grids, blocks and counts stay, the item count and the float
// before it become 0.
TEST_F(CalvaneAllocationFailure, DistortionKeepsItsGridsWithoutItems)
{
    CalvaneBlob::Distortion d;
    d.width = 2;
    d.height = 2;
    d.entries = {{1, {1, 2, 3, 4}, {5, 6, 7, 8}}};
    d.blocks.resize(1);
    d.f_v102 = 2.0f;
    d.items = {{1.0f, 2.0f, 3, {4, 5}}, {6.0f, 7.0f, 8, {9}}};
    d.item_tail.assign(48, 1);
    const CalvaneBlob::Bytes blob = CalvaneBlob::build_blob({CalvaneBlob::record22(d, 102)});
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};

    cmc_t* reference = init(0, &desc, nullptr);
    ASSERT_NE(reference, nullptr);
    const long total = g_allocations;
    calvane_deinit(reference);

    int fallbacks = 0;
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(total) + " fails");
        const long live_at_start = g_live;
        cmc_t* cmc = init(n, &desc, nullptr);
        if (cmc == nullptr)
            continue; // the structure itself
        const cmc_geometric_distortion2_wfov* g = cmc->geometric_distortion2_wfov;
        bool fallback = false, whole = false, intact = false;
        if (g != nullptr) {
            whole = g->item_count == 2 && g->items != nullptr && g->item_tail != nullptr && g->f_v102 == 2.0f;
            fallback = g->item_count == 0 && g->items == nullptr && g->item_tail == nullptr && g->f_v102 == 0.0f;
            intact =
                g->entry_count == 1 && g->entries[0].plane_b[3] == 8 && g->block_count == 1 && g->blocks != nullptr;
        }
        calvane_deinit(cmc);
        const long leaked = g_live - live_at_start;

        EXPECT_EQ(leaked, 0);
        EXPECT_TRUE(heard(0, "no memory"));
        if (g == nullptr)
            continue; // the grids themselves could not be had
        EXPECT_TRUE(intact);
        EXPECT_TRUE(fallback) << "an item allocation failed, yet items remain";
        EXPECT_FALSE(whole);
        fallbacks += fallback;
    }
    // The item array, each value list and the bytes after the items.
    EXPECT_EQ(fallbacks, 4);
}

// Record 24 refuses with 4 when memory runs out and leaves the record to its
// caller, who releases it once.
TEST_F(CalvaneAllocationFailure, Record24RefusesWithFour)
{
    const CalvaneBlob::Bytes record = CalvaneBlob::record24(1, 2, 3, {{1, 0, {5, 6}}, {2, 0, {7}}}).bytes();
    for (long n = 1; n <= 4; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        cmc_t* cmc = static_cast<cmc_t*>(std::calloc(1, sizeof(cmc_t)));
        void* copy = std::malloc(record.size());
        std::memcpy(copy, record.data(), record.size());
        const long live_before = g_live;
        g_message_count = 0;
        g_allocations = 0;
        g_fail_at = n;
        g_failed = false;
        g_armed = true;
        const int rc = cmc_parse(copy, cmc, nullptr);
        g_armed = false;
        EXPECT_TRUE(g_failed);
        EXPECT_EQ(rc, 4);
        EXPECT_EQ(g_live, live_before) << "the handler kept or freed something";
        EXPECT_EQ(cmc->record_24_set, nullptr);
        EXPECT_TRUE(heard(0, "no memory"));
        std::free(copy); // the caller's release, the only one
        calvane_deinit(cmc);
    }
}

} // namespace
