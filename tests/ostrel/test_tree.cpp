/* Config nodes: look-up by key and by path, values, building, copy, names. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

/* root
 *   node (key `node`, name "isa")
 *     port (name "output", type port, width 640, format "NV12")
 *     port (name "second")
 *   width = 1920 (int), name = "root" (text) */
class TreeTest : public ::testing::Test {
protected:
    // SetUp runs before every TEST_F, so each test gets a fresh tree and the insert, remove and
    // addValue tests cannot affect one another. Order matters here: output is added under the port
    // key before second, and several tests expect a look-up by that key to return output.
    void SetUp() override
    {
        // Only root is held by a unique_ptr. isa, output and second are plain pointers returned by
        // addChild, and the fixture never deletes them.
        root.reset(new GraphConfigNode());
        // Root ends up with three items: the int width, the text name and the node child. That is
        // why root->getDescendantCount() is 3.
        root->addValue(OSTREL_KEY_WIDTH, 1920);
        root->addValue(OSTREL_KEY_NAME, std::string("root"));
        isa = addChild(*root, OSTREL_KEY_NODE);
        // isa gets a name but no type attribute, so isType on it returns false and logs a warning
        // in IsTypeReadsTheTypeText.
        isa->addValue(OSTREL_KEY_NAME, std::string("isa"));
        output = addChild(*isa, OSTREL_KEY_PORT);
        output->addValue(OSTREL_KEY_NAME, std::string("output"));
        // output's type text "port" is what isType(OSTREL_KEY_PORT) matches.
        output->addValue(OSTREL_KEY_TYPE, std::string("port"));
        output->addValue(OSTREL_KEY_WIDTH, 640);
        output->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
        // second carries only a name. isa therefore holds name plus two port nodes, for a
        // descendant count of 3.
        second = addChild(*isa, OSTREL_KEY_PORT);
        second->addValue(OSTREL_KEY_NAME, std::string("second"));
    }

    std::unique_ptr<GraphConfigNode> root;
    // These pointers point into root's tree and are set in SetUp. The nullptr initialisers only
    // hold before SetUp runs.
    GraphConfigNode* isa = nullptr;
    GraphConfigNode* output = nullptr;
    GraphConfigNode* second = nullptr;
};

} // namespace

// Shows that a read by key succeeds only when the attribute kind matches the overload. A wrong
// kind gives OSTREL_ERR_NO_ENTRY, a missing key gives OSTREL_ERR_GENERAL, and every failure leaves
// the out variable as it was.
TEST_F(TreeTest, ValuesByKeyFollowTheAttributeKind)
{
    int number = 7;
    std::string text = "unchanged";
    EXPECT_EQ(output->getValue(OSTREL_KEY_WIDTH, number), OSTREL_OK);
    EXPECT_EQ(number, 640);
    EXPECT_EQ(output->getValue(OSTREL_KEY_WIDTH, text), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(text, "unchanged");
    number = 7;
    EXPECT_EQ(output->getValue(OSTREL_KEY_HEIGHT, number), OSTREL_ERR_GENERAL);
    EXPECT_EQ(number, 7);
    /* A node under the key answers like an attribute of the wrong kind. */
    EXPECT_EQ(isa->getValue(OSTREL_KEY_PORT, text), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(isa->getValue(OSTREL_KEY_PORT, number), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(text, "unchanged");
    /* The attribute object handed out for a node holds nothing. */
    GraphConfigAttribute* attribute = nullptr;
    // getAttribute still returns OSTREL_OK when the key holds a node, and hands back an item of
    // type ITEM_NODE. Both reads and writes on that item fail.
    ASSERT_EQ(isa->getAttribute(OSTREL_KEY_PORT, &attribute), OSTREL_OK);
    EXPECT_EQ(attribute->type, ITEM_NODE);
    EXPECT_EQ(attribute->getValue(number), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(attribute->setValue(std::string("x")), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_PORT), static_cast<IGraphConfig*>(output)) << "the node is untouched";
}

// The out-pointer form returns OSTREL_OK for a node. For an attribute it returns
// OSTREL_ERR_ARGUMENT and leaves out alone. For a missing key it returns OSTREL_ERR_GENERAL and
// sets out to nullptr. The one-argument form returns the node or nullptr.
TEST_F(TreeTest, DescendantByKeyHandsOutOnlyNodes)
{
    // Starting out at second makes both outcomes visible: a success that writes output, and a
    // failure that leaves second in place.
    GraphConfigNode* out = second;
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_PORT, &out), OSTREL_OK);
    EXPECT_EQ(out, output) << "the first inserted under a key comes first";
    out = second;
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_NAME, &out), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(out, second) << "left unchanged for an attribute";
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_KERNEL, &out), OSTREL_ERR_GENERAL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_PORT), static_cast<IGraphConfig*>(output));
    EXPECT_EQ(isa->getDescendant(OSTREL_KEY_NAME), nullptr);
    // Attributes count as descendants. isa has name + 2 ports = 3, and root has width + name +
    // node = 3.
    EXPECT_EQ(isa->getDescendantCount(), 3u);
    EXPECT_EQ(root->getDescendantCount(), 3u);
}

// getDescendant(ItemUID) is the strict walk and getGraphConfigItem the lenient one. In this table
// they differ only when the last key is missing: there the lenient walk returns the node it
// stopped at.
TEST_F(TreeTest, StrictAndLenientPathWalks)
{
    IGraphConfig* const isaIf = isa;
    IGraphConfig* const outIf = output;
    struct {
        ItemUID uid;
        IGraphConfig* strict;
        IGraphConfig* lenient;
        // clang-format off
    } const cases[] = {
        {ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_PORT}), outIf, outIf},
        /* Last key names an attribute: the holder answers. */
        {ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_NAME}), isaIf, isaIf},
        {ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_PORT, OSTREL_KEY_WIDTH}), outIf, outIf},
        /* Last key missing: only the lenient walk answers. */
        {ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_HEIGHT}), nullptr, isaIf},
        /* One key naming an attribute, a missing first key, an empty path. */
        {ItemUID({OSTREL_KEY_WIDTH}), nullptr, nullptr},
        {ItemUID({OSTREL_KEY_KERNEL, OSTREL_KEY_WIDTH}), nullptr, nullptr},
        {ItemUID(), nullptr, nullptr},
        /* A missing key in the middle stops both walks. */
        {ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_KERNEL, OSTREL_KEY_WIDTH}), nullptr, nullptr},
    };
    // clang-format on
    for (auto const& c : cases) {
        // toString on the path labels the failing case in the test output.
        EXPECT_EQ(root->getDescendant(c.uid), c.strict) << c.uid.toString();
        EXPECT_EQ(root->getGraphConfigItem(c.uid), c.lenient) << c.uid.toString();
    }
}

TEST_F(TreeTest, ValuesByPath)
{
    int number = 0;
    std::string text;
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_PORT, OSTREL_KEY_WIDTH}), number), OSTREL_OK);
    EXPECT_EQ(number, 640);
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_WIDTH}), number), OSTREL_OK);
    EXPECT_EQ(number, 1920);
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_NAME}), text), OSTREL_OK);
    EXPECT_EQ(text, "isa");
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_HEIGHT}), number), OSTREL_ERR_ARGUMENT);
    // A kind mismatch reached through a path is still OSTREL_ERR_NO_ENTRY, the same as the
    // single-key read.
    EXPECT_EQ(root->getValue(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_NAME}), number), OSTREL_ERR_NO_ENTRY);
    // Only failure is checked for the empty path, not which error code comes back.
    EXPECT_NE(root->getValue(ItemUID(), number), OSTREL_OK);
    EXPECT_EQ(number, 1920) << "failed reads leave the value alone";
}

TEST_F(TreeTest, AttributeObjectsByPath)
{
    // LogCapture gathers warnings only while it is in scope, which is why it is created before the
    // failing look-ups.
    LogCapture log;
    GraphConfigAttribute* attribute = nullptr;
    EXPECT_EQ(root->getAttribute(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_PORT, OSTREL_KEY_FORMAT}), &attribute),
              OSTREL_OK);
    ASSERT_NE(attribute, nullptr);
    std::string text;
    EXPECT_EQ(attribute->getValue(text), OSTREL_OK);
    EXPECT_EQ(text, "NV12");

    // A one-key path naming an attribute fails here, as the strict walk does for the same path.
    // The out pointer is reset to nullptr and a warning is logged.
    EXPECT_EQ(root->getAttribute(ItemUID({OSTREL_KEY_WIDTH}), &attribute), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(attribute, nullptr);
    EXPECT_TRUE(log.contains("Warning: Failed to get descendant width for attribute", VO_LOG_COMMON_WARNING));
    // A path that ends at a node fails with OSTREL_ERR_NO_ENTRY. The warning names the path joined
    // with dots.
    EXPECT_EQ(root->getAttribute(ItemUID({OSTREL_KEY_NODE, OSTREL_KEY_PORT}), &attribute), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(log.contains("warning: Failed to get attribute object for node.port", VO_LOG_COMMON_WARNING));
    // A null out pointer gives OSTREL_ERR_DATA, which is distinct from the look-up failures above.
    EXPECT_EQ(root->getAttribute(ItemUID({OSTREL_KEY_WIDTH}), nullptr), OSTREL_ERR_DATA);
}

TEST_F(TreeTest, NamesAndPosition)
{
    // Root is not held under any key, so its name is "NA" and its uid is 0. A child's name and uid
    // both come from the key it sits under.
    EXPECT_EQ(root->getName(), "NA");
    EXPECT_EQ(root->getUid(), 0u);
    EXPECT_EQ(root->getAncestor(), nullptr);
    EXPECT_EQ(root->getRoot(), static_cast<IGraphConfig*>(root.get()));
    EXPECT_EQ(second->getName(), "port");
    EXPECT_EQ(second->getUid(), OSTREL_KEY_PORT);
    EXPECT_EQ(second->getAncestor(), static_cast<IGraphConfig*>(isa));
    EXPECT_EQ(second->getRoot(), static_cast<IGraphConfig*>(root.get()));
    EXPECT_EQ(second->getRootNode(), root.get());

    // The out-pointer form of getAncestor logs a deprecation warning, so the capture has to start
    // before it is called.
    LogCapture log;
    GraphConfigNode* ancestor = nullptr;
    EXPECT_EQ(second->getAncestor(&ancestor), OSTREL_OK);
    EXPECT_EQ(ancestor, isa);
    // A null out pointer is refused with OSTREL_ERR_ARGUMENT.
    EXPECT_EQ(second->getAncestor(nullptr), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(
        log.contains("WARNING: GraphConfigNode implementation of getAncestor is deprecated.", VO_LOG_COMMON_WARNING));
}

TEST_F(TreeTest, IsTypeReadsTheTypeText)
{
    LogCapture log;
    EXPECT_TRUE(output->isType(OSTREL_KEY_PORT));
    EXPECT_FALSE(output->isType(OSTREL_KEY_KERNEL));
    // A node that has a type text answers isType without logging anything.
    EXPECT_TRUE(log.all().empty());
    EXPECT_FALSE(isa->isType(OSTREL_KEY_NODE));
    EXPECT_TRUE(log.contains("Trying to find type for NODE[node], but it doesn't have one.", VO_LOG_COMMON_WARNING));
}

TEST_F(TreeTest, AddValueRefusesAnExistingKey)
{
    EXPECT_EQ(output->addValue(OSTREL_KEY_WIDTH, 320), OSTREL_ERR_EXISTS);
    EXPECT_EQ(output->addValue(OSTREL_KEY_WIDTH, std::string("320")), OSTREL_ERR_EXISTS);
    int number = 0;
    output->getValue(OSTREL_KEY_WIDTH, number);
    EXPECT_EQ(number, 640);
    /* The kind follows the overload, not the key. */
    EXPECT_EQ(output->addValue(OSTREL_KEY_HEIGHT, std::string("tall")), OSTREL_OK);
    std::string text;
    EXPECT_EQ(output->getValue(OSTREL_KEY_HEIGHT, text), OSTREL_OK);
    EXPECT_EQ(text, "tall");
}

TEST_F(TreeTest, InsertKeepsOrderAndRemoveTakesEveryItemUnderAKey)
{
    // A null child is refused with OSTREL_ERR_GENERAL before anything is inserted.
    EXPECT_EQ(isa->insertDescendant(nullptr, OSTREL_KEY_PORT), OSTREL_ERR_GENERAL);
    GraphConfigNode* const third = addChild(*isa, OSTREL_KEY_PORT);
    EXPECT_EQ(third->getAncestor(), static_cast<IGraphConfig*>(isa));
    std::vector<GraphConfigItem*> ports;
    // Walking the items under the port key yields them in insertion order: output, second, then
    // third.
    auto const range = isa->items().equal_range(OSTREL_KEY_PORT);
    for (auto it = range.first; it != range.second; ++it)
        ports.push_back(it->second);
    EXPECT_EQ(ports, (std::vector<GraphConfigItem*>{output, second, third}));

    // One remove call takes all three ports. Only the name is left, so the count drops to 1.
    EXPECT_EQ(isa->removeDescendant(OSTREL_KEY_PORT), OSTREL_OK);
    EXPECT_FALSE(isa->hasItem(OSTREL_KEY_PORT));
    EXPECT_EQ(isa->getDescendantCount(), 1u);
    // Removing a key that is not present still returns OSTREL_OK and changes nothing.
    EXPECT_EQ(isa->removeDescendant(OSTREL_KEY_KERNEL), OSTREL_OK);
    EXPECT_EQ(isa->getDescendantCount(), 1u);
}

namespace {

/* Two trees are equal when keys, order, kinds and values agree at every
 * level; `ancestor` is what every node of `copy` must point back to. */
void expectSameTree(GraphConfigNode const& original, GraphConfigNode const& copy, IGraphConfig const* ancestor)
{
    // The top-level caller passes the ancestor the copy should report. Recursive calls pass &copy,
    // so every copied child must point at its copied parent, not at the original.
    EXPECT_EQ(copy.getAncestor(), ancestor);
    // This ASSERT returns from the function on a size mismatch. That stops the lockstep loop from
    // running b past copy's end.
    ASSERT_EQ(original.getDescendantCount(), copy.getDescendantCount());
    auto a = original.begin();
    auto b = copy.begin();
    for (; a != original.end(); ++a, ++b) {
        EXPECT_EQ(a->first, b->first);
        // Checking the types first keeps the static_casts below from casting an item to the wrong
        // class.
        ASSERT_EQ(a->second->type, b->second->type);
        EXPECT_NE(a->second, b->second) << "copies share nothing";
        switch (a->second->type) {
        case ITEM_INT_ATTRIBUTE:
            EXPECT_EQ(static_cast<GraphConfigIntAttribute*>(a->second)->value,
                      static_cast<GraphConfigIntAttribute*>(b->second)->value);
            break;
        case ITEM_STR_ATTRIBUTE:
            EXPECT_EQ(static_cast<GraphConfigStrAttribute*>(a->second)->value,
                      static_cast<GraphConfigStrAttribute*>(b->second)->value);
            break;
        // Any type that is not an attribute is treated as a node and compared recursively.
        default:
            expectSameTree(*static_cast<GraphConfigNode*>(a->second), *static_cast<GraphConfigNode*>(b->second), &copy);
        }
    }
}

} // namespace

TEST_F(TreeTest, CopyIsDeepAndDetached)
{
    // isa is not a root, yet its copy reports no ancestor, so the copy stands alone.
    std::unique_ptr<GraphConfigNode> twin(isa->copy());
    ASSERT_NE(twin, nullptr);
    expectSameTree(*isa, *twin, nullptr);
    /* Changing the copy leaves the original alone. */
    GraphConfigNode* twinPort = nullptr;
    ASSERT_EQ(twin->getDescendant(OSTREL_KEY_PORT, &twinPort), OSTREL_OK);
    // This sets the copy's port width to 1. The original output still reads 640 afterwards.
    static_cast<GraphConfigIntAttribute*>(twinPort->items().find(OSTREL_KEY_WIDTH)->second)->value = 1;
    int number = 0;
    output->getValue(OSTREL_KEY_WIDTH, number);
    EXPECT_EQ(number, 640);
    // Inside the copy, the root lookup ends at the copy itself rather than at the fixture's root.
    EXPECT_EQ(twinPort->getRootNode(), twin.get());
}

TEST(ItemValues, AttributesAndNodesAnswerTheirOwnKind)
{
    GraphConfigIntAttribute number;
    GraphConfigStrAttribute text;
    GraphConfigNode node;
    int i = 5;
    std::string s = "x";
    // A freshly constructed int attribute holds -1.
    EXPECT_EQ(number.value, -1);
    EXPECT_EQ(number.type, ITEM_INT_ATTRIBUTE);
    EXPECT_EQ(text.type, ITEM_STR_ATTRIBUTE);
    EXPECT_EQ(node.type, ITEM_NODE);
    // Each attribute kind refuses the other kind's get and set with OSTREL_ERR_NO_ENTRY, and a
    // failed set leaves the value as it was.
    EXPECT_EQ(number.getValue(s), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(number.setValue(std::string("3")), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(number.setValue(42), OSTREL_OK);
    EXPECT_EQ(number.getValue(i), OSTREL_OK);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(text.getValue(i), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(text.setValue(std::string("NV12")), OSTREL_OK);
    EXPECT_EQ(text.getValue(s), OSTREL_OK);
    EXPECT_EQ(s, "NV12");
    // Called through a GraphConfigItem reference, a node refuses both int reads and int writes.
    GraphConfigItem& item = node;
    EXPECT_EQ(item.getValue(i), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(item.setValue(1), OSTREL_ERR_NO_ENTRY);
    std::unique_ptr<GraphConfigIntAttribute> numberCopy(number.copy());
    std::unique_ptr<GraphConfigStrAttribute> textCopy(text.copy());
    // Copies keep the values set above, 42 and "NV12".
    EXPECT_EQ(numberCopy->value, 42);
    EXPECT_EQ(textCopy->value, "NV12");
}

TEST(NodeNames, PrintDescribesKindAndName)
{
    GraphConfigNode* port = nullptr;
    auto owner = makeOwnedPort("isa", "output", &port);
    // A port prints as its type followed by owner and name in brackets.
    EXPECT_EQ(GraphCameraUtil::print(port), "port[isa:output]");
    EXPECT_EQ(GraphCameraUtil::getFullName(*port), "isa:output");
    std::string pg;
    std::string name;
    EXPECT_EQ(getPgAndPortNames(*port, pg, name), OSTREL_OK);
    EXPECT_EQ(pg, "isa");
    EXPECT_EQ(name, "output");
    /* Other kinds print the key they are held under. */
    EXPECT_EQ(GraphCameraUtil::print(owner.get()), "program_group[NA]");

    // A local root gives sensor and kernel a parent. The sensor node has no type text, so print
    // falls back to NODE and its key text.
    GraphConfigNode root;
    GraphConfigNode* plain = addChild(root, OSTREL_KEY_SENSOR);
    EXPECT_EQ(GraphCameraUtil::print(plain), "NODE[sensor]");

    /* A kernel without an owner name: the owner part stays "NA" and the
     * name read failure is reported. */
    GraphConfigNode* kernel = addChild(root, OSTREL_KEY_KERNEL);
    kernel->addValue(OSTREL_KEY_TYPE, std::string("kernel"));
    // The kernel has a type but no name, and its parent root has no name either, so both parts
    // print NA and getPgAndPortNames fails.
    EXPECT_EQ(GraphCameraUtil::print(kernel), "kernel[NA:NA]");
    EXPECT_EQ(getPgAndPortNames(*kernel, pg, name), OSTREL_ERR_GENERAL);
    /* A root port has no owner, which is not a failure. */
    GraphConfigNode lonePort;
    lonePort.addValue(OSTREL_KEY_NAME, std::string("in"));
    lonePort.addValue(OSTREL_KEY_TYPE, std::string("port"));
    // A lone port has no ancestor. The names are still read and the owner part prints as NA.
    EXPECT_EQ(getPgAndPortNames(lonePort, pg, name), OSTREL_OK);
    EXPECT_EQ(GraphCameraUtil::print(&lonePort), "port[NA:in]");
}
