/* The generator's outer and meta graphs: building from a result graph,
 * pruning what feeds no sink, dividing into subgraphs, the ports a
 * subgraph is fed through and the links between subgraphs. Expected
 * members are worked out by hand from the fixture drawn below. */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

/* The sources of these fixtures have no geometry: the graphs are built and
 * analysed in full, and the record stage then stops at the source's
 * history (test_kernels_records.cpp covers that stage), leaving the meta
 * graph's visited flags as they were; each test clears them to look at
 * what the analysis left. */
static ostrel_status_t const kRecordsStopAtTheSource = OSTREL_ERR_NO_ENTRY;

namespace {

/*            ghost (absent)                      nowhere (absent)
 *                 \                                 ^
 *   sensor:port_0 -> isa:in   isa:out -> post:in    |
 *     (no id)      (stream 0)   |  \---------------/ post:out -> out_a (sink, 1)
 *          \                    +-> stats (sink, 0)
 *           -> orphan:in (stream 0, feeds no sink)
 *   dangling (stream 2, unconnected)
 */
class MetaGraphTest : public CameraGraphTestBase {
protected:
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        sensor = addNamed(*root, "sensor", "source");
        addPort(*sensor, "port_0", 0, 1, "isa:in");
        isa = addNamed(*root, "isa", "program_group");
        isa->addValue(OSTREL_KEY_STREAM_ID, 0);
        isa->addValue(OSTREL_KEY_TUNING_MODE, std::string("3"));
        isaIn = addPort(*isa, "in", 0, 0, "sensor:port_0");
        addPort(*isa, "out", 1, 1, "post:in");
        post = addNamed(*root, "post", "program_group");
        post->addValue(OSTREL_KEY_STREAM_ID, 1);
        postIn = addPort(*post, "in", 0, 0, "isa:out");
        addPort(*post, "out", 1, 1, "out_a");
        addNamed(*root, "out_a", "sink")->addValue(OSTREL_KEY_STREAM_ID, 1);
        addNamed(*root, "stats", "sink")->addValue(OSTREL_KEY_STREAM_ID, 0);
        GraphConfigNode* orphan = addNamed(*root, "orphan", "program_group");
        orphan->addValue(OSTREL_KEY_STREAM_ID, 0);
        addPort(*orphan, "in", 0, 0, "sensor:port_0");
        addNamed(*root, "dangling", "program_group")->addValue(OSTREL_KEY_STREAM_ID, 2);
        graph = addNamed(*root, "graph", "graph");
        connect("sensor:port_0", "isa:in");
        connect("ghost:out", "isa:in");
        connect("isa:out", "post:in");
        connect("isa:out", "stats");
        connect("isa:out", "nowhere:in");
        connect("post:out", "out_a");
        connect("sensor:port_0", "orphan:in");
    }

    void connect(std::string const& source, std::string const& sink)
    {
        GraphConfigNode* c = addChild(*graph, OSTREL_KEY_CONNECTION);
        c->addValue(OSTREL_KEY_SOURCE, source);
        c->addValue(OSTREL_KEY_SINK, sink);
    }

    GraphNode* outer(std::string const& name)
    {
        auto it = util.outerGraph.find(name);
        return it == util.outerGraph.end() ? nullptr : it->second.get();
    }

    SubGraphInfo* subgraph(int id)
    {
        auto it = util.subgraphs.find(id);
        return it == util.subgraphs.end() ? nullptr : it->second.get();
    }

    static std::vector<std::string> namesOf(std::vector<GraphNode*> const& nodes)
    {
        std::vector<std::string> names;
        for (GraphNode const* n : nodes)
            names.push_back(n->name);
        return names;
    }

    static std::map<std::string, std::string> peerNames(std::map<BaseGraphNode*, std::string> const& peers)
    {
        std::map<std::string, std::string> names;
        for (auto const& p : peers)
            names[p.first->name] = p.second;
        return names;
    }

    /* The ids of the subgraphs among `peers`, with their texts. */
    static std::map<int, std::string> peerIds(std::map<BaseGraphNode*, std::string> const& peers)
    {
        std::map<int, std::string> ids;
        for (auto const& p : peers)
            ids[static_cast<SubGraphInfo*>(p.first)->id] = p.second;
        return ids;
    }

    bool anyVisited() const
    {
        for (auto const& e : util.outerGraph)
            if (e.second->visited)
                return true;
        for (auto const& e : util.subgraphs)
            if (e.second->visited)
                return true;
        return false;
    }

    GraphConfigNode* sensor = nullptr;
    GraphConfigNode* isa = nullptr;
    GraphConfigNode* isaIn = nullptr;
    GraphConfigNode* post = nullptr;
    GraphConfigNode* postIn = nullptr;
    GraphConfigNode* graph = nullptr;
    GraphUtil util;
};

TEST_F(MetaGraphTest, OuterGraphKeepsWhatFeedsASinkAndLinksItByConnections)
{
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    EXPECT_EQ(util.pgNodeType, static_cast<uint32>(OSTREL_KEY_PROGRAM_GROUP));

    // orphan feeds no sink and dangling nothing at all: 7 nodes, 5 reached from the sinks.
    std::set<std::string> names;
    for (auto const& e : util.outerGraph)
        names.insert(e.first);
    EXPECT_EQ(names, (std::set<std::string>{"isa", "out_a", "post", "sensor", "stats"}));
    EXPECT_TRUE(log.contains("Removed 2 Unusued Nodes - Done!"));
    EXPECT_TRUE(log.contains("Node orphan not active, removing"));
    EXPECT_TRUE(log.contains("Node dangling not active, removing"));

    // The removed orphan is gone from the sensor's children too.
    EXPECT_EQ(peerNames(outer("sensor")->children), (std::map<std::string, std::string>{{"isa", "in"}}));
    EXPECT_TRUE(outer("sensor")->parents.empty());
    // ghost is no node: skipped with a warning; nowhere is no node: skipped silently.
    EXPECT_EQ(peerNames(outer("isa")->parents), (std::map<std::string, std::string>{{"sensor", "port_0"}}));
    EXPECT_TRUE(log.contains("Connection ghost:out->isa:in skipped due to source not FOUND, Partial graph settings "
                             "in use!",
                             VO_LOG_COMMON_WARNING));
    EXPECT_FALSE(log.contains("nowhere"));
    // A sink text without ':' names the port too.
    EXPECT_EQ(peerNames(outer("isa")->children),
              (std::map<std::string, std::string>{{"post", "in"}, {"stats", "stats"}}));
    EXPECT_EQ(peerNames(outer("out_a")->parents), (std::map<std::string, std::string>{{"post", "out"}}));

    EXPECT_EQ(outer("sensor")->streamId, -1);
    EXPECT_EQ(outer("post")->streamId, 1);
    EXPECT_EQ(outer("isa")->type, static_cast<int32_t>(OSTREL_KEY_PROGRAM_GROUP));
    EXPECT_EQ(outer("isa")->config, isa);
    ASSERT_EQ(util.connections.size(), 7u);
    EXPECT_FALSE(anyVisited());
}

TEST_F(MetaGraphTest, SubgraphsByStreamIdWithCrossSubgraphPortsAndLinks)
{
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    // Ids of the remaining nodes: sensor -1, isa and stats 0, post and out_a 1.
    ASSERT_EQ(util.subgraphs.size(), 3u);
    SubGraphInfo* none = subgraph(-1);
    SubGraphInfo* zero = subgraph(0);
    SubGraphInfo* one = subgraph(1);
    ASSERT_TRUE(none && zero && one);

    EXPECT_EQ(namesOf(none->nodes), (std::vector<std::string>{"sensor"}));
    EXPECT_TRUE(none->programGroups.empty());
    EXPECT_TRUE(none->inputPorts.empty());
    EXPECT_EQ(none->streamId, -1);

    EXPECT_EQ(namesOf(zero->nodes), (std::vector<std::string>{"isa", "stats"}));
    EXPECT_EQ(zero->programGroups, (std::vector<IGraphConfig*>{isa}));
    EXPECT_EQ(zero->streamId, 0);
    EXPECT_EQ(zero->tuningMode, 3);
    EXPECT_EQ(zero->type, static_cast<int32_t>(OSTREL_KEY_STREAM_ID));
    // Fed by sensor (another subgraph) through sensor:port_0 -> isa:in.
    EXPECT_EQ(zero->inputPorts, (std::vector<IGraphConfig*>{isaIn}));

    EXPECT_EQ(namesOf(one->nodes), (std::vector<std::string>{"out_a", "post"}));
    EXPECT_EQ(one->programGroups, (std::vector<IGraphConfig*>{post}));
    EXPECT_EQ(one->streamId, 1);
    EXPECT_EQ(one->tuningMode, 0);
    EXPECT_EQ(one->inputPorts, (std::vector<IGraphConfig*>{postIn}));

    // sensor -> isa crosses -1 -> 0, isa -> post crosses 0 -> 1; isa -> stats stays in 0.
    EXPECT_EQ(peerIds(none->children), (std::map<int, std::string>{{0, "0"}}));
    EXPECT_TRUE(none->parents.empty());
    EXPECT_EQ(peerIds(zero->parents), (std::map<int, std::string>{{-1, "-1"}}));
    EXPECT_EQ(peerIds(zero->children), (std::map<int, std::string>{{1, "1"}}));
    EXPECT_EQ(peerIds(one->parents), (std::map<int, std::string>{{0, "0"}}));
    EXPECT_TRUE(one->children.empty());
    EXPECT_FALSE(anyVisited());
}

TEST_F(MetaGraphTest, SubgraphsByExecutionContext)
{
    isa->addValue(OSTREL_KEY_EXEC_CTX_ID, 5);
    post->addValue(OSTREL_KEY_EXEC_CTX_ID, 5);
    // Nothing here is fed by nothing, so no walk reaches the source's history.
    ASSERT_EQ(util.init(OSTREL_KEY_EXEC_CTX_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    // Only isa and post have an execution context; the rest fall into -1.
    ASSERT_EQ(util.subgraphs.size(), 2u);
    SubGraphInfo* none = subgraph(-1);
    SubGraphInfo* five = subgraph(5);
    ASSERT_TRUE(none && five);
    EXPECT_EQ(namesOf(none->nodes), (std::vector<std::string>{"out_a", "sensor", "stats"}));
    EXPECT_EQ(namesOf(five->nodes), (std::vector<std::string>{"isa", "post"}));
    EXPECT_EQ(five->programGroups, (std::vector<IGraphConfig*>{isa, post}));
    // The last program group's stream id is the subgraph's.
    EXPECT_EQ(five->streamId, 1);
    // isa -> post is inside 5: only sensor feeds it from outside.
    EXPECT_EQ(five->inputPorts, (std::vector<IGraphConfig*>{isaIn}));
    // sensor -> isa, isa -> stats and post -> out_a all cross between -1 and 5.
    EXPECT_EQ(peerIds(none->children), (std::map<int, std::string>{{5, "5"}}));
    EXPECT_EQ(peerIds(none->parents), (std::map<int, std::string>{{5, "5"}}));
    EXPECT_EQ(peerIds(five->children), (std::map<int, std::string>{{-1, "-1"}}));
    EXPECT_EQ(peerIds(five->parents), (std::map<int, std::string>{{-1, "-1"}}));
}

TEST_F(MetaGraphTest, GenerationSevenTakesComputeBlocksAsProgramGroups)
{
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    EXPECT_EQ(util.pgNodeType, static_cast<uint32>(OSTREL_KEY_COMPUTE_BLOCK));
    ASSERT_NE(subgraph(0), nullptr);
    EXPECT_TRUE(subgraph(0)->programGroups.empty());
    EXPECT_EQ(subgraph(0)->streamId, -1);
}

TEST_F(MetaGraphTest, InitRefusesBadArguments)
{
    struct Case {
        unsigned key;
        bool withRoot;
        GdfVersion version;
        // clang-format off
    } const cases[] = {
        {OSTREL_KEY_PG_ID, true, GDF_VERSION_ZELU6},
        {OSTREL_KEY_STREAM_ID, true, GDF_VERSION_ZELU5},
        {OSTREL_KEY_STREAM_ID, true, GDF_VERSION_UNSUPPORTED},
        {OSTREL_KEY_EXEC_CTX_ID, false, GDF_VERSION_ZELU6},
    };
    // clang-format on
    for (Case const& c : cases) {
        LogCapture log;
        GraphUtil fresh;
        EXPECT_EQ(fresh.init(c.key, c.withRoot ? root.get() : nullptr, c.version), OSTREL_ERR_ARGUMENT);
        EXPECT_TRUE(log.contains("invalid ZELU version, subgraph type used or graph settings", VO_LOG_COMMON_ERROR));
        EXPECT_EQ(fresh.root, nullptr);
        EXPECT_TRUE(fresh.outerGraph.empty());
    }
}

TEST_F(MetaGraphTest, SecondInitStartsOver)
{
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    // Without discarding the first outer graph every name would be a duplicate.
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    EXPECT_EQ(util.outerGraph.size(), 5u);
    EXPECT_EQ(util.connections.size(), 7u);
    EXPECT_EQ(util.subgraphs.size(), 3u);
}

TEST_F(MetaGraphTest, DuplicateNameFailsTheAnalysis)
{
    GraphConfigNode* twin = addChild(*root, keyOf("isa_twin"));
    twin->addValue(OSTREL_KEY_NAME, std::string("isa"));
    twin->addValue(OSTREL_KEY_TYPE, std::string("program_group"));
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("Graph node isa insertion failed", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("Graph settings analysis failed", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(util.subgraphs.empty());
}

TEST_F(MetaGraphTest, MissingGraphNodeFailsTheAnalysis)
{
    root->removeDescendant(keyOf("graph"));
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Failed to locate graph node - Invalid settings", VO_LOG_COMMON_ERROR));
}

TEST_F(MetaGraphTest, NodesWithoutTypeOrNameAreSkipped)
{
    addChild(*root, keyOf("untyped"))->addValue(OSTREL_KEY_NAME, std::string("untyped"));
    addChild(*root, keyOf("unnamed"))->addValue(OSTREL_KEY_TYPE, std::string("sink"));
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    EXPECT_TRUE(log.contains("Could not get type of graph node", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("Could not get name of graph node", VO_LOG_COMMON_ERROR));
    // Neither is in the outer graph; the unnamed sink would otherwise have been a start of pruning.
    EXPECT_EQ(util.outerGraph.size(), 5u);
    EXPECT_EQ(outer("untyped"), nullptr);
}

TEST_F(MetaGraphTest, TuningModeThatIsNoNumberThrows)
{
    post->addValue(OSTREL_KEY_TUNING_MODE, std::string("fast"));
    EXPECT_THROW(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), std::invalid_argument);
    // Subgraphs -1 and 0 come before 1 and were completed.
    EXPECT_EQ(util.subgraphs.size(), 2u);
}

TEST_F(MetaGraphTest, MissingCrossSubgraphPortIsAnError)
{
    // The connection names a port the post node does not have.
    post->removeDescendant(keyOf("in"));
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Could not find input port post:in - impossible", VO_LOG_COMMON_ERROR));
    // Subgraph 1 failed; -1 and 0 before it are kept.
    EXPECT_EQ(util.subgraphs.size(), 2u);
    EXPECT_EQ(subgraph(1), nullptr);
}

TEST_F(MetaGraphTest, DumpsAndResetsLeaveNoVisitedFlag)
{
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    LogCapture log;
    util.dumpOuterGraph();
    EXPECT_TRUE(log.contains("-->START <-- src name: sensor"));
    EXPECT_TRUE(log.contains("StreamId -1 execCtx -1 --> Node[source]sensor "));
    EXPECT_TRUE(log.contains("StreamId 1 execCtx -1 --> Node[sink]out_a "));
    EXPECT_TRUE(log.contains("--> END <-- 0"));
    EXPECT_TRUE(log.contains("Visited graph nodes 5/5"));
    EXPECT_FALSE(anyVisited());

    log.clear();
    util.dumpSubGraphInfos();
    EXPECT_TRUE(log.contains("FOUND 3 subgraphs of type stream_id "));
    EXPECT_TRUE(log.contains("----> subgraph id 0 Info START"));
    EXPECT_TRUE(log.contains("KernelCount 0, Tuning Mode 3 "));
    EXPECT_TRUE(log.contains("Input Ports 1 "));

    log.clear();
    subgraph(0)->visited = true;
    util.resetMetaGraph();
    EXPECT_TRUE(log.contains("Traversal of meta graph did not reach all nodes 1/3", VO_LOG_COMMON_ERROR));
    EXPECT_FALSE(anyVisited());
}

TEST_F(MetaGraphTest, ActiveNodeVisitorRecordsAndStopsAtTheFirstNode)
{
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    util.resetMetaGraph();
    std::vector<std::string> active;
    EXPECT_EQ(util.activeNodeVisitor(outer("isa"), &active), OSTREL_OK);
    EXPECT_EQ(util.activeNodeVisitor(outer("sensor"), &active), OSTREL_ERR_END);
    outer("post")->visited = true;
    EXPECT_EQ(util.activeNodeVisitor(outer("post"), &active), OSTREL_OK);
    EXPECT_EQ(active, (std::vector<std::string>{"isa", "sensor"}));
    EXPECT_EQ(util.activeNodeVisitor(nullptr, &active), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(util.activeNodeVisitor(outer("isa"), nullptr), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(util.subgraphConnectionVisitor(nullptr), OSTREL_ERR_INTERNAL);
    outer("post")->visited = false;
}

} // namespace
