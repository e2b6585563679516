/* The generator's walk: order of visits, what each visitor answer does to
 * the walk and to the visited flags, error propagation with its messages,
 * and a chain far longer than any call stack would take. */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

using namespace Ostrel;

namespace {

void link(BaseGraphNode& from, BaseGraphNode& to)
{
    from.children.emplace(&to, to.name);
    to.parents.emplace(&from, from.name);
}

/* A -> B, A -> C, B -> D, C -> D. The nodes sit in one array, so address
 * order (the order peers are walked in) is A, B, C, D. */
class TraversalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char const* const names[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 4; ++i)
            nodes[i].name = names[i];
        link(nodes[0], nodes[1]);
        link(nodes[0], nodes[2]);
        link(nodes[1], nodes[3]);
        link(nodes[2], nodes[3]);
    }

    /* Walks from `start`, recording each visitor call; `answer` gives the
     * visitor's answer for a node name and call number at that node. */
    int walk(BaseGraphNode& start, bool downstream, std::function<int(std::string const&, int)> answer)
    {
        std::map<std::string, int> calls;
        GraphUtil::Visitor visitor = [&](BaseGraphNode* node) {
            order += node->name;
            return answer(node->name, calls[node->name]++);
        };
        return util.traverseGraph(&start, visitor, downstream);
    }

    std::string visitedNames() const
    {
        std::string names;
        for (BaseGraphNode const& n : nodes)
            if (n.visited)
                names += n.name;
        return names;
    }

    BaseGraphNode nodes[4];
    std::string order;
    GraphUtil util;
};

TEST_F(TraversalTest, VisitorAnswersShapeTheWalk)
{
    struct Case {
        char const* what;
        bool downstream;
        char const* stopAt; /* the node that answers `answer` */
        int answer;
        int timesAnswered; /* then 0; -1: always */
        int result;
        char const* order;
        char const* visited;
        // clang-format off
    } const cases[] = {
        // Depth first: D is reached through B before C is taken.
        {"all go on", true, "", 0, 0, OSTREL_OK, "ABDC", "ABCD"},
        {"upstream", false, "", 0, 0, OSTREL_OK, "DBAC", "ABCD"},
        // B is ended at; D is still reached through C.
        {"end at B", true, "B", OSTREL_ERR_END, -1, OSTREL_OK, "ABCD", "ABCD"},
        // D not ready through B stays unvisited and is taken again through C.
        {"D not ready once", true, "D", OSTREL_ERR_NOT_READY, 1, OSTREL_OK, "ABDCD", "ABCD"},
        {"D never ready", true, "D", OSTREL_ERR_NOT_READY, -1, OSTREL_OK, "ABDCD", "ABC"},
        // An error stops everything: C is never taken.
        {"error at D", true, "D", OSTREL_ERR_DATA, -1, OSTREL_ERR_DATA, "ABD", "ABD"},
        {"error at the start", true, "A", OSTREL_ERR_GENERAL, -1, OSTREL_ERR_GENERAL, "A", "A"},
        {"start not ready", true, "A", OSTREL_ERR_NOT_READY, -1, OSTREL_ERR_END, "A", ""},
        {"start ended", true, "A", OSTREL_ERR_END, -1, OSTREL_ERR_END, "A", "A"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (BaseGraphNode& n : nodes)
            n.visited = false;
        order.clear();
        BaseGraphNode& start = c.downstream ? nodes[0] : nodes[3];
        int const result = walk(start, c.downstream, [&c](std::string const& name, int call) {
            if (name != c.stopAt || (c.timesAnswered >= 0 && call >= c.timesAnswered))
                return 0;
            return c.answer;
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(visitedNames(), c.visited);
    }
}

TEST_F(TraversalTest, ErrorIsReportedByEveryNodeOnTheWayBack)
{
    LogCapture log;
    int const result =
        walk(nodes[0], true, [](std::string const& name, int) { return name == "D" ? OSTREL_ERR_DATA : 0; });
    EXPECT_EQ(result, OSTREL_ERR_DATA);
    std::vector<std::string> texts;
    for (LoggedMessage const& m : log.all())
        if (m.level == VO_LOG_COMMON_ERROR)
            texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Graph traversal interrupted at node D [-8]",
                                               "Graph traversal interrupted at node B [-8]",
                                               "Graph traversal interrupted at node A [-8]"}));
}

TEST_F(TraversalTest, VisitedStartIsNotVisitedAgain)
{
    nodes[0].visited = true;
    EXPECT_EQ(walk(nodes[0], true, [](std::string const&, int) { return OSTREL_ERR_DATA; }), OSTREL_OK);
    EXPECT_EQ(order, "");
}

TEST_F(TraversalTest, NullStartIsRefused)
{
    LogCapture log;
    GraphUtil::Visitor visitor = [&](BaseGraphNode* node) {
        order += node->name;
        return OSTREL_OK;
    };
    EXPECT_EQ(util.traverseGraph(nullptr, visitor, true), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(log.contains("Graph traversal without a start node", VO_LOG_COMMON_ERROR));
}

TEST(TraversalDepthTest, LongChainIsWalkedWithoutRecursion)
{
    constexpr std::size_t kLength = 100000;
    std::vector<BaseGraphNode> chain(kLength);
    for (std::size_t i = 0; i + 1 < kLength; ++i)
        link(chain[i], chain[i + 1]);
    GraphUtil util;
    std::size_t count = 0;
    BaseGraphNode const* last = nullptr;
    GraphUtil::Visitor visitor = [&](BaseGraphNode* node) {
        ++count;
        last = node;
        return 0;
    };
    EXPECT_EQ(util.traverseGraph(&chain[0], visitor, true), OSTREL_OK);
    EXPECT_EQ(count, kLength);
    EXPECT_EQ(last, &chain[kLength - 1]);
    EXPECT_TRUE(chain[kLength - 1].visited);

    // Upstream from the far end, stopping half-way.
    for (BaseGraphNode& n : chain)
        n.visited = false;
    count = 0;
    BaseGraphNode* const middle = &chain[kLength / 2];
    GraphUtil::Visitor halfway = [&](BaseGraphNode* node) {
        ++count;
        return node == middle ? OSTREL_ERR_END : 0;
    };
    EXPECT_EQ(util.traverseGraph(&chain[kLength - 1], halfway, false), OSTREL_OK);
    EXPECT_EQ(count, kLength / 2);
    EXPECT_FALSE(chain[kLength / 2 - 1].visited);
}

} // namespace
