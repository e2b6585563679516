/* The pixel-format catalogue: every row against the published table, the
 * look-ups by name, code and position, host ids, plane counts, the
 * compression flag, and what happens before the working copy exists. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <limits.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "child_process.h"
#include "formats_published.h"
#include "log_capture.h"
#include "test_emulator.h"

extern char** environ;

using namespace Ostrel;

namespace {

std::string numbersOf(vo_format_t const& f)
{
    return std::to_string(f.bpp) + "/" + std::to_string(f.bitDepth) + "/" + std::to_string(f.storageBits) + "/" +
           std::to_string(f.layoutParam);
}

std::string planesOf(vo_format_t const& f)
{
    if (f.planes.empty())
        return "-";
    std::string text;
    for (vo_format_plane_t const& plane : f.planes)
        text += (text.empty() ? "" : " ") + plane.name + ":" + std::to_string(plane.sampleBits);
    return text;
}

uint32 packed(char const* code)
{
    return (uint32(uint8_t(code[0])) << 24) | (uint32(uint8_t(code[1])) << 16) | (uint32(uint8_t(code[2])) << 8) |
           uint32(uint8_t(code[3]));
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { OstrelFormats::initOstrelFormats(); }
};

TEST_F(CatalogueTest, EveryRowMatchesThePublishedTableInOrder)
{
    constexpr unsigned kRows = kPublishedRows;
    ASSERT_EQ(kRows, 85u);
    ASSERT_EQ(OstrelFormats::getFormatCount(), kRows);
    for (unsigned i = 0; i < kRows; ++i) {
        PublishedRow const& expected = kPublished[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + expected.name);
        ASSERT_EQ(packed(expected.code), expected.value) << "the published characters and value disagree";

        vo_format_t byIndex;
        ASSERT_EQ(OstrelFormats::getFormatByIndex(i, byIndex), OSTREL_OK);
        EXPECT_EQ(byIndex.name, expected.name);
        EXPECT_EQ(byIndex.fourcc, expected.value);
        EXPECT_EQ(byIndex.type, expected.type);
        EXPECT_EQ(numbersOf(byIndex), expected.numbers);
        EXPECT_EQ(byIndex.isCompressed, expected.compressed == 1);
        EXPECT_EQ(planesOf(byIndex), expected.planes);
        EXPECT_TRUE(byIndex.isValid);
        EXPECT_EQ(byIndex.id, 0u);

        /* Names and codes are unique, so both look-ups find this very row. */
        vo_format_t byName;
        ASSERT_EQ(OstrelFormats::getFormatByName(expected.name, byName), OSTREL_OK);
        EXPECT_EQ(byName.fourcc, expected.value);
        vo_format_t byCode;
        ASSERT_EQ(OstrelFormats::getFormatByFourcc(expected.value, byCode), OSTREL_OK);
        EXPECT_EQ(byCode.name, expected.name);
        EXPECT_EQ(OstrelFormats::getPlaneCountByFourcc(expected.value), static_cast<int>(byIndex.planes.size()));
        EXPECT_EQ(OstrelFormats::isCompressedFormat(std::string(expected.name)), expected.compressed == 1);
        EXPECT_EQ(isCompressedFormat(expected.value), expected.compressed == 1);
        EXPECT_EQ(vo_cipf_is_compressed_format(expected.value), expected.compressed == 1);
    }
    vo_format_t untouched;
    EXPECT_EQ(OstrelFormats::getFormatByIndex(kRows, untouched), OSTREL_ERR_DATA);
    EXPECT_EQ(untouched.name, "");
}

TEST_F(CatalogueTest, LookupCopiesTheWholeRowOverThePreviousContent)
{
    vo_format_t out;
    ASSERT_EQ(OstrelFormats::getFormatByName("YUV420_8_PL", out), OSTREL_OK);
    ASSERT_EQ(out.planes.size(), 3u);
    ASSERT_EQ(OstrelFormats::getFormatByFourcc(0x4E563132, out), OSTREL_OK);
    EXPECT_EQ(out.name, "YUV420_8_SP");
    ASSERT_EQ(out.planes.size(), 2u);
    EXPECT_EQ(out.planes[0].name, "Y");
    EXPECT_EQ(out.planes[0].sampleBits, 8u);
    EXPECT_EQ(out.planes[1].name, "UV");
    EXPECT_EQ(out.planes[1].sampleBits, 8u);
}

TEST_F(CatalogueTest, FailedLookupsReportAndLeaveTheRecordAlone)
{
    struct Case {
        char const* what;
        std::function<int(vo_format_t&)> lookup;
        char const* message;
    };
    // clang-format off
    Case const cases[] = {
        /* Names match exactly: case, length and codes all count. */
        {"lower-case name", [](vo_format_t& f) { return OstrelFormats::getFormatByName("yuv420_8_sp", f); },
         "Could not find format with name yuv420_8_sp"},
        {"name with a trailing blank",
         [](vo_format_t& f) { return OstrelFormats::getFormatByName("YUV420_8_SP ", f); },
         "Could not find format with name YUV420_8_SP "},
        {"a code is not a name", [](vo_format_t& f) { return OstrelFormats::getFormatByName("NV12", f); },
         "Could not find format with name NV12"},
        {"empty name", [](vo_format_t& f) { return OstrelFormats::getFormatByName("", f); },
         "Could not find format with name "},
        /* The code is reported as a signed number. */
        {"unknown code", [](vo_format_t& f) { return OstrelFormats::getFormatByFourcc(0x43534241, f); },
         "Could not find format with fourcc 1129529921"},
        {"code with the top bit set", [](vo_format_t& f) { return OstrelFormats::getFormatByFourcc(0xFFFFFFFE, f); },
         "Could not find format with fourcc -2"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        vo_format_t out;
        out.name = "kept";
        out.planes.push_back({"Y", 8});
        EXPECT_EQ(c.lookup(out), OSTREL_ERR_DATA);
        EXPECT_EQ(out.name, "kept");
        EXPECT_EQ(out.planes.size(), 1u);
        ASSERT_EQ(log.all().size(), 1u);
        EXPECT_EQ(log.all()[0].text, c.message);
        EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ERROR);
        EXPECT_EQ(log.all()[0].tag, "OstrelFormats[XOS]");
    }
}

TEST_F(CatalogueTest, PlaneCountsAndAnUnknownCode)
{
    EXPECT_EQ(OstrelFormats::getPlaneCountByFourcc(0x42474752), 0); /* BGGR */
    EXPECT_EQ(OstrelFormats::getPlaneCountByFourcc(0x4E563132), 2); /* NV12 */
    EXPECT_EQ(OstrelFormats::getPlaneCountByFourcc(0x49595556), 3); /* IYUV */
    LogCapture log;
    EXPECT_EQ(OstrelFormats::getPlaneCountByFourcc(0x12345678), -1);
    EXPECT_TRUE(log.contains("Format not found 305419896", VO_LOG_COMMON_ERROR));
}

TEST_F(CatalogueTest, CompressionIsAskedByNameOrByCodeNeverMixed)
{
    EXPECT_TRUE(OstrelFormats::isCompressedFormat(std::string("YUV420_8_SP_C")));
    EXPECT_TRUE(isCompressedFormat(0x434E3132u)); /* CN12 */
    EXPECT_FALSE(OstrelFormats::isCompressedFormat(std::string("YUV420_8_SP")));
    LogCapture log;
    /* "CN12" is the code of a compressed row but not a name. */
    EXPECT_FALSE(OstrelFormats::isCompressedFormat(std::string("CN12")));
    EXPECT_TRUE(log.contains("Could not find format with name CN12", VO_LOG_COMMON_ERROR));
    EXPECT_FALSE(isCompressedFormat(0u));
    EXPECT_FALSE(vo_cipf_is_compressed_format(0x12345678u));
}

TEST_F(CatalogueTest, SetFormatIdRefusesUnknownNames)
{
    LogCapture log;
    EXPECT_EQ(OstrelFormats::setFormatId("NV12", 7), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("Failed to set format id for NV12", VO_LOG_COMMON_ERROR));
}

/* Hosts that hold only a code find these by their plain C names in the
 * loaded library; a C++-mangled or hidden symbol would not be found. */
TEST(FormatExports, PlainNamesAreExportedAndAnswer)
{
    using Bpl = unsigned (*)(unsigned, unsigned);
    using Query = bool (*)(unsigned);
    using Mapping = int (*)(unsigned, vo_css_frame_format_type*, bool*, bool*);
    auto const bpl = reinterpret_cast<Bpl>(dlsym(RTLD_DEFAULT, "getBpl"));
    auto const compressed = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "isCompressedFormat"));
    auto const cipf = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "vo_cipf_is_compressed_format"));
    auto const mapping = reinterpret_cast<Mapping>(dlsym(RTLD_DEFAULT, "fourcc_to_css_frame_format"));
    ASSERT_NE(bpl, nullptr);
    ASSERT_NE(compressed, nullptr);
    ASSERT_NE(cipf, nullptr);
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(bpl(0x4E563132u, 1921), 1984u);
    EXPECT_TRUE(compressed(0x434E3132u));
    EXPECT_FALSE(cipf(0x4E563132u));
    vo_css_frame_format_type format = VO_CSS_FRAME_FORMAT_YUV420;
    EXPECT_EQ(mapping(0x4E563132u, &format, nullptr, nullptr), OSTREL_OK);
    EXPECT_EQ(format, VO_CSS_FRAME_FORMAT_NV12);
}

/* Checks that need a process whose working copy was never filled; each
 * problem is printed and the process exits 1, else it exits 0. */
void checkFreshProcess()
{
    int problems = 0;
    auto expect = [&problems](bool ok, char const* what) {
        if (!ok) {
            std::fprintf(stderr, "fresh process: %s\n", what);
            ++problems;
        }
    };
    vo_format_t out;
    expect(OstrelFormats::getFormatCount() == 0, "the working copy starts empty");
    expect(OstrelFormats::getFormatByName("YUV420_8_SP", out) == OSTREL_ERR_DATA, "name look-up before init");
    expect(OstrelFormats::getFormatByFourcc(0x4E563132, out) == OSTREL_ERR_DATA, "code look-up before init");
    expect(OstrelFormats::getPlaneCountByFourcc(0x4E563132) == -1, "plane count before init");
    expect(OstrelFormats::setFormatId("YUV420_8_SP", 9) == OSTREL_ERR_ARGUMENT, "setFormatId before init");
    /* Strides are chosen by the code alone and need no working copy. */
    expect(getBpl(0x4E563132u, 1921) == 1984, "stride before init");

    OstrelFormats::initOstrelFormats();
    expect(OstrelFormats::getFormatCount() == 85, "init fills 85 rows");
    expect(OstrelFormats::setFormatId("YUV420_8_SP", 9) == OSTREL_OK, "setFormatId after init");
    OstrelFormats::initOstrelFormats();
    expect(OstrelFormats::getFormatCount() == 85, "a second init adds nothing");
    expect(OstrelFormats::getFormatByFourcc(0x4E563132, out) == OSTREL_OK && out.id == 9, "a second init keeps the id");
    expect(OstrelFormats::getFormatByName("YUV420_8_SP_C", out) == OSTREL_OK && out.id == 0,
           "the id belongs to one row only");
    std::fprintf(stderr, problems == 0 ? "fresh-process checks passed\n" : "fresh-process checks failed\n");
    std::exit(problems == 0 ? 0 : 1);
}

void checkCompressionQueryInitialises()
{
    bool const compressed = OstrelFormats::isCompressedFormat(std::string("YUV420_8_SP_C"));
    bool const filled = OstrelFormats::getFormatCount() == 85;
    std::fprintf(stderr, compressed && filled ? "query initialised\n" : "query did not initialise\n");
    std::exit(compressed && filled ? 0 : 1);
}

/* Names the check a re-started copy of this program runs (see
 * runsFreshCheck); unset in the copy the developer starts. */
char const kFreshCheck[] = "OSTREL_TEST_FRESH_CHECK";

/* True in the copy started by passesInFreshProcess for `check`. */
bool runsFreshCheck(char const* check)
{
    char const* const asked = std::getenv(kFreshCheck);
    return asked && std::strcmp(asked, check) == 0;
}

/* Starts this program again with only the current test selected and
 * kFreshCheck naming `check`, so the child starts with the tables as the
 * library built them at load, whatever the other tests of this program did
 * before. A death test would re-execute the program itself, which a cross
 * build cannot: no handler is registered with the kernel for its machine,
 * so the child goes through the emulator like any other program the tests
 * start. True when the child exited 0 having printed `passed`; its output
 * is kept in `output`. */
bool passesInFreshProcess(char const* check, char const* passed, std::string& output)
{
    /* A child asked for another check starts no grandchild. */
    if (std::getenv(kFreshCheck))
        return false;
    char self[PATH_MAX];
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    ::testing::TestInfo const* const test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string const filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char const* const command[] = {OSTREL_TEST_EMULATOR_ARGV self, filter.c_str(), nullptr};
    std::vector<char*> argv;
    for (char const* word : command)
        argv.push_back(const_cast<char*>(word));
    std::string const marker = std::string(kFreshCheck) + "=" + check;
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, kFreshCheck, sizeof kFreshCheck - 1) != 0)
            envp.push_back(*entry);
    envp.push_back(const_cast<char*>(marker.c_str()));
    envp.push_back(nullptr);

    ChildRun const run = runChild(argv, envp, true);
    output = run.output;
    return run.exitedZero() && output.find(passed) != std::string::npos;
}

TEST(FreshProcessTest, LookupsFailUntilInitialisedAndIdsSurviveReinitialisation)
{
    if (runsFreshCheck("lookups"))
        checkFreshProcess();
    std::string output;
    EXPECT_TRUE(passesInFreshProcess("lookups", "fresh-process checks passed", output)) << output;
}

TEST(FreshProcessTest, CompressionQueriesInitialiseTheTable)
{
    if (runsFreshCheck("compression"))
        checkCompressionQueryInitialises();
    std::string output;
    EXPECT_TRUE(passesInFreshProcess("compression", "query initialised", output)) << output;
}

} // namespace
