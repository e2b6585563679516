/* The record stage of the subgraph generator on small fixtures: the parent
 * history rules, each routing and disabling rule as the history walk sees
 * it, the private port restart, the errors, and the storage handed out.
 * Expectations are worked out by hand from the fixture drawn above each. */
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

typedef vo_isp_vorn_resolution_info Res;

std::string text(Res const& r) { return VornTamsuUtils::resInfoToStr(r); }

Res frame(int w, int h)
{
    Res r{};
    r.output_width = w;
    r.output_height = h;
    return r;
}

void link(ImagingNode& parent, std::string const& port, ImagingNode& child)
{
    parent.children.emplace(&child, port);
    child.parents.emplace(&parent, port);
}

} // namespace

/* Two visited parents deliver frames to one node: the larger in both
 * dimensions wins whatever their order; one larger in one dimension only
 * does not replace the first parent's (address order is the maps' order). */
TEST(ParentHistory, LargestFrameWinsAndAOneDimensionTieKeepsTheFirst)
{
    struct Case {
        Res a;
        Res b;
        bool firstWins; /* expected: the first parent in identity order; else the larger */
        // clang-format off
    } const cases[] = {
        {frame(1920, 1080), frame(1280, 720), false},
        {frame(1280, 720), frame(1920, 1080), false},
        {frame(1920, 720), frame(1280, 1080), true},
        {frame(1280, 1080), frame(1920, 720), true},
    };
    // clang-format on
    for (Case const& c : cases) {
        GraphUtil util;
        ImagingNode a, b, node;
        link(a, "0", node);
        link(b, "1", node);
        a.visited = b.visited = true;
        a.outHistories["0"] = c.a;
        b.outHistories["1"] = c.b;
        node.outHistories["stale"] = frame(1, 1);
        Res got{};
        ASSERT_EQ(util.getParentHistory(node, got), OSTREL_OK);
        Res const& first = &a < &b ? c.a : c.b;
        Res const& larger = c.a.output_width > c.b.output_width ? c.a : c.b;
        EXPECT_EQ(text(got), text(c.firstWins ? first : larger));
        EXPECT_TRUE(node.outHistories.empty()) << "taken, then emptied for the node's own outputs";
    }
}

TEST(ParentHistory, UnreadyMarkedSeededAndPrivateNodes)
{
    GraphUtil util;
    LogCapture log;
    Res got{};

    /* One parent visited, one neither visited nor marked: not ready. */
    ImagingNode a, b, node;
    a.name = "a";
    b.name = "b";
    node.name = "n";
    link(a, "0", node);
    link(b, "0", node);
    a.visited = true;
    a.outHistories["0"] = frame(640, 480);
    EXPECT_EQ(util.getParentHistory(node, got), OSTREL_ERR_NOT_READY);
    EXPECT_TRUE(log.contains("Node n not ready to be visited, not all active parents have been visited yet ex: b"));

    /* Marked by a disabled terminal, b neither blocks nor contributes. */
    b.flags |= IMAGING_FLAG_DISABLED_PATH;
    b.outHistories["0"] = frame(4000, 3000);
    ASSERT_EQ(util.getParentHistory(node, got), OSTREL_OK);
    EXPECT_EQ(text(got), text(frame(640, 480)));
    /* Every parent marked: an all-zero history. */
    a.flags |= IMAGING_FLAG_DISABLED_PATH;
    ASSERT_EQ(util.getParentHistory(node, got), OSTREL_OK);
    EXPECT_EQ(text(got), text(Res{}));

    /* A parent that lost the history of the output leading here. */
    a.flags = 0;
    a.outHistories.clear();
    EXPECT_EQ(util.getParentHistory(node, got), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Could not find the res history for  parent output port 0 "));

    /* Without parents: the seeded history, else a bug. */
    ImagingNode port;
    port.name = "pg:in";
    port.type = IMAGING_INPUT_PORT;
    EXPECT_EQ(util.getParentHistory(port, got), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Node pg:in with no parents has not been seeded with initial reshistory- BUG"));
    port.outHistories["pg:in"] = frame(800, 600);
    ASSERT_EQ(util.getParentHistory(port, got), OSTREL_OK);
    EXPECT_TRUE(log.contains("node pg:in has no parent, looking inside"));
    EXPECT_EQ(text(got), text(frame(800, 600)));

    /* An input port at the end of a private link takes what it was seeded
     * with, whatever its parent holds, and zero when never seeded. */
    ImagingNode out;
    out.name = "pg:out";
    link(out, "pg:in", port);
    out.outHistories["pg:in"] = frame(1920, 1080);
    port.flags |= IMAGING_FLAG_PRIVATE_LINK;
    port.outHistories["pg:in"] = frame(320, 240);
    ASSERT_EQ(util.getParentHistory(port, got), OSTREL_OK);
    EXPECT_EQ(text(got), text(frame(320, 240)));
    ASSERT_EQ(util.getParentHistory(port, got), OSTREL_OK);
    EXPECT_EQ(text(got), text(Res{}));
}

namespace {

/* buffer_src0 (stream 0, port_0 W x H) -> pg:in; pg (stream 1) -> out ->
 * disp. Each test adds the kernels and kernel links inside pg. */
class RecordFixture : public CameraGraphTestBase {
protected:
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        GraphConfigNode* source = addNamed(*root, "buffer_src0", "source");
        source->addValue(OSTREL_KEY_STREAM_ID, 0);
        GraphConfigNode* port0 = addPort(*source, "port_0", 0, 1, "pg:in");
        port0->addValue(OSTREL_KEY_WIDTH, 4208);
        port0->addValue(OSTREL_KEY_HEIGHT, 3120);
        pg = addNamed(*root, "pg", pgType);
        pg->addValue(OSTREL_KEY_STREAM_ID, 1);
        addPort(*pg, "in", 0, 0, "buffer_src0:port_0");
        out = addPort(*pg, "out", 1, 1, "disp");
        addNamed(*root, "disp", "sink")->addValue(OSTREL_KEY_STREAM_ID, sinkStream);
        graph = addNamed(*root, "graph", "graph");
        connect("buffer_src0:port_0", "pg:in");
        connect("pg:out", "disp");
    }

    GraphConfigNode* kernel(std::string const& name, int uuid, int rcb = 0)
    {
        GraphConfigNode* k = addNamed(*pg, name, "kernel");
        k->addValue(OSTREL_KEY_PAL_UUID, uuid);
        k->addValue(OSTREL_KEY_ID, uuid % 100);
        k->addValue(OSTREL_KEY_ENABLED, 1);
        if (rcb)
            k->addValue(OSTREL_KEY_RCB, rcb);
        return k;
    }

    static void size(GraphConfigNode& node, int w, int h, int l = 0, int t = 0, int r = 0, int b = 0)
    {
        node.addValue(OSTREL_KEY_WIDTH, w);
        node.addValue(OSTREL_KEY_HEIGHT, h);
        node.addValue(OSTREL_KEY_LEFT, l);
        node.addValue(OSTREL_KEY_TOP, t);
        node.addValue(OSTREL_KEY_RIGHT, r);
        node.addValue(OSTREL_KEY_BOTTOM, b);
    }

    /* input W x H cropped by (l, t, r, b), output OW x OH. */
    static void resolution(GraphConfigNode& k, int w, int h, int l, int t, int r, int b, int ow, int oh)
    {
        size(*addChild(k, OSTREL_KEY_INPUT), w, h, l, t, r, b);
        size(*addChild(k, OSTREL_KEY_OUTPUT), ow, oh);
    }

    void klink(std::string const& source, std::string const& destination)
    {
        GraphConfigNode* l = addChild(*pg, OSTREL_KEY_KLINK);
        l->addValue(OSTREL_KEY_SOURCE, source);
        l->addValue(OSTREL_KEY_DESTINATION, destination);
    }

    void connect(std::string const& source, std::string const& sink)
    {
        GraphConfigNode* c = addChild(*graph, OSTREL_KEY_CONNECTION);
        c->addValue(OSTREL_KEY_SOURCE, source);
        c->addValue(OSTREL_KEY_SINK, sink);
    }

    ImagingNode& node(std::string const& name) { return *util.subgraphs.at(1)->imagingNodes.at("pg:" + name); }

    vo_isp_vorn_run_kernels const& record(std::string const& name)
    {
        vo_isp_vorn_run_kernels const* r = node(name).runKernel;
        EXPECT_NE(r, nullptr) << name;
        static vo_isp_vorn_run_kernels const none{};
        return r ? *r : none;
    }

    std::string history(std::string const& name)
    {
        vo_isp_vorn_run_kernels const& r = record(name);
        return r.resolution_history ? text(*r.resolution_history) : "null";
    }

    std::string pgType = "program_group"; /* a compute block from generation 7 */
    int sinkStream = 1;
    GraphConfigNode* pg = nullptr;
    GraphConfigNode* out = nullptr;
    GraphConfigNode* graph = nullptr;
    GraphUtil util;
};

Res const kSource{4208, 3120, {0, 0, 0, 0}, 4208, 3120, {0, 0, 0, 0}};

} // namespace

/* in -> k_a:0 -> dm:0 ; dm:0 -> k_b:0 (active_output 1: not linked) ;
 * dm:1 -> k_c:0 -> mx:0 (active_input 0) -> k_s (rcb, 4208x3120 cropped
 * 8 left and right, 2104x1560 out) -> out ; k_a:1 -> k_d:0 (no child).
 * The history passes the routing nodes unchanged; k_b behind the inactive
 * output is never reached. */
class RoutingFixture : public RecordFixture {
protected:
    void run(GdfVersion version)
    {
        kernel("k_a", 101);
        kernel("k_b", 102);
        kernel("k_c", 103);
        resolution(*kernel("k_s", 104, 1), 4208, 3120, 8, 0, 8, 0, 2104, 1560);
        kernel("k_d", 105);
        addNamed(*pg, "dm", "demux")->addValue(OSTREL_KEY_ACTIVE_OUTPUT, 1);
        addNamed(*pg, "mx", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 0);
        klink("in", "k_a:0");
        klink("k_a:0", "dm:0");
        klink("k_a:1", "k_d:0");
        klink("dm:0", "k_b:0");
        klink("dm:1", "k_c:0");
        klink("k_c:0", "mx:0");
        klink("mx:0", "k_s:0");
        klink("k_s:0", "out");
        if (version == GDF_VERSION_ZELU7)
            klink("k_b:0", "mx:1"); /* an inactive mux input: skipped from 7, an error at 6 */
        LogCapture log;
        ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), version), OSTREL_OK);
        EXPECT_EQ(history("k_a"), text(kSource));
        EXPECT_EQ(history("k_c"), text(kSource));
        EXPECT_EQ(history("k_s"), text(kSource));
        EXPECT_EQ(history("k_d"), text(kSource));
        EXPECT_EQ(history("k_b"), text(Res{})) << "never reached";
        EXPECT_EQ(record("k_b").kernel_uuid, 102u);
        /* Crop 8 at scale 1024 is 8 source columns; 2104x1560 leaves. */
        Res const leaving{4208, 3120, {8, 0, 8, 0}, 2104, 1560, {0, 0, 0, 0}};
        EXPECT_EQ(text(node("out").resHistory), text(leaving));
        ASSERT_NE(record("k_s").resolution_info, nullptr);
        EXPECT_EQ(text(record("k_s").resolution_info[0]), text(Res{4208, 3120, {8, 0, 8, 0}, 2104, 1560, {}}));
        EXPECT_EQ(record("k_a").resolution_info, nullptr);
    }
};

TEST_F(RoutingFixture, GenerationSixKeepsDisconnectedKernelsEnabled)
{
    run(GDF_VERSION_ZELU6);
    EXPECT_EQ(record("k_b").enable, VO_ISP_KERNEL_ENABLED);
    EXPECT_EQ(record("k_d").enable, VO_ISP_KERNEL_ENABLED);
}

/* From 7 k_b (no parent: walk down) and k_d (no child: walk up, stopping
 * at k_a, which still feeds dm) are disabled in their records. */
class RoutingSevenFixture : public RoutingFixture {
protected:
    RoutingSevenFixture() { pgType = "compute_block"; }
};

TEST_F(RoutingSevenFixture, GenerationSevenDisablesDisconnectedKernelsBothWays)
{
    run(GDF_VERSION_ZELU7);
    EXPECT_EQ(record("k_b").enable, VO_ISP_KERNEL_DISABLED);
    EXPECT_EQ(record("k_d").enable, VO_ISP_KERNEL_DISABLED);
    EXPECT_EQ(record("k_a").enable, VO_ISP_KERNEL_ENABLED);
}

TEST_F(RecordFixture, AnInactiveMuxInputFailsAtGenerationSix)
{
    kernel("k_a", 101);
    kernel("k_b", 102);
    addNamed(*pg, "mx", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 0);
    klink("in", "k_a:0");
    klink("k_a:0", "mx:0");
    klink("k_b:0", "mx:1");
    klink("mx:0", "out");
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Found klink to a mux non active input k_b:0->mx:1 - incorrect GDF"));
}

/* in -> sp:0 ; sp:0 -> k_a:0 -> k_m:0 ; sp:1 -> k_b (rcb, halves) -> k_m:1 ;
 * k_m:0 -> out. k_m has two parents: reached first through one branch it
 * waits (not ready), and is computed when the other branch arrives, taking
 * the larger frame (k_a's 4208x3120 over k_b's 2104x1560). */
TEST_F(RecordFixture, AJoinWaitsForItsOtherBranch)
{
    kernel("k_a", 101);
    resolution(*kernel("k_b", 102, 1), 4208, 3120, 0, 0, 0, 0, 2104, 1560);
    kernel("k_m", 103);
    addNamed(*pg, "sp", "split");
    klink("in", "sp:0");
    klink("sp:0", "k_a:0");
    klink("sp:1", "k_b:0");
    klink("k_a:0", "k_m:0");
    klink("k_b:0", "k_m:1");
    klink("k_m:0", "out");
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    EXPECT_TRUE(log.contains("--- Res history node k_m  SKIPPED, will try again later ---"));
    EXPECT_EQ(history("k_m"), text(kSource));
    EXPECT_EQ(history("k_b"), text(kSource));
    EXPECT_FALSE(log.contains("did not reach all ACTIVE nodes"));
}

/* in -> k_a:0 -> k_s (rcb) -> out, and k_a:1 -> k_t (rcb) -> off (a port
 * with enabled 0). k_t only feeds the disabled terminal: disabled and
 * marked, never reached, zero history and no resolution info; k_a keeps
 * serving out. */
TEST_F(RecordFixture, ADisabledTerminalLeavesItsKernelsEmpty)
{
    kernel("k_a", 101);
    resolution(*kernel("k_s", 102, 1), 4208, 3120, 0, 0, 0, 0, 1280, 960);
    resolution(*kernel("k_t", 103, 1), 4208, 3120, 0, 0, 0, 0, 640, 480);
    GraphConfigNode* off = addPort(*pg, "off", 2, 1, "");
    off->addValue(OSTREL_KEY_ENABLED, 0);
    klink("in", "k_a:0");
    klink("k_a:0", "k_s:0");
    klink("k_s:0", "out");
    klink("k_a:1", "k_t:0");
    klink("k_t:0", "off");
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    EXPECT_EQ(record("k_t").enable, VO_ISP_KERNEL_DISABLED);
    EXPECT_EQ(history("k_t"), text(Res{}));
    EXPECT_EQ(record("k_t").resolution_info, nullptr);
    EXPECT_EQ(record("k_t").resolution_info_count, 1u) << "kept as allocated";
    EXPECT_EQ(record("k_a").enable, VO_ISP_KERNEL_ENABLED);
    EXPECT_EQ(history("k_s"), text(kSource));
}

/* A port of pg fed by another port of pg (out2 -> in2, private): out2 is
 * fed by k_c, which nothing reaches, so when in2 is seeded the history
 * restarts at out2's own frame, 640x480 in and out. */
TEST_F(RecordFixture, APrivatePortRestartsTheHistory)
{
    kernel("k_a", 101);
    kernel("k_b", 102);
    kernel("k_c", 103);
    GraphConfigNode* out2 = addPort(*pg, "out2", 2, 1, "pg:in2");
    size(*out2, 640, 480);
    addPort(*pg, "in2", 3, 0, "pg:out2");
    GraphConfigNode* out3 = addPort(*pg, "out3", 4, 1, "disp");
    (void)out3;
    connect("pg:out2", "pg:in2");
    connect("pg:out3", "disp");
    klink("in", "k_a:0");
    klink("k_a:0", "out");
    klink("k_c:0", "out2");
    klink("in2", "k_b:0");
    klink("k_b:0", "out3");
    LogCapture log;
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    EXPECT_EQ(history("k_a"), text(kSource));
    EXPECT_EQ(history("k_b"), text(Res{640, 480, {0, 0, 0, 0}, 640, 480, {0, 0, 0, 0}}));
}

/* The scaler expects 1920x1080 while 4208x3120 arrives. */
TEST_F(RecordFixture, AResolutionThatDoesNotFitTheArrivingFrameFails)
{
    resolution(*kernel("k_s", 101, 1), 1920, 1080, 0, 0, 0, 0, 1280, 720);
    klink("in", "k_s:0");
    klink("k_s:0", "out");
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Consistency error in kernel k_s, res info input(1920x1080) is different than res history "
                             "output(4208x3120)- check your settings!"));
    EXPECT_TRUE(log.contains("subgraph 1 inner graph traversal stopped with error -16"));
    EXPECT_TRUE(log.contains("Traversal of subgraphs failed on subgraph 0"));
    EXPECT_TRUE(log.contains("TAMSU structures population failed"));
}

/* The sink carries the source's stream id: subgraph 0 (source and sink) and
 * subgraph 1 (pg) each take input from the other, so no walk starts and pg's
 * records would go out unfilled. That is refused while pg holds a kernel; a
 * cycle of subgraphs without kernels has no record to get wrong. */
class SinkOnSourceStreamFixture : public RecordFixture {
protected:
    SinkOnSourceStreamFixture() { sinkStream = 0; }
};

TEST_F(SinkOnSourceStreamFixture, ASubgraphNoSourceReachesIsRefusedWhenItHoldsKernels)
{
    {
        LogCapture log;
        EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
        EXPECT_TRUE(log.contains("Traversal of meta graph did not reach all nodes 0/2"));
    }
    kernel("k_a", 101);
    klink("in", "k_a:0");
    klink("k_a:0", "out");
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("Subgraph 1 is not reached from any subgraph without input ports, its 1 kernel records "
                             "cannot be filled"));
    EXPECT_TRUE(log.contains("TAMSU structures population failed"));
    for (auto const& entry : util.subgraphs)
        EXPECT_FALSE(entry.second->visited) << "subgraph " << entry.first;
}

/* k_s has rcb 0 (one record allocated) but settings for two outputs, a and
 * b, and two children: two infos do not fit one record. */
TEST_F(RecordFixture, MoreResolutionInfosThanAllocatedFail)
{
    GraphConfigNode* k = kernel("k_s", 101);
    size(*addChild(*k, OSTREL_KEY_INPUT), 4208, 3120);
    GraphConfigNode* output = addChild(*k, OSTREL_KEY_OUTPUT);
    size(*addNamed(*output, "0", ""), 1280, 960);
    size(*addNamed(*output, "1", ""), 640, 480);
    GraphConfigNode* out2 = addPort(*pg, "out2", 2, 1, "disp");
    (void)out2;
    connect("pg:out2", "disp");
    klink("in", "k_s:0");
    klink("k_s:0", "out");
    klink("k_s:1", "out2");
    LogCapture log;
    EXPECT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Calculated number of res Infos (2) for kernel k_s does not match allocated(1) - BUG"));
}

TEST_F(RecordFixture, StorageQueriesAndRelease)
{
    kernel("k_a", 101);
    klink("in", "k_a:0");
    klink("k_a:0", "out");
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    LogCapture log;

    vo_isp_vorn_program_group group{7, nullptr, 7};
    EXPECT_EQ(util.getTamsuData(5, group), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("Invalid subgraph(stream_id) id 5"));
    EXPECT_EQ(group.kernel_count, 7u) << "untouched";
    ASSERT_EQ(util.getTamsuData(0, group), OSTREL_OK); /* the source's subgraph: no kernels */
    EXPECT_EQ(group.kernel_count, 0u);
    EXPECT_EQ(group.run_kernels, nullptr);

    /* No tuning_mode on pg: 0 with a warning. An unknown group: -32. */
    ASSERT_EQ(util.getPgTamsuData(pg, group), OSTREL_OK);
    EXPECT_TRUE(log.contains("Could not find the tuning mode for PG pg default to 0", VO_LOG_COMMON_WARNING));
    ASSERT_EQ(group.kernel_count, 1u);
    EXPECT_EQ(group.run_kernels[0].kernel_uuid, 101u);
    EXPECT_EQ(group.run_kernels[0].resolution_history, node("k_a").runKernel->resolution_history);
    EXPECT_EQ(util.getPgTamsuData(out, group), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("Could not find the PG out in the Subgraphs map"));

    /* Allocating again releases first. */
    ASSERT_EQ(util.allocateTamsuData(), OSTREL_OK);
    EXPECT_TRUE(log.contains("Allocating kernel structures before deleting.", VO_LOG_COMMON_WARNING));

    /* A kernel count that disagrees with the kernel nodes: everything is
     * released and nothing released can be handed out. */
    std::shared_ptr<ImagingNode> extra = std::make_shared<ImagingNode>();
    extra->type = IMAGING_KERNEL;
    util.subgraphs.at(1)->imagingNodes["pg:zz"] = extra;
    EXPECT_EQ(util.allocateTamsuData(), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("FATAL: number of subgraph kernels inconsistent with number of imaging nodes"));
    EXPECT_TRUE(util.sgPools.empty());
    EXPECT_TRUE(util.pgPools.empty());
    EXPECT_EQ(node("k_a").runKernel, nullptr);
    ASSERT_EQ(util.getTamsuData(1, group), OSTREL_OK);
    EXPECT_EQ(group.run_kernels, nullptr);
    EXPECT_EQ(group.kernel_count, 0u);
    EXPECT_EQ(util.getPgTamsuData(pg, group), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("Could not find the PG pg in the PG memory pool map"));
}

/* The dumps walk from the input ports and leave no visited flag behind,
 * also when they stop at a kernel without a record. */
TEST_F(RecordFixture, DumpsLeaveNoVisitedFlags)
{
    kernel("k_a", 101);
    kernel("k_b", 102);
    klink("in", "k_a:0");
    klink("k_a:0", "k_b:0");
    klink("k_b:0", "out");
    ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, root.get(), GDF_VERSION_ZELU6), OSTREL_OK);
    auto anyVisited = [this] {
        for (auto const& e : util.subgraphs.at(1)->imagingNodes)
            if (e.second->visited)
                return true;
        return false;
    };
    LogCapture log;
    util.dumpKernels(1);
    EXPECT_TRUE(log.contains("FOUND  subgraph id 1 [stream_id] dumping 2 kernels:"));
    EXPECT_TRUE(log.contains("kernel_uuid: 102 [ENABLED]"));
    util.dumpTamsuStructs();
    EXPECT_TRUE(log.contains("Dumping run-kernels for 2 subgraphs of type stream_id "));
    EXPECT_FALSE(anyVisited());

    node("k_a").runKernel = nullptr; /* the walk stops there */
    log.clear();
    util.dumpKernels(1);
    EXPECT_TRUE(log.contains("Inner graph traversal failed -16"));
    EXPECT_FALSE(anyVisited());
    log.clear();
    util.dumpInnerGraph(1);
    EXPECT_TRUE(log.contains("--> END <-- -16"));
    EXPECT_FALSE(anyVisited());
    util.dumpInnerGraph(9);
    EXPECT_TRUE(log.contains("Invalid Subgraph id 9"));
}
