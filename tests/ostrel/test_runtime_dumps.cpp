/* Debug dumps written to a temporary directory, and trace markers when
 * the marker file cannot be opened. */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, because
// the failed stream yields no characters.
std::string readFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Any path that stat accepts counts, device files such as /dev/full included, not only regular
// files.
bool exists(std::string const& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A directory that cannot be opened returns false, so a missing directory is never reported as
// empty. Every entry other than "." and ".." counts, whatever its type.
bool isEmptyDirectory(std::string const& path)
{
    DIR* const dir = opendir(path.c_str());
    if (dir == nullptr)
        return false;
    int entries = 0;
    while (struct dirent const* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++entries;
    closedir(dir);
    return entries == 0;
}

/* A fresh directory, removed with what the test left in it; the dump
 * directory setting is pointed at it and put back afterwards. */
class DumpTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the X characters of the pattern in place, so after the call the array holds
    // the real directory name. The current dump path is saved so TearDown can put it back.
    void SetUp() override
    {
        char pattern[] = "/tmp/ostrel_dump_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        savedPath_ = g_vo_log_dump_path;
    }
    // The dump path is restored before the directory goes, so no later test inherits a path into a
    // removed directory. The name is single-quoted for the shell; a mkdtemp name contains no
    // quote.
    void TearDown() override
    {
        setDumpPath(savedPath_);
        std::string const command = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // The strict less-than leaves at least one byte for the terminating zero. Clearing the whole
    // array first drops the tail of a longer earlier path.
    static void setDumpPath(std::string const& path)
    {
        ASSERT_LT(path.size(), sizeof g_vo_log_dump_path);
        std::memset(g_vo_log_dump_path, 0, sizeof g_vo_log_dump_path);
        std::memcpy(g_vo_log_dump_path, path.data(), path.size());
    }

    std::string dir_;
    std::string savedPath_;
};

/* Back in the former working directory whatever the test does. */
class WorkingDirectoryGuard {
public:
    // getcwd with a null buffer and size 0 allocates the name, which is copied and then freed. If
    // it fails, "/" is used as the way back. ok() reports whether the chdir worked; the destructor
    // changes back either way.
    explicit WorkingDirectoryGuard(std::string const& dir)
    {
        char* const old = getcwd(nullptr, 0);
        old_ = old != nullptr ? old : "/";
        std::free(old);
        ok_ = chdir(dir.c_str()) == 0;
    }
    ~WorkingDirectoryGuard() { EXPECT_EQ(chdir(old_.c_str()), 0); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

/* Tracing switched on or off for one test. */
class TraceLevelGuard {
public:
    // The global level is saved before it is overwritten and restored on destruction, so a failing
    // test does not leave tracing switched on.
    explicit TraceLevelGuard(int level) : saved_(g_vo_trace_level) { g_vo_trace_level = level; }
    ~TraceLevelGuard() { g_vo_trace_level = saved_; }

private:
    int saved_;
};

const char kMarkerFile[] = "/sys/kernel/debug/tracing/trace_marker";

// Probes whether the marker file can be opened for writing. The trace tests use this to decide
// which of the two machine cases they can check, and skip the other.
bool markerFileOpens()
{
    int const fd = open(kMarkerFile, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Counts only exact-text messages at error level carrying the trace tag "VO_LOG[XOS]". That tag
// differs from the dump tag "cipr_dump[XOS]", so dump messages never match.
int errorCount(LogCapture const& log, std::string const& text)
{
    int count = 0;
    for (auto const& m : log.all())
        if (m.text == text && m.level == VO_LOG_COMMON_ERROR && m.tag == "VO_LOG[XOS]")
            ++count;
    return count;
}

} // namespace

// The block holds a zero byte, 0xFF, 0x80 and a newline, so any text-mode or string-length
// handling would change the bytes that are read back.
TEST_F(DumpTest, BlockIsWrittenToTheNamedFile)
{
    std::string const path = dir_ + "/block.bin";
    unsigned char const data[] = {0x00, 0x01, 0xFF, 0x7F, 0x80, '\n'};
    LogCapture log;
    EXPECT_EQ(vo_dump_to_file(path.c_str(), data, sizeof data), OSTREL_OK);
    EXPECT_EQ(readFile(path), std::string(reinterpret_cast<const char*>(data), sizeof data));
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_INFO);
    EXPECT_EQ(log.all()[0].tag, "cipr_dump[XOS]");
    EXPECT_EQ(log.all()[0].text, "vo_dump_to_file: successfully created dump file " + path);

    /* An existing file is replaced, not appended to. */
    EXPECT_EQ(vo_dump_to_file(path.c_str(), "ab", 2), OSTREL_OK);
    EXPECT_EQ(readFile(path), "ab");
}

// Every argument check fails before any file is created, which is why the path must still be
// absent afterwards.
TEST_F(DumpTest, RefusedArgumentsAndUnwritableFiles)
{
    std::string const path = dir_ + "/never.bin";
    char const data[4] = {1, 2, 3, 4};
    EXPECT_EQ(vo_dump_to_file(path.c_str(), nullptr, 4), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_dump_to_file(path.c_str(), data, 0), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_dump_to_file(nullptr, data, 4), OSTREL_ERR_ARGUMENT);
    EXPECT_FALSE(exists(path));

    std::string const missingDir = dir_ + "/missing/never.bin";
    LogCapture log;
    EXPECT_EQ(vo_dump_to_file(missingDir.c_str(), data, 4), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("vo_dump_to_file: failed to create file " + missingDir, VO_LOG_COMMON_ERROR));
    // The failure message is the first one captured after the LogCapture was created.
    EXPECT_EQ(log.all()[0].tag, "cipr_dump[XOS]");

    /* /dev/full takes the buffered block and fails when it is flushed:
     * a dump that never reached the file is not reported as written. */
    if (exists("/dev/full")) {
        log.clear();
        EXPECT_EQ(vo_dump_to_file("/dev/full", data, 4), OSTREL_ERR_GENERAL);
        EXPECT_TRUE(log.contains("vo_dump_to_file: error occurs during writing file /dev/full", VO_LOG_COMMON_ERROR));
        EXPECT_FALSE(log.contains("successfully"));
    }
}

// The terminal's low byte picks the name. 17, 18 and 19 give dvs_mv levels 0 to 2, and 24, 25 and
// 26 give dvs_fe levels 0 to 2. 0x1200|17 has low byte 17, so it gives mv_l0. 0xABCDEF18 has low
// byte 0x18, which is 24, so it gives fe_l0. A negative buffer id is printed with its sign.
TEST_F(DumpTest, DvsTerminalsAreNamedByTheirLowByte)
{
    setDumpPath(dir_);
    struct Case {
        uint32_t terminal;
        int bufferId;
        const char* file;
    };
    // clang-format off
    Case const cases[] = {
        {17, 0, "dvs_mv_l0_bufid_0.bin"},         {18, 7, "dvs_mv_l1_bufid_7.bin"},
        {19, 12, "dvs_mv_l2_bufid_12.bin"},       {24, 1, "dvs_fe_l0_bufid_1.bin"},
        {25, 2, "dvs_fe_l1_bufid_2.bin"},         {26, -3, "dvs_fe_l2_bufid_-3.bin"},
        {0x1200 | 17, 4, "dvs_mv_l0_bufid_4.bin"}, {0xABCDEF18u, 5, "dvs_fe_l0_bufid_5.bin"},
    };
    // clang-format on
    for (Case const& c : cases) {
        std::string const content = "terminal " + std::to_string(c.terminal);
        EXPECT_EQ(vo_dump_dvs_terminal(c.terminal, c.bufferId, content.data(), static_cast<int>(content.size())),
                  OSTREL_OK)
            << c.file;
        EXPECT_EQ(readFile(dir_ + "/" + c.file), content) << c.file;
    }

    // These values are undefined. 16, 20, 23 and 27 sit just outside the two ranges. 0x100 has low
    // byte 0 and 0xFF has low byte 255. The error text shows the full value, for example 256, not
    // the low byte.
    uint32_t const undefined[] = {0, 16, 20, 23, 27, 0x100, 0xFF};
    for (uint32_t terminal : undefined) {
        LogCapture log;
        EXPECT_EQ(vo_dump_dvs_terminal(terminal, 1, "x", 1), OSTREL_ERR_INTERNAL) << terminal;
        EXPECT_TRUE(log.contains("vo_dump_dvs_terminal: Undefined dvs terminal " + std::to_string(terminal),
                                 VO_LOG_COMMON_ERROR))
            << terminal;
    }

    // Null data, zero size and negative size are all refused. Afterwards the name these calls
    // would have used must not exist.
    EXPECT_EQ(vo_dump_dvs_terminal(17, 1, nullptr, 4), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_dump_dvs_terminal(17, 1, "x", 0), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(vo_dump_dvs_terminal(17, 1, "x", -1), OSTREL_ERR_ARGUMENT);
    EXPECT_FALSE(exists(dir_ + "/dvs_mv_l0_bufid_1.bin"));
}

// With "." as the dump path, the file lands in the working directory, and the log shows the
// relative name "./dvs_mv_l1_bufid_7.bin".
TEST_F(DumpTest, DefaultDirectoryIsTheWorkingDirectory)
{
    setDumpPath(".");
    WorkingDirectoryGuard cwd(dir_);
    ASSERT_TRUE(cwd.ok());
    LogCapture log;
    EXPECT_EQ(vo_dump_dvs_terminal(18, 7, "mv", 2), OSTREL_OK);
    EXPECT_EQ(readFile(dir_ + "/dvs_mv_l1_bufid_7.bin"), "mv");
    EXPECT_TRUE(log.contains("successfully created dump file ./dvs_mv_l1_bufid_7.bin", VO_LOG_COMMON_INFO));
}

TEST_F(DumpTest, FileNameLongerThanItsBufferIsRefusedNotCut)
{
    /* "/dvs_mv_l0_bufid_1.bin" is 22 characters; 127 fit in 128 bytes. */
    std::size_t const suffix = std::strlen("/dvs_mv_l0_bufid_1.bin");
    // The full name is dir_.size() + 1 + (127 - 22 - dir_.size() - 1) + 22 = 127 characters. For a
    // 23-character dir_ that means 81 'd' characters. Adding "e" makes 128, which leaves no room
    // for the terminator.
    std::string const fits = dir_ + "/" + std::string(127 - suffix - dir_.size() - 1, 'd');
    std::string const tooLong = fits + "e";
    ASSERT_EQ(mkdir(fits.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(tooLong.c_str(), 0700), 0);

    setDumpPath(fits);
    EXPECT_EQ(vo_dump_dvs_terminal(17, 1, "ok", 2), OSTREL_OK);
    EXPECT_EQ(readFile(fits + "/dvs_mv_l0_bufid_1.bin"), "ok");

    setDumpPath(tooLong);
    LogCapture log;
    EXPECT_EQ(vo_dump_dvs_terminal(17, 1, "no", 2), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("vo_dump_dvs_terminal: dump file name longer than 127 bytes", VO_LOG_COMMON_ERROR));
    /* Nothing at all, in particular not the cut name "...bufid_1.bi". */
    EXPECT_TRUE(isEmptyDirectory(tooLong));
}

// With level 0, even a tag with every bit set produces neither a write attempt nor a log message.
TEST(TraceMarkers, NothingHappensWhileTracingIsOff)
{
    TraceLevelGuard off(0);
    LogCapture log;
    vo_css_trace_begin(UINT64_MAX, "off");
    vo_css_trace_end(UINT64_MAX);
    EXPECT_TRUE(log.all().empty());
}

// Only runs where the marker file cannot be opened. The first marker call runs the set-up, which
// leaves the start values in place.
TEST(TraceMarkers, MissingMarkerFileLeavesTracingSilent)
{
    if (markerFileOpens())
        GTEST_SKIP() << kMarkerFile << " can be opened here; this test is about a machine without it";
    TraceLevelGuard on(1);
    LogCapture log;
    /* Tags without bit 63 are never written while the file is missing. */
    vo_css_trace_begin(1, "stage");
    vo_css_trace_end(0x7FFFFFFFFFFFFFFFull);
    EXPECT_TRUE(log.all().empty());

    /* The set-up ran and failed: the start values stay. */
    EXPECT_EQ(vo_trace_is_ready, 0);
    EXPECT_EQ(vo_trace_marker_fd, -1);
    EXPECT_EQ(vo_trace_enabled_tags, UINT64_C(1) << 63);

    /* Bit 63 still matches the start value, so the write is tried and
     * fails; a name longer than the marker buffer is cut, not overrun. */
    std::string const longName(3000, 'n');
    // Each of these four calls carries bit 63: the first begin, the all-bits begin with a
    // 3000-byte name, the begin with a null name, and the end. Each tries one write and logs one
    // "write error!", giving exactly four messages in all.
    vo_css_trace_begin(UINT64_C(1) << 63, "stage");
    vo_css_trace_begin(UINT64_MAX, longName.c_str());
    vo_css_trace_begin(UINT64_C(1) << 63, nullptr);
    vo_css_trace_end(UINT64_C(1) << 63);
    EXPECT_EQ(errorCount(log, "write error!"), 4);
    EXPECT_EQ(log.all().size(), 4u);

    /* The set-up is not retried by later markers. */
    vo_trace_setup();
    EXPECT_EQ(vo_trace_is_ready, 0);
}

// Once the file opens, the enabled tags become exactly bit 0, so tag 1 is written and no write
// errors are logged.
TEST(TraceMarkers, OpenMarkerFileTracesTagBitZero)
{
    if (!markerFileOpens())
        GTEST_SKIP() << kMarkerFile << " cannot be opened here";
    TraceLevelGuard on(1);
    LogCapture log;
    vo_css_trace_begin(1, "ostrel test marker");
    vo_css_trace_end(1);
    EXPECT_EQ(vo_trace_is_ready, 1);
    EXPECT_GE(vo_trace_marker_fd, 0);
    EXPECT_EQ(vo_trace_enabled_tags, 1u);
    EXPECT_EQ(errorCount(log, "write error!"), 0);
}
