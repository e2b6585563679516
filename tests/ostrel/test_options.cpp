/* Attributes created on demand, set from text, through option lists, and
 * base-node conversion. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

/* Adds an options node for `attribute` to `node` with one option per
 * value text; returns the option nodes in order. */
std::vector<GraphConfigNode*> addOptions(GraphConfigNode& node, uint32 attribute,
                                         std::vector<std::string> const& values)
{
    // The options node names the attribute it governs by its key number, stored as an int value;
    // each option is a child keyed `node` holding one value text, which setValue later splits at
    // commas.
    GraphConfigNode* const options = addChild(node, OSTREL_KEY_OPTIONS);
    options->addValue(OSTREL_KEY_ATTRIBUTE, static_cast<int>(attribute));
    std::vector<GraphConfigNode*> result;
    for (auto const& value : values) {
        GraphConfigNode* const option = addChild(*options, OSTREL_KEY_NODE);
        option->addValue(OSTREL_KEY_VALUE, value);
        result.push_back(option);
    }
    return result;
}

} // namespace

// createAttribute builds at most one missing node on the way to the attribute; anything deeper, or
// a path that ends on a node, is refused and logged.
TEST(CreateAttribute, CreatesAtMostOneMissingNode)
{
    LogCapture log;
    GraphConfigNode root;
    GraphConfigNode* const port = addChild(root, OSTREL_KEY_PORT);
    GraphConfigAttribute* out = nullptr;

    /* Only the attribute is missing: typed by the key's range. */
    ASSERT_EQ(root.createAttribute(ItemUID("port:width"), &out), OSTREL_OK);
    ASSERT_NE(out, nullptr);
    // The attribute's type follows its key: width is 8232, inside the integer range 8193..12286,
    // so it is created as an int starting at 0.
    EXPECT_EQ(out->type, ITEM_INT_ATTRIBUTE);
    EXPECT_EQ(intAt(root, "port:width"), 0);
    // Creating an attribute that already exists fails and resets `out` to null rather than handing
    // back the existing attribute.
    EXPECT_EQ(root.createAttribute(ItemUID("port:width"), &out), OSTREL_ERR_GENERAL);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log.contains("Failed to add attribute port.width to node", VO_LOG_COMMON_ERROR));

    /* One node missing below an existing one: created with a text attribute. */
    ASSERT_EQ(root.createAttribute(ItemUID("port:sink:format"), &out), OSTREL_OK);
    // format is key 16, below the integer range, so the new attribute is text and starts empty.
    EXPECT_EQ(out->type, ITEM_STR_ATTRIBUTE);
    EXPECT_EQ(textAt(root, "port:sink:format"), "");
    EXPECT_NE(port->getDescendant(OSTREL_KEY_SINK), nullptr);

    // Two or more missing nodes are refused at the depth where the walk stopped. A path naming a
    // node, or the empty path (the root itself), is not an attribute.
    struct {
        const char* path;
        const char* message;
    } const refused[] = {
        {"port:kernel:mux:format", "Too many missing nodes, stopped at depth 1"},
        {"kernel:format", "Too many missing nodes, stopped at depth 0"},
        {"port", "is not an attribute it is an existing node"},
        {"", "is not an attribute it is an existing node"},
    };
    for (auto const& c : refused) {
        log.clear();
        EXPECT_EQ(root.createAttribute(ItemUID(c.path), &out), OSTREL_ERR_GENERAL) << c.path;
        EXPECT_TRUE(log.contains(c.message)) << c.path;
    }
    // None of the refused paths left a partial kernel node behind.
    EXPECT_FALSE(root.hasItem(OSTREL_KEY_KERNEL));
    // A null `out` is refused with ARGUMENT even though port:height could otherwise be created.
    EXPECT_EQ(root.createAttribute(ItemUID("port:height"), nullptr), OSTREL_ERR_ARGUMENT);
}

TEST(SetValueFromStr, SetsFreelyAndRefusesBadNumbers)
{
    GraphConfigNode root;
    GraphConfigNode* const port = addChild(root, OSTREL_KEY_PORT);
    port->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
    // The cases run in order on the same root, so a refused case reads back the value left by the
    // one before: -12 stays after "abc" and after "99999999999", which does not fit a 32-bit int.
    // "  -12abc" is read like strtol, skipping leading spaces and stopping at the first non-digit.
    struct {
        const char* path;
        const char* text;
        ostrel_status_t status;
        const char* readBack; /* path whose value is checked, as text or int */
        bool isInt;
        int number;
        const char* value;
        // clang-format off
    } const cases[] = {
        {"width", "640", OSTREL_OK, "width", true, 640, nullptr},
        {"width", "  -12abc", OSTREL_OK, "width", true, -12, nullptr},
        {"width", "abc", OSTREL_ERR_DATA, "width", true, -12, nullptr},
        {"width", "99999999999", OSTREL_ERR_DATA, "width", true, -12, nullptr},
        {"port:format", "RGGB", OSTREL_OK, "port:format", false, 0, "RGGB"},
        {"port:height", "480", OSTREL_OK, "port:height", true, 480, nullptr},
        {"port:sink:width", "1", OSTREL_ERR_NO_ENTRY, "port:sink:width", true, -12345, nullptr},
        {"port", "x", OSTREL_ERR_NO_ENTRY, "port:format", false, 0, "RGGB"},
    };
    // clang-format on
    for (auto const& c : cases) {
        // setValueFromStr never creates anything: port:sink is missing, and port itself is a node,
        // so both answer NO_ENTRY and the format keeps RGGB.
        EXPECT_EQ(root.setValueFromStr(ItemUID(c.path), c.text), c.status) << c.path << "=" << c.text;
        if (c.isInt) {
            EXPECT_EQ(intAt(root, c.readBack), c.number) << c.path << "=" << c.text;
        } else {
            EXPECT_EQ(textAt(root, c.readBack), c.value) << c.path << "=" << c.text;
        }
    }
    // The empty path names the root node, which has no value to set.
    EXPECT_NE(root.setValueFromStr(ItemUID(), "1"), OSTREL_OK);
}

TEST(SetValue, OnlyValuesThatAnOptionListAllows)
{
    LogCapture log;
    GraphConfigNode root;
    GraphConfigNode* const node = addChild(root, OSTREL_KEY_NODE);
    node->addValue(OSTREL_KEY_FORMAT, std::string("A"));
    node->addValue(OSTREL_KEY_WIDTH, 640);
    node->addValue(OSTREL_KEY_HEIGHT, std::string("tall"));
    // Split at commas, the options allow the pieces A, B, E, the empty text and F. The whole text
    // "B,E" is not one of the pieces, so it is refused.
    addOptions(*node, OSTREL_KEY_FORMAT, {"A", "B,E", ",F"});

    struct {
        const char* value;
        ostrel_status_t status;
        const char* stored;
        // clang-format off
    } const cases[] = {
        {"E", OSTREL_ERR_NOT_IMPLEMENTED, "E"}, /* matched, no apply: stored */
        {"B", OSTREL_ERR_NOT_IMPLEMENTED, "B"},
        {"", OSTREL_ERR_NOT_IMPLEMENTED, ""},    /* the empty piece before ",F" */
        {"D", OSTREL_ERR_NO_ENTRY, ""},          /* refused, unchanged */
        {"B,E", OSTREL_ERR_NO_ENTRY, ""},
    };
    // clang-format on
    for (auto const& c : cases) {
        GraphConfigAttribute* format = nullptr;
        node->getAttribute(OSTREL_KEY_FORMAT, &format);
        // A matching option without an apply node still stores the value and logs an error, and
        // setValue answers the attribute's own OK. A value no option allows leaves the attribute
        // unchanged.
        ostrel_status_t const status = node->setValue(OSTREL_KEY_FORMAT, std::string(c.value));
        /* An option without apply allows the value: the attribute's own
         * status (OK) is what setValue answers then. */
        EXPECT_EQ(status, c.status == OSTREL_ERR_NOT_IMPLEMENTED ? OSTREL_OK : c.status) << c.value;
        // After "D" and "B,E" are refused, the stored text is still "", the last value allowed.
        EXPECT_EQ(textAt(*node, "format"), c.stored) << c.value;
    }
    EXPECT_TRUE(log.contains("Found option for E, but no apply node. Skipping.", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(
        log.contains("Trying to apply value but no options list available for NODE[node].", VO_LOG_COMMON_WARNING));
    // When the attribute has options but none of them matches, the refusal is logged as an error.
    EXPECT_TRUE(log.contains("setValue() restricted to attributes that have predefined options", VO_LOG_COMMON_ERROR));

    log.clear();
    // Width has no option list at all: it is refused at debug level and keeps 640.
    EXPECT_EQ(node->setValue(OSTREL_KEY_WIDTH, 320), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(intAt(*node, "width"), 640);
    EXPECT_TRUE(log.contains("setValue() restricted to attributes that have predefined options", VO_LOG_COMMON_DEBUG));
    // Height holds text, so an int value is a type mismatch and answers ARGUMENT before any option
    // lookup.
    EXPECT_EQ(node->setValue(OSTREL_KEY_HEIGHT, 3), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("Attribute is of wrong type", VO_LOG_COMMON_ERROR));
    // An attribute the node does not hold answers NO_ENTRY.
    EXPECT_EQ(node->setValue(OSTREL_KEY_FPS, 30), OSTREL_ERR_NO_ENTRY);
    /* Path forms resolve the holder first. */
    EXPECT_EQ(root.setValue(ItemUID("node:format"), std::string("A")), OSTREL_OK);
    EXPECT_EQ(textAt(*node, "format"), "A");
    // Unlike createAttribute, the path form never creates the missing kernel node.
    EXPECT_EQ(root.setValue(ItemUID("kernel:format"), std::string("A")), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(root.setValue(ItemUID(), 1), OSTREL_ERR_NO_ENTRY);
}

TEST(SetValue, MatchingOptionMergesItsApplyTreeIntoTheRoot)
{
    GraphConfigNode root;
    GraphConfigNode* const node = addChild(root, OSTREL_KEY_NODE);
    node->addValue(OSTREL_KEY_FORMAT, std::string("A"));
    /* Elsewhere in the graph: sensor:port with format OLD. */
    GraphConfigNode* const sensorPort = addChild(*addChild(root, OSTREL_KEY_SENSOR), OSTREL_KEY_PORT);
    sensorPort->addValue(OSTREL_KEY_FORMAT, std::string("OLD"));
    sensorPort->addValue(OSTREL_KEY_NAME, std::string("keep"));
    auto const options = addOptions(*node, OSTREL_KEY_FORMAT, {"A", "B"});
    // The apply tree under option B mirrors paths from the root: sensor:port, which exists there,
    // and csi_be, which does not.
    GraphConfigNode* const apply = addChild(*options[1], OSTREL_KEY_APPLY);
    GraphConfigNode* const applyPort = addChild(*addChild(*apply, OSTREL_KEY_SENSOR), OSTREL_KEY_PORT);
    applyPort->addValue(OSTREL_KEY_FORMAT, std::string("NEW"));
    applyPort->addValue(OSTREL_KEY_NAME, std::string("renamed"));
    addChild(*apply, OSTREL_KEY_CSI_BE)->addValue(OSTREL_KEY_WIDTH, 8);

    // Selecting B merges the apply tree into the root. Existing attributes are overwritten except
    // name, and missing nodes such as csi_be are copied in whole.
    EXPECT_EQ(node->setValue(OSTREL_KEY_FORMAT, std::string("B")), OSTREL_OK);
    EXPECT_EQ(textAt(*node, "format"), "B");
    EXPECT_EQ(textAt(root, "sensor:port:format"), "NEW");
    EXPECT_EQ(textAt(root, "sensor:port:name"), "keep") << "names are never overwritten";
    EXPECT_EQ(intAt(root, "csi_be:width"), 8) << "missing nodes are copied in";
}

TEST(BaseNode, ConversionRenamesTypeNameOptionReferencesAndAppliesOverrides)
{
    LogCapture log;
    // These two names only need distinct keys; the stock texts give them without growing the
    // process-wide map.
    uint32 const templateKey = ItemUID::str2key("scaler"); /* stock keys stand in for names */
    uint32 const derivedKey = ItemUID::str2key("binner");

    /* The template "scaler": type base_node, base_type "hw", a port_0
     * (the key `output` stands in) whose format option applies to itself. */
    GraphConfigNode base;
    base.addValue(OSTREL_KEY_TYPE, std::string("base_node"));
    base.addValue(OSTREL_KEY_NAME, std::string("scaler"));
    base.addValue(OSTREL_KEY_BASE_TYPE, std::string("hw"));
    GraphConfigNode* const port = addChild(base, OSTREL_KEY_OUTPUT);
    port->addValue(OSTREL_KEY_TYPE, std::string("port"));
    port->addValue(OSTREL_KEY_NAME, std::string("output"));
    port->addValue(OSTREL_KEY_FORMAT, std::string("A"));
    auto const options = addOptions(*port, OSTREL_KEY_FORMAT, {"A"});
    GraphConfigNode* const apply = addChild(*options[0], OSTREL_KEY_APPLY);
    // The apply tree refers to the template by its own key. Conversion must rename that reference
    // to the derived node's key, as checked below.
    addChild(*apply, templateKey)->addValue(OSTREL_KEY_WIDTH, 4);

    /* The derived node "binner" with one override. */
    GraphConfigNode descriptor;
    GraphConfigNode* const derived = addChild(descriptor, derivedKey);
    derived->addValue(OSTREL_KEY_BASE_NODE, std::string("scaler"));
    // An override is a `node` child whose target is a path relative to the converted node and
    // whose value is text set through it.
    GraphConfigNode* const override = addChild(*derived, OSTREL_KEY_NODE);
    override->addValue(OSTREL_KEY_TARGET, std::string("output:format"));
    override->addValue(OSTREL_KEY_VALUE, std::string("F"));

    // Conversion works on a copy, so the template can serve further derived nodes unchanged.
    std::unique_ptr<GraphConfigNode> converted(base.copy());
    ASSERT_EQ(converted->changeBaseNodeIntoNode(*derived), OSTREL_OK);
    // The node type is taken from base_type, and the name from the derived node's key text.
    EXPECT_EQ(textAt(*converted, "type"), "hw");
    EXPECT_EQ(textAt(*converted, "name"), "binner");
    EXPECT_EQ(textAt(*converted, "output:format"), "F");
    IGraphConfig* const convertedApply = converted->getDescendantByString("output:options:node:apply");
    ASSERT_NE(convertedApply, nullptr);
    EXPECT_EQ(convertedApply->getDescendant(templateKey), nullptr);
    EXPECT_EQ(intAt(*convertedApply, "binner:width"), 4);
    // The expected texts keep the spacing the library logs, trailing and doubled spaces included.
    EXPECT_TRUE(log.contains("Change base node scaler into node binner ", VO_LOG_COMMON_DEBUG));
    EXPECT_TRUE(log.contains("Conversion from base node binner  done!", VO_LOG_COMMON_DEBUG));
    /* The template itself is untouched. */
    EXPECT_EQ(textAt(base, "output:format"), "A");
}

TEST(BaseNode, ConversionFailures)
{
    GraphConfigNode descriptor;
    GraphConfigNode* const derived = addChild(descriptor, OSTREL_KEY_BINNER);
    // A missing base_type and a missing type each stop the conversion before any override. An
    // empty target answers ARGUMENT. A target with two missing nodes answers NO_ENTRY, because
    // overrides do not create nodes.
    struct {
        bool hasType;
        bool hasBaseType;
        const char* target;
        ostrel_status_t status;
        const char* message;
        // clang-format off
    } const cases[] = {
        {true, false, "width", OSTREL_ERR_GENERAL, "Failed to get base node type, change from base node failed"},
        {false, true, "width", OSTREL_ERR_GENERAL, "Failed to set node type and name from config binner"},
        {true, true, "", OSTREL_ERR_ARGUMENT, "Failed to apply override  -> 1"},
        {true, true, "kernel:mux:width", OSTREL_ERR_NO_ENTRY, "Failed to apply override kernel:mux:width -> 1"},
    };
    // clang-format on
    for (auto const& c : cases) {
        LogCapture log;
        // The previous round's override is removed, so the derived node holds exactly one override
        // each time.
        derived->removeDescendant(OSTREL_KEY_NODE);
        GraphConfigNode* const override = addChild(*derived, OSTREL_KEY_NODE);
        override->addValue(OSTREL_KEY_TARGET, std::string(c.target));
        override->addValue(OSTREL_KEY_VALUE, std::string("1"));
        // A fresh template is built each round, since a failed conversion may already have changed
        // the last one.
        GraphConfigNode base;
        base.addValue(OSTREL_KEY_NAME, std::string("scaler"));
        if (c.hasType)
            base.addValue(OSTREL_KEY_TYPE, std::string("base_node"));
        if (c.hasBaseType)
            base.addValue(OSTREL_KEY_BASE_TYPE, std::string("hw"));
        EXPECT_EQ(base.changeBaseNodeIntoNode(*derived), c.status) << c.message;
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR)) << c.message;
    }
}
