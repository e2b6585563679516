/* The runtime layer: the diagnostics sink, tracked allocation with its
 * counters and fault injection, the bounded helpers and the stream
 * wrappers. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include <ostrel/vo_cipr.h>
#include <ostrel/vo_log_common.h>

#include "log_capture.h"

namespace {

/* Puts the fault-injection value back whatever the test does. */
struct AllocErrorGuard {
    // -1 disarms fault injection, as the end of InjectedFaultRefusesEveryAllocationWhileItMatches
    // shows. Resetting it in a destructor also covers a test that stops early on a failed ASSERT,
    // so later tests are not left with allocations refused.
    ~AllocErrorGuard() { g_alloc_error = -1; }
};

/* A sink of its own, to see what reaches a sink installed later. */
int gLateSinkCalls = 0;
// The sink only counts its calls, so a test can tell whether a message logged before the sink was
// installed ever reaches it.
void lateSink(int, const char*, const char*) { ++gLateSinkCalls; }

} // namespace

TEST(DiagnosticsSink, DeliversLevelTagAndFormattedText)
{
    LogCapture log;
    // The format string and its arguments are expanded before delivery, and the level and tag
    // arrive unchanged in a single message.
    vo_log_common_debug(VO_LOG_COMMON_WARNING, "TEST[XOS]", "value %d of %s", 42, "width");
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_WARNING);
    EXPECT_EQ(log.all()[0].tag, "TEST[XOS]");
    EXPECT_EQ(log.all()[0].text, "value 42 of width");
}

TEST(DiagnosticsSink, CutsOverlongMessagesAtTheLimit)
{
    // Each message is cut to limit characters. For example, a text of limit + 1 characters loses
    // its last character, the marker 'E'. A text of 3 * VO_LOG_COMMON_MAX_MESSAGE characters also
    // arrives as exactly limit characters, and an empty text arrives empty but still as one
    // message.
    size_t const limit = VO_LOG_COMMON_MAX_MESSAGE - 1; /* room for the zero */
    struct Case {
        size_t length;
        size_t delivered;
    };
    Case const cases[] = {{0, 0}, {limit, limit}, {limit + 1, limit}, {3 * VO_LOG_COMMON_MAX_MESSAGE, limit}};
    for (Case const& c : cases) {
        std::string text(c.length, 'x');
        if (!text.empty())
            text.back() = 'E'; /* shows whether the tail got through */
        LogCapture log;
        vo_log_common_debug(VO_LOG_COMMON_INFO, "TEST[XOS]", "%s", text.c_str());
        ASSERT_EQ(log.all().size(), 1u) << c.length;
        EXPECT_EQ(log.all()[0].text, text.substr(0, c.delivered)) << c.length;
    }
}

// gLateSinkCalls is a global, so it is reset first in case another test has already called
// lateSink.
TEST(DiagnosticsSink, WithoutSinkNothingIsDeliveredNorKept)
{
    gLateSinkCalls = 0;
    vo_log_common_set_sink(nullptr);
    vo_log_common_debug(VO_LOG_COMMON_ERROR, "TEST[XOS]", "dropped %d", 1);
    vo_log_common_set_sink(&lateSink);
    // The message logged while no sink was set is not held back for the sink installed afterwards:
    // the count stays 0.
    EXPECT_EQ(gLateSinkCalls, 0);
    vo_log_common_debug(VO_LOG_COMMON_ERROR, "TEST[XOS]", "seen");
    EXPECT_EQ(gLateSinkCalls, 1);
    // The sink is cleared again so lateSink does not stay installed for the tests that follow.
    vo_log_common_set_sink(nullptr);
    vo_log_common_debug(VO_LOG_COMMON_ERROR, "TEST[XOS]", "dropped again");
    EXPECT_EQ(gLateSinkCalls, 1);
}

TEST(TrackedMemory, AllocationsAreCountedAndTraced)
{
    LogCapture log;
    // The counters are global and shared by every test, so the checks compare against a snapshot
    // rather than against fixed values.
    int const allocs = g_alloc_counter;
    int const frees = g_free_counter;

    void* const plain = vo_cipr_malloc(16, "testCaller", __FILE__, __LINE__);
    void* const zeroed = vo_cipr_calloc(4, 8, "testCaller", __FILE__, __LINE__);
    void* const aligned = vo_cipr_alloc_aligned(100, 64, "testCaller", __FILE__, __LINE__);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(zeroed, nullptr);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 64, 0u);
    unsigned char const zeros[32] = {};
    // calloc(4, 8) must hand out 32 bytes, all of them zero.
    EXPECT_EQ(std::memcmp(zeroed, zeros, sizeof zeros), 0);
    EXPECT_EQ(g_alloc_counter, allocs + 3);

    // Every message captured during the allocations is an allocation trace with the allocator's
    // tag.
    for (auto const& m : log.all()) {
        EXPECT_EQ(m.level, VO_LOG_COMMON_ALLOC);
        EXPECT_EQ(m.tag, "CIPR_ALLOC[XOS]");
    }
    // The traces end with the returned pointer, which changes from run to run, so only the text
    // before it is matched.
    EXPECT_TRUE(log.contains("E:vo_cipr_malloc size 16 from testCaller res ptr: "));
    EXPECT_TRUE(log.contains("E:vo_cipr_calloc nmemb 4 size 8 from testCaller res ptr: "));
    EXPECT_TRUE(log.contains("E:vo_cipr_alloc_aligned size 100 with alignment 64 from testCaller res ptr: "));

    vo_cipr_free(plain, "testCaller");
    vo_cipr_free(zeroed, "testCaller");
    vo_cipr_free(aligned, "testCaller");
    EXPECT_EQ(g_free_counter, frees + 3);
    EXPECT_TRUE(log.contains("E:vo_cipr_free ptr "));
}

// Freeing null still writes one trace naming the caller, but it does not count as a free.
TEST(TrackedMemory, FreeOfNullIsTracedButNotCounted)
{
    LogCapture log;
    int const frees = g_free_counter;
    vo_cipr_free(nullptr, "testCaller");
    EXPECT_EQ(g_free_counter, frees);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ALLOC);
    EXPECT_NE(log.all()[0].text.find("E:vo_cipr_free ptr "), std::string::npos);
    EXPECT_NE(log.all()[0].text.find(" from testCaller"), std::string::npos);
}

TEST(TrackedMemory, InjectedFaultRefusesEveryAllocationWhileItMatches)
{
    AllocErrorGuard guard;
    int const allocs = g_alloc_counter;

    /* n = current count: the very next allocation fails, and so do the
     * ones after it, since a failure does not move the counter. */
    g_alloc_error = g_alloc_counter;
    // While armed, vo_cipr_check_alloc_error reports 1 for the pending allocation.
    EXPECT_EQ(vo_cipr_check_alloc_error(1), 1);
    EXPECT_EQ(vo_cipr_malloc(8, "testCaller", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(vo_cipr_malloc(8, "testCaller", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(vo_cipr_calloc(1, 8, "testCaller", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(vo_cipr_alloc_aligned(8, 16, "testCaller", __FILE__, __LINE__), nullptr);
    // None of the refused calls moved the counter, which is why the same value of g_alloc_error
    // keeps matching.
    EXPECT_EQ(g_alloc_counter, allocs);

    /* n = current count + 1: one more succeeds, then they fail. */
    g_alloc_error = g_alloc_counter + 1;
    void* const first = vo_cipr_malloc(8, "testCaller", __FILE__, __LINE__);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(vo_cipr_malloc(8, "testCaller", __FILE__, __LINE__), nullptr);
    // The successful block is freed so the counters stay balanced for the fixtures that compare
    // them.
    vo_cipr_free(first, "testCaller");

    g_alloc_error = -1;
    EXPECT_EQ(vo_cipr_check_alloc_error(1), 0);
    void* const again = vo_cipr_malloc(8, "testCaller", __FILE__, __LINE__);
    EXPECT_NE(again, nullptr);
    vo_cipr_free(again, "testCaller");
}

// An alignment of 3 is not a power of two. The call returns null without counting an allocation
// and without writing even a trace.
TEST(TrackedMemory, BadAlignmentFailsQuietlyAndUncounted)
{
    LogCapture log;
    int const allocs = g_alloc_counter;
    EXPECT_EQ(vo_cipr_alloc_aligned(64, 3, "testCaller", __FILE__, __LINE__), nullptr);
    EXPECT_EQ(g_alloc_counter, allocs);
    EXPECT_TRUE(log.all().empty());
}

// vo_cipr_pagesize must report the same value as the system's sysconf(_SC_PAGESIZE).
TEST(TrackedMemory, PageSizeIsTheSystems) { EXPECT_EQ(vo_cipr_pagesize(), static_cast<size_t>(sysconf(_SC_PAGESIZE))); }

// The number of bytes copied is min(dstSize, srcSize), and a warning is logged only when dstSize <
// srcSize. For example, dst 4 and src 8 copies "abcd" and warns; dst 16 and src 8 copies all 8
// bytes without a warning; dst 0 copies nothing and warns.
TEST(BoundedHelpers, MemcopyCopiesTheSmallerSizeAndWarnsWhenCut)
{
    struct Case {
        size_t dstSize;
        size_t srcSize;
        size_t copied;
        bool warns;
    };
    Case const cases[] = {{4, 8, 4, true}, {8, 8, 8, false}, {16, 8, 8, false}, {0, 8, 0, true}};
    char const src[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    for (Case const& c : cases) {
        char dst[16];
        // Filling the buffer with '.' first shows every byte past the copied count was left
        // untouched.
        std::memset(dst, '.', sizeof dst);
        LogCapture log;
        // The destination is returned in every case, including a zero-byte copy.
        EXPECT_EQ(vo_cipr_memcopy(dst, c.dstSize, src, c.srcSize), dst);
        EXPECT_EQ(std::memcmp(dst, src, c.copied), 0) << c.dstSize;
        for (size_t i = c.copied; i < sizeof dst; ++i)
            EXPECT_EQ(dst[i], '.') << "byte " << i << " written with dst size " << c.dstSize;
        EXPECT_EQ(log.contains("vo_cipr_memcopy: destination size is smaller than source size, potential coding "
                               "error",
                               VO_LOG_COMMON_WARNING),
                  c.warns)
            << c.dstSize;
        if (c.warns) {
            // The warning is the first message captured and carries the allocator's tag.
            EXPECT_EQ(log.all()[0].tag, "CIPR_ALLOC[XOS]");
        }
    }
}

TEST(BoundedHelpers, MemcopyToleratesOverlapAndNull)
{
    char text[] = "abcdef";
    // Copying "abcde" onto text + 1 yields "aabcde", the result of a copy that tolerates overlap.
    vo_cipr_memcopy(text + 1, 5, text, 5);
    EXPECT_STREQ(text, "aabcde");
    EXPECT_EQ(vo_cipr_memcopy(nullptr, 4, "abcd", 4), nullptr);
}

// At most min(size, count) bytes are written, including the terminating zero, and a warning is
// logged only when size < count. For example, size 8 and count 16 keeps "0123456" plus the zero
// and warns; size 4 and count 8 keeps "012" and warns.
TEST(BoundedHelpers, SnprintfWritesAtMostTheSmallerSize)
{
    struct Case {
        size_t size;
        size_t count;
        const char* written;
        bool warns;
    };
    /* "0123456789" needs 11 bytes; vsnprintf answers 10 whatever it kept. */
    Case const cases[] = {
        {8, 16, "0123456", true}, {16, 8, "0123456", false}, {16, 16, "0123456789", false}, {4, 8, "012", true}};
    for (Case const& c : cases) {
        char buffer[32];
        // The 'X' fill shows that nothing at or past the bound was written.
        std::memset(buffer, 'X', sizeof buffer);
        LogCapture log;
        // The return value is always 10, the full formatted length, no matter how much of the text
        // was kept.
        EXPECT_EQ(vo_cipr_snprintf_s(buffer, c.size, c.count, "%s%d", "01234", 56789), 10);
        EXPECT_STREQ(buffer, c.written);
        size_t const bound = c.size < c.count ? c.size : c.count;
        for (size_t i = bound; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'X') << "byte " << i << " written with size " << c.size << " count " << c.count;
        EXPECT_EQ(log.contains("vo_cipr_snprintf_s: destination size is smaller than source size, potential coding "
                               "error",
                               VO_LOG_COMMON_WARNING),
                  c.warns);
        if (c.warns) {
            // This warning comes from the string helper, so it carries a different tag from
            // vo_cipr_memcopy's warning.
            EXPECT_EQ(log.all()[0].tag, "CIPR_STRING[XOS]");
        }
    }
}

TEST(BoundedHelpers, Strnlen)
{
    // The length is capped at the bound, and a null string has length 0.
    EXPECT_EQ(vo_cipr_strnlen("abcdef", 4), 4u);
    EXPECT_EQ(vo_cipr_strnlen("ab", 4), 2u);
    EXPECT_EQ(vo_cipr_strnlen(nullptr, 4), 0u);
}

TEST(StreamWrappers, RoundTripAndErrorState)
{
    char path[] = "/tmp/ostrel_stream_XXXXXX";
    // mkstemp creates a unique file. Its descriptor is closed at once because the file is reopened
    // through the wrapper.
    int const fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);

    void* out = vo_cipr_fopen(path, "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(vo_cipr_fwrite("graph data", 1, 10, out), 10u);
    EXPECT_EQ(vo_cipr_ftell(out), 10);
    /* Reading a write-only stream sets its error indicator. */
    char scratch[4];
    // The read on the write-only stream returns 0 items and sets the error indicator.
    // vo_cipr_clearerr then resets it before the stream is closed.
    EXPECT_EQ(vo_cipr_fread(scratch, 1, sizeof scratch, out), 0u);
    EXPECT_NE(vo_cipr_ferror(out), 0);
    vo_cipr_clearerr(out);
    EXPECT_EQ(vo_cipr_ferror(out), 0);
    EXPECT_EQ(vo_cipr_fclose(out), 0);

    void* in = vo_cipr_fopen(path, "r");
    ASSERT_NE(in, nullptr);
    // Offset 6 skips "graph ". The 8-byte read returns only the 4 bytes of "data", and a short
    // read at end of file does not set the error indicator.
    EXPECT_EQ(vo_cipr_fseek(in, 6, SEEK_SET), 0);
    // text is zero-filled so it stays a terminated string after a 4-byte read, which EXPECT_STREQ
    // needs.
    char text[8] = {};
    EXPECT_EQ(vo_cipr_fread(text, 1, sizeof text, in), 4u);
    EXPECT_STREQ(text, "data");
    EXPECT_EQ(vo_cipr_ferror(in), 0);
    EXPECT_EQ(vo_cipr_fclose(in), 0);
    // The temporary file is removed so repeated runs do not leave files behind.
    std::remove(path);

    // An open that fails returns null, and fclose and fread given a null stream return EOF and 0.
    EXPECT_EQ(vo_cipr_fopen("/nonexistent-dir/none.xml", "r"), nullptr);
    EXPECT_EQ(vo_cipr_fclose(nullptr), EOF);
    EXPECT_EQ(vo_cipr_fread(text, 1, 1, nullptr), 0u);
}
