/* The generation-5 sample (data/graph_*_zelu5.xml), end to end: result
 * graphs built from the files, kernel records generated per execution
 * context, and what a host reads of them per context and per program
 * group. Every number is worked out by hand below. */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "sample_graphs.h"

using namespace Ostrel;

namespace {

/* The histories of the sample, in source pixels (4000x3000 array):
 * H0  the stream's start: the receiver crops 8 columns and 4 rows off
 *     each edge (sensor stages uncropped, factors 1), 3984x2992 arrive.
 * H1  after isys_crop (32, 24 off each edge of 3984x2992, 3920x2944 out):
 *     scale (4000-16)*1024/3984 = 1024, so the crop adds 32 and 24.
 * H2  after down_scale (no crop, 3920x2944 to 1960x1472): scale
 *     (4000-80)*1024/3920 = 1024, crop unchanged.
 * H3  after preview_scale (20, 16 off each edge, 1280x960 out): scale
 *     (4000-80)*1024/1960 = 2048 and (3000-56)*1024/1472 = 2048, so the
 *     crop adds 20*2048>>10 = 40 and 16*2048>>10 = 32.
 * HV  after video_scale (262 rows off top and bottom of 3920x2944, 1920x1080
 *     out): scale 1024 from H1, the crop adds 262. */
vo_isp_vorn_resolution_info const H0 = resolutionRecord(4000, 3000, {8, 4, 8, 4}, 3984, 2992);
vo_isp_vorn_resolution_info const H1 = resolutionRecord(4000, 3000, {40, 28, 40, 28}, 3920, 2944);
vo_isp_vorn_resolution_info const H2 = resolutionRecord(4000, 3000, {40, 28, 40, 28}, 1960, 1472);
vo_isp_vorn_resolution_info const H3 = resolutionRecord(4000, 3000, {80, 60, 80, 60}, 1280, 960);
vo_isp_vorn_resolution_info const HV = resolutionRecord(4000, 3000, {40, 290, 40, 290}, 1920, 1080);

/* One expected record: uuid, enable, history at its input, its resolution
 * info (null: none). */
struct Expected {
    uint32_t uuid;
    int enable;
    vo_isp_vorn_resolution_info const* history;
    std::string resolution;
};

class SampleZelu5 : public SampleGraphs {
protected:
    void SetUp() override { loadSample("graph_descriptor_zelu5.xml", "graph_settings_zelu5.xml"); }

    static void expectRecords(vo_isp_vorn_run_kernels const* records, unsigned count, int stream,
                              std::vector<Expected> const& expected)
    {
        ASSERT_EQ(count, expected.size());
        for (unsigned i = 0; i < count; ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            vo_isp_vorn_run_kernels const& r = records[i];
            EXPECT_EQ(r.kernel_uuid, expected[i].uuid);
            EXPECT_EQ(r.enable, expected[i].enable);
            EXPECT_EQ(r.stream_id, stream);
            EXPECT_EQ(r.resolution_info_count, 0u);
            if (!expected[i].history) {
                EXPECT_EQ(r.resolution_history, nullptr);
                EXPECT_EQ(r.resolution_info, nullptr);
                continue;
            }
            ASSERT_NE(r.resolution_history, nullptr);
            EXPECT_EQ(text(*r.resolution_history), text(*expected[i].history));
            if (expected[i].resolution.empty())
                EXPECT_EQ(r.resolution_info, nullptr);
            else if (r.resolution_info)
                EXPECT_EQ(text(*r.resolution_info), expected[i].resolution);
            else
                ADD_FAILURE() << "no resolution info";
        }
    }
};

} // namespace

TEST_F(SampleZelu5, KernelListsOfEveryContext)
{
    ResultGraph graph = build(1);
    ASSERT_NE(graph, nullptr);
    VornTamsuUtils utils(true);
    ASSERT_EQ(utils.initTamsuUtils(graph.get()), OSTREL_OK);
    EXPECT_EQ(utils.version, GDF_VERSION_ZELU5);
    EXPECT_EQ(utils.graphUtil.root, nullptr);

    /* The receiver (hw) registers context 0 with one record before isys's
     * four kernels are counted into it: the fifth record is a trailing
     * bypass record that no kernel owns. */
    ASSERT_EQ(utils.execCtxKernels.size(), 4u);
    vo_isp_vorn_program_group pg{};
    utils.getProgramGroup(0, pg);
    std::string const cropInfo = text(resolutionRecord(3984, 2992, {32, 24, 32, 24}, 3920, 2944));
    expectRecords(pg.run_kernels, pg.kernel_count, 0,
                  {{5101, 1, &H0, cropInfo},
                   {5102, 1, &H1, ""},
                   {5103, 1, &H1, ""},
                   {5104, 1, &H1, ""},
                   {0, VO_ISP_KERNEL_BYPASS, nullptr, ""}});
    EXPECT_EQ(pg.run_kernels[1].metadata[0], 16u);
    EXPECT_EQ(pg.run_kernels[1].metadata[1], 16u);
    EXPECT_EQ(pg.run_kernels[0].bpp_info.input_bpp, 10);
    EXPECT_EQ(pg.run_kernels[0].bpp_info.output_bpp, 10);

    /* Context 1 starts from what isys_out stored at isys:output. demosaic
     * changes the resolution without elements: in = out = H1's output. */
    utils.getProgramGroup(1, pg);
    expectRecords(pg.run_kernels, pg.kernel_count, 1,
                  {{5201, 1, &H1, ""},
                   {5202, 1, &H1, text(resolutionRecord(3920, 2944, {0, 0, 0, 0}, 3920, 2944))},
                   {5203, 1, &H1, text(resolutionRecord(3920, 2944, {0, 0, 0, 0}, 1960, 1472))}});
    EXPECT_EQ(pg.run_kernels[2].bpp_info.output_bpp, 12);

    /* Context 2: yuv_pg at 0..4, post_pg at 5 and 6. still_scale restores
     * the history stored at the branch point tnr (H2); post_pg starts from
     * what preview_edge stored at yuv_pg:preview_out (H3). */
    utils.getProgramGroup(2, pg);
    std::string const stillInfo = text(resolutionRecord(1960, 1472, {0, 0, 0, 0}, 1960, 1472));
    expectRecords(pg.run_kernels, pg.kernel_count, 2,
                  {{5301, 1, &H2, ""},
                   {5302, 1, &H2, text(resolutionRecord(1960, 1472, {20, 16, 20, 16}, 1280, 960))},
                   {5303, 1, &H3, ""},
                   {5304, 1, &H2, stillInfo},
                   {5305, 1, &H2, ""},
                   {5401, 1, &H3, ""},
                   {5402, 1, &H3, text(resolutionRecord(1280, 960, {0, 0, 0, 0}, 640, 480))}});

    /* Context 3 from isys:raw_copy. Kernel 37235 is disabled by the
     * generation's own setting while stabilisation is off. */
    utils.getProgramGroup(3, pg);
    expectRecords(
        pg.run_kernels, pg.kernel_count, 3,
        {{5501, 1, &H1, text(resolutionRecord(3920, 2944, {0, 262, 0, 262}, 1920, 1080))}, {37235, 2, &HV, ""}});

    /* The last context populated was 3, entered with H1. */
    vo_isp_vorn_resolution_info last{};
    EXPECT_EQ(utils.getSourceResolutionHistory(last), OSTREL_OK);
    EXPECT_EQ(text(last), text(H1));
}

/* Without stills the still output is disabled: still_edge and still_scale
 * (the restore point) are disabled, the preview path is not. */
TEST_F(SampleZelu5, DisabledStillOutputDisablesTheStillPath)
{
    ResultGraph graph = build(2);
    ASSERT_NE(graph, nullptr);
    VornTamsuUtils utils(true);
    LogCapture log;
    ASSERT_EQ(utils.initTamsuUtils(graph.get()), OSTREL_OK);
    EXPECT_TRUE(log.contains("Found disabled terminal 2, going to disable its kernels."));
    vo_isp_vorn_program_group pg{};
    utils.getProgramGroup(2, pg);
    ASSERT_EQ(pg.kernel_count, 7u);
    int const enables[] = {1, 1, 1, 2, 2, 1, 1};
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(pg.run_kernels[i].enable, enables[i]) << i;
    EXPECT_EQ(text(*pg.run_kernels[6].resolution_history), text(H3));
}

/* What a host does to configure each program group: find it in the result
 * graph and ask for its records, each kernel at its id, copied from its
 * context. */
TEST_F(SampleZelu5, ProgramGroupRecordsThroughThePublicInterface)
{
    ResultGraph graph = build(1);
    ASSERT_NE(graph, nullptr);
    VornTamsuUtils utils(true);
    ASSERT_EQ(utils.initTamsuUtils(graph.get()), OSTREL_OK);

    struct Group {
        char const* name;
        std::vector<uint32_t> uuids;
        vo_isp_vorn_resolution_info const* lastHistory;
    };
    Group const groups[] = {
        {"isys", {5101, 5102, 5103, 5104}, &H1},
        {"raw_pg", {5201, 5202, 5203}, &H1},
        {"yuv_pg", {5301, 5302, 5303, 5304, 5305}, &H2},
        {"post_pg", {5401, 5402}, &H3},
        {"rec_pg", {5501, 37235}, &HV},
    };
    for (Group const& g : groups) {
        SCOPED_TRACE(g.name);
        IGraphConfig const* node = graph->getDescendantByString(g.name);
        ASSERT_NE(node, nullptr);
        vo_isp_vorn_program_group pg{};
        ASSERT_EQ(utils.getProgramGroup(node, pg), OSTREL_OK);
        ASSERT_EQ(pg.kernel_count, g.uuids.size());
        for (size_t i = 0; i < g.uuids.size(); ++i)
            EXPECT_EQ(pg.run_kernels[i].kernel_uuid, g.uuids[i]) << i;
        ASSERT_NE(pg.run_kernels[g.uuids.size() - 1].resolution_history, nullptr);
        EXPECT_EQ(text(*pg.run_kernels[g.uuids.size() - 1].resolution_history), text(*g.lastHistory));
    }

    /* The records stay valid until the next initialisation. */
    LogCapture log;
    utils.dumpKernels(2);
    EXPECT_TRUE(log.contains("FOUND index for exec ctx id 2 dumping 7 kernels:"));
    EXPECT_TRUE(log.contains("kernel_uuid: 5304 [ENABLED (1)]"));
}

TEST_F(SampleZelu5, HostQueriesOnTheSample)
{
    ResultGraph graph = build(1);
    ASSERT_NE(graph, nullptr);
    VornTamsuUtils utils(true);
    ASSERT_EQ(utils.initTamsuUtils(graph.get()), OSTREL_OK);

    std::vector<int> ids;
    utils.getStreamIds(ids, false);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(ids.size(), 4u);
    ids.clear();
    utils.getStreamIds(ids, true);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{2, 3}));

    RoutingInfoMap routing;
    utils.getRoutingInfo(routing);
    ASSERT_EQ(routing.size(), 4u);
    EXPECT_EQ(routing[1], (std::vector<std::tuple<int, std::string>>{std::make_tuple(2, std::string("0x11"))}));
    std::set<std::tuple<int, std::string>> const two(routing[2].begin(), routing[2].end());
    EXPECT_EQ(two, (std::set<std::tuple<int, std::string>>{std::make_tuple(3, std::string("0x21")),
                                                           std::make_tuple(4, std::string("0"))}));

    std::string cmc;
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_OK);
    EXPECT_EQ(cmc, "cmc_sample_12m");
    float gain = 0.0f;
    std::string mode;
    EXPECT_EQ(utils.getDolInfo(gain, mode), OSTREL_OK);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(mode, "");
}
