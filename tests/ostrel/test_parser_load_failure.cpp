/* Why a load failed, as data: the kind, the reason expat or zlib gave and
 * the position, read from the parser after the load, on every path a
 * failure can take and per parser object. */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "parser_fixtures.h"

using namespace Ostrel;

namespace {

std::string const kMismatched = "<graph_settings version=\"1\">\n  <settings key=\"1\">\n</graph_settings>\n";
// A valid document with one settings element; it is the load that succeeds, and its gzip, cut in
// half, is the truncated-stream case.
std::string const kGood = "<graph_settings version=\"1\"><settings key=\"1\" id=\"100\"/></graph_settings>";

/* One line per element, so that the element past the limit has a line of
 * its own: the 257th `level` stands on line 258. */
std::string nestedLines(int depth)
{
    // Only the opening tags take a line each, and all closing tags share the last line, so an
    // opening tag's line is its depth plus one.
    std::string text = "<graph_settings version=\"1\">\n";
    for (int i = 0; i < depth; ++i)
        text += "<level>\n";
    for (int i = 0; i < depth; ++i)
        text += "</level>";
    return text + "</graph_settings>";
}

// Joins kind name, reason and position into one string, so a failed expectation shows the whole
// failure; a cleared failure reads "none |  | 0:0".
std::string describe(LoadFailure const& failure)
{
    return std::string(loadFailureKindName(failure.kind)) + " | " + failure.reason + " | " +
           std::to_string(failure.line) + ":" + std::to_string(failure.column);
}

// SetUp stops the test if the temporary directory is unusable, so every mDir.write below returns a
// real path.
class ParserLoadFailure : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.ok()); }
    TempDir mDir;
};

} // namespace

TEST_F(ParserLoadFailure, EveryWayALoadFailsIsToldApart)
{
    // The written empty file only gives a unique prefix; the "-absent" names built from it are
    // never created, so those loads find no file.
    std::string const base = mDir.write("x", "");
    std::string const dirXml = base + "-dir.xml";
    std::string const dirGz = base + "-dir.gz";
    // One directory per extension, so both the plain and the gzip readers reach the
    // not-a-regular-file check.
    ASSERT_EQ(mkdir(dirXml.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dirGz.c_str(), 0700), 0);
    /* Opens like a file and fails on the first read. */
    std::string const ioError = base + "-mem.xml";
    // On Linux, /proc/self/mem opens for reading, but a read at offset 0 fails with an I/O error
    // because that address is not mapped.
    ASSERT_EQ(symlink("/proc/self/mem", ioError.c_str()), 0);
    std::string const whole = gzipped(kGood);

    struct Case {
        const char* label;
        std::string path; /* empty: load `document` from memory */
        std::string document;
        LoadFailureKind kind;
        // Matched as a prefix, so any detail expat or zlib adds after it can vary; an empty prefix
        // matches any reason.
        std::string reason; /* the reason must start with this */
        uint64_t line;
        uint64_t column;
    };
    using K = LoadFailureKind;
    // clang-format off
    Case const cases[] = {
        {"missing plain file", base + "-absent.xml", "", K::NoFile, "No such file or directory", 0, 0},
        {"missing gzip file", base + "-absent.gz", "", K::NoFile, "No such file or directory", 0, 0},
        {"directory read as XML", dirXml, "", K::NotRegular, "Is a directory", 0, 0},
        {"directory read as gzip", dirGz, "", K::NotRegular, "Is a directory", 0, 0},
        {"read error", ioError, "", K::Unreadable, "Input/output error", 0, 0},
        {"empty plain file", mDir.write("empty.xml", ""), "", K::Empty, "", 0, 0},
        {"empty .gz file", mDir.write("empty.gz", ""), "", K::Empty, "", 0, 0},
        {"gzip of nothing", mDir.writeGzip("nothing.gz", ""), "", K::Empty, "", 0, 0},
        {"empty memory block", "", "", K::Empty, "", 0, 0},
        {"unknown extension", mDir.write("graph.bin", kGood), "", K::UnsupportedType, "file type \"bin\"", 0, 0},
        {"mismatched tag in memory", "", kMismatched, K::MalformedXml, "mismatched tag", 3, 3},
        {"mismatched tag in a file", mDir.write("broken.xml", kMismatched), "", K::MalformedXml, "mismatched tag", 3, 3},
        {"mismatched tag in gzip", mDir.writeGzip("broken.gz", kMismatched), "", K::MalformedXml, "mismatched tag", 3, 3},
        {"words, not XML", "", "plain words", K::MalformedXml, "syntax error", 1, 1},
        {"type before name in a descriptor", "",
         "<graph_descriptor version=\"1\">\n<nodes>\n  <port type=\"port\" name=\"p0\"/></nodes></graph_descriptor>",
         K::MalformedXml, "descriptor element gives `type` before `name`", 3, 3},
        {"gzip cut short", mDir.write("cut.gz", whole.substr(0, whole.size() / 2)), "", K::CorruptGzip,
         "unexpected end of file", 0, 0},
        {"nesting past the limit", "", nestedLines(257), K::NestingLimit, "Elements nested deeper than 256 levels", 258, 1},
        {"nesting past the limit in a file", mDir.write("deep.xml", nestedLines(257)), "", K::NestingLimit,
         "Elements nested deeper than 256 levels", 258, 1},
        {"top element alone", "", "<graph_settings version=\"1\"></graph_settings>", K::EmptyDocument, "", 0, 0},
    };
    // clang-format on
    for (Case const& c : cases) {
        OstrelParser parser;
        LogCapture log;
        // An empty path selects the in-memory load of `document`.
        Tree const tree = c.path.empty() ? parseText(c.document, parser) : parseFile(c.path, parser);
        EXPECT_EQ(tree, nullptr) << c.label;
        LoadFailure const& failure = parser.getLastFailure();
        EXPECT_EQ(failure.kind, c.kind) << c.label << ": " << describe(failure);
        EXPECT_EQ(failure.reason.compare(0, c.reason.size(), c.reason), 0) << c.label << ": " << describe(failure);
        // Even the kinds with an empty expected prefix, such as Empty and EmptyDocument, must
        // carry some reason text.
        EXPECT_FALSE(failure.reason.empty()) << c.label;
        EXPECT_EQ(failure.line, c.line) << c.label << ": " << describe(failure);
        EXPECT_EQ(failure.column, c.column) << c.label << ": " << describe(failure);
        /* The messages a host reads in its log are the ones it always got. */
        EXPECT_TRUE(hasError(log, "Parser returned NULL!")) << c.label;
    }
}

TEST_F(ParserLoadFailure, LimitsAndAllocationFailures)
{
    OstrelParser parser;
    {
        std::string text = "<graph_settings version=\"1\">";
        for (int i = 0; i < 20000; ++i)
            text += "<a/>";
        // 20000 `<a/>` elements inflate to about 80 kB, far past 1024 bytes; the limit stays on
        // this parser for the allocation cases below.
        parser.setInflatedSizeLimit(1024);
        Tree const tree = parseFile(mDir.writeGzip("bomb.gz", text + "</graph_settings>"), parser);
        EXPECT_EQ(tree, nullptr);
        EXPECT_EQ(parser.getLastFailure().kind, LoadFailureKind::InflatedSizeLimit)
            << describe(parser.getLastFailure());
        EXPECT_EQ(parser.getLastFailure().reason, "Inflated document passes the limit of 1024 bytes");
    }
    // Its destructor puts g_alloc_error back to -1 even when an assertion returns early, so later
    // tests get no injected failure.
    struct Reset {
        ~Reset() { g_alloc_error = -1; }
    } const reset;
    /* The load's first tracked allocation is its read buffer, the second
     * the larger one a value longer than a chunk needs. */
    std::string const plain = mDir.write("graph.xml", kGood);
    std::string const longValue = mDir.write("long.xml", "<graph_settings version=\"1\"><settings description=\"" +
                                                             std::string(100000, 'v') + "\"/></graph_settings>");
    struct Case {
        std::string path;
        int allocation;
        std::string reason;
    };
    // Offset 0 fails the first tracked allocation, the read buffer; offset 1 fails the second, the
    // larger buffer the 100000-byte value needs. Its reason names the size it asked for, 8192
    // bytes.
    Case const cases[] = {{plain, 0, "no memory for the read buffer"},
                          {longValue, 1, "Cannot grow the read buffer to 8192 bytes"}};
    for (Case const& c : cases) {
        LogCapture log;
        // Set relative to the running counter, so the allocation that many steps ahead fails; it
        // is cleared right after the load.
        g_alloc_error = g_alloc_counter + c.allocation;
        Tree const tree = parseFile(c.path, parser);
        g_alloc_error = -1;
        EXPECT_EQ(tree, nullptr) << c.path;
        EXPECT_EQ(parser.getLastFailure().kind, LoadFailureKind::Allocation) << describe(parser.getLastFailure());
        EXPECT_EQ(parser.getLastFailure().reason, c.reason);
        // Allocation failures carry no position, so the line stays 0.
        EXPECT_EQ(parser.getLastFailure().line, 0u);
    }
}

TEST_F(ParserLoadFailure, EachParserKeepsOnlyItsOwnLastLoad)
{
    OstrelParser failing;
    OstrelParser loading;
    // A parser that has not loaded anything yet reports no failure.
    EXPECT_EQ(failing.getLastFailure().kind, LoadFailureKind::None);
    EXPECT_EQ(parseText(kMismatched, failing), nullptr);
    EXPECT_NE(parseText(kGood, loading), nullptr);
    EXPECT_EQ(failing.getLastFailure().kind, LoadFailureKind::MalformedXml);
    EXPECT_EQ(loading.getLastFailure().kind, LoadFailureKind::None);

    /* A load that succeeds forgets the failure before it, whatever path. */
    EXPECT_NE(parseFile(mDir.write("good.xml", kGood), failing), nullptr);
    // A successful load clears the kind, the reason and the position.
    EXPECT_EQ(describe(failing.getLastFailure()), "none |  | 0:0");
    EXPECT_EQ(parseText("", failing), nullptr);
    EXPECT_EQ(failing.getLastFailure().kind, LoadFailureKind::Empty);
    EXPECT_NE(parseFile(mDir.writeGzip("good.gz", kGood), failing), nullptr);
    EXPECT_EQ(failing.getLastFailure().kind, LoadFailureKind::None);

    /* Two threads with two parsers: neither sees the other's failures. */
    std::string const brokenPath = mDir.write("broken.xml", kMismatched);
    std::string const goodPath = mDir.write("good2.xml", kGood);
    int wrongOnBroken = 0;
    int wrongOnGood = 0;
    // Each thread makes its own parser and loads 200 times, counting loads whose kind differs from
    // the expected one. A failed load leaves `out` null, and deleting null does nothing.
    auto run = [](std::string const& path, LoadFailureKind expected, int& wrong) {
        OstrelParser parser;
        for (int i = 0; i < 200; ++i) {
            IGraphConfig* out = nullptr;
            parser.parseOstrelXmlFile(path.c_str(), &out);
            delete out;
            if (parser.getLastFailure().kind != expected)
                ++wrong;
        }
    };
    // std::thread copies its arguments, so std::ref is what lets each thread's count reach the
    // local counter; both threads are joined before the counters are read.
    std::thread broken(run, std::cref(brokenPath), LoadFailureKind::MalformedXml, std::ref(wrongOnBroken));
    std::thread good(run, std::cref(goodPath), LoadFailureKind::None, std::ref(wrongOnGood));
    broken.join();
    good.join();
    EXPECT_EQ(wrongOnBroken, 0);
    EXPECT_EQ(wrongOnGood, 0);
}

TEST(ParserLoadFailureNames, EveryKindHasItsOwnName)
{
    using K = LoadFailureKind;
    std::set<std::string> names;
    for (K kind : {K::None, K::NoFile, K::NotRegular, K::Unreadable, K::Empty, K::UnsupportedType, K::MalformedXml,
                   K::CorruptGzip, K::InflatedSizeLimit, K::NestingLimit, K::Allocation, K::EmptyDocument}) {
        std::string const name = loadFailureKindName(kind);
        EXPECT_NE(name, "unknown") << static_cast<int>(kind);
        names.insert(name);
    }
    // Twelve kinds are listed, so a set of twelve names means no two kinds share a name.
    EXPECT_EQ(names.size(), 12u);
    EXPECT_STREQ(loadFailureKindName(K::NoFile), "no file");
    EXPECT_STREQ(loadFailureKindName(K::MalformedXml), "malformed XML");
}
