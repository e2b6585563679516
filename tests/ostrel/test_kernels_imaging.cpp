/* The imaging graph inside a subgraph: kernels, routing nodes and ports
 * linked along kernel links and connections, the routing rules of muxes
 * and demuxes per generation, and the disabling of disconnected kernels
 * and of kernels serving only a disabled terminal. Expectations are worked
 * out by hand from the fixtures drawn above each. */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

/* The sources of these fixtures have no geometry: the graphs are built and
 * analysed in full, and the record stage then stops at the source's
 * history (test_kernels_records.cpp covers that stage). */
static ostrel_status_t const kRecordsStopAtTheSource = OSTREL_ERR_NO_ENTRY;

namespace {

class ImagingTestBase : public CameraGraphTestBase {
protected:
    GraphConfigNode* kernel(GraphConfigNode& pg, std::string const& name, int uuid)
    {
        GraphConfigNode* k = addNamed(pg, name, "kernel");
        k->addValue(OSTREL_KEY_PAL_UUID, uuid);
        k->addValue(OSTREL_KEY_ID, uuid % 100);
        k->addValue(OSTREL_KEY_ENABLED, 1);
        return k;
    }

    void klink(GraphConfigNode& pg, std::string const& source, std::string const& destination)
    {
        GraphConfigNode* l = addChild(pg, OSTREL_KEY_KLINK);
        l->addValue(OSTREL_KEY_SOURCE, source);
        l->addValue(OSTREL_KEY_DESTINATION, destination);
    }

    void connect(std::string const& source, std::string const& sink)
    {
        GraphConfigNode* c = addChild(*graph, OSTREL_KEY_CONNECTION);
        c->addValue(OSTREL_KEY_SOURCE, source);
        c->addValue(OSTREL_KEY_SINK, sink);
    }

    ImagingNode* node(std::string const& key)
    {
        auto sg = util.subgraphs.find(0);
        if (sg == util.subgraphs.end())
            return nullptr;
        auto it = sg->second->imagingNodes.find(key);
        return it == sg->second->imagingNodes.end() ? nullptr : it->second.get();
    }

    static std::map<std::string, std::string> peers(std::map<BaseGraphNode*, std::string> const& map)
    {
        std::map<std::string, std::string> names;
        for (auto const& p : map)
            names[p.first->name] = p.second;
        return names;
    }

    bool anyVisited()
    {
        for (auto const& e : util.subgraphs.at(0)->imagingNodes)
            if (e.second->visited)
                return true;
        return false;
    }

    GraphConfigNode* graph = nullptr;
    GraphUtil util;
};

/* sensor:port_0 -> pg:in, pg:out -> disp (sink), pg:out -> pg:in2 (private).
 * Inside pg (stream 0), kernel links:
 *   in -> k_a:0 ; k_a:0 -> dm:0 ; k_a:1 -> k_g:0
 *   dm:0 -> k_b:0 (demux active_output 1: not active)
 *   dm:1 -> k_c:0 ; k_c:0 -> mx:0 ; k_b:0 -> mx:1 (mux active_input 0: not active)
 *   mx:0 -> out
 *   in2 -> k_e:0 ; k_e:0 -> k_f:0 ; in2 -> k_g:1 (in2 named twice)
 *   k_d: no link at all. */
class ImagingGraphTest : public ImagingTestBase {
protected:
    void build(bool inactiveMuxLink)
    {
        GraphConfigNode* sensor = addNamed(*root, "sensor", "source");
        addPort(*sensor, "port_0", 0, 1, "pg:in");
        pg = addNamed(*root, "pg", pgType);
        pg->addValue(OSTREL_KEY_STREAM_ID, 0);
        addPort(*pg, "in", 0, 0, "sensor:port_0");
        addPort(*pg, "out", 1, 1, "disp");
        addPort(*pg, "in2", 2, 0, "pg:out");
        kernel(*pg, "k_a", 110);
        GraphConfigNode* kb = kernel(*pg, "k_b", 111);
        kb->addValue(OSTREL_KEY_RCB, 1);
        kb->addValue(OSTREL_KEY_METADATA, std::string("1,2,3,4"));
        kernel(*pg, "k_c", 112);
        kernel(*pg, "k_d", 113);
        kernel(*pg, "k_e", 114);
        kernel(*pg, "k_f", 115);
        kernel(*pg, "k_g", 116);
        addNamed(*pg, "dm", "demux")->addValue(OSTREL_KEY_ACTIVE_OUTPUT, 1);
        addNamed(*pg, "mx", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 0);
        klink(*pg, "in", "k_a:0");
        klink(*pg, "k_a:0", "dm:0");
        klink(*pg, "k_a:1", "k_g:0");
        klink(*pg, "dm:0", "k_b:0");
        klink(*pg, "dm:1", "k_c:0");
        klink(*pg, "k_c:0", "mx:0");
        if (inactiveMuxLink)
            klink(*pg, "k_b:0", "mx:1");
        klink(*pg, "mx:0", "out");
        klink(*pg, "in2", "k_e:0");
        klink(*pg, "k_e:0", "k_f:0");
        klink(*pg, "in2", "k_g:1");
        addNamed(*root, "disp", "sink")->addValue(OSTREL_KEY_STREAM_ID, 0);
        graph = addNamed(*root, "graph", "graph");
        connect("sensor:port_0", "pg:in");
        connect("pg:out", "disp");
        connect("pg:out", "pg:in2");
    }

    int enableOf(std::string const& name)
    {
        ImagingNode* n = node("pg:" + name);
        return n ? n->kernelValues.enable : -99;
    }

    GraphConfigNode* pg = nullptr;
    /* What a program group is at generation 7; set to program_group before building for 6. */
    std::string pgType = "compute_block";
};

TEST_F(ImagingGraphTest, KernelLinksAndConnectionsBuildTheImagingGraph)
{
    build(true);
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
    SubGraphInfo const& sg = *util.subgraphs.at(0);
    ASSERT_EQ(sg.kernelCount, 7u);
    std::map<std::string, int> kinds;
    for (auto const& e : sg.imagingNodes)
        kinds[e.first] = e.second->type;
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"pg:dm", IMAGING_DEMUX},
                                                 {"pg:in", IMAGING_INPUT_PORT},
                                                 {"pg:in2", IMAGING_INPUT_PORT},
                                                 {"pg:k_a", IMAGING_KERNEL},
                                                 {"pg:k_b", IMAGING_KERNEL},
                                                 {"pg:k_c", IMAGING_KERNEL},
                                                 {"pg:k_d", IMAGING_KERNEL},
                                                 {"pg:k_e", IMAGING_KERNEL},
                                                 {"pg:k_f", IMAGING_KERNEL},
                                                 {"pg:k_g", IMAGING_KERNEL},
                                                 {"pg:mx", IMAGING_MUX},
                                                 {"pg:out", IMAGING_OUTPUT_PORT}}));

    // Each end of a kernel link keeps its own port text; a port end has none.
    EXPECT_EQ(peers(node("pg:in")->children), (std::map<std::string, std::string>{{"k_a", ""}}));
    EXPECT_EQ(peers(node("pg:k_a")->parents), (std::map<std::string, std::string>{{"pg:in", "0"}}));
    EXPECT_EQ(peers(node("pg:k_a")->children), (std::map<std::string, std::string>{{"dm", "0"}, {"k_g", "1"}}));
    // Only the demux's active output 1 is linked; only the mux's active input 0.
    EXPECT_EQ(peers(node("pg:dm")->children), (std::map<std::string, std::string>{{"k_c", "1"}}));
    EXPECT_TRUE(node("pg:k_b")->parents.empty());
    EXPECT_TRUE(node("pg:k_b")->children.empty());
    EXPECT_EQ(peers(node("pg:mx")->parents), (std::map<std::string, std::string>{{"k_c", "0"}}));
    EXPECT_EQ(node("pg:dm")->activePath, 1);
    EXPECT_EQ(node("pg:mx")->activePath, 0);
    EXPECT_TRUE(log.contains("Klink dm:0->k_b:0 skipped due to mux config"));
    EXPECT_TRUE(log.contains("Klink k_b:0->mx:1 skipped due to mux config"));
    EXPECT_FALSE(log.contains("DRAVI"));

    // in2 is named by two kernel links: one node carries both.
    EXPECT_EQ(peers(node("pg:in2")->children), (std::map<std::string, std::string>{{"k_e", ""}, {"k_g", ""}}));
    EXPECT_EQ(peers(node("pg:k_g")->parents), (std::map<std::string, std::string>{{"k_a", "0"}, {"pg:in2", "1"}}));

    // The connection pg:out -> pg:in2 stays inside pg: linked by full texts and flagged private.
    EXPECT_EQ(peers(node("pg:out")->children), (std::map<std::string, std::string>{{"pg:in2", "pg:in2"}}));
    EXPECT_EQ(peers(node("pg:in2")->parents), (std::map<std::string, std::string>{{"pg:out", "pg:out"}}));
    EXPECT_TRUE(node("pg:out")->flags & IMAGING_FLAG_PRIVATE_LINK);
    EXPECT_TRUE(node("pg:in2")->flags & IMAGING_FLAG_PRIVATE_LINK);
    EXPECT_FALSE(node("pg:in")->flags & IMAGING_FLAG_PRIVATE_LINK);

    // Kernel values: k_b has rcb 1 and metadata 1,2,3,4.
    ImagingNode const& kb = *node("pg:k_b");
    EXPECT_EQ(kb.flags & IMAGING_FLAG_RCB, IMAGING_FLAG_RCB);
    EXPECT_FALSE(node("pg:k_a")->flags & IMAGING_FLAG_RCB);
    EXPECT_EQ(kb.kernelValues.kernel_uuid, 111u);
    EXPECT_EQ(kb.kernelValues.stream_id, 0);
    EXPECT_EQ((std::vector<uint32_t>(kb.kernelValues.metadata, kb.kernelValues.metadata + 4)),
              (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(kb.config, pg->getDescendant(keyOf("k_b")));
}

TEST_F(ImagingGraphTest, DisconnectedKernelsAreDisabledFromGenerationSeven)
{
    build(true);
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
    // k_b lost both links and k_d has none: each starts a downstream walk that disables it.
    // k_f has no child: the upstream walk disables k_f, then k_e, and stops at the port in2.
    // k_g has no child: it is disabled, but k_a above it still feeds dm, so k_a stays.
    std::map<std::string, int> expected = {{"k_a", 1}, {"k_b", 2}, {"k_c", 1}, {"k_d", 2},
                                           {"k_e", 2}, {"k_f", 2}, {"k_g", 2}};
    for (auto const& e : expected)
        EXPECT_EQ(enableOf(e.first), e.second) << e.first;
    EXPECT_FALSE(anyVisited());
}

TEST_F(ImagingGraphTest, GenerationSixKeepsDisconnectedKernelsAndWarnsOfDemuxLinks)
{
    pgType = "program_group";
    build(false);
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), kRecordsStopAtTheSource);
    ASSERT_EQ(util.subgraphs.at(0)->kernelCount, 7u);
    for (char const* name : {"k_a", "k_b", "k_c", "k_d", "k_e", "k_f", "k_g"})
        EXPECT_EQ(enableOf(name), 1) << name;
    EXPECT_TRUE(log.contains(
        "Found klink from a demux non active output dm:0->k_b:0- FIX your GDF!! use the DRAVI oficial version",
        VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("Klink dm:0->k_b:0 skipped due to mux config"));
}

TEST_F(ImagingGraphTest, GenerationSixRefusesALinkIntoAnInactiveMuxInput)
{
    pgType = "program_group";
    build(true);
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Found klink to a mux non active input k_b:0->mx:1 - incorrect GDF", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("Failed to collect imaging graph info from", VO_LOG_COMMON_ERROR));
    EXPECT_TRUE(log.contains("Graph settings analysis failed", VO_LOG_COMMON_ERROR));
}

TEST_F(ImagingGraphTest, InconsistentLinksFail)
{
    struct Case {
        char const* source;
        char const* destination;
        char const* message;
        // clang-format off
    } const cases[] = {
        {"k_x:0", "k_a:0", "Failed to find Imaging Node k_x named in klink in the list of nodes. Inconsistent graph"},
        {"k_a:0", "k_y:0", "Failed to find Imaging Node k_y named in klink in the list of nodes. Inconsistent graph"},
        {"nope", "k_a:0", "Failed find port node nope from PG "},
        {"k_a:0", "nope", "Failed find port node nope from PG port"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        root.reset(new GraphConfigNode());
        build(false);
        GraphConfigNode* bad = addChild(*pg, OSTREL_KEY_KLINK);
        bad->addValue(OSTREL_KEY_SOURCE, std::string(c.source));
        bad->addValue(OSTREL_KEY_DESTINATION, std::string(c.destination));
        LogCapture log;
        GraphUtil fresh;
        EXPECT_EQ(fresh.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), OSTREL_ERR_DATA);
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR));
    }
}

/* sensor:port_0 -> pg:in; pg:outA -> dispA; pg:outB -> dispB. Inside pg:
 *   in -> k1:0 -> sp (split) ; sp:0 -> k2:0 -> outA ; sp:1 -> k3:0 -> outB */
class DisabledTerminalTest : public ImagingTestBase {
protected:
    void build()
    {
        GraphConfigNode* sensor = addNamed(*root, "sensor", "source");
        addPort(*sensor, "port_0", 0, 1, "pg:in");
        GraphConfigNode* pg = addNamed(*root, "pg", "compute_block");
        pg->addValue(OSTREL_KEY_STREAM_ID, 0);
        ports["in"] = addPort(*pg, "in", 0, 0, "sensor:port_0");
        ports["outA"] = addPort(*pg, "outA", 1, 1, "dispA");
        ports["outB"] = addPort(*pg, "outB", 2, 1, "dispB");
        kernel(*pg, "k1", 201);
        kernel(*pg, "k2", 202);
        kernel(*pg, "k3", 203);
        addNamed(*pg, "sp", "split");
        klink(*pg, "in", "k1:0");
        klink(*pg, "k1:0", "sp:0");
        klink(*pg, "sp:0", "k2:0");
        klink(*pg, "sp:1", "k3:0");
        klink(*pg, "k2:0", "outA");
        klink(*pg, "k3:0", "outB");
        addNamed(*root, "dispA", "sink")->addValue(OSTREL_KEY_STREAM_ID, 0);
        addNamed(*root, "dispB", "sink")->addValue(OSTREL_KEY_STREAM_ID, 0);
        graph = addNamed(*root, "graph", "graph");
        connect("sensor:port_0", "pg:in");
        connect("pg:outA", "dispA");
        connect("pg:outB", "dispB");
    }

    std::map<std::string, GraphConfigNode*> ports;
};

TEST_F(DisabledTerminalTest, KernelsServingOnlyADisabledPortAreDisabled)
{
    struct Case {
        std::vector<char const*> disabledPorts;
        char const* enables; /* k1 k2 k3 */
        char const* marked;  /* nodes with the disabled-path flag */
        // clang-format off
    } const cases[] = {
        // Up from outA: k2 goes; the split still waits for k3's branch, so k1 stays.
        {{"outA"}, "121", "k2 pg:outA"},
        // Up from outB too: the split has both branches done, k1 above it goes and the walk
        // passes the input port (a disabling walk does not stop there).
        {{"outA", "outB"}, "222", "pg:in k1 k2 k3 pg:outA pg:outB sp"},
        // Down from in: everything up to the two output ports.
        {{"in"}, "222", "pg:in k1 k2 k3 pg:outA pg:outB sp"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.marked);
        root.reset(new GraphConfigNode());
        ports.clear();
        build();
        for (char const* port : c.disabledPorts)
            ports[port]->addValue(OSTREL_KEY_ENABLED, 0);
        GraphUtil fresh;
        ASSERT_EQ(fresh.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
        SubGraphInfo& sg = *fresh.subgraphs.at(0);
        ASSERT_EQ(fresh.disableKernelsToDisabledTerminals(sg), OSTREL_OK);
        std::string enables;
        for (char const* k : {"pg:k1", "pg:k2", "pg:k3"})
            enables += std::to_string(sg.imagingNodes.at(k)->kernelValues.enable);
        EXPECT_EQ(enables, c.enables);
        std::string marked;
        bool visited = false;
        for (auto const& e : sg.imagingNodes) {
            if (e.second->flags & IMAGING_FLAG_DISABLED_PATH)
                marked += (marked.empty() ? "" : " ") + e.second->name;
            visited = visited || e.second->visited;
        }
        EXPECT_EQ(marked, c.marked);
        EXPECT_FALSE(visited);
    }
}

TEST_F(DisabledTerminalTest, VisitorCodes)
{
    build();
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
    EXPECT_EQ(util.kernelDisableVisitor(nullptr, true), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(util.kernelDisconectedVisitor(nullptr, true), OSTREL_ERR_INTERNAL);
    // Downstream a disconnected walk ends at an output port; upstream at a split or an input port.
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:outA"), true), OSTREL_ERR_END);
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:sp"), false), OSTREL_ERR_END);
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:in"), false), OSTREL_ERR_END);
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:sp"), true), OSTREL_OK);
    // k2 has one child: disabled going up, then ends a second walk.
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:k2"), false), OSTREL_OK);
    EXPECT_EQ(node("pg:k2")->kernelValues.enable, VO_ISP_KERNEL_DISABLED);
    EXPECT_EQ(util.kernelDisconectedVisitor(node("pg:k2"), true), OSTREL_ERR_END);
    // A split with an unvisited branch is not ready and stays unmarked.
    EXPECT_EQ(util.kernelDisableVisitor(node("pg:sp"), false), OSTREL_ERR_NOT_READY);
    EXPECT_FALSE(node("pg:sp")->flags & IMAGING_FLAG_DISABLED_PATH);
}

TEST_F(DisabledTerminalTest, InnerResetListsActiveNodesTheWalksMissed)
{
    build();
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU7), kRecordsStopAtTheSource);
    SubGraphInfo& sg = *util.subgraphs.at(0);
    // 7 nodes, all active; two reached, k3 disabled (no longer active).
    node("pg:k1")->visited = true;
    node("pg:sp")->visited = true;
    node("pg:k3")->kernelValues.enable = VO_ISP_KERNEL_DISABLED;
    LogCapture log;
    util.resetInnerGraph(sg, true);
    EXPECT_TRUE(log.contains("Traversal of inner graph 0 did not reach all ACTIVE nodes 2/6", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("Imaging Node k2 not reached", VO_LOG_COMMON_WARNING));
    EXPECT_FALSE(log.contains("Imaging Node k3 not reached"));
    EXPECT_FALSE(log.contains("Imaging Node k1 not reached"));
    EXPECT_FALSE(anyVisited());
}

} // namespace
