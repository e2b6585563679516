/* Documents made to hurt the loader: one huge attribute value, a flood of
 * distinct element names, damaged gzip streams, a gzip bomb, and loads
 * that must stop at their first failure instead of reading on. Results are
 * asserted here; how long they take is the benchmark's business. */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "parser_fixtures.h"

using namespace Ostrel;

namespace {

/* `size` bytes of a pattern whose period shares no factor with the chunk
 * sizes, so a chunk dropped, repeated or reordered changes the value. */
std::string patterned(size_t size)
{
    static const char kPattern[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-";
    std::string value(size, ' ');
    for (size_t i = 0; i < size; ++i)
        value[i] = kPattern[i % (sizeof kPattern - 1)];
    return value;
}

std::string settingsWithDescription(std::string const& description)
{
    return "<graph_settings version=\"1\"><settings key=\"3\" description=\"" + description + "\"/></graph_settings>";
}

/* `count` empty elements: a document that compresses to almost nothing. */
std::string manyEmptyElements(size_t count)
{
    std::string text = "<graph_settings version=\"1\">";
    text.reserve(text.size() + count * 4 + 20);
    for (size_t i = 0; i < count; ++i)
        text += "<a/>";
    return text + "</graph_settings>";
}

std::string corruptMessage(LogCapture const& log)
{
    for (auto const& m : log.all())
        if (m.tag == kParserTag && m.level == VO_LOG_COMMON_ERROR && m.text.compare(0, 19, "Corrupt gzip data: ") == 0)
            return m.text;
    return std::string();
}

/* Loads that intern many names put the stock map back afterwards. */
class ParserHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.ok());
        getOstrelKeys(mSavedKeys);
    }
    void TearDown() override { copyOstrelKeys(mSavedKeys); }

    TempDir mDir;
    std::map<std::string, uint32> mSavedKeys;
};

} // namespace

TEST_F(ParserHostile, HugeAttributeValueLoadsWholeThroughTheChunkedReaders)
{
    std::string const value = patterned(64u * 1024 * 1024);
    std::string const document = settingsWithDescription(value);
    std::string const paths[] = {mDir.write("huge.xml", document), mDir.writeGzip("huge.xml.gz", document)};
    for (std::string const& path : paths) {
        LogCapture log;
        CounterBalance const balance;
        Tree const tree = parseFile(path);
        ASSERT_NE(tree, nullptr) << path;
        std::string loaded;
        EXPECT_EQ(tree->getValue(ItemUID({OSTREL_KEY_SETTINGS, OSTREL_KEY_DESCRIPTION}), loaded), OSTREL_OK);
        EXPECT_EQ(loaded.size(), value.size()) << path;
        EXPECT_TRUE(loaded == value) << path << ": the value differs from the one written";
        int key = 0;
        EXPECT_EQ(tree->getValue(ItemUID({OSTREL_KEY_SETTINGS, OSTREL_KEY_KEY}), key), OSTREL_OK);
        EXPECT_EQ(key, 3);
        EXPECT_EQ(balance.allocated(), balance.freed()) << path;
        for (auto const& m : log.all())
            EXPECT_NE(m.level, VO_LOG_COMMON_ERROR) << path << ": " << m.text;
    }
}

TEST_F(ParserHostile, LargerReadBufferThatCannotBeHadEndsTheLoad)
{
    /* The load's first tracked allocation is its chunk buffer; a value far
     * longer than a chunk needs a second, larger one. */
    std::string const path = mDir.write("long.xml", settingsWithDescription(patterned(1024 * 1024)));
    struct Reset {
        ~Reset() { g_alloc_error = -1; }
    } const reset;
    LogCapture log;
    CounterBalance const balance;
    g_alloc_error = g_alloc_counter + 1;
    Tree const tree = parseFile(path);
    g_alloc_error = -1;
    EXPECT_EQ(tree, nullptr);
    EXPECT_TRUE(log.contains("Cannot grow the read buffer to ", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(hasError(log, "Parser returned NULL!"));
    EXPECT_EQ(balance.allocated(), balance.freed());
}

TEST_F(ParserHostile, ManyDistinctElementNamesLoadAndResolveBothWays)
{
    size_t const count = 200000;
    std::string document = "<graph_settings version=\"1\">";
    for (size_t i = 0; i < count; ++i)
        document += "<distinct_" + std::to_string(i) + " id=\"" + std::to_string(i) + "\"/>";
    document += "</graph_settings>";

    Tree const tree = parseFile(mDir.write("names.xml", document));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getDescendantCount(), count + 1); /* and the version */
    std::set<uint32> keys;
    for (size_t i = 0; i < count; ++i) {
        std::string const name = "distinct_" + std::to_string(i);
        uint32 const key = ItemUID::str2key(name);
        ASSERT_NE(key, 0u) << name;
        EXPECT_FALSE(ItemUID::isInteger(key)) << name << " got the integer key " << key;
        ASSERT_STREQ(ItemUID::key2str(key), name.c_str());
        IGraphConfig* const element = tree->getDescendant(key);
        ASSERT_NE(element, nullptr) << name;
        int id = -1;
        EXPECT_EQ(element->getValue(OSTREL_KEY_ID, id), OSTREL_OK);
        ASSERT_EQ(id, static_cast<int>(i));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), count) << "two names share a key";
    EXPECT_EQ(ostrel_key_map.size(), mSavedKeys.size() + count);
    /* The stock keys keep their texts among all the new ones. */
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_PORT), "port");
    EXPECT_STREQ(ItemUID::key2str(OSTREL_KEY_WIDTH), "width");
}

TEST_F(ParserHostile, DamagedGzipIsCorruptDataNotMalformedXml)
{
    /* Longer than a chunk, so that the damage lies past the first read. */
    std::string const document = manyEmptyElements(20000);
    std::string const whole = gzipped(document);
    ASSERT_GT(whole.size(), 18u);

    std::string badCheck = whole;
    badCheck[badCheck.size() - 8] = static_cast<char>(badCheck[badCheck.size() - 8] ^ 0x5a); /* CRC-32 */
    std::string badLength = whole;
    badLength[badLength.size() - 1] = static_cast<char>(badLength[badLength.size() - 1] ^ 0x01); /* ISIZE */
    /* A real gzip header (deflate, no flags) and then noise. */
    std::string noise("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    std::mt19937 random(20240611u);
    for (int i = 0; i < 6000; ++i)
        noise += static_cast<char>(random() & 0xff);

    struct Case {
        const char* label;
        std::string bytes;
        const char* reason; /* null: whatever zlib names */
    };
    // clang-format off
    Case const cases[] = {
        {"cut in the middle of the stream", whole.substr(0, whole.size() / 2), "unexpected end of file"},
        {"missing its 8-byte trailer", whole.substr(0, whole.size() - 8), "unexpected end of file"},
        {"trailer cut short", whole.substr(0, whole.size() - 3), "unexpected end of file"},
        {"wrong check value", badCheck, "incorrect data check"},
        {"wrong length in the trailer", badLength, "incorrect length check"},
        {"random bytes after a gzip header", noise, nullptr},
    };
    // clang-format on
    int index = 0;
    for (Case const& c : cases) {
        std::string const path = mDir.write("damaged_" + std::to_string(index++) + ".xml.gz", c.bytes);
        LogCapture log;
        CounterBalance const balance;
        EXPECT_EQ(parseFile(path), nullptr) << c.label;
        std::string const message = corruptMessage(log);
        if (c.reason)
            EXPECT_EQ(message, std::string("Corrupt gzip data: ") + c.reason) << c.label;
        else
            EXPECT_GT(message.size(), 19u) << c.label << ": no corrupt-data message naming zlib's reason";
        EXPECT_FALSE(log.contains("XML_Parse error")) << c.label << ": reported as malformed XML";
        EXPECT_TRUE(hasError(log, "Parser returned NULL!")) << c.label;
        EXPECT_EQ(balance.allocated(), balance.freed()) << c.label;
    }

    /* The undamaged stream loads, and zlib still reads a plain document
     * that merely carries the .gz name. */
    for (std::string const& bytes : {whole, document}) {
        LogCapture log;
        Tree const tree = parseFile(mDir.write("intact_" + std::to_string(index++) + ".gz", bytes));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->getDescendantCount(), 20001u);
        EXPECT_EQ(corruptMessage(log), "");
    }
}

TEST_F(ParserHostile, GzipBombIsRefusedPastTheInflatedSizeLimit)
{
    EXPECT_EQ(OstrelParser().getInflatedSizeLimit(), uint64_t(1) << 30);
    EXPECT_EQ(OstrelParser::DEFAULT_INFLATED_SIZE_LIMIT, uint64_t(1) << 30);

    /* About 1 MiB of empty elements from a file of a few kB. */
    std::string const document = manyEmptyElements(256 * 1024);
    std::string const packed = mDir.writeGzip("bomb.xml.gz", document);
    uint64_t const size = document.size();

    OstrelParser parser;
    parser.setInflatedSizeLimit(512 * 1024);
    EXPECT_EQ(parser.getInflatedSizeLimit(), 512u * 1024u);
    {
        LogCapture log;
        CounterBalance const balance;
        EXPECT_EQ(parseFile(packed, parser), nullptr);
        EXPECT_TRUE(hasError(log, "Inflated document passes the limit of 524288 bytes"));
        EXPECT_TRUE(hasError(log, "Parser returned NULL!"));
        EXPECT_FALSE(log.contains("XML_Parse error"));
        EXPECT_EQ(balance.allocated(), balance.freed());
    }

    /* The limit is inclusive, and it bounds only what zlib inflates: the
     * same document as a plain file, or named .gz but not compressed. */
    struct Case {
        const char* label;
        std::string path;
        uint64_t limit;
    };
    Case const loading[] = {
        {"compressed, exactly at the limit", packed, size},
        {"plain file", mDir.write("big.xml", document), 1024},
        {"plain document named .gz", mDir.write("plain.gz", document), 1024},
    };
    for (Case const& c : loading) {
        parser.setInflatedSizeLimit(c.limit);
        LogCapture log;
        Tree const tree = parseFile(c.path, parser);
        ASSERT_NE(tree, nullptr) << c.label;
        EXPECT_EQ(tree->getDescendantCount(), 256u * 1024u + 1u) << c.label;
    }
    parser.setInflatedSizeLimit(size - 1);
    EXPECT_EQ(parseFile(packed, parser), nullptr) << "one byte past the limit";
}

TEST_F(ParserHostile, LoadStopsReadingAtItsFirstFailure)
{
    /* Each document goes on, after the failure, with text that would be a
     * syntax error: a load that reads on reports it. */
    std::string deep = "<graph_settings version=\"1\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<level>";
    deep += "</mismatched>";
    std::string const badElement = "<graph_descriptor version=\"1\"><nodes><port type=\"port\" name=\"p\"/>"
                                   "<port type=\"port\" name=\"q\"/></oops></graph_descriptor>";
    struct Case {
        const char* label;
        std::string document;
        const char* cause;
    };
    // clang-format off
    Case const cases[] = {
        {"nesting limit", deep, "Elements nested deeper than 256 levels"},
        {"element that cannot be built", badElement, "Error adding name attribute"},
    };
    // clang-format on
    for (Case const& c : cases) {
        for (bool fromFile : {false, true}) {
            LogCapture log;
            Tree const tree = fromFile ? parseFile(mDir.write("stop.xml", c.document)) : parseText(c.document);
            EXPECT_EQ(tree, nullptr) << c.label;
            EXPECT_EQ(countMessages(log, c.cause), 1u) << c.label << (fromFile ? " (file)" : " (memory)");
            EXPECT_FALSE(log.contains("XML_Parse error")) << c.label << ": parsing went on after the failure";
            EXPECT_TRUE(hasError(log, "Parser returned NULL!")) << c.label;
        }
    }
}
