/* Walking children: NodeIterator, path texts, cursor searches, dumps. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

/* parent: name "pg"; kernel K (type kernel); ports A then B (type port). */
class IterationTest : public ::testing::Test {
protected:
    // The children are added in the order port a, kernel, port b. Insertion order therefore
    // differs from the key order that iterateDescendants and the position counts below follow.
    void SetUp() override
    {
        parent.addValue(OSTREL_KEY_NAME, std::string("pg"));
        portA = addChild(parent, OSTREL_KEY_PORT);
        portA->addValue(OSTREL_KEY_TYPE, std::string("port"));
        portA->addValue(OSTREL_KEY_NAME, std::string("a"));
        kernel = addChild(parent, OSTREL_KEY_KERNEL);
        kernel->addValue(OSTREL_KEY_TYPE, std::string("kernel"));
        kernel->addValue(OSTREL_KEY_NAME, std::string("k"));
        portB = addChild(parent, OSTREL_KEY_PORT);
        portB->addValue(OSTREL_KEY_TYPE, std::string("port"));
        portB->addValue(OSTREL_KEY_NAME, std::string("b"));
    }

    GraphConfigNode parent;
    GraphConfigNode* portA = nullptr;
    GraphConfigNode* kernel = nullptr;
    GraphConfigNode* portB = nullptr;
};

// Converts a node pointer to the IGraphConfig* that the iterator returns, so EXPECT_EQ compares
// pointers of one type.
IGraphConfig* asIf(GraphConfigNode* node) { return node; }

} // namespace

TEST_F(IterationTest, ByTypeWrapsAroundAfterTheEnd)
{
    NodeIterator it(&parent);
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_PORT), asIf(portA));
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_PORT), asIf(portB));
    // After the last port the walk answers null once. The next call starts again from the first
    // child.
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_PORT), nullptr);
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_PORT), asIf(portA));
    /* Changing the type mid-walk carries on from the same position. */
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_KERNEL), nullptr);
    // Just after port a, no kernel lies ahead, so the call before this one ended the walk with
    // null. This call starts over and meets the kernel first.
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_KERNEL), asIf(kernel));
}

TEST_F(IterationTest, DescendantsInKeyOrderWithoutAttributes)
{
    NodeIterator it(&parent);
    EXPECT_EQ(it.iterateDescendants(), asIf(kernel)); /* kernel (23) before port (34) */
    EXPECT_EQ(it.iterateDescendants(), asIf(portA));
    EXPECT_EQ(it.iterateDescendants(), asIf(portB));
    EXPECT_EQ(it.iterateDescendants(), nullptr);
    EXPECT_EQ(it.iterateDescendants(), asIf(kernel));
    // reset answers null and rewinds the position, so the next search starts at the first child
    // again.
    EXPECT_EQ(it.reset(), nullptr);
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), asIf(portA));
}

TEST_F(IterationTest, SurvivesInsertionsBetweenCalls)
{
    NodeIterator it(&parent);
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), asIf(portA));
    /* An item inserted behind the position is met later; none is skipped
     * or visited twice. */
    GraphConfigNode* const late = addChild(parent, OSTREL_KEY_PORT);
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), asIf(portB));
    // The port added after the walk began is still met, after port b.
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), asIf(late));
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), nullptr);
}

TEST_F(IterationTest, ChangesBetweenCallsGoByThePositionCount)
{
    /* Items: kernel, name, port a, port b. */
    NodeIterator byPort(&parent);
    ASSERT_EQ(byPort.iterateByUid(OSTREL_KEY_PORT), asIf(portA));
    /* An item inserted before the position moves a back onto it. */
    addChild(parent, OSTREL_KEY_KERNEL);
    // After port a was handed out at position 2, the search resumes at position 3. The extra
    // kernel shifts port a from 2 to 3, so the same port is returned a second time.
    EXPECT_EQ(byPort.iterateByUid(OSTREL_KEY_PORT), asIf(portA));
    EXPECT_EQ(byPort.iterateByUid(OSTREL_KEY_PORT), asIf(portB));

    /* The item last handed out removed and another added: the size is as
     * it was, and the walk goes on from the position, not the item. */
    GraphConfigNode fresh;
    fresh.addValue(OSTREL_KEY_NAME, std::string("n"));
    addChild(fresh, OSTREL_KEY_KERNEL);
    addChild(fresh, OSTREL_KEY_PORT);
    NodeIterator all(&fresh);
    ASSERT_NE(all.iterateDescendants(), nullptr);
    // The first call handed out the kernel at position 0, and it is removed here. Adding the node
    // keeps the item count at three.
    ASSERT_EQ(fresh.removeDescendant(OSTREL_KEY_KERNEL), OSTREL_OK);
    GraphConfigNode* const added = addChild(fresh, OSTREL_KEY_NODE);
    // The walk resumes at position 1, which now holds the new node. The name attribute at position
    // 0 is never revisited.
    EXPECT_EQ(all.iterateDescendants(), asIf(added)) << "name, node, port: position 1";
    EXPECT_NE(all.iterateDescendants(), nullptr);
    // Position 2 is the port, so the walk ends with null after it.
    EXPECT_EQ(all.iterateDescendants(), nullptr);
}

TEST_F(IterationTest, ByUidNeverHandsOutAnAttribute)
{
    NodeIterator it(&parent);
    // `name` exists on the parent only as an attribute, so the search answers null rather than
    // handing out the attribute.
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_NAME), nullptr);
}

TEST_F(IterationTest, AttributeMatchStopsAtTheFirstItemOfTheWrongKind)
{
    /* A child whose first `name` is an integer is never matched by text,
     * even when a later `name` item holds the text. */
    GraphConfigNode* const odd = addChild(parent, OSTREL_KEY_NODE);
    auto* number = new GraphConfigIntAttribute();
    number->value = 3;
    odd->insertDescendant(number, OSTREL_KEY_NAME);
    auto* text = new GraphConfigStrAttribute();
    text->value = "wanted";
    odd->insertDescendant(text, OSTREL_KEY_NAME);
    NodeIterator it(&parent);
    EXPECT_EQ(it.iterateNodes(OSTREL_KEY_NAME, "wanted"), nullptr);

    /* A later text item matches when the earlier ones are texts too. */
    GraphConfigNode* const twoNames = addChild(parent, OSTREL_KEY_NODE);
    auto* first = new GraphConfigStrAttribute();
    first->value = "alias";
    twoNames->insertDescendant(first, OSTREL_KEY_NAME);
    auto* secondName = new GraphConfigStrAttribute();
    secondName->value = "wanted";
    twoNames->insertDescendant(secondName, OSTREL_KEY_NAME);
    EXPECT_EQ(it.iterateNodes(OSTREL_KEY_NAME, "wanted"), asIf(twoNames));
    // twoNames was added last, so nothing after it is named "k" and the walk ends with null. The
    // next call wraps around and finds the kernel.
    EXPECT_EQ(it.iterateNodes(OSTREL_KEY_NAME, "k"), nullptr) << "continues after twoNames, then ends";
    EXPECT_EQ(it.iterateNodes(OSTREL_KEY_NAME, "k"), asIf(kernel));
}

TEST(NodeIteratorNull, EveryCallLogsAndAnswersNull)
{
    LogCapture log;
    NodeIterator it(nullptr);
    EXPECT_EQ(it.iterateDescendants(), nullptr);
    EXPECT_EQ(it.iterateByType(OSTREL_KEY_PORT), nullptr);
    EXPECT_EQ(it.iterateByUid(OSTREL_KEY_PORT), nullptr);
    EXPECT_EQ(it.iterateNodes(OSTREL_KEY_NAME, "x"), nullptr);
    // Each of the four calls logs its own message, so there are exactly four, all with the same
    // text, level and tag.
    ASSERT_EQ(log.all().size(), 4u);
    for (auto const& m : log.all()) {
        EXPECT_EQ(m.text, "NodeIterator was constructed with NULL.");
        EXPECT_EQ(m.level, VO_LOG_COMMON_ERROR);
        EXPECT_EQ(m.tag, "OSTREL[XOS]");
    }
}

TEST_F(IterationTest, DescendantByPathText)
{
    GraphConfigNode root;
    GraphConfigNode* const a = addChild(root, OSTREL_KEY_NODE);
    a->addValue(OSTREL_KEY_FORMAT, std::string("NV12"));
    // A path that ends in an attribute yields the node that holds it. The path text is
    // case-sensitive, so "Node" misses.
    EXPECT_EQ(root.getDescendantByString("node:format"), asIf(a));
    EXPECT_EQ(root.getDescendantByString("node"), asIf(a));
    EXPECT_EQ(root.getDescendantByString("node:width"), nullptr);
    EXPECT_EQ(root.getDescendantByString("Node"), nullptr);
    GraphConfigNode* out = &root;
    EXPECT_EQ(root.getDescendantByString("node:format", &out), OSTREL_OK);
    EXPECT_EQ(out, a);
    out = &root;
    // On a miss, the two-argument form returns OSTREL_ERR_ARGUMENT and leaves `out` pointing where
    // it did before.
    EXPECT_EQ(root.getDescendantByString("node:width", &out), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(out, &root);
}

TEST_F(IterationTest, DeprecatedCursorSearchesReturnSuccessiveMatches)
{
    LogCapture log;
    portA->addValue(OSTREL_KEY_WIDTH, 64);
    portB->addValue(OSTREL_KEY_WIDTH, 64);
    GraphConfigNode::const_iterator cursor = parent.begin();
    GraphConfigNode* out = nullptr;
    // Each match moves the cursor past it, so repeated calls yield port a and then port b. The
    // third call reports OSTREL_ERR_END with the cursor at end().
    EXPECT_EQ(parent.getDescendant(OSTREL_KEY_WIDTH, 64, cursor, &out), OSTREL_OK);
    EXPECT_EQ(out, portA);
    EXPECT_EQ(parent.getDescendant(OSTREL_KEY_WIDTH, 64, cursor, &out), OSTREL_OK);
    EXPECT_EQ(out, portB);
    EXPECT_EQ(parent.getDescendant(OSTREL_KEY_WIDTH, 64, cursor, &out), OSTREL_ERR_END);
    EXPECT_TRUE(cursor == parent.end());

    cursor = parent.begin();
    // The same search matches on a string value. With only one kernel, the second call reaches the
    // end.
    EXPECT_EQ(parent.getDescendant(OSTREL_KEY_TYPE, std::string("kernel"), cursor, &out), OSTREL_OK);
    EXPECT_EQ(out, kernel);
    EXPECT_EQ(parent.getDescendant(OSTREL_KEY_TYPE, std::string("kernel"), cursor, &out), OSTREL_ERR_END);
    EXPECT_TRUE(
        log.contains("WARNING: deprecated funtion getDescendant(). Use NodeIterator instead", VO_LOG_COMMON_WARNING));
}

TEST_F(IterationTest, NextAttributeSkipsNodes)
{
    parent.addValue(OSTREL_KEY_WIDTH, 3);
    std::vector<uint32> seen;
    GraphConfigNode::const_iterator cursor = parent.begin();
    /* The walk starts by moving on: the first item is examined by hand. */
    for (; cursor != parent.end(); parent.getNextAttribute(cursor))
        if (cursor->second->type != ITEM_NODE)
            seen.push_back(cursor->first);
    // Only parent's own attributes are seen, in key order. The child nodes between them are passed
    // over.
    EXPECT_EQ(seen, (std::vector<uint32>{OSTREL_KEY_NAME, OSTREL_KEY_WIDTH}));
    // Asking for the next attribute once the cursor is at the end yields end() again.
    EXPECT_TRUE(parent.getNextAttribute(cursor) == parent.end());
}

TEST(Dumps, TreeDumpListsItemsInKeyOrderWithIndent)
{
    GraphConfigNode root;
    root.addValue(OSTREL_KEY_VERSION, std::string("1.2"));
    GraphConfigNode* const port = addChild(root, OSTREL_KEY_PORT);
    port->addValue(OSTREL_KEY_WIDTH, 64);
    LogCapture log;
    GraphConfigNode::dumpNodeTree(&root, 0);
    std::vector<std::string> lines;
    for (auto const& m : log.all()) {
        EXPECT_EQ(m.level, VO_LOG_COMMON_ERROR);
        lines.push_back(m.text);
    }
    // Every item is logged at error level in key order. Items of a child node are indented by two
    // spaces under it, and the top-level attribute line shows no number in brackets.
    EXPECT_EQ(lines, (std::vector<std::string>{"'port'(34) [Node]", "  'width'(8232) int [Attr] '64'",
                                               "'version' str [Attr] '1.2'"}));
    log.clear();
    GraphConfigNode empty;
    GraphConfigNode::dumpNodeTree(&empty, 3);
    // A node without items logs nothing, whatever indent it is given.
    EXPECT_TRUE(log.all().empty());
}

TEST(Dumps, NodeDumpNamesTypeAndSize)
{
    GraphConfigNode root;
    root.addValue(OSTREL_KEY_WIDTH, 1);
    addChild(root, OSTREL_KEY_PORT);
    LogCapture log;
    root.dumpNode();
    ASSERT_EQ(log.all().size(), 2u);
    EXPECT_NE(log.all()[0].text.find("type:  NODE ancestor"), std::string::npos) << log.all()[0].text;
    // The map size counts both the attribute and the child node.
    EXPECT_NE(log.all()[0].text.find("map size 2"), std::string::npos);
    EXPECT_EQ(log.all()[1].text, "Node number of descendants : 2");
}
