/* The kernel lists per execution context of generation-5 graphs, on small
 * graphs built in code: which generator a graph goes to, offsets and
 * histories across program groups, kernel ids, disabling from a disabled
 * terminal, branch and restore points, shared upstream contexts, and the
 * per-program-group copies. Expected histories are worked out by hand next
 * to each fixture. */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"
#include "sample_graphs.h"

using namespace Ostrel;

namespace {

/* Replaces a text attribute: setValue takes only values that an option
 * list offers. */
void replaceText(GraphConfigNode& node, uint32 key, std::string const& value)
{
    node.removeDescendant(key);
    node.addValue(key, value);
}

size_t countMessages(LogCapture const& log, std::string const& needle)
{
    size_t n = 0;
    for (auto const& m : log.all())
        n += m.text.find(needle) != std::string::npos;
    return n;
}

/* A generation-5 graph fed by buffer_src0 (1000x800, so every stream
 * starts at iw 1000 ih 800, no crop, ow 1000 oh 800). */
class KernelLists : public CameraGraphTestBase {
protected:
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        addSource();
    }

    /* The source has no stream id: nothing is upstream of what it feeds. */
    void addSource()
    {
        addNamed(*root, "graph", "")->addValue(OSTREL_KEY_VERSION, std::string("ZELU5-test"));
        GraphConfigNode* src = addNamed(*root, "buffer_src0", "source");
        source = addPort(*src, "port_0", 0, 1, "a:input");
        source->addValue(OSTREL_KEY_WIDTH, 1000);
        source->addValue(OSTREL_KEY_HEIGHT, 800);
    }

    GraphConfigNode* group(std::string const& name, int stream)
    {
        GraphConfigNode* pg = addNamed(*root, name, "program_group");
        pg->addValue(OSTREL_KEY_STREAM_ID, stream);
        pg->addValue(OSTREL_KEY_EXEC_CTX_ID, stream);
        return pg;
    }

    GraphConfigNode* kernel(GraphConfigNode& pg, std::string const& name, int id, int uuid)
    {
        GraphConfigNode* k = addNamed(pg, name, "kernel");
        k->addValue(OSTREL_KEY_ID, id);
        k->addValue(OSTREL_KEY_PAL_UUID, uuid);
        return k;
    }

    /* The kernel crops `crop` off its input (inW x inH) and delivers
     * outW x outH. */
    static void resolution(GraphConfigNode& k, int inW, int inH, vo_rectangle crop, int outW, int outH)
    {
        GraphConfigNode* in = addChild(k, OSTREL_KEY_INPUT);
        in->addValue(OSTREL_KEY_WIDTH, inW);
        in->addValue(OSTREL_KEY_HEIGHT, inH);
        in->addValue(OSTREL_KEY_LEFT, crop.left);
        in->addValue(OSTREL_KEY_TOP, crop.top);
        in->addValue(OSTREL_KEY_RIGHT, crop.right);
        in->addValue(OSTREL_KEY_BOTTOM, crop.bottom);
        GraphConfigNode* out = addChild(k, OSTREL_KEY_OUTPUT);
        out->addValue(OSTREL_KEY_WIDTH, outW);
        out->addValue(OSTREL_KEY_HEIGHT, outH);
    }

    void sink(std::string const& name, int stream, std::string const& peer)
    {
        GraphConfigNode* s = addNamed(*root, name, "sink");
        s->addValue(OSTREL_KEY_STREAM_ID, stream);
        s->addValue(OSTREL_KEY_PEER, peer);
    }

    /* Program group a of context 1, fed by the source, its output port
     * (id 9) feeding the sink out1. */
    GraphConfigNode* singleContext()
    {
        GraphConfigNode* a = group("a", 1);
        addPort(*a, "input", 0, 0, "buffer_src0:port_0");
        addPort(*a, "out", 9, 1, "out1");
        sink("out1", 1, "a:out");
        return a;
    }

    vo_isp_vorn_program_group context(int id)
    {
        vo_isp_vorn_program_group pg{};
        utils.getProgramGroup(id, pg);
        return pg;
    }

    GraphConfigNode* source = nullptr;
    VornTamsuUtils utils{true};
};

} // namespace

/* Context 3 holds a (4 kernels) and b (2 kernels); b is fed from a:out,
 * whose history kernel a3 stores.
 *   a1 crops 100 left and right, 50 top and bottom of 1000x800 and gives
 *      400x350: scale 1024, crop (100, 50, 100, 50), out 400x350.
 *   a3 stores that at a:out. In b, b1 gets no crop from 400x350 to 200x175:
 *      scale (800*1024)/400 = 2048 and (700*1024)/350 = 2048, crop stays. */
TEST_F(KernelLists, OffsetsAndHistoriesAcrossTwoProgramGroups)
{
    GraphConfigNode* a = group("a", 3);
    addPort(*a, "input", 0, 0, "buffer_src0:port_0");
    addPort(*a, "out", 1, 1, "b:input");
    kernel(*a, "a0", 0, 100);
    resolution(*kernel(*a, "a1", 1, 101), 1000, 800, {100, 50, 100, 50}, 400, 350);
    kernel(*a, "a2", 2, 102);
    kernel(*a, "a3", 3, 103)->addValue(OSTREL_KEY_SINK_PORT, 1);
    GraphConfigNode* b = group("b", 3);
    addPort(*b, "input", 0, 0, "a:out");
    addPort(*b, "out", 1, 1, "out3");
    /* Ids in reverse container order: b1 is read first and still lands
     * at its id. */
    resolution(*kernel(*b, "b1", 1, 201), 400, 350, {0, 0, 0, 0}, 200, 175);
    kernel(*b, "b0", 0, 200);
    sink("out3", 3, "b:out");

    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    vo_isp_vorn_program_group ctx = context(3);
    ASSERT_EQ(ctx.kernel_count, 6u);
    uint32_t const uuids[] = {100, 101, 102, 103, 200, 201};
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(ctx.run_kernels[i].kernel_uuid, uuids[i]) << i;
        EXPECT_EQ(ctx.run_kernels[i].stream_id, 3) << i;
        EXPECT_EQ(ctx.run_kernels[i].enable, 1) << i;
        ASSERT_NE(ctx.run_kernels[i].resolution_history, nullptr) << i;
    }
    vo_isp_vorn_resolution_info const start = resolutionRecord(1000, 800, {0, 0, 0, 0}, 1000, 800);
    vo_isp_vorn_resolution_info const cropped = resolutionRecord(1000, 800, {100, 50, 100, 50}, 400, 350);
    EXPECT_EQ(text(*ctx.run_kernels[0].resolution_history), text(start));
    EXPECT_EQ(text(*ctx.run_kernels[1].resolution_history), text(start));
    EXPECT_EQ(text(*ctx.run_kernels[3].resolution_history), text(cropped));
    EXPECT_EQ(text(*ctx.run_kernels[4].resolution_history), text(cropped));
    EXPECT_EQ(text(*ctx.run_kernels[5].resolution_history), text(cropped));
    EXPECT_EQ(ctx.run_kernels[0].resolution_info, nullptr);
    ASSERT_NE(ctx.run_kernels[5].resolution_info, nullptr);
    EXPECT_EQ(ctx.run_kernels[5].resolution_info->output_width, 200);

    /* The copy per program group puts each kernel at its own id. */
    vo_isp_vorn_program_group pg{};
    ASSERT_EQ(utils.getProgramGroup(b, pg), OSTREL_OK);
    ASSERT_EQ(pg.kernel_count, 2u);
    EXPECT_EQ(pg.run_kernels[0].kernel_uuid, 200u);
    EXPECT_EQ(pg.run_kernels[1].kernel_uuid, 201u);
    EXPECT_EQ(pg.run_kernels[1].resolution_history, ctx.run_kernels[5].resolution_history);
    EXPECT_EQ(pg.tuning_mode, 0);

    vo_isp_vorn_resolution_info last{};
    EXPECT_EQ(utils.getSourceResolutionHistory(last), OSTREL_OK);
    EXPECT_EQ(text(last), text(start));
}

/* Counted by exec_ctx_id, c adds a kernel to context 3 that populating by
 * stream_id never reaches: the record after a and its own stay bypass. A
 * kernel whose pal_uuid is not in its context leaves its copy untouched. */
TEST_F(KernelLists, TrailingRecordsAreBypassAndUnmatchedCopiesStay)
{
    VornTamsuUtils byCtx(false);
    GraphConfigNode* a = group("a", 3);
    addPort(*a, "input", 0, 0, "buffer_src0:port_0");
    addPort(*a, "out", 1, 1, "out3");
    kernel(*a, "a0", 0, 100);
    GraphConfigNode* c = group("c", 7);
    c->removeDescendant(OSTREL_KEY_EXEC_CTX_ID);
    c->addValue(OSTREL_KEY_EXEC_CTX_ID, 3);
    kernel(*c, "c0", 0, 300);
    kernel(*c, "c1", 1, 301);
    sink("out3", 3, "a:out");

    ASSERT_EQ(byCtx.initTamsuUtils(root.get()), OSTREL_OK);
    vo_isp_vorn_program_group ctx{};
    byCtx.getProgramGroup(3, ctx);
    ASSERT_EQ(ctx.kernel_count, 3u);
    EXPECT_EQ(ctx.run_kernels[0].kernel_uuid, 100u);
    for (unsigned i = 1; i < 3; ++i) {
        EXPECT_EQ(ctx.run_kernels[i].kernel_uuid, 0u);
        EXPECT_EQ(ctx.run_kernels[i].enable, VO_ISP_KERNEL_BYPASS);
        EXPECT_EQ(ctx.run_kernels[i].resolution_info, nullptr);
        EXPECT_EQ(ctx.run_kernels[i].resolution_history, nullptr);
    }

    /* c's kernels are copied from stream 7's list, which does not exist. */
    vo_isp_vorn_program_group pg{};
    EXPECT_EQ(byCtx.getProgramGroup(c, pg), OSTREL_ERR_ARGUMENT);
    /* a0 copies kernel 100 into record 0; a1, added since with the same
     * id and a uuid the context does not have, leaves that record as a0
     * wrote it. */
    kernel(*a, "a1", 0, 999);
    ASSERT_EQ(byCtx.getProgramGroup(a, pg), OSTREL_OK);
    ASSERT_EQ(pg.kernel_count, 1u) << "the copy array was sized at generation";
    EXPECT_EQ(pg.run_kernels[0].kernel_uuid, 100u);
}

/* Ids that do not run from 0 to n - 1 in every group fail the generation
 * with the bad-id message before anything is written; the copy per program
 * group refuses an id outside its own array. Some cases sum right: a
 * repeat balanced by another id, or one group's id reaching into its
 * neighbour's records. */
TEST_F(KernelLists, BadKernelIdsAreRefusedBeforeAnyWrite)
{
    struct Case {
        char const* name;
        std::vector<std::vector<int>> groups; /* the kernel ids of each group of context 1 */
    };
    // clang-format off
    Case const cases[] = {
        {"gap: 0, 2, 3 sum to 5, not 3", {{0, 2, 3}}},
        {"past the end: 0, 1, 7", {{0, 1, 7}}},
        {"negative: -1, 1, 2", {{-1, 1, 2}}},
        {"repeated: 0, 0, 1", {{0, 0, 1}}},
        {"repeated with the right sum: 1, 1, 1", {{1, 1, 1}}},
        {"into the neighbours: a 0, 1; b -1, 1, 3; c 0, 1, 2", {{0, 1}, {-1, 1, 3}, {0, 1, 2}}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset(new GraphConfigNode());
        addSource();
        std::vector<GraphConfigNode*> groups{singleContext()};
        for (size_t g = 1; g < c.groups.size(); ++g) {
            std::string const name(1, static_cast<char>('a' + g));
            groups.push_back(group(name, 1));
            addPort(*groups.back(), "input", 0, 0, std::string(1, static_cast<char>('a' + g - 1)) + ":out");
        }
        int uuid = 10;
        for (size_t g = 0; g < c.groups.size(); ++g)
            for (size_t i = 0; i < c.groups[g].size(); ++i)
                kernel(*groups[g], "k" + std::to_string(i), c.groups[g][i], uuid++);
        VornTamsuUtils local(true);
        LogCapture log;
        EXPECT_EQ(local.initTamsuUtils(root.get()), OSTREL_ERR_INTERNAL);
        EXPECT_TRUE(log.contains("Error: Bad kernel id(s). Kernel ids need to run from 0 to n. Check the GDF.",
                                 VO_LOG_COMMON_ERROR));
        EXPECT_TRUE(log.contains("Creating kernel list for exec ctx id 1 failed"));
        /* The groups before the faulty one hold their kernels at their ids
         * (all of them run 0, 1, ... in order here); from the faulty group
         * on, every record is as allocated. */
        vo_isp_vorn_program_group ctx{};
        local.getProgramGroup(1, ctx);
        std::vector<uint32_t> expected;
        bool faulty = false;
        for (std::vector<int> const& ids : c.groups) {
            std::vector<int> sorted(ids);
            std::sort(sorted.begin(), sorted.end());
            for (size_t i = 0; i < sorted.size(); ++i)
                faulty = faulty || sorted[i] != static_cast<int>(i);
            for (size_t i = 0; i < ids.size(); ++i)
                expected.push_back(faulty ? 0u : static_cast<uint32_t>(10 + expected.size()));
        }
        ASSERT_EQ(ctx.kernel_count, expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(ctx.run_kernels[i].kernel_uuid, expected[i]) << "record " << i;

        for (size_t g = 0; g < c.groups.size(); ++g) {
            vo_isp_vorn_program_group pg{};
            log.clear();
            ostrel_status_t const copy = local.getProgramGroup(groups[g], pg);
            bool idOutside = false;
            for (int id : c.groups[g])
                idOutside = idOutside || id < 0 || id >= static_cast<int>(c.groups[g].size());
            EXPECT_EQ(copy, idOutside ? OSTREL_ERR_DATA : OSTREL_OK) << "group " << g;
            EXPECT_EQ(log.contains("Bad kernel id(s)"), idOutside) << "group " << g;
        }
    }
}

TEST_F(KernelLists, KernelIdSanityCheck)
{
    EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(0, 0), OSTREL_OK);
    EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(0, 1), OSTREL_OK);
    EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(15, 6), OSTREL_OK);
    EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(5, 3), OSTREL_ERR_DATA);
    /* Past 92,682 kernels the caller's 32-bit sum wraps; so must the check. */
    for (unsigned count : {92683u, 100000u, 1000000u}) {
        SCOPED_TRACE(count);
        unsigned sum = 0;
        for (unsigned id = 0; id < count; ++id)
            sum += id;
        EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(sum, count), OSTREL_OK);
        EXPECT_EQ(VornTamsuUtils::kernelIdSanityCheck(sum + 1, count), OSTREL_ERR_DATA);
    }
}

/* source -> CSI receiver (hw, stream 0) -> a (stream 1) -> out1. The walk
 * up from stream 1 reaches context 0 through the receiver, so context 0
 * exists with one bypass record and stream 1 starts from the source. */
TEST_F(KernelLists, HardwareNodeOfStreamZeroUpstreamOfTheFirstGroup)
{
    source->removeDescendant(OSTREL_KEY_PEER);
    source->addValue(OSTREL_KEY_PEER, std::string("csi:in"));
    GraphConfigNode* csi = addNamed(*root, "csi", "hw");
    csi->addValue(OSTREL_KEY_STREAM_ID, 0);
    addPort(*csi, "in", 0, 0, "buffer_src0:port_0");
    addPort(*csi, "out", 1, 1, "a:input");
    GraphConfigNode* a = group("a", 1);
    addPort(*a, "input", 0, 0, "csi:out");
    addPort(*a, "out", 9, 1, "out1");
    sink("out1", 1, "a:out");
    resolution(*kernel(*a, "k0", 0, 10), 1000, 800, {0, 0, 0, 0}, 500, 400);
    kernel(*a, "k1", 1, 11);

    LogCapture log;
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_FALSE(log.contains("Could not find the exec ctx 0"));
    vo_isp_vorn_program_group zero = context(0);
    ASSERT_EQ(zero.kernel_count, 1u);
    EXPECT_EQ(zero.run_kernels[0].kernel_uuid, 0u);
    EXPECT_EQ(zero.run_kernels[0].enable, VO_ISP_KERNEL_BYPASS);
    EXPECT_EQ(zero.run_kernels[0].resolution_history, nullptr);
    vo_isp_vorn_program_group one = context(1);
    ASSERT_EQ(one.kernel_count, 2u);
    EXPECT_EQ(one.run_kernels[0].kernel_uuid, 10u);
    EXPECT_EQ(one.run_kernels[1].kernel_uuid, 11u);
    EXPECT_EQ(text(*one.run_kernels[0].resolution_history), text(resolutionRecord(1000, 800, {0, 0, 0, 0}, 1000, 800)));
    EXPECT_EQ(text(*one.run_kernels[1].resolution_history), text(resolutionRecord(1000, 800, {0, 0, 0, 0}, 500, 400)));
}

/* a (stream 0) -> b (stream 2) -> out2. The upstream context is read from
 * the graph as it is when asked, whichever generator last took it. */
TEST_F(KernelLists, UpstreamStreamIdReadsTheGraphOnEveryCall)
{
    GraphConfigNode* a = group("a", 0);
    addPort(*a, "input", 0, 0, "buffer_src0:port_0");
    addPort(*a, "out", 1, 1, "b:input");
    kernel(*a, "a0", 0, 10)->addValue(OSTREL_KEY_SINK_PORT, 1);
    GraphConfigNode* b = group("b", 2);
    addPort(*b, "input", 0, 0, "a:out");
    addPort(*b, "out", 1, 1, "out2");
    kernel(*b, "b0", 0, 20);
    sink("out2", 2, "b:out");

    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_EQ(utils.getUpstreamStreamId(2, nullptr), 0);
    addChild(*a, OSTREL_KEY_KLINK);
    utils.initTamsuUtils(root.get());
    ASSERT_NE(utils.graphUtil.root, nullptr) << "a kernel link hands the graph to GraphUtil";
    IGraphConfig* port = nullptr;
    EXPECT_EQ(utils.getUpstreamStreamId(2, &port), 0);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GraphCameraUtil::getFullName(*port), "a:out");

    /* A host that rewires the graph between calls is answered from it. */
    b->removeDescendant(keyOf("input"));
    EXPECT_EQ(utils.getUpstreamStreamId(2, nullptr), -1);
}

/* One group of six kernels:
 *   k0 branch point 1 | k1 | k2 -> port 1 (disabled) | k3 restore point 1
 *   | k4 bypass | k5 -> port 2 (disabled)
 * The terminal at k2 disables k2 and k1, stopping after the branch point
 * k0; the one at k5 disables k5 and k3 (the restore point itself), passing
 * over k4, which stays in bypass.
 * Histories: k1 shrinks 1000x800 to 500x400 with a crop of 10 each side
 * (scale 1024: crop (10, 10, 10, 10)); k3 restores the history stored
 * after k0 (the source's) and so starts uncropped. */
TEST_F(KernelLists, DisabledTerminalsAndBranchAndRestorePoints)
{
    GraphConfigNode* a = singleContext();
    addPort(*a, "preview", 1, 1, "")->addValue(OSTREL_KEY_ENABLED, 0);
    addPort(*a, "still", 2, 1, "")->addValue(OSTREL_KEY_ENABLED, 0);
    kernel(*a, "k0", 0, 10)->addValue(OSTREL_KEY_BRANCH_POINT, 1);
    resolution(*kernel(*a, "k1", 1, 11), 1000, 800, {10, 10, 10, 10}, 500, 400);
    kernel(*a, "k2", 2, 12)->addValue(OSTREL_KEY_SINK_PORT, 1);
    kernel(*a, "k3", 3, 13)->addValue(OSTREL_KEY_RESTORE_POINT, 1);
    kernel(*a, "k4", 4, 14)->addValue(OSTREL_KEY_ENABLED, 0);
    kernel(*a, "k5", 5, 15)->addValue(OSTREL_KEY_SINK_PORT, 2);

    LogCapture log;
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_TRUE(log.contains("Found disabled terminal 1, going to disable its kernels."));
    EXPECT_TRUE(log.contains("Found disabled terminal 2, going to disable its kernels."));
    EXPECT_FALSE(log.contains("no branch points"));
    vo_isp_vorn_program_group ctx = context(1);
    ASSERT_EQ(ctx.kernel_count, 6u);
    int const enables[] = {1, 2, 2, 2, 0, 2};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(ctx.run_kernels[i].enable, enables[i]) << "k" << i;

    vo_isp_vorn_resolution_info const start = resolutionRecord(1000, 800, {0, 0, 0, 0}, 1000, 800);
    EXPECT_EQ(text(*ctx.run_kernels[2].resolution_history),
              text(resolutionRecord(1000, 800, {10, 10, 10, 10}, 500, 400)));
    EXPECT_EQ(text(*ctx.run_kernels[3].resolution_history), text(start));
    EXPECT_EQ(text(*ctx.run_kernels[5].resolution_history), text(start));
}

/* A restore point with no branch point before it is only reported. */
TEST_F(KernelLists, RestorePointWithoutBranchPointContinues)
{
    GraphConfigNode* a = singleContext();
    resolution(*kernel(*a, "k0", 0, 10), 1000, 800, {0, 0, 0, 0}, 500, 400);
    kernel(*a, "k1", 1, 11)->addValue(OSTREL_KEY_RESTORE_POINT, 2);

    LogCapture log;
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_TRUE(log.contains("Found restore_point attribute, but no branch points. Ignoring attribute and continuing.",
                             VO_LOG_COMMON_ERROR));
    vo_isp_vorn_program_group ctx = context(1);
    EXPECT_EQ(text(*ctx.run_kernels[1].resolution_history), text(resolutionRecord(1000, 800, {0, 0, 0, 0}, 500, 400)));
}

/* A resolution-changing kernel without resolution elements gets one made
 * from the history's output size, no crop; a kernel that is neither keeps
 * none. A kernel's `source` restarts the history at that node's size. */
TEST_F(KernelLists, RcbWithoutResolutionsAndKernelSource)
{
    GraphConfigNode* a = singleContext();
    resolution(*kernel(*a, "k0", 0, 10), 1000, 800, {4, 4, 4, 4}, 640, 480);
    kernel(*a, "k1", 1, 11)->addValue(OSTREL_KEY_RCB, 1);
    kernel(*a, "k2", 2, 12)->addValue(OSTREL_KEY_RCB, 2);
    GraphConfigNode* k3 = kernel(*a, "k3", 3, 13);
    k3->addValue(OSTREL_KEY_SOURCE, std::string("tpg_frame"));
    GraphConfigNode* frame = addNamed(*root, "tpg_frame", "");
    frame->addValue(OSTREL_KEY_WIDTH, 320);
    frame->addValue(OSTREL_KEY_HEIGHT, 240);

    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    vo_isp_vorn_program_group ctx = context(1);
    ASSERT_NE(ctx.run_kernels[1].resolution_info, nullptr);
    EXPECT_EQ(text(*ctx.run_kernels[1].resolution_info), text(resolutionRecord(640, 480, {0, 0, 0, 0}, 640, 480)));
    EXPECT_EQ(ctx.run_kernels[2].resolution_info, nullptr);
    /* k0 crops 4 each side at scale 1024; k3 keeps that crop but restarts
     * both sizes at 320x240. */
    EXPECT_EQ(text(*ctx.run_kernels[3].resolution_history), text(resolutionRecord(320, 240, {4, 4, 4, 4}, 320, 240)));
}

/* Contexts 1 and 2 are both fed from context 0's two outputs. Context 0 is
 * populated once; the second chain stops at it. */
TEST_F(KernelLists, SharedUpstreamContextIsPopulatedOnce)
{
    GraphConfigNode* a = group("a", 0);
    addPort(*a, "input", 0, 0, "buffer_src0:port_0");
    addPort(*a, "o1", 1, 1, "b:input");
    addPort(*a, "o2", 2, 1, "c:input");
    resolution(*kernel(*a, "a0", 0, 10), 1000, 800, {0, 0, 0, 0}, 800, 600);
    kernel(*a, "a1", 1, 11)->addValue(OSTREL_KEY_SINK_PORT, 1);
    kernel(*a, "a2", 2, 12)->addValue(OSTREL_KEY_SINK_PORT, 2);
    GraphConfigNode* b = group("b", 1);
    addPort(*b, "input", 0, 0, "a:o1");
    addPort(*b, "out", 1, 1, "out1");
    kernel(*b, "b0", 0, 20);
    GraphConfigNode* c = group("c", 2);
    addPort(*c, "input", 0, 0, "a:o2");
    addPort(*c, "out", 1, 1, "out2");
    kernel(*c, "c0", 0, 30);
    sink("out1", 1, "b:out");
    sink("out2", 2, "c:out");
    /* a second pixel sink of stream 1 does not make a second chain */
    sink("out1b", 1, "b:out");

    StreamChainMap chains;
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    ASSERT_EQ(utils.getStreamChains(chains), OSTREL_OK);
    ASSERT_EQ(chains.size(), 2u);
    ASSERT_EQ(chains[1].size(), 2u);
    EXPECT_EQ(chains[1][0].first, 1);
    EXPECT_EQ(GraphCameraUtil::getFullName(*chains[1][0].second), "b:out");
    EXPECT_EQ(chains[1][1].first, 0);
    EXPECT_EQ(GraphCameraUtil::getFullName(*chains[1][1].second), "a:o1");
    ASSERT_EQ(chains[2].size(), 2u);
    EXPECT_EQ(chains[2][1].first, 0);
    EXPECT_EQ(GraphCameraUtil::getFullName(*chains[2][1].second), "a:o2");

    LogCapture log;
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_EQ(countMessages(log, "Enter populateKernelArray for ctx 0"), 1u);
    EXPECT_EQ(countMessages(log, "Enter populateKernelArray for ctx 1"), 1u);
    EXPECT_EQ(countMessages(log, "Enter populateKernelArray for ctx 2"), 1u);
    vo_isp_vorn_resolution_info const scaled = resolutionRecord(1000, 800, {0, 0, 0, 0}, 800, 600);
    EXPECT_EQ(text(*context(1).run_kernels[0].resolution_history), text(scaled));
    EXPECT_EQ(text(*context(2).run_kernels[0].resolution_history), text(scaled));
    EXPECT_EQ(utils.getUpstreamStreamId(2, nullptr), 0);
    EXPECT_EQ(utils.getUpstreamStreamId(0, nullptr), -1) << "the source owns no stream of a program group";
}

/* Generation 6 and later, and kernel links, go to GraphUtil, which then
 * answers the records; the per-context maps stay empty. A later
 * generation-5 graph without links is generated here again. */
TEST_F(KernelLists, GeneratorChoice)
{
    GraphConfigNode* a = singleContext();
    kernel(*a, "k0", 0, 10);
    GraphConfigNode* graph = static_cast<GraphConfigNode*>(root->getDescendant(keyOf("graph")));
    for (auto const& ends : {std::make_pair("buffer_src0:port_0", "a:input"), std::make_pair("a:out", "out1")}) {
        GraphConfigNode* c = addChild(*graph, OSTREL_KEY_CONNECTION);
        c->addValue(OSTREL_KEY_SOURCE, std::string(ends.first));
        c->addValue(OSTREL_KEY_SINK, std::string(ends.second));
    }

    struct Case {
        char const* version;
        char const* pgType;
        bool klinks;
        bool graphUtil;
        GdfVersion detected;
    };
    // clang-format off
    Case const cases[] = {
        {"ZELU5-test", "program_group", false, false, GDF_VERSION_ZELU5},
        {"ZELU6-test", "program_group", true,  true,  GDF_VERSION_ZELU6},
        {"ZELU7-test", "compute_block", true,  true,  GDF_VERSION_ZELU7},
        {"ZELU5-test", "program_group", true,  true,  GDF_VERSION_ZELU6},
        {"ZELU5-test", "program_group", false, false, GDF_VERSION_ZELU5},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.klinks ? " with klinks" : ""));
        replaceText(*graph, OSTREL_KEY_VERSION, std::string(c.version));
        replaceText(*a, OSTREL_KEY_TYPE, std::string(c.pgType));
        while (a->getDescendant(OSTREL_KEY_KLINK))
            a->removeDescendant(OSTREL_KEY_KLINK);
        if (c.klinks) {
            for (auto const& ends : {std::make_pair("input", "k0:0"), std::make_pair("k0:0", "out")}) {
                GraphConfigNode* l = addChild(*a, OSTREL_KEY_KLINK);
                l->addValue(OSTREL_KEY_SOURCE, std::string(ends.first));
                l->addValue(OSTREL_KEY_DESTINATION, std::string(ends.second));
            }
        }
        EXPECT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
        EXPECT_EQ(utils.version, c.detected);
        EXPECT_EQ(utils.graphUtil.root != nullptr, c.graphUtil);
        EXPECT_EQ(utils.execCtxKernels.empty(), c.graphUtil);
        vo_isp_vorn_program_group pg{};
        pg.kernel_count = 99;
        utils.getProgramGroup(1, pg);
        ASSERT_EQ(pg.kernel_count, 1u);
        ASSERT_NE(pg.run_kernels, nullptr);
        EXPECT_EQ(pg.run_kernels[0].kernel_uuid, 10u);
        EXPECT_EQ(pg.run_kernels[0].stream_id, 1);
        ASSERT_NE(pg.run_kernels[0].resolution_history, nullptr);
        EXPECT_EQ(pg.run_kernels[0].resolution_history->output_width, 1000);
    }
}

/* A host may hand over a node of its own IGraphConfig class. Nothing can
 * list the children of such a node, so the walk finds none and the
 * generator refuses the graph instead of reading it as a library node. */
namespace {

class HostRoot : public IGraphConfig {
public:
    explicit HostRoot(GraphConfigNode& inner) : real(inner) {}
    IGraphConfig* getRoot() const override { return const_cast<HostRoot*>(this); }
    IGraphConfig* getAncestor() const override { return nullptr; }
    uint32 getDescendantCount() const override { return real.getDescendantCount(); }
    IGraphConfig* getDescendant(uint32 key) const override { return real.getDescendant(key); }
    IGraphConfig* getDescendant(ItemUID const& uid) const override { return real.getDescendant(uid); }
    IGraphConfig* getDescendantByString(std::string const& path) const override
    {
        return real.getDescendantByString(path);
    }
    ostrel_status_t getValue(uint32 key, int& value) const override { return real.getValue(key, value); }
    ostrel_status_t getValue(ItemUID const& uid, int& value) const override { return real.getValue(uid, value); }
    ostrel_status_t getValue(uint32 key, std::string& value) const override { return real.getValue(key, value); }
    ostrel_status_t getValue(ItemUID const& uid, std::string& value) const override
    {
        return real.getValue(uid, value);
    }
    ostrel_status_t setValue(uint32 key, int value) override { return real.setValue(key, value); }
    ostrel_status_t setValue(ItemUID const& uid, int value) override { return real.setValue(uid, value); }
    ostrel_status_t setValue(uint32 key, std::string const& value) override { return real.setValue(key, value); }
    ostrel_status_t setValue(ItemUID const& uid, std::string const& value) override
    {
        return real.setValue(uid, value);
    }
    std::string getName() const override { return real.getName(); }
    uint32 getUid() const override { return real.getUid(); }
    bool isType(uint32 type) const override { return real.isType(type); }

private:
    GraphConfigNode& real;
};

} // namespace

TEST_F(KernelLists, HostNodeClassIsNotTakenForALibraryNode)
{
    kernel(*singleContext(), "k0", 0, 10);
    HostRoot host(*root);
    LogCapture log;
    EXPECT_EQ(utils.initTamsuUtils(&host), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("No active sources"));
    EXPECT_TRUE(utils.execCtxKernels.empty());
    std::vector<int> ids;
    utils.getStreamIds(ids, true);
    EXPECT_TRUE(ids.empty());
}

TEST_F(KernelLists, InitialisationAndQueryFailures)
{
    LogCapture log;
    EXPECT_EQ(utils.initTamsuUtils(nullptr), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.contains("GC Handle NULL"));

    vo_isp_vorn_program_group pg{};
    EXPECT_EQ(utils.getProgramGroup(nullptr, pg), OSTREL_ERR_ARGUMENT);
    utils.getProgramGroup(-1, pg);
    EXPECT_TRUE(log.contains("Invalid stream id -1"));
    utils.getProgramGroup(4, pg);
    EXPECT_TRUE(log.contains("No kernels found with stream id 4"));
    EXPECT_EQ(pg.kernel_count, 0u);

    /* A pixel sink without stream id, and one without peer. */
    addNamed(*root, "nostream", "sink");
    EXPECT_EQ(utils.initTamsuUtils(root.get()), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("Sink node lacks exec ctx id attribute - fix your config"));
    root->removeDescendant(keyOf("nostream"));
    addNamed(*root, "nopeer", "sink")->addValue(OSTREL_KEY_STREAM_ID, 1);
    EXPECT_EQ(utils.initTamsuUtils(root.get()), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Failed to find peer port for sink[nopeer]"));

    /* A kernel naming a port its group does not have. */
    root->removeDescendant(keyOf("nopeer"));
    GraphConfigNode* a = singleContext();
    kernel(*a, "k0", 0, 10)->addValue(OSTREL_KEY_SINK_PORT, 7);
    log.clear();
    EXPECT_EQ(utils.initTamsuUtils(root.get()), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Kernel sink port id 7 invalid"));

    log.clear();
    utils.dumpKernels(1);
    EXPECT_TRUE(log.contains("FOUND index for exec ctx id 1 dumping 1 kernels:"));
    utils.dumpKernels(5);
    EXPECT_TRUE(log.contains("COULD NOT FIND index for exec ctx id 5 "));
}

TEST(KernelConfigs, MatchingContainersApplyInOrder)
{
    vo_isp_vorn_run_kernels record{};
    record.kernel_uuid = 7;
    record.enable = 1;
    record.bpp_info = {10, 10};
    std::vector<KernelConfigContainer> configs(3);
    configs[0] = {KERNEL_CONFIG_ENABLE_VALID | KERNEL_CONFIG_METADATA_VALID, 7, 2, {1, 2, 3, 4}, {0, 0}};
    configs[1] = {KERNEL_CONFIG_ENABLE_VALID | KERNEL_CONFIG_BPP_VALID, 8, 0, {0, 0, 0, 0}, {99, 99}};
    configs[2] = {KERNEL_CONFIG_BPP_VALID | KERNEL_CONFIG_ENABLE_VALID, 7, 0, {0, 0, 0, 0}, {12, 16}};
    VornTamsuUtils::applyKernelConfigs(configs, record);
    EXPECT_EQ(record.enable, 0) << "the later container wins";
    EXPECT_EQ(record.bpp_info.input_bpp, 12);
    EXPECT_EQ(record.bpp_info.output_bpp, 16);
    EXPECT_EQ(record.metadata[0], 1u);
    EXPECT_EQ(record.metadata[3], 4u);
}
