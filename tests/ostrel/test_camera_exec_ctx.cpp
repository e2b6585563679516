/* Execution contexts and subgraphs: tuning modes, connections between
 * contexts, sources, program groups, sinks and subgraph boundary ports. */
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

using Links = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;
using Nodes = std::vector<IGraphConfig*>;

/* "owner:port" of each node, in order. */
Names fullNames(Nodes const& nodes)
{
    Names names;
    for (IGraphConfig const* node : nodes)
        names.push_back(GraphCameraUtil::getFullName(*node));
    return names;
}

template <typename T> std::vector<T> sorted(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

/* How many messages read exactly `text` at `level`. */
int countExact(LogCapture const& log, std::string const& text, int level)
{
    return static_cast<int>(std::count_if(log.all().begin(), log.all().end(), [&](LoggedMessage const& m) {
        return m.text == text && m.level == level && m.tag == "OSTREL[XOS]";
    }));
}

GraphConfigNode* addGroup(GraphConfigNode& root, std::string const& name, int ctx, int stream)
{
    GraphConfigNode* const pg = addNamed(root, name, "program_group");
    if (ctx >= 0)
        pg->addValue(OSTREL_KEY_EXEC_CTX_ID, ctx);
    if (stream >= 0)
        pg->addValue(OSTREL_KEY_STREAM_ID, stream);
    return pg;
}

GraphConfigNode* addSink(GraphConfigNode& root, std::string const& key, std::string const& name, int ctx)
{
    GraphConfigNode* const sink = addNamed(root, key, "sink");
    sink->removeDescendant(OSTREL_KEY_NAME);
    sink->addValue(OSTREL_KEY_NAME, name);
    sink->addValue(OSTREL_KEY_EXEC_CTX_ID, ctx);
    return sink;
}

/* Small graphs built by each test. */
class ExecCtxTest : public CameraGraphTestBase {};

/* Contexts 0 to 3 fed by one sensor (ctx = exec_ctx_id, st = stream_id):
 *
 *   sensor (source)       out -> isa:in, meta -> isa:meta_in (metadata),
 *                         raw -> hwblk:in, spare (no peer),
 *                         tonokey -> nokey:in2, self -> viewer:in
 *   tpg (source, enabled 0, no ports)
 *   isa (ctx 0, st 0)     in <- sensor:out, meta_in <- sensor:meta,
 *                         out -> post:in, to_bnr -> bnr:in,
 *                         main -> sink_video0, stats -> sink_stats (statistics)
 *   bnr (ctx 0, st 0)     in <- isa:to_bnr, to_nokey -> nokey:in, loose (no peer)
 *   post (ctx 1, st 0)    in <- isa:out, aux <- hwblk:out1, out -> sink_main_video
 *   hwblk (hw, ctx 2)     in <- sensor:raw, out1 -> post:aux, out2 (no peer)
 *   nokey (no ids)        in <- bnr:to_nokey, in2 <- sensor:tonokey
 *   viewer (ctx 3, st 1)  in <- sensor:self
 *   sinks: sink_video0 "video0" (ctx 0), sink_main_video "main_video" (ctx 1),
 *          sink_stats "stats" (ctx 0)
 *
 * Names are new keys generated in the order they first appear, so the
 * children of a node are walked in that order. */
class ExecCtxGraphTest : public CameraGraphTestBase {
protected:
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        sensor = addNamed(*root, "sensor", "source");
        addPort(*sensor, "out", 0, 1, "isa:in");
        addPort(*sensor, "meta", 1, 1, "isa:meta_in")->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("metadata"));
        addPort(*sensor, "raw", 2, 1, "hwblk:in");
        addPort(*sensor, "spare", 3, 1, "");
        addPort(*sensor, "tonokey", 4, 1, "nokey:in2");
        addPort(*sensor, "self", 5, 1, "viewer:in");
        addNamed(*root, "tpg", "source")->addValue(OSTREL_KEY_ENABLED, 0);

        isa = addGroup(*root, "isa", 0, 0);
        addPort(*isa, "in", 0, 0, "sensor:out");
        addPort(*isa, "meta_in", 1, 0, "sensor:meta")->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("metadata"));
        addPort(*isa, "out", 2, 1, "post:in");
        addPort(*isa, "to_bnr", 3, 1, "bnr:in");
        addPort(*isa, "main", 4, 1, "sink_video0");
        addPort(*isa, "stats", 5, 1, "sink_stats")->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("statistics"));

        GraphConfigNode* const bnr = addGroup(*root, "bnr", 0, 0);
        addPort(*bnr, "in", 0, 0, "isa:to_bnr");
        addPort(*bnr, "to_nokey", 1, 1, "nokey:in");
        addPort(*bnr, "loose", 2, 1, "");

        post = addGroup(*root, "post", 1, 0);
        addPort(*post, "in", 0, 0, "isa:out");
        addPort(*post, "aux", 1, 0, "hwblk:out1");
        addPort(*post, "out", 2, 1, "sink_main_video");

        GraphConfigNode* const hw = addNamed(*root, "hwblk", "hw");
        hw->addValue(OSTREL_KEY_EXEC_CTX_ID, 2);
        addPort(*hw, "in", 0, 0, "sensor:raw");
        addPort(*hw, "out1", 1, 1, "post:aux");
        addPort(*hw, "out2", 2, 1, "");

        GraphConfigNode* const nokey = addGroup(*root, "nokey", -1, -1);
        addPort(*nokey, "in", 0, 0, "bnr:to_nokey");
        addPort(*nokey, "in2", 1, 0, "sensor:tonokey");

        GraphConfigNode* const viewer = addGroup(*root, "viewer", 3, 1);
        addPort(*viewer, "in", 0, 0, "sensor:self");

        addSink(*root, "sink_video0", "video0", 0);
        addSink(*root, "sink_main_video", "main_video", 1);
        addSink(*root, "sink_stats", "stats", 0);
    }

    GraphConfigNode* sensor = nullptr;
    GraphConfigNode* isa = nullptr;
    GraphConfigNode* post = nullptr;
};

} // namespace

TEST_F(ExecCtxTest, TuningMapKeepsTheFirstModeOfAContext)
{
    addGroup(*root, "pg_a", 1, -1)->addValue(OSTREL_KEY_TUNING_MODE, 3);
    addGroup(*root, "pg_b", 1, -1)->addValue(OSTREL_KEY_TUNING_MODE, 4);
    addGroup(*root, "pg_c", 1, -1)->addValue(OSTREL_KEY_TUNING_MODE, 3);
    addGroup(*root, "pg_d", 2, -1);
    addGroup(*root, "pg_e", -1, -1)->addValue(OSTREL_KEY_TUNING_MODE, 9);

    LogCapture log;
    std::map<int, int> modes{{7, 70}};
    /* The last group has no context: its failed read is the result. */
    EXPECT_EQ(GraphCameraUtil::getExecCtxIdsTuningMap(*root, modes), OSTREL_ERR_GENERAL);
    EXPECT_EQ(modes, (std::map<int, int>{{1, 3}, {2, -1}, {7, 70}}));
    EXPECT_EQ(countExact(log,
                         "Mismatch in tuning mode (3 vs 4) for same execution Context 1!!!"
                         "                            Discard current tuning Mode",
                         VO_LOG_COMMON_WARNING),
              1);
    EXPECT_EQ(countExact(log, "Failed to get tuning mode", VO_LOG_COMMON_DEBUG), 1);
    EXPECT_EQ(countExact(log, "Failed to get exec ctx ID", VO_LOG_COMMON_DEBUG), 1);
    EXPECT_FALSE(log.contains("Mismatch in tuning mode (3 vs 3)"));

    /* An entry already in the map is never overwritten. */
    std::map<int, int> preset{{1, 8}};
    GraphCameraUtil::getExecCtxIdsTuningMap(*root, preset);
    EXPECT_EQ(preset.at(1), 8);
    EXPECT_TRUE(
        log.contains("Mismatch in tuning mode (8 vs 3) for same execution Context 1!!!", VO_LOG_COMMON_WARNING));
}

TEST_F(ExecCtxTest, TuningMapStatusIsTheLastReadPerformed)
{
    std::map<int, int> modes;
    EXPECT_EQ(GraphCameraUtil::getExecCtxIdsTuningMap(*root, modes), OSTREL_OK);
    EXPECT_TRUE(modes.empty());

    /* Context read, tuning mode missing: that read fails last. */
    addGroup(*root, "pg_a", 4, -1);
    EXPECT_EQ(GraphCameraUtil::getExecCtxIdsTuningMap(*root, modes), OSTREL_ERR_GENERAL);
    EXPECT_EQ(modes, (std::map<int, int>{{4, -1}}));

    addGroup(*root, "pg_b", 5, -1)->addValue(OSTREL_KEY_TUNING_MODE, 2);
    EXPECT_EQ(GraphCameraUtil::getExecCtxIdsTuningMap(*root, modes), OSTREL_OK);
    EXPECT_EQ(modes, (std::map<int, int>{{4, -1}, {5, 2}}));
}

TEST_F(ExecCtxGraphTest, ConnectionsCrossingContexts)
{
    LogCapture log;
    Links connections{{"kept", "kept"}};
    Names inputs;
    Names outputs;
    EXPECT_EQ(GraphCameraUtil::getExecCtxConnectionPorts(root.get(), connections, inputs, outputs), OSTREL_OK);
    Links const expected{
        {"kept", "kept"},
        {"sensor:out", "isa:in"},
        {"sensor:meta", "isa:meta_in"},
        {"isa:main", "sink_video0"},
        {"isa:stats", "sink_stats"},
        {"isa:out", "post:in"},
        {"hwblk:out1", "post:aux"},
        {"post:out", "sink_main_video"},
        {"bnr:to_nokey", "nokey:in"},
        {"sensor:self", "viewer:in"},
    };
    EXPECT_EQ(sorted(connections), sorted(expected));
    /* Pixel data from a source or hw owner only; metadata does not count. */
    EXPECT_EQ(sorted(inputs), (Names{"hwblk:out1", "sensor:out", "sensor:self"}));
    /* Pixel-data sinks only; the statistics sink does not count. */
    EXPECT_EQ(sorted(outputs), (Names{"sink_main_video", "sink_video0"}));

    EXPECT_EQ(countExact(log, "getExecCtxConnectionPorts: no peer", VO_LOG_COMMON_DEBUG), 1) << "bnr:loose";
    EXPECT_TRUE(log.contains("No Execution Contex for ancestor of port[sensor:out]", VO_LOG_COMMON_DEBUG));
}

TEST_F(ExecCtxGraphTest, ConnectionsFollowTheWalkOrder)
{
    /* Within one group, its ports in order; groups in order. */
    Links connections;
    Names inputs;
    Names outputs;
    ASSERT_EQ(GraphCameraUtil::getExecCtxConnectionPorts(root.get(), connections, inputs, outputs), OSTREL_OK);
    auto const at = [&](Links::value_type const& link) {
        return std::find(connections.begin(), connections.end(), link) - connections.begin();
    };
    EXPECT_LT(at({"sensor:out", "isa:in"}), at({"isa:main", "sink_video0"}));
    EXPECT_LT(at({"isa:main", "sink_video0"}), at({"isa:out", "post:in"}));
    EXPECT_LT(at({"isa:out", "post:in"}), at({"sensor:self", "viewer:in"}));
}

TEST_F(ExecCtxTest, NoCrossingConnectionIsAnArgumentError)
{
    GraphConfigNode* const a = addGroup(*root, "pg_a", 0, 0);
    GraphConfigNode* const b = addGroup(*root, "pg_b", 0, 0);
    addPort(*a, "out", 0, 1, "pg_b:in");
    addPort(*b, "in", 0, 0, "pg_a:out");
    Links connections;
    Names inputs;
    Names outputs{"kept"};
    EXPECT_EQ(GraphCameraUtil::getExecCtxConnectionPorts(root.get(), connections, inputs, outputs),
              OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(connections.empty());
    EXPECT_TRUE(inputs.empty());
    EXPECT_EQ(outputs, Names{"kept"});

    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::getExecCtxConnectionPorts(nullptr, connections, inputs, outputs), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(countExact(log, "NULL pointer given", VO_LOG_COMMON_ERROR), 1);
}

TEST_F(ExecCtxGraphTest, ActiveSourcesAreFoundFromTheRoot)
{
    GraphConfigNode* const second = addNamed(*root, "cam2", "source");
    second->addValue(OSTREL_KEY_ENABLED, 1);
    LogCapture log;
    Nodes sources;
    /* Asked from a node deep in the graph: the root's sources count. */
    EXPECT_EQ(GraphCameraUtil::getSourceNode(isa->getDescendant(keyOf("in")), sources), OSTREL_OK);
    EXPECT_EQ(sources, (Nodes{sensor, second})) << "enabled missing counts, enabled 0 does not";
    EXPECT_EQ(countExact(log, "Found 2 active sources from the descriptor.", VO_LOG_COMMON_DEBUG), 1);

    /* Appended to what the list already holds. */
    Nodes more{isa};
    EXPECT_EQ(GraphCameraUtil::getSourceNode(root.get(), more), OSTREL_OK);
    EXPECT_EQ(more, (Nodes{isa, sensor, second}));
}

TEST_F(ExecCtxTest, NoActiveSourceIsAnArgumentError)
{
    addNamed(*root, "tpg", "source")->addValue(OSTREL_KEY_ENABLED, 0);
    LogCapture log;
    Nodes sources;
    EXPECT_EQ(GraphCameraUtil::getSourceNode(root.get(), sources), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(sources.empty());
    EXPECT_EQ(countExact(log, "ERROR: No active sources. Check that node with type source exists", VO_LOG_COMMON_ERROR),
              1);
    EXPECT_EQ(GraphCameraUtil::getSourceNode(nullptr, sources), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(countExact(log, "Null pointer given", VO_LOG_COMMON_ERROR), 1);
}

TEST_F(ExecCtxGraphTest, ProgramGroupsOfAContextOrStream)
{
    IGraphConfig* const bnr = root->getDescendant(keyOf("bnr"));
    IGraphConfig* const viewer = root->getDescendant(keyOf("viewer"));
    struct {
        uint32 key;
        int value;
        Nodes expected;
        // clang-format off
    } const cases[] = {
        {OSTREL_KEY_EXEC_CTX_ID, 0, {isa, bnr}},
        {OSTREL_KEY_EXEC_CTX_ID, 1, {post}},
        {OSTREL_KEY_STREAM_ID, 0, {isa, bnr, post}},
        {OSTREL_KEY_STREAM_ID, 1, {viewer}},
    };
    // clang-format on
    for (auto const& c : cases) {
        Nodes pgs;
        EXPECT_EQ(GraphCameraUtil::getProgramGroups(c.key, c.value, root.get(), pgs), OSTREL_OK);
        EXPECT_EQ(pgs, c.expected) << ItemUID::key2str(c.key) << " " << c.value;
    }

    /* The hw node has context 2 but is no program group. */
    LogCapture log;
    Nodes pgs;
    EXPECT_EQ(GraphCameraUtil::getProgramGroups(OSTREL_KEY_EXEC_CTX_ID, 2, root.get(), pgs), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(pgs.empty());
    EXPECT_EQ(countExact(log, "Failed to find any PG's for exec_ctx_id id 2 BUG(check graph config file)",
                         VO_LOG_COMMON_ERROR),
              1);
}

TEST_F(ExecCtxGraphTest, SinksByName)
{
    /* A sink without a name: listed only when no filter is given. */
    GraphConfigNode* const anonymous = addChild(*root, keyOf("anon"));
    anonymous->addValue(OSTREL_KEY_TYPE, std::string("sink"));

    Nodes sinks;
    EXPECT_EQ(GraphCameraUtil::graphGetSinksByName("video", isa, sinks), OSTREL_OK);
    EXPECT_EQ(sorted(fullNames(sinks)), (Names{"NA:main_video", "NA:video0"}));

    sinks.clear();
    EXPECT_EQ(GraphCameraUtil::graphGetSinksByName("", root.get(), sinks), OSTREL_OK);
    EXPECT_EQ(sinks.size(), 4u);
    EXPECT_NE(std::find(sinks.begin(), sinks.end(), anonymous), sinks.end());

    LogCapture log;
    sinks.clear();
    EXPECT_EQ(GraphCameraUtil::graphGetSinksByName("Video", root.get(), sinks), OSTREL_ERR_NO_ENTRY)
        << "the match is case-sensitive";
    EXPECT_TRUE(sinks.empty());
    EXPECT_EQ(countExact(log, "Failed to find any sinks -check graph config file", VO_LOG_COMMON_ERROR), 1);
    EXPECT_EQ(GraphCameraUtil::graphGetSinksByName("video", nullptr, sinks), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(countExact(log, "given graph config handle is null", VO_LOG_COMMON_ERROR), 1);
}

TEST_F(ExecCtxGraphTest, SubgraphPortsAreThoseLeavingTheSubgraph)
{
    struct {
        uint32 key;
        int value;
        int direction;
        Names expected;
        // clang-format off
    } const cases[] = {
        /* Fed by a source; the link from isa to bnr stays inside. */
        {OSTREL_KEY_EXEC_CTX_ID, 0, 0, {"isa:in", "isa:meta_in"}},
        /* To another context, to sinks, and a port with no peer; the port
         * to a group without context is skipped. */
        {OSTREL_KEY_EXEC_CTX_ID, 0, 1, {"isa:out", "isa:main", "isa:stats", "bnr:loose"}},
        /* From another context and from a hw node. */
        {OSTREL_KEY_EXEC_CTX_ID, 1, 0, {"post:in", "post:aux"}},
        /* By stream, isa to post stays inside. */
        {OSTREL_KEY_STREAM_ID, 0, 1, {"isa:main", "isa:stats", "bnr:loose", "post:out"}},
    };
    // clang-format on
    for (auto const& c : cases) {
        Nodes ports{isa};
        EXPECT_EQ(
            GraphCameraUtil::getSubgraphPorts(c.key, c.value, c.direction, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
            OSTREL_OK);
        EXPECT_EQ(sorted(fullNames(ports)), sorted(c.expected))
            << ItemUID::key2str(c.key) << " " << c.value << " direction " << c.direction;
    }
}

TEST_F(ExecCtxGraphTest, SubgraphPortMessages)
{
    LogCapture log;
    Nodes ports;
    GraphCameraUtil::getSubgraphPorts(OSTREL_KEY_EXEC_CTX_ID, 0, 1, *root, ports, OSTREL_KEY_PROGRAM_GROUP);
    EXPECT_EQ(countExact(log, "getSubgraphPorts: no peer found for port loose", VO_LOG_COMMON_DEBUG), 1);
    EXPECT_EQ(countExact(log, "getSubgraphPorts: peer for out is in", VO_LOG_COMMON_DEBUG), 1);
    EXPECT_EQ(countExact(log, "getSubgraphPorts: no exec_ctx_id for peer port[nokey:in]", VO_LOG_COMMON_DEBUG), 1);
}

TEST_F(ExecCtxGraphTest, SubgraphOfAnotherNodeKind)
{
    /* Subgraphs of hw nodes: a peer owned by a program group is outside,
     * whatever its context. */
    Nodes ports;
    EXPECT_EQ(GraphCameraUtil::getSubgraphPorts(OSTREL_KEY_EXEC_CTX_ID, 2, 1, *root, ports, OSTREL_KEY_HW), OSTREL_OK);
    EXPECT_EQ(sorted(fullNames(ports)), (Names{"hwblk:out1", "hwblk:out2"}));
}

TEST_F(ExecCtxGraphTest, EmptySubgraphClearsThePortsAndFails)
{
    Nodes ports{isa};
    EXPECT_EQ(GraphCameraUtil::getSubgraphPorts(OSTREL_KEY_EXEC_CTX_ID, 9, 0, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(ports.empty());
    /* The viewer context has inputs but no outputs. */
    ports.push_back(isa);
    EXPECT_EQ(GraphCameraUtil::getSubgraphPorts(OSTREL_KEY_EXEC_CTX_ID, 3, 1, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(ports.empty());
    /* getInputPorts is the input direction. */
    EXPECT_EQ(GraphCameraUtil::getInputPorts(OSTREL_KEY_EXEC_CTX_ID, 3, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_OK);
    EXPECT_EQ(fullNames(ports), Names{"viewer:in"});
}

TEST_F(ExecCtxGraphTest, InputPortIsTheFirstThatHasAPeer)
{
    /* Created in this order, so walked in this order. */
    GraphConfigNode* const gate = addGroup(*root, "gate", 4, -1);
    GraphConfigNode* const off = addPort(*gate, "g_off", 0, 0, "sensor:out");
    off->addValue(OSTREL_KEY_ENABLED, 0);
    addPort(*gate, "g_nopeer", 1, 0, "");
    GraphConfigNode* const fed = addPort(*gate, "g_fed", 2, 0, "hwblk:out2");
    addPort(*gate, "g_fed_too", 3, 0, "hwblk:out1");

    IGraphConfig* port = nullptr;
    EXPECT_EQ(GraphCameraUtil::getInputPort(OSTREL_KEY_EXEC_CTX_ID, 4, root.get(), &port, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_OK);
    EXPECT_EQ(port, static_cast<IGraphConfig*>(fed));

    /* Without a peered port the last look-up's status comes back and the
     * output stays: g_nopeer (no peer text) last, then g_off (disabled). */
    struct {
        char const* removed;
        ostrel_status_t expected;
    } const cases[] = {{"g_fed_too", OSTREL_OK}, {"g_fed", OSTREL_ERR_ARGUMENT}, {"g_nopeer", OSTREL_ERR_NO_ENTRY}};
    for (auto const& c : cases) {
        gate->removeDescendant(keyOf(c.removed));
        IGraphConfig* untouched = root.get();
        ostrel_status_t const status =
            GraphCameraUtil::getInputPort(OSTREL_KEY_EXEC_CTX_ID, 4, root.get(), &untouched, OSTREL_KEY_PROGRAM_GROUP);
        EXPECT_EQ(status, c.expected) << c.removed;
        if (status != OSTREL_OK) {
            EXPECT_EQ(untouched, static_cast<IGraphConfig*>(root.get())) << c.removed;
        }
    }
}

TEST_F(ExecCtxGraphTest, InputPortFailures)
{
    LogCapture log;
    IGraphConfig* port = nullptr;
    EXPECT_EQ(GraphCameraUtil::getInputPort(OSTREL_KEY_EXEC_CTX_ID, 0, nullptr, &port, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(GraphCameraUtil::getInputPort(OSTREL_KEY_EXEC_CTX_ID, 0, root.get(), nullptr, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(countExact(log, "NULL pointer given", VO_LOG_COMMON_ERROR), 2);
    /* No such subgraph: the collection's failure. */
    EXPECT_EQ(GraphCameraUtil::getInputPort(OSTREL_KEY_EXEC_CTX_ID, 9, root.get(), &port, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(port, nullptr);
}

TEST_F(ExecCtxGraphTest, OutputPortsOfASubgraphWithOutputs)
{
    Nodes ports{isa};
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(OSTREL_KEY_EXEC_CTX_ID, 1, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_OK);
    EXPECT_EQ(fullNames(ports), Names{"post:out"});
}

TEST_F(ExecCtxGraphTest, OutputPortsFallBackToSourcesCrossingIntoOtherSubgraphs)
{
    /* The viewer context has no output port: the sources are searched. */
    LogCapture log;
    Nodes ports;
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(OSTREL_KEY_EXEC_CTX_ID, 3, *root, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_OK);
    /* Crossing into context 0, the outputs of the hw node the sensor feeds
     * (not its input, not the sensor port), the unconnected port; not the
     * port into a group without context, nor the one into context 3. */
    EXPECT_EQ(fullNames(ports), (Names{"sensor:out", "sensor:meta", "hwblk:out1", "hwblk:out2", "sensor:spare"}));
    EXPECT_EQ(countExact(log, "Source port out crosses Subgraph boundary (3)->(0)", VO_LOG_COMMON_DEBUG), 1);
    EXPECT_EQ(countExact(log, "Source port spare has no peer found. Added to list of subgraph output ports",
                         VO_LOG_COMMON_DEBUG),
              1);
    EXPECT_EQ(countExact(log, "PG nokey does not have stream id or exec ctx- FIX it!", VO_LOG_COMMON_WARNING), 1);
}

TEST_F(ExecCtxGraphTest, OutputPortsWithNothingFoundFail)
{
    /* Sources are looked for among the children of the graph given. */
    Nodes ports{isa};
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(OSTREL_KEY_EXEC_CTX_ID, 3, *isa, ports, OSTREL_KEY_PROGRAM_GROUP),
              OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(ports.empty());
}
