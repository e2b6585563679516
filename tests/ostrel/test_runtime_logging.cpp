/* The syslog path, the load-time start of logging, the debug settings
 * from the environment (in a fresh process each), log contexts and the
 * version string. */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include <ostrel/ostrel.h>

#include "child_process.h"
#include "log_capture.h"
#include "syslog_capture.h"
#include "test_emulator.h"

namespace {

// Builds the "[tid]:tag:" prefix expected before each syslog message, using the kernel thread id
// of the calling thread, which is also the thread that logs in these tests.
std::string threadPrefix(const char* tag)
{
    return "[" + std::to_string(static_cast<long>(syscall(SYS_gettid))) + "]:" + tag + ":";
}

/* Runs the probe program with exactly `environment` and returns what it
 * printed; the exit status must be 0. */
std::string runProbe(std::vector<std::string> const& environment)
{
    // The entries point into the caller's strings, so envp is valid only while environment lives;
    // the trailing nullptr ends the array.
    std::vector<char*> envp;
    for (std::string const& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // In a cross build the emulator runs the probe: argv[0] is then its path.
    char const* const command[] = {OSTREL_TEST_EMULATOR_ARGV OSTREL_RUNTIME_PROBE, nullptr};
    std::vector<char*> argv;
    for (char const* word : command)
        argv.push_back(const_cast<char*>(word));

    ChildRun const run = runChild(argv, envp, false);
    // Failures come back as text, so the caller's substring checks fail and print what went wrong.
    if (!run.started)
        return "spawn failed";
    if (!run.exitedZero())
        return "probe failed: " + run.output;
    return run.output;
}

/* Sets one environment variable for the life of the guard. */
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name)
    {
        const char* const old = std::getenv(name);
        // hadValue_ tells an unset variable from one set to the empty string, so the destructor
        // restores exactly the earlier state.
        hadValue_ = old != nullptr;
        if (hadValue_)
            old_ = old;
        // A null value unsets the variable instead of setting it.
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (hadValue_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    // Copying is deleted so no two guards restore the same variable.
    EnvGuard(EnvGuard const&) = delete;
    EnvGuard& operator=(EnvGuard const&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadValue_ = false;
};

/* Puts the process-wide settings back after a test that re-reads them. */
class SettingsGuard {
public:
    // Copies the mask, dump, burst and trace settings and the dump path text, for the destructor
    // to put back.
    SettingsGuard()
        : level_(g_vo_log_common_level), dump_(g_vo_dump_enabled), burst_(g_vo_burstisp_dump_enable),
          trace_(g_vo_trace_level), path_(g_vo_log_dump_path)
    {
    }
    ~SettingsGuard()
    {
        g_vo_log_common_level = level_;
        g_vo_dump_enabled = dump_;
        g_vo_burstisp_dump_enable = burst_;
        g_vo_trace_level = trace_;
        // The buffer is cleared first so the restored path is terminated and no tail of a longer
        // path stays behind; path_ was read from this buffer, so it fits.
        std::memset(g_vo_log_dump_path, 0, sizeof g_vo_log_dump_path);
        std::memcpy(g_vo_log_dump_path, path_.c_str(), path_.size());
    }

private:
    int level_, dump_, burst_, trace_;
    std::string path_;
};

} // namespace

TEST(SyslogPath, PriorityFollowsTheLevelAndNothingIsFiltered)
{
    struct Case {
        int level;
        int priority;
    };
    /* The mask (0x30 unless the environment says otherwise) does not
     * apply to this path: debug and trace levels get through too. */
    Case const cases[] = {{VO_LOG_COMMON_ERROR, LOG_ERR},
                          {VO_LOG_COMMON_WARNING, LOG_WARNING},
                          {VO_LOG_COMMON_DEBUG, LOG_DEBUG},
                          {VO_LOG_COMMON_INFO, LOG_DEBUG},
                          {VO_LOG_COMMON_ALLOC, LOG_DEBUG},
                          {VO_LOG_COMMON_ENTRY, LOG_DEBUG},
                          {VO_LOG_COMMON_ERROR | VO_LOG_COMMON_WARNING, LOG_DEBUG}};
    // Captured lines are cleared for each case so that exactly one line, from this call, is
    // checked.
    for (Case const& c : cases) {
        clearSyslogLines();
        vo_css_debug(c.level, "TEST[XOS]", "value %d of %s", 42, "width");
        ASSERT_EQ(syslogLines().size(), 1u) << c.level;
        EXPECT_EQ(syslogLines()[0].priority, c.priority) << c.level;
        // 42 and "width" are formatted into the text after the prefix, whatever the level.
        EXPECT_EQ(syslogLines()[0].text, threadPrefix("TEST[XOS]") + "value 42 of width") << c.level;
    }
}

TEST(SyslogPath, TagIsNeverReadAsAConversion)
{
    clearSyslogLines();
    // The tag is copied as text: its %s and %n appear literally after the thread id.
    vo_css_debug(VO_LOG_COMMON_WARNING, "50%s%n[XOS]", "value %d", 7);
    ASSERT_EQ(syslogLines().size(), 1u);
    EXPECT_EQ(syslogLines()[0].text, threadPrefix("50%s%n[XOS]") + "value 7");

    clearSyslogLines();
    vo_css_debug(VO_LOG_COMMON_WARNING, nullptr, "no tag");
    ASSERT_EQ(syslogLines().size(), 1u);
    // A null tag leaves nothing between the colons of the prefix.
    EXPECT_EQ(syslogLines()[0].text, threadPrefix("") + "no tag");
}

TEST(SyslogPath, OverlongLineIsCutBeforeAHalfConversion)
{
    std::string const prefix = threadPrefix("T");
    /* 1023 characters fit; place "%ld" so that only "%l" would. */
    std::size_t const fill = 1023 - prefix.size() - 2;
    std::string const format = std::string(fill, 'x') + "%ld tail";
    clearSyslogLines();
    vo_css_debug(VO_LOG_COMMON_ERROR, "T", format.c_str(), 5L);
    ASSERT_EQ(syslogLines().size(), 1u);
    EXPECT_EQ(syslogLines()[0].text, prefix + std::string(fill, 'x'));

    /* A conversion that fits whole is kept. */
    std::string const fits = std::string(fill - 2, 'x') + "%ld tail";
    clearSyslogLines();
    vo_css_debug(VO_LOG_COMMON_ERROR, "T", fits.c_str(), 5L);
    ASSERT_EQ(syslogLines().size(), 1u);
    EXPECT_EQ(syslogLines()[0].text, prefix + std::string(fill - 2, 'x') + "5 ");
}

TEST(LoggingStart, OpensSyslogAfterTheTablesAreBuiltAndStopClosesIt)
{
    // Records the openlog call made when the library was loaded.
    SyslogOpen const atLoad = syslogOpenRecord();
    ASSERT_GE(atLoad.calls, 1);
    ASSERT_NE(atLoad.ident, nullptr);
    EXPECT_STREQ(atLoad.ident, "libvocss");
    EXPECT_EQ(atLoad.option, LOG_PID | LOG_CONS | LOG_NDELAY);
    // With the usual syslog.h values, 11 is LOG_PID 1, LOG_CONS 2 and LOG_NDELAY 8 ORed together,
    // and facility 8 is LOG_USER.
    EXPECT_EQ(atLoad.option, 11);
    EXPECT_EQ(atLoad.facility, 8);
    /* Logging starts last: the key map was complete when it did. */
    EXPECT_GE(atLoad.keysKnown, 116u) << atLoad.keysKnown;

    int const closes = syslogCloseCount();
    // end_logging adds exactly one close.
    end_logging();
    EXPECT_EQ(syslogCloseCount(), closes + 1);
    // Created before start_logging, which re-reads the settings, so they are put back when the
    // test ends.
    SettingsGuard settings;
    start_logging();
    // start_logging opens syslog again, adding exactly one call.
    EXPECT_EQ(syslogOpenRecord().calls, atLoad.calls + 1);
}

TEST(DebugSettings, ReadFromTheEnvironmentOfAFreshProcess)
{
    // 300 characters, longer than the dump path buffer.
    std::string const longPath = "/" + std::string(299, 'p');
    struct Case {
        std::vector<std::string> environment;
        const char* atLoad;
        const char* afterReading;
    };
    // clang-format off
    Case const cases[] = {
        {{}, "level=0x30 path=. path_length=1 trace=0x0 dump=0 burst=0",
         "level=0x30 path=. path_length=1 trace=0x0 dump=0 burst=0"},
        /* The mask is not read at load, only by vo_log_common_init. */
        {{"camera_css_debug=0x4"}, "level=0x30 path=. path_length=1 trace=0x0 dump=0 burst=0",
         "level=0x34 path=. path_length=1 trace=0x0 dump=0 burst=0"},
        {{"camera_css_debug=010"}, "level=0x30", "level=0x38"},
        {{"camera_css_debug=64"}, "level=0x30", "level=0x70"},
        {{"camera_css_debug=0x100000001"}, "level=0x30", "level=0x31"},
        {{"camera_css_debug=verbose"}, "level=0x30", "level=0x30"},
        {{"camera_css_debug_dump_path=/var/dumps", "camera_css_trace=0x11"},
         "level=0x30 path=/var/dumps path_length=10 trace=0x11 dump=0 burst=0",
         "level=0x30 path=/var/dumps path_length=10 trace=0x11 dump=0 burst=0"},
        {{"camera_css_debug_dump_path="}, "path= path_length=0", "path= path_length=0"},
        {{"stats_dump=1", "Enable_BurstIsp_Dump=0x2"}, "dump=0 burst=0", "dump=1 burst=2"},
    };
    // clang-format on
    for (Case const& c : cases) {
        // Each probe run is a fresh process whose first line begins "load " and shows the settings
        // at load, and whose second begins "after " and shows them after reading.
        std::string const output = runProbe(c.environment);
        std::string const load = output.substr(0, output.find('\n'));
        std::string const after = output.substr(output.find('\n') + 1);
        // The cases show the mask ORed onto 0x30: octal 010 is 8 giving 0x38, 64 is 0x40 giving
        // 0x70, 0x100000001 keeps its low bits 1 giving 0x31, and verbose reads as 0 leaving 0x30.
        EXPECT_NE(load.find(c.atLoad), std::string::npos) << output;
        EXPECT_NE(after.find(c.afterReading), std::string::npos) << output;
        // rfind with position 0 can match only at the start, so this checks the line's prefix.
        EXPECT_EQ(load.rfind("load ", 0), 0u) << output;
        EXPECT_EQ(after.rfind("after ", 0), 0u) << output;
    }

    /* A dump path longer than its buffer keeps its first 255 characters. */
    std::string const output = runProbe({"camera_css_debug_dump_path=" + longPath});
    // The path text stops at 255 characters and its recorded length is 255.
    EXPECT_NE(output.find("load level=0x30 path=" + longPath.substr(0, 255) + " path_length=255 "), std::string::npos)
        << output;

    /* vo_css_debug_level answers the mask it leaves. */
    EXPECT_NE(runProbe({"camera_css_debug=0x4"}).find("returned=0x34"), std::string::npos);
}

TEST(DebugSettings, RereadingLogsWhatWasFound)
{
    SettingsGuard settings;
    EnvGuard path("camera_css_debug_dump_path", "/data/dumps");
    EnvGuard trace("camera_css_trace", "0x3");
    EnvGuard level("camera_css_debug", "0x2");
    EnvGuard stats("stats_dump", "5");
    EnvGuard burst("Enable_BurstIsp_Dump", nullptr);
    // A nonzero start shows that rereading with the variable unset writes 0.
    g_vo_burstisp_dump_enable = 9;

    LogCapture log;
    // vo_css_debug_level rereads every setting from the environment and answers the mask it leaves
    // in g_vo_log_common_level.
    EXPECT_EQ(vo_css_debug_level(), g_vo_log_common_level);
    // 0x2 from the environment together with 0x30 gives the bits 0x32; other bits are not checked.
    EXPECT_EQ(g_vo_log_common_level & 0x32, 0x32);
    EXPECT_STREQ(vo_css_debug_dump_path(), "/data/dumps");
    EXPECT_EQ(g_vo_trace_level, 3);
    EXPECT_EQ(g_vo_dump_enabled, 5);
    EXPECT_EQ(g_vo_burstisp_dump_enable, 0); /* unset reads as 0 */

    std::vector<std::string> texts;
    for (auto const& m : log.all()) {
        EXPECT_EQ(m.level, VO_LOG_COMMON_INFO) << m.text;
        EXPECT_EQ(m.tag, "VO_LOG[XOS]") << m.text;
        texts.push_back(m.text);
    }
    // Four INFO messages in this order: the level, the dump path, the trace level and the version.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].rfind("Debug level is 0x", 0), 0u);
    EXPECT_EQ(texts[1], "Debug dump path set to /data/dumps");
    EXPECT_EQ(texts[2], "vo trace level is 0x3");
    EXPECT_EQ(texts[3], std::string("Libvocss version: ") + vo_css_get_version_string() + "\n");

    /* Without the variable the dump path stays as it was. */
    EnvGuard noPath("camera_css_debug_dump_path", nullptr);
    log.clear();
    // vo_log_set_debug_level rereads the settings while camera_css_debug_dump_path is unset.
    vo_log_set_debug_level();
    EXPECT_STREQ(vo_css_debug_dump_path(), "/data/dumps");
    EXPECT_FALSE(log.contains("Debug dump path set to"));
}

TEST(DebugSettings, NumbersTakeTheirBaseFromTheirPrefix)
{
    struct Case {
        const char* value; /* null: unset */
        int expected;
    };
    Case const cases[] = {{nullptr, 0},       {"42", 42},         {"0x1F", 31},     {"0X1f", 31}, {"017", 15},
                          {"0", 0},           {"12ab", 12},       {"junk", 0},      {"-1", -1},   {" 7", 7},
                          {"0xFFFFFFFF", -1}, {"0x100000005", 5}, {"4294967296", 0}};
    for (Case const& c : cases) {
        EnvGuard guard("OSTREL_TEST_CONFIG_INT", c.value);
        // The cases follow a base-0 parse kept to its low 32 bits: 0x means hex, a leading 0
        // octal, a leading space is skipped and parsing stops at the first bad character, so
        // 0xFFFFFFFF is -1, 0x100000005 is 5 and 4294967296 (2^32) is 0.
        EXPECT_EQ(vo_log_get_config_int32("OSTREL_TEST_CONFIG_INT"), c.expected) << (c.value ? c.value : "unset");
    }
    // A null name reads as 0.
    EXPECT_EQ(vo_log_get_config_int32(nullptr), 0);
}

TEST(LogContext, NamesAreFourLettersFromTheDecimalDigitPairs)
{
    struct Case {
        uint64_t id;
        const char* name;
    };
    /* Pairs of decimal digits, most significant of the last eight first,
     * each pair mod 26 from 'A'. */
    Case const cases[] = {{12345678u, "MIEA"}, {0u, "AAAA"},  {99999999u, "VVVV"},
                          {25u, "AAAZ"},       {26u, "AAAA"}, {1234567890123u, "PLBX"},
                          {UINT64_MAX, "JDQP"}};
    int const allocs = g_alloc_counter;
    int const frees = g_free_counter;
    for (Case const& c : cases) {
        vo_log_context* const context = vo_log_create_context(c.id);
        ASSERT_NE(context, nullptr);
        // For example, 12345678 splits into 12, 34, 56, 78; mod 26 these are 12, 8, 4, 0, that is
        // M, I, E, A.
        EXPECT_STREQ(context->name, c.name) << c.id;
        // name and text are the same pointer.
        EXPECT_EQ(context->name, context->text);
        vo_log_destroy_context(context);
    }
    // Each destroy frees all that its create allocated.
    EXPECT_EQ(g_alloc_counter - allocs, g_free_counter - frees);

    // With the next allocation set to fail, creating a context gives nullptr.
    g_alloc_error = g_alloc_counter;
    EXPECT_EQ(vo_log_create_context(1), nullptr);
    g_alloc_error = -1;
    _prettify(nullptr, 1); /* tolerated */
}

TEST(Version, FortyHexDigitsThatDoNotChange)
{
    const char* const version = vo_css_get_version_string();
    ASSERT_NE(version, nullptr);
    ASSERT_EQ(std::strlen(version), 40u);
    for (const char* p = version; *p != '\0'; ++p)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(*p))) << version;
    // A second call gives the same text.
    EXPECT_STREQ(vo_css_get_version_string(), version);
}
