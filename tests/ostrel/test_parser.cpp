/* Loading graph documents: the mapping of elements and attributes to the
 * tree, the plain, gzip and in-memory paths with their chunk boundaries,
 * and every way a load can fail (null result, the cause logged, nothing
 * leaked: the tracked counters balance here, ASan watches the tree). */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC sets __SANITIZE_ADDRESS__ under AddressSanitizer. The macro then turns on the poison check
// in the lifecycle test and pulls in the sanitizer interface.
#define OSTREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature instead, so both compilers end up defining the
// same macro.
#define OSTREL_TEST_ASAN 1
#endif
#endif
#ifdef OSTREL_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "parser_fixtures.h"

using namespace Ostrel;

namespace {

/* The whole tree as one line: items sorted by key text (items under one key
 * keep their order), text values quoted, nodes in braces. Sorting by text
 * keeps it independent of the numbers new keys happen to get. Also checks
 * that every child node points back to its holder. */
std::string describe(IGraphConfig const* config)
{
    // Precondition: config is a node. Both the top call and each recursive call pass only node
    // items, so the cast holds throughout.
    auto const* node = static_cast<GraphConfigNode const*>(config);
    // Each part pairs the bare key text with its rendering, so the sort below orders by key alone
    // and not by the rendered value.
    std::vector<std::pair<std::string, std::string>> parts;
    for (auto const& entry : node->items()) {
        std::string const key = ItemUID::key2str(entry.first);
        GraphConfigItem* const item = entry.second;
        // A node recurses, and its back-pointer is checked at every level. A wrong ancestor
        // anywhere in the tree fails with that item's key in the message.
        if (item->type == ITEM_NODE) {
            auto const* child = static_cast<GraphConfigNode const*>(item);
            EXPECT_EQ(child->getAncestor(), static_cast<IGraphConfig const*>(node)) << key;
            parts.emplace_back(key, key + "{" + describe(child) + "}");
        } else if (item->type == ITEM_INT_ATTRIBUTE) {
            int value = 0;
            item->getValue(value);
            parts.emplace_back(key, key + ":" + std::to_string(value));
        } else {
            std::string value;
            item->getValue(value);
            parts.emplace_back(key, key + ":\"" + value + "\"");
        }
    }
    // A stable sort on key text only, so items under one key keep the order items() gave them. In
    // the end-tags case, the graph holding settings still prints before the empty graph:
    // "graph{settings{port{}} settings{}} graph{}".
    std::stable_sort(parts.begin(), parts.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::string line;
    for (auto const& part : parts)
        line += (line.empty() ? "" : " ") + part.second;
    return line;
}

const char kSettingsExample[] = "<graph_settings version=\"1.2\"><settings key=\"1\" id=\"100\"/></graph_settings>";
// Inside settings, id sorts before key, and settings sorts before version. Integers print bare and
// text prints quoted.
const char kSettingsExampleTree[] = "settings{id:100 key:1} version:\"1.2\"";

/* A settings document of exactly `size` bytes (the closing tag last), or,
 * when `closed` is false, the same bytes with the closing tag blanked out. */
std::string settingsOfSize(size_t size, bool closed = true)
{
    std::string const head = "<graph_settings version=\"1.2\"><settings key=\"1\" id=\"100\"/>";
    std::string const tail = "</graph_settings>";
    // Requires size to be at least head plus tail length. The gap between them is filled with
    // spaces, so the result is exactly size bytes, e.g. 4096 for the chunk-boundary tests.
    std::string text = head + std::string(size - head.size() - tail.size(), ' ');
    // With closed false, the tail is replaced by the same number of spaces. The length stays the
    // same, but the document never ends its top element.
    text += closed ? tail : std::string(tail.size(), ' ');
    return text;
}

/* A few MB: 200 graphs of 100 settings, each with one port. */
std::string largeSettings()
{
    std::string text = "<graph_settings version=\"2.0\">\n";
    // 200 graphs of 100 settings each, with settings id g*100+s. Graph 50's settings key 73
    // therefore gets id 5073, which the large-document test looks up.
    for (int g = 0; g < 200; ++g) {
        text += "  <graph id=\"" + std::to_string(g) + "\" name=\"graph_" + std::to_string(g) + "\">\n";
        for (int s = 0; s < 100; ++s) {
            // Each settings line carries a name "use_case_<g>_<s>" and one port. Twenty thousand
            // such lines of over a hundred bytes push the text past the 2 MB the large test
            // asserts.
            text += "    <settings key=\"" + std::to_string(s) + "\" id=\"" + std::to_string(g * 100 + s) +
                    "\" name=\"use_case_" + std::to_string(g) + "_" + std::to_string(s) +
                    "\"><port name=\"output\" width=\"1920\" height=\"1080\" fps=\"30\" format=\"NV12\"/></settings>\n";
        }
        text += "  </graph>\n";
    }
    return text + "</graph_settings>\n";
}

/* `depth` elements, each inside the one before. */
std::string nested(int depth)
{
    // The levels sit under the top element, so the document is depth+1 elements deep. The nesting
    // test finds that 256 levels below the top load and 257 are refused.
    std::string text = "<graph_settings version=\"1\">";
    for (int i = 0; i < depth; ++i)
        text += "<level>";
    for (int i = 0; i < depth; ++i)
        text += "</level>";
    return text + "</graph_settings>";
}

} // namespace

// Table-driven: each document is loaded, rendered with describe and compared to its expected line.
// Then the root must have no ancestor and nothing may be logged at error level.
TEST(ParserMapping, DocumentsBecomeTrees)
{
    struct Case {
        const char* label;
        const char* document;
        const char* tree;
    };
    // clang-format off
    Case const cases[] = {
        {"settings example", kSettingsExample, kSettingsExampleTree},
        {"descriptor: named elements take the key of their name, nodes get no type",
         "<graph_descriptor version=\"1\"><nodes><node name=\"isa\"><port name=\"port_0\" width=\"64\"/></node>"
         "</nodes></graph_descriptor>",
         "nodes{isa{name:\"isa\" port_0{name:\"port_0\" type:\"port\" width:64}}} version:\"1\""},
        {"descriptor: a type after the name keeps the element name",
         "<graph_descriptor version=\"1\"><kernel name=\"k0\" type=\"custom\"/></graph_descriptor>",
         "k0{name:\"k0\" type:\"kernel\"} version:\"1\""},
        {"settings: elements keep their names, told apart by name",
         "<graph_settings version=\"3\"><node name=\"isa\"><port name=\"out\"/></node></graph_settings>",
         "node{name:\"isa\" port{name:\"out\"}} version:\"3\""},
        {"capitalised names are lower-cased, values keep their case",
         "<GRAPH_SETTINGS Version=\"V1\"><Port Name=\"Out_A\" WIDTH=\"10\"/></GRAPH_SETTINGS>",
         "port{name:\"Out_A\" width:10} version:\"V1\""},
        {"integer attributes: leading digits, none, sign, cut to 32 bits, leading space",
         "<graph_settings version=\"1\"><settings fps=\"30fps\" width=\"abc\" height=\"-7\" id=\"4294967297\" "
         "key=\" 12\"/></graph_settings>",
         "settings{fps:30 height:-7 id:1 key:12 width:0} version:\"1\""},
        {"option lists record the key of the attribute they govern",
         "<graph_settings version=\"1\"><options attribute=\"format\"/></graph_settings>",
         "options{attribute:16} version:\"1\""},
        {"unknown attribute names all fall on na, the first one stays",
         "<graph_settings version=\"1\"><settings foo=\"first\" bar=\"second\" content_type=\"Raw\"/>"
         "</graph_settings>",
         "settings{content_type:\"Raw\" na:\"first\"} version:\"1\""},
        {"character data, comments and processing instructions are ignored",
         "<?xml version=\"1.0\"?><!-- head --><graph_settings version=\"1\"><settings>text<!-- c -->"
         "<?pi data?><![CDATA[<port/>]]></settings></graph_settings>",
         "settings{} version:\"1\""},
        {"end tags return to the right parent",
         "<graph_settings version=\"1\"><graph><settings><port/></settings><settings/></graph><graph/>"
         "</graph_settings>",
         "graph{settings{port{}} settings{}} graph{} version:\"1\""},
        {"a top element nested in a node is an ordinary element and closes only itself",
         "<graph_settings version=\"1\"><settings><graph_settings version=\"9\"/><port/></settings>"
         "</graph_settings>",
         "settings{graph_settings{version:\"9\"} port{}} version:\"1\""},
        {"a document without a top element still loads, without version",
         "<settings id=\"5\"><port/></settings>", "settings{id:5 port{}}"},
    };
    // clang-format on
    for (Case const& c : cases) {
        // A fresh capture per case, so one case's messages never count against the next.
        LogCapture log;
        Tree const tree = parseText(c.document);
        ASSERT_NE(tree, nullptr) << c.label;
        // The label is streamed with every expectation, so a failing row names itself.
        EXPECT_EQ(describe(tree.get()), c.tree) << c.label;
        EXPECT_EQ(tree->getAncestor(), nullptr) << c.label;
        // Warnings are allowed here, e.g. for a missing version; only error-level messages fail a
        // case.
        for (auto const& m : log.all())
            EXPECT_NE(m.level, VO_LOG_COMMON_ERROR) << c.label << ": " << m.text;
    }
}

/* Integer attributes read as strtol reads them in base 10, cut to 32 bits:
 * plain digits of every length around the point where a 32-bit sum could
 * overflow, and every text that is not plain digits. */
TEST(ParserMapping, IntegerTextsReadAsStrtolReadsThem)
{
    // clang-format off
    const char* const texts[] = {
        "0", "7", "007", "000000000", "0000000001", "123456789", "999999999", "1000000000", "2147483647",
        "2147483648", "4294967295", "4294967296", "4294967297", "9999999999", "00000000000000000042",
        "9223372036854775807", "9223372036854775808", "99999999999999999999", "-1", "-0", "+5", "-2147483648",
        "-2147483649", " 12", "\t12", "12 ", "12a", "1e3", "0x10", "1.5", "", "-", "+", "abc", "\xd9\xa3"};
    // Each text becomes the width attribute of one settings element. The same path is read back
    // for every text.
    for (const char* text : texts) {
        Tree const tree = parseText(std::string("<graph_settings version=\"1\"><settings width=\"") + text +
                                    "\"/></graph_settings>");
        ASSERT_NE(tree, nullptr) << text;
        // The expected value comes from strtol itself, so leading whitespace, a sign, and trailing
        // junk after digits behave as strtol defines. Texts out of long's range compare against
        // strtol's clamped result.
        long const number = std::strtol(text, nullptr, 10);
        // Going through uint32_t keeps the low 32 bits. "4294967297" is 2^32+1 and gives 1;
        // "4294967295" gives -1; "abc" gives 0.
        int const expected = static_cast<int>(static_cast<uint32_t>(number));
        int value = 0;
        // A two-key path reaches settings then width from the root, and the call must report
        // OSTREL_OK even for texts with no digits.
        EXPECT_EQ(tree->getValue(ItemUID({OSTREL_KEY_SETTINGS, OSTREL_KEY_WIDTH}), value), OSTREL_OK) << text;
        EXPECT_EQ(value, expected) << "\"" << text << "\"";
    }
}

TEST(ParserMapping, DescriptorExampleThroughTheTreeInterface)
{
    Tree const root = parseText("<graph_descriptor version=\"1\"><nodes><node name=\"isa\">"
                                "<port name=\"port_0\" width=\"64\"/></node></nodes></graph_descriptor>");
    ASSERT_NE(root, nullptr);
    // The load has already given these element names keys. A zero key would mean the name was
    // never interned, and the lookups below would be meaningless.
    uint32 const isaKey = ItemUID::str2key("isa");
    uint32 const portKey = ItemUID::str2key("port_0");
    ASSERT_NE(isaKey, 0u);
    ASSERT_NE(portKey, 0u);

    // In a descriptor, a named element is stored under the key of its name, so the path is nodes
    // then isa, not nodes then node.
    IGraphConfig* const isa = root->getDescendant(ItemUID({OSTREL_KEY_NODES, isaKey}));
    ASSERT_NE(isa, nullptr);
    std::string text;
    // The element named node gets no type attribute, so asking for one fails while the name is
    // present.
    EXPECT_EQ(isa->getValue(OSTREL_KEY_TYPE, text), OSTREL_ERR_GENERAL);
    EXPECT_EQ(isa->getValue(OSTREL_KEY_NAME, text), OSTREL_OK);
    EXPECT_EQ(text, "isa");

    IGraphConfig* const port = isa->getDescendant(portKey);
    ASSERT_NE(port, nullptr);
    // A port element in a descriptor carries type "port", which isType matches against.
    EXPECT_TRUE(port->isType(OSTREL_KEY_PORT));
    int width = 0;
    // The same value is reachable by a full four-key path from the root.
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_NODES, isaKey, portKey, OSTREL_KEY_WIDTH}), width), OSTREL_OK);
    EXPECT_EQ(width, 64);
    // getRoot climbs from a nested item back to the very root object the load returned.
    EXPECT_EQ(port->getRoot(), root.get());
    EXPECT_EQ(root->getValue(OSTREL_KEY_VERSION, text), OSTREL_OK);
    EXPECT_EQ(text, "1");
}

TEST(ParserMapping, MissingVersionIsWarnedOnlyForGraphDocuments)
{
    struct Case {
        const char* document;
        bool hasVersion;
        bool warns;
    };
    // clang-format on
    Case const cases[] = {{"<graph_settings><settings key=\"1\" id=\"100\"/></graph_settings>", false, true},
                          {"<graph_descriptor><nodes/></graph_descriptor>", false, true},
                          {"<settings key=\"1\"/>", false, false},
                          {kSettingsExample, true, false}};
    for (Case const& c : cases) {
        LogCapture log;
        Tree const tree = parseText(c.document);
        ASSERT_NE(tree, nullptr) << c.document;
        std::string version;
        // The version is compared as "read succeeded", not by its text.
        EXPECT_EQ(tree->getValue(OSTREL_KEY_VERSION, version) == OSTREL_OK, c.hasVersion) << c.document;
        EXPECT_EQ(log.contains("No version information found.", VO_LOG_COMMON_WARNING), c.warns) << c.document;
    }
}

TEST(ParserMapping, ElementNamesAreInternedAttributeNamesAreNot)
{
    KeyMapRestorer const restorer;
    // Precondition: this name has no key before the load. A non-zero key afterwards can only have
    // come from the load.
    ASSERT_EQ(ItemUID::str2key("fresh_element_q7"), 0u);
    Tree const tree = parseText("<graph_descriptor version=\"1\"><fresh_element_q7 fresh_attr_q7=\"v\">"
                                "<port name=\"fresh_port_q7\"/></fresh_element_q7></graph_descriptor>");
    ASSERT_NE(tree, nullptr);
    uint32 const element = ItemUID::str2key("fresh_element_q7");
    uint32 const port = ItemUID::str2key("fresh_port_q7");
    EXPECT_NE(element, 0u);
    EXPECT_NE(port, 0u);
    EXPECT_FALSE(ItemUID::isInteger(element));
    // The unknown attribute name gets no key of its own. Its value is stored under OSTREL_KEY_NA,
    // as read below.
    EXPECT_EQ(ItemUID::str2key("fresh_attr_q7"), 0u);
    // The port is found under the key of its name, inside the element found under its own new key.
    ASSERT_NE(tree->getDescendant(ItemUID({element, port})), nullptr);
    std::string value;
    EXPECT_EQ(tree->getDescendant(element)->getValue(OSTREL_KEY_NA, value), OSTREL_OK);
    EXPECT_EQ(value, "v");
}

TEST(ParserFailures, BadDocumentsGiveNullAndTheirCause)
{
    struct Case {
        const char* label;
        std::string document;
        std::string cause; /* empty: only the null result is reported */
    };
    // The settings element is still open when graph_settings ends.
    std::string const mismatched = "<graph_settings version=\"1\"><settings></graph_settings>";
    std::string const truncated = "<graph_settings version=\"1\"><settings key=\"1\"";
    // A second top element after the first has closed is junk after a complete document.
    std::string const twoTops = "<graph_settings version=\"1\"><settings/></graph_settings><graph_settings/>";
    // clang-format off
    Case const cases[] = {
        {"mismatched tags", mismatched, "@parseOstrelXmlData, line:239, XML_Parse error " + mismatched},
        {"truncated inside a tag", truncated, "@parseOstrelXmlData, line:239, XML_Parse error " + truncated},
        {"junk after a complete document", twoTops, "@parseOstrelXmlData, line:239, XML_Parse error " + twoTops},
        {"not XML", "plain words", "@parseOstrelXmlData, line:239, XML_Parse error plain words"},
        {"empty", "", "@parseOstrelXmlData, line:239, XML_Parse error "},
        {"top element without children", "<graph_settings version=\"1\"></graph_settings>", ""},
        {"descriptor element listing type before name",
         "<graph_descriptor version=\"1\"><nodes><port type=\"port\" name=\"p0\"/></nodes></graph_descriptor>",
         "Error adding name attribute"},
    };
    // clang-format on
    for (Case const& c : cases) {
        LogCapture log;
        // The tracked allocation counters must balance after each failed load, so whatever the
        // load took is handed back.
        CounterBalance const balance;
        Tree const tree = parseText(c.document);
        EXPECT_EQ(tree, nullptr) << c.label;
        if (!c.cause.empty()) {
            EXPECT_TRUE(hasError(log, c.cause)) << c.label;
        }
        // Every failed load logs this generic error in addition to, and independent of, its
        // specific cause.
        EXPECT_TRUE(hasError(log, "Parser returned NULL!")) << c.label;
        EXPECT_EQ(balance.allocated(), balance.freed()) << c.label;
    }
}

TEST(ParserFailures, ErrorMessageShowsOnlyTheChunkAndAtMostAMessage)
{
    /* Far longer than a message: the sink gets the start of the chunk. */
    std::string const document = "<graph_settings version=\"1\">" + std::string(5000, 'x') + "<broken";
    LogCapture log;
    EXPECT_EQ(parseText(document), nullptr);
    // Only messages starting with this prefix are checked. Any other message in the capture is
    // ignored.
    std::string const prefix = "@parseOstrelXmlData, line:239, XML_Parse error ";
    bool found = false;
    for (auto const& m : log.all())
        if (m.text.compare(0, prefix.size(), prefix) == 0) {
            found = true;
            // The logged text is the prefix followed by the document, cut to one less than
            // VO_LOG_COMMON_MAX_MESSAGE characters. With over 5000 characters of document, the cut
            // lands inside the document text.
            EXPECT_EQ(m.text, (prefix + document).substr(0, VO_LOG_COMMON_MAX_MESSAGE - 1));
        }
    // At least one message must carry the prefix, or the loop above checked nothing.
    EXPECT_TRUE(found);
}

TEST(ParserFailures, FailedElementEndsTheLoadThere)
{
    /* `bad` fails; its child `inner` and the later `late` would fail too.
     * The load is lost at `bad`, so nothing after it is read: only one
     * failure is reported. */
    std::string const failing = "<graph_descriptor version=\"1\"><nodes>"
                                "<port type=\"port\" name=\"bad\"><kernel type=\"k\" name=\"inner\"/></port>"
                                "<port name=\"after\"/>"
                                "<kernel type=\"k\" name=\"late\"/>"
                                "</nodes></graph_descriptor>";
    {
        LogCapture log;
        Tree const tree = parseText(failing);
        EXPECT_EQ(tree, nullptr);
        // Exactly one name error. If inner or late were still read, each would log the same
        // message again.
        EXPECT_EQ(countMessages(log, "Error adding name attribute"), 1u);
        EXPECT_TRUE(hasError(log, "Parser returned NULL!"));
    }

    /* The same document with every name first loads whole. */
    std::string const fixed = "<graph_descriptor version=\"1\"><nodes>"
                              "<port name=\"bad\" type=\"port\"><kernel name=\"inner\" type=\"k\"/></port>"
                              "<port name=\"after\"/>"
                              "<kernel name=\"late\" type=\"k\"/>"
                              "</nodes></graph_descriptor>";
    // With the name first everywhere, the document loads. Under nodes, after, bad and late sort by
    // key text, and inner sits inside bad.
    Tree const tree = parseText(fixed);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(describe(tree.get()), "nodes{after{name:\"after\" type:\"port\"} "
                                    "bad{inner{name:\"inner\" type:\"kernel\"} name:\"bad\" type:\"port\"} "
                                    "late{name:\"late\" type:\"kernel\"}} version:\"1\"");
}

TEST(ParserFailures, DeepNestingIsRefusedBeforeItCanExhaustTheStack)
{
    struct Case {
        int depth;
        bool loads;
    };
    // 256 levels below the top load and 257 are refused. 20000 shows the refusal still holds far
    // past the limit.
    Case const cases[] = {{256, true}, {257, false}, {20000, false}};
    for (Case const& c : cases) {
        LogCapture log;
        Tree const tree = parseText(nested(c.depth));
        EXPECT_EQ(tree != nullptr, c.loads) << c.depth;
        // The limit's error message appears exactly when the load is refused.
        EXPECT_EQ(log.contains("Elements nested deeper than 256 levels", VO_LOG_COMMON_ERROR), !c.loads) << c.depth;
        if (tree) {
            int depth = 0;
            // Walks down the chain of level nodes, counting them. The count must equal the
            // requested depth, so a load that dropped levels would fail.
            for (IGraphConfig const* node = tree->getDescendant(ItemUID::str2key("level")); node;
                 node = node->getDescendant(ItemUID::str2key("level")))
                ++depth;
            EXPECT_EQ(depth, c.depth);
        }
    }
}

TEST(ParserFailures, NullArguments)
{
    OstrelParser parser;
    LogCapture log;
    char data[] = "<settings/>";
    // A null out-pointer on each entry point is reported once. That gives two messages after these
    // two calls.
    parser.parseOstrelXmlData(data, sizeof data - 1, nullptr);
    parser.parseOstrelXmlFile("graph.xml", nullptr);
    EXPECT_EQ(countMessages(log, "NULL pointer given!"), 2u);

    // out starts at a non-null value, so the check shows the call itself wrote null into it.
    IGraphConfig* out = sentinel();
    parser.parseOstrelXmlFile(nullptr, &out);
    EXPECT_EQ(out, nullptr);
    out = sentinel();
    // Null data with a non-zero length must also clear out and be reported.
    parser.parseOstrelXmlData(nullptr, 10, &out);
    EXPECT_EQ(out, nullptr);
    // Two more reports, four in all.
    EXPECT_EQ(countMessages(log, "NULL pointer given!"), 4u);
}

TEST(ParserLifecycle, OneParserServesSeveralIndependentLoads)
{
    OstrelParser parser;
    /* A failed load must not leave its failure or its open elements to the next. */
    EXPECT_EQ(parseText("<graph_descriptor version=\"1\"><nodes><port type=\"x\" name=\"p\">", parser), nullptr);
    // Not const, because it is reset below while second is still in use.
    Tree first =
        parseText("<graph_descriptor version=\"7\"><nodes><port name=\"p\"/></nodes></graph_descriptor>", parser);
    ASSERT_NE(first, nullptr);
    /* Nor the descriptor's kind: here a port would be stored under its name. */
    Tree const second = parseText("<port name=\"p\"/>", parser);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(describe(second.get()), "port{name:\"p\"}");
    // Freeing the first tree must leave the second readable and unchanged.
    first.reset();
    EXPECT_EQ(describe(second.get()), "port{name:\"p\"}");
}

/* A load cuts its items from slabs it shares out among them; each item must
 * still live and die on its own: freed one at a time while the rest of the
 * tree is read, beside items a host made itself, and on another thread than
 * the one that loaded it. Every item is aligned as operator new promises,
 * and under AddressSanitizer a freed item reads as freed although its slab
 * lives on. */
TEST(ParserLifecycle, LoadedItemsLiveAndDieOnTheirOwn)
{
    // 400 settings plus the version attribute, so the root holds 401 items.
    int const count = 400;
    std::string text = "<graph_settings version=\"1\">";
    for (int i = 0; i < count; ++i)
        text += "<settings key=\"" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\" content_type=\"text " +
                std::to_string(i) + " long enough for a heap block\"/>";
    text += "</graph_settings>";
    Tree tree = parseText(text);
    ASSERT_NE(tree, nullptr);
    auto const& items = static_cast<GraphConfigNode*>(tree.get())->items();
    ASSERT_EQ(items.size(), static_cast<size_t>(count) + 1);

    int index = 0;
    for (auto const& entry : items) {
        if (entry.first != OSTREL_KEY_SETTINGS)
            continue;
        auto* const settings = static_cast<GraphConfigNode*>(entry.second);
        // Every settings node and each of its attributes must sit on a 16-byte boundary.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(settings) % 16, 0u) << index;
        for (auto const& attribute : settings->items())
            EXPECT_EQ(reinterpret_cast<uintptr_t>(attribute.second) % 16, 0u) << index;
        // For even indices, the loaded id is removed and a host-made one is inserted in its place.
        // Odd indices keep their loaded id.
        if (index % 2 == 0) {
            GraphConfigAttribute* loaded = nullptr;
            // Holds the loaded attribute's address so its state can be checked after removal.
            ASSERT_EQ(settings->getAttribute(OSTREL_KEY_ID, &loaded), OSTREL_OK);
            settings->removeDescendant(OSTREL_KEY_ID);
#ifdef OSTREL_TEST_ASAN
            // Under AddressSanitizer, the removed item's memory must read as freed even though the
            // rest of its slab is still in use.
            EXPECT_TRUE(__asan_address_is_poisoned(loaded)) << index;
#endif
            // Allocated with plain new, so the tree then holds items of both origins and must free
            // each correctly.
            auto* const made = new GraphConfigIntAttribute();
            // The negated index marks a replaced id. At index 4 the second pass expects -4, while
            // index 5 keeps its loaded 5.
            made->value = -index;
            ASSERT_EQ(settings->insertDescendant(made, OSTREL_KEY_ID), OSTREL_OK);
        }
        ++index;
    }
    ASSERT_EQ(index, count);

    index = 0;
    // The second pass reads every settings node after the removals. key and content_type must be
    // untouched, and id is -index or index by parity.
    for (auto const& entry : items) {
        if (entry.first != OSTREL_KEY_SETTINGS)
            continue;
        IGraphConfig const* const settings = static_cast<GraphConfigNode*>(entry.second);
        int key = -1;
        int id = -1;
        std::string type;
        EXPECT_EQ(settings->getValue(OSTREL_KEY_KEY, key), OSTREL_OK);
        EXPECT_EQ(settings->getValue(OSTREL_KEY_ID, id), OSTREL_OK);
        EXPECT_EQ(settings->getValue(OSTREL_KEY_CONTENT_TYPE, type), OSTREL_OK);
        EXPECT_EQ(key, index);
        EXPECT_EQ(id, index % 2 == 0 ? -index : index);
        EXPECT_EQ(type, "text " + std::to_string(index) + " long enough for a heap block");
        ++index;
    }
    // The whole tree is freed on another thread. join waits for it to finish before the null
    // check.
    std::thread([&tree] { tree.reset(); }).join();
    EXPECT_EQ(tree, nullptr);
}

class ParserFiles : public ::testing::Test {
protected:
    // Every file test needs the temporary directory, so a failure to create it stops the test
    // here.
    void SetUp() override { ASSERT_TRUE(mDir.ok()); }

    /* The file load answers the tree expected and frees its one buffer. */
    void expectLoads(std::string const& path, std::string const& tree)
    {
        LogCapture log;
        CounterBalance const balance;
        Tree const loaded = parseFile(path);
        ASSERT_NE(loaded, nullptr) << path;
        EXPECT_EQ(describe(loaded.get()), tree) << path;
        // A file load must take exactly one tracked allocation, its read buffer, and free it once,
        // whatever else the tree uses.
        EXPECT_EQ(balance.allocated(), 1) << path;
        EXPECT_EQ(balance.freed(), 1) << path;
        for (auto const& m : log.all())
            EXPECT_NE(m.level, VO_LOG_COMMON_ERROR) << path << ": " << m.text;
    }

    /* The file load answers null with `cause` and frees its one buffer. */
    void expectRefused(std::string const& path, std::string const& cause)
    {
        LogCapture log;
        CounterBalance const balance;
        EXPECT_EQ(parseFile(path), nullptr) << path;
        EXPECT_TRUE(hasError(log, cause)) << path << ": expected " << cause;
        EXPECT_TRUE(hasError(log, "Parser returned NULL!")) << path;
        // A refused file load still takes and frees exactly that one buffer.
        EXPECT_EQ(balance.allocated(), 1) << path;
        EXPECT_EQ(balance.freed(), 1) << path;
    }

    TempDir mDir;
};

TEST_F(ParserFiles, PlainFilesAtAndAroundTheChunkSize)
{
    std::string const tree = kSettingsExampleTree;
    expectLoads(mDir.write("small.xml", kSettingsExample), tree);
    // Sizes one below, at and one above 4096, and twice 4096. A document then ends inside, at or
    // just past a chunk.
    for (size_t size : {4095u, 4096u, 4097u, 8192u}) {
        std::string const document = settingsOfSize(size);
        ASSERT_EQ(document.size(), size);
        expectLoads(mDir.write("sized_" + std::to_string(size) + ".xml", document), tree);
    }
    /* Cut exactly at a chunk end: only the empty final chunk can tell. */
    expectRefused(mDir.write("cut.xml", settingsOfSize(4096, false)), "@parseXML, line:354, XML_Parse error ");
    // An empty file gives only the prefix, with no document text after it.
    expectRefused(mDir.write("empty.xml", ""), "@parseXML, line:354, XML_Parse error ");
    std::string const broken = "<graph_settings version=\"1\"><settings></graph>";
    // The broken document fits in one chunk, so its whole text follows the prefix.
    expectRefused(mDir.write("broken.xml", broken), "@parseXML, line:354, XML_Parse error " + broken);
}

TEST_F(ParserFiles, GzipFiles)
{
    std::string const tree = kSettingsExampleTree;
    // writeGzip gives an empty path when it cannot write, which the assertions turn into a stop.
    std::string const small = mDir.writeGzip("graph.xml.gz", kSettingsExample);
    ASSERT_FALSE(small.empty());
    expectLoads(small, tree);
    for (size_t size : {4096u, 8192u}) {
        std::string const path = mDir.writeGzip("sized_" + std::to_string(size) + ".gz", settingsOfSize(size));
        ASSERT_FALSE(path.empty());
        expectLoads(path, tree);
    }
    std::string const cut = mDir.writeGzip("cut.gz", settingsOfSize(4096, false));
    ASSERT_FALSE(cut.empty());
    // The gzip path reports its own prefix for the same unclosed document the plain path refuses.
    expectRefused(cut, "@parseGz, line:390, XML_Parse error ");
    std::string const broken = "<graph_settings version=\"1\"><settings></graph>";
    std::string const brokenPath = mDir.writeGzip("broken.gz", broken);
    ASSERT_FALSE(brokenPath.empty());
    expectRefused(brokenPath, "@parseGz, line:390, XML_Parse error " + broken);
}

TEST_F(ParserFiles, LargeDocumentIsTheSameTreeOnEveryPath)
{
    std::string const document = largeSettings();
    // Asserting the size ensures the document spans many read chunks on the file paths.
    ASSERT_GT(document.size(), 2u * 1024 * 1024);
    Tree const fromMemory = parseText(document);
    Tree const fromFile = parseFile(mDir.write("large.xml", document));
    ASSERT_NE(fromMemory, nullptr);
    ASSERT_NE(fromFile, nullptr);

    // Direct descendants only: 200 graph nodes and the version attribute.
    EXPECT_EQ(fromMemory->getDescendantCount(), 201u); /* 200 graphs and the version */
    NodeIterator graphs(fromMemory.get());
    int count = 0;
    IGraphConfig* fifty = nullptr;
    // iterateByUid returns the graphs one by one and null after the last. Ids come back in
    // document order, 0 to 199.
    while (IGraphConfig* graph = graphs.iterateByUid(OSTREL_KEY_GRAPH)) {
        int id = -1;
        EXPECT_EQ(graph->getValue(OSTREL_KEY_ID, id), OSTREL_OK);
        EXPECT_EQ(id, count);
        // Each graph holds its 100 settings plus its id and name attributes.
        EXPECT_EQ(graph->getDescendantCount(), 102u) << id; /* 100 settings, id, name */
        if (id == 50)
            fifty = graph;
        ++count;
    }
    EXPECT_EQ(count, 200);
    ASSERT_NE(fifty, nullptr);
    NodeIterator settings(fifty);
    int seen = 0;
    // Searches graph 50's settings by name value. Exactly one must match: id 50*100+73 = 5073,
    // with the port's width and format.
    while (IGraphConfig* use = settings.iterateNodes(OSTREL_KEY_NAME, "use_case_50_73")) {
        int id = 0;
        int width = 0;
        std::string format;
        EXPECT_EQ(use->getValue(OSTREL_KEY_ID, id), OSTREL_OK);
        EXPECT_EQ(id, 5073);
        EXPECT_EQ(use->getValue(ItemUID({OSTREL_KEY_PORT, OSTREL_KEY_WIDTH}), width), OSTREL_OK);
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(use->getValue(ItemUID({OSTREL_KEY_PORT, OSTREL_KEY_FORMAT}), format), OSTREL_OK);
        EXPECT_EQ(format, "NV12");
        ++seen;
    }
    EXPECT_EQ(seen, 1);

    // Whole-tree renderings must be identical for memory, plain file and gzip loads.
    std::string const expected = describe(fromMemory.get());
    EXPECT_EQ(describe(fromFile.get()), expected);
    Tree const fromGzip = parseFile(mDir.writeGzip("large.xml.gz", document));
    ASSERT_NE(fromGzip, nullptr);
    EXPECT_EQ(describe(fromGzip.get()), expected);
}

TEST_F(ParserFiles, OnlyTheExactExtensionsAreRead)
{
    struct Case {
        const char* name;
        const char* type;
    };
    // The upper-case "XML" is refused as well as "bin". A trailing dot leaves an empty type, and a
    // name without a dot has none.
    Case const cases[] = {{"graph.XML", "XML"}, {"graph.bin", "bin"}, {"graph.xml.", ""}, {"graph", ""}};
    for (Case const& c : cases) {
        std::string const path = mDir.write(c.name, kSettingsExample);
        /* Without a dot the whole path is the type. */
        std::string const type = std::string(c.name).find('.') == std::string::npos ? path : c.type;
        expectRefused(path, "file type (" + type + ") not suppoted.");
    }
}

TEST_F(ParserFiles, MissingFilesAreReported)
{
    // The written file's path with a suffix added names a file that was never written, so opening
    // fails. Plain and gzip each report their own open error.
    std::string const plain = mDir.write("x", "") + "-missing.xml";
    expectRefused(plain, "Failed to open XML " + plain);
    std::string const packed = mDir.write("y", "") + "-missing.gz";
    expectRefused(packed, "Failed to open GZ " + packed);
}

TEST_F(ParserFiles, RefusedReadBufferEndsTheLoad)
{
    std::string const path = mDir.write("graph.xml", kSettingsExample);
    // Puts g_alloc_error back on scope exit, including when an assertion returns early.
    struct Reset {
        ~Reset() { g_alloc_error = -1; }
    } const reset;
    LogCapture log;
    CounterBalance const balance;
    // Setting g_alloc_error to the current g_alloc_counter refuses the next tracked allocation.
    // Here that is the read buffer, so nothing is counted as allocated or freed.
    g_alloc_error = g_alloc_counter;
    Tree const tree = parseFile(path);
    // Reset right after the load, so the checks and the reload below allocate normally.
    g_alloc_error = -1;
    EXPECT_EQ(tree, nullptr);
    EXPECT_TRUE(hasError(log, "@parseOstrelXmlFile, line:305, pBuf is NULL"));
    EXPECT_EQ(balance.allocated(), 0);
    EXPECT_EQ(balance.freed(), 0);
    /* The same parser type loads the file once allocations work again. */
    expectLoads(path, kSettingsExampleTree);
}
