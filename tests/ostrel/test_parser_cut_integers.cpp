/* Integer attributes whose text names a number that 32 bits cannot hold:
 * the tree keeps the cut value as it always has, and the parser tells what
 * the file had, bounded, per parser object, on every load path. */
#include <gtest/gtest.h>

#include <string>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "parser_fixtures.h"

using namespace Ostrel;

namespace {

std::string settingsWithKey(std::string const& text)
{
    return "<graph_settings version=\"1\">\n  <settings id=\"100\" key=\"" + text + "\"/>\n</graph_settings>\n";
}

int storedKey(IGraphConfig const& root)
{
    int key = 0;
    EXPECT_EQ(root.getValue(ItemUID({OSTREL_KEY_SETTINGS, OSTREL_KEY_KEY}), key), OSTREL_OK);
    return key;
}

std::string describe(CutInteger const& cut)
{
    return "<" + cut.element + "> " + cut.attribute + "=" + cut.text + " (" + std::to_string(cut.textLength) +
           " bytes) -> " + std::to_string(cut.stored) + " at " + std::to_string(cut.line) + ":" +
           std::to_string(cut.column);
}

class ParserCutIntegers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mDir.ok()); }
    TempDir mDir;
};

} // namespace

TEST_F(ParserCutIntegers, NumbersPast32BitsAreNamedWithTheValueStored)
{
    struct Case {
        const char* text;
        int stored;
        bool cut;
    };
    // clang-format off
    Case const cases[] = {
        {"2147483647", 2147483647, false},
        {"2147483648", -2147483647 - 1, true},         /* 2^31 */
        {"4294967295", -1, true},
        {"4294967296", 0, true},                       /* 2^32 */
        {"4294967297", 1, true},
        {"-2147483648", -2147483647 - 1, false},
        {"-2147483649", 2147483647, true},             /* -2^31 - 1 */
        {"18446744073709551615", -1, true},            /* 20 digits: past strtol's range */
        {"99999999999999999999999", -1, true},
        {"-99999999999999999999", 0, true},
        {" +4294967296", 0, true},                     /* strtol's own blanks and sign */
        {"4294967296fps", 0, true},                    /* the digits count, not what follows */
        {"000000000000042", 42, false},                /* many digits, a small number */
        {"0xffffffffff", 0, false},                    /* decimal only: reads as 0, nothing cut */
        {"12abc", 12, false},
        {"", 0, false},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("key=\"") + c.text + "\"");
        OstrelParser parser;
        Tree const root = parseText(settingsWithKey(c.text), parser);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(storedKey(*root), c.stored);
        CutIntegers const& cuts = parser.getLastCutIntegers();
        EXPECT_EQ(cuts.notKept, 0u);
        if (!c.cut) {
            EXPECT_TRUE(cuts.kept.empty()) << describe(cuts.kept.front());
            continue;
        }
        ASSERT_EQ(cuts.kept.size(), 1u);
        /* Line 2, the start tag's '<' in column 3. */
        EXPECT_EQ(describe(cuts.kept.front()), "<settings> key=" + std::string(c.text) + " (" +
                                                   std::to_string(std::string(c.text).size()) + " bytes) -> " +
                                                   std::to_string(c.stored) + " at 2:3");
    }
}

TEST_F(ParserCutIntegers, NamesAreAsWrittenAndEveryLoadPathNotesThem)
{
    /* Capitals kept as written; only integer keys are read as numbers
     * (`name` and an unknown attribute stay text). */
    std::string const document = "<graph_settings version=\"1\">\n"
                                 "  <settings key=\"1\" id=\"100\">\n"
                                 "    <Port name=\"99999999999\" WIDTH=\"4294967300\" other=\"99999999999\"\n"
                                 "          height=\"-2147483649\"/>\n"
                                 "  </settings>\n"
                                 "</graph_settings>\n";
    std::string const want[] = {"<Port> WIDTH=4294967300 (10 bytes) -> 4 at 3:5",
                                "<Port> height=-2147483649 (11 bytes) -> 2147483647 at 3:5"};
    OstrelParser parser;
    for (std::string const& path :
         {std::string(), mDir.write("cut.xml", document), mDir.writeGzip("cut.gz", document)}) {
        SCOPED_TRACE(path.empty() ? "memory" : path);
        Tree const root = path.empty() ? parseText(document, parser) : parseFile(path, parser);
        ASSERT_NE(root, nullptr);
        int width = 0;
        EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_SETTINGS, OSTREL_KEY_PORT, OSTREL_KEY_WIDTH}), width), OSTREL_OK);
        EXPECT_EQ(width, 4);
        CutIntegers const& cuts = parser.getLastCutIntegers();
        ASSERT_EQ(cuts.kept.size(), 2u);
        EXPECT_EQ(describe(cuts.kept[0]), want[0]);
        EXPECT_EQ(describe(cuts.kept[1]), want[1]);
    }

    /* The next load forgets them, also when it fails; a load that fails
     * after a cut still tells it. */
    EXPECT_NE(parseText(settingsWithKey("7"), parser), nullptr);
    EXPECT_TRUE(parser.getLastCutIntegers().kept.empty());
    EXPECT_EQ(parseText(settingsWithKey("4294967296") + "<broken", parser), nullptr);
    EXPECT_EQ(parser.getLastFailure().kind, LoadFailureKind::MalformedXml);
    ASSERT_EQ(parser.getLastCutIntegers().kept.size(), 1u);
    EXPECT_EQ(parser.getLastCutIntegers().kept[0].stored, 0);
    EXPECT_EQ(parseText("", parser), nullptr);
    EXPECT_TRUE(parser.getLastCutIntegers().kept.empty());
}

TEST_F(ParserCutIntegers, AHostileFileCannotMakeTheListGrow)
{
    /* Ten thousand cut values, each text and element name far longer than
     * what is kept. */
    std::string const digits = std::string(1000, '9');
    std::string const longName = std::string(100, 'e');
    std::string document = "<graph_settings version=\"1\">\n";
    for (int i = 0; i < 10000; ++i)
        document += "<" + longName + std::to_string(i % 100) + " fps=\"" + digits + "\"/>\n";
    document += "</graph_settings>\n";
    KeyMapRestorer const keys;
    OstrelParser parser;
    Tree const root = parseText(document, parser);
    ASSERT_NE(root, nullptr);
    CutIntegers const& cuts = parser.getLastCutIntegers();
    ASSERT_EQ(cuts.kept.size(), CutIntegers::KEPT);
    EXPECT_EQ(cuts.notKept, 10000u - CutIntegers::KEPT);
    for (size_t i = 0; i < cuts.kept.size(); ++i) {
        CutInteger const& cut = cuts.kept[i];
        EXPECT_EQ(cut.element, longName.substr(0, CutInteger::TEXT_KEPT));
        EXPECT_EQ(cut.attribute, "fps");
        EXPECT_EQ(cut.text, digits.substr(0, CutInteger::TEXT_KEPT));
        EXPECT_EQ(cut.textLength, digits.size());
        EXPECT_EQ(cut.stored, -1);
        EXPECT_EQ(cut.line, i + 2);
    }
}

TEST_F(ParserCutIntegers, EachParserKeepsItsOwn)
{
    OstrelParser cutting;
    OstrelParser clean;
    EXPECT_NE(parseText(settingsWithKey("4294967296"), cutting), nullptr);
    EXPECT_NE(parseText(settingsWithKey("3"), clean), nullptr);
    EXPECT_EQ(cutting.getLastCutIntegers().kept.size(), 1u);
    EXPECT_TRUE(clean.getLastCutIntegers().kept.empty());
    EXPECT_TRUE(OstrelParser().getLastCutIntegers().kept.empty());
}
