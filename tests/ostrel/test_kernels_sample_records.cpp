/* The kernel records of the bundled sample (data/), end to end: every
 * record of every stream, checked against values worked out by hand from
 * the graph files. How each number comes about is written beside it. */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "sample_graphs.h"

using namespace Ostrel;

namespace {

typedef vo_isp_vorn_resolution_info Res;

/* What one record should hold. `infos` empty means a null resolution_info. */
struct Expected {
    char const* kernel; /* the imaging node's key, for messages */
    uint32_t uuid;
    int32_t enable;
    std::vector<uint32_t> metadata;
    int inBpp;
    int outBpp;
    uint32_t infoCount;
    std::vector<Res> infos;
    Res history;
};

std::string describe(vo_isp_vorn_run_kernels const& r)
{
    std::ostringstream out;
    out << "uuid " << r.kernel_uuid << " stream " << r.stream_id << " enable " << r.enable << " metadata "
        << r.metadata[0] << "," << r.metadata[1] << "," << r.metadata[2] << "," << r.metadata[3] << " bpp "
        << r.bpp_info.input_bpp << "/" << r.bpp_info.output_bpp << " count " << r.resolution_info_count << " infos";
    if (!r.resolution_info)
        out << " null";
    else
        for (uint32_t i = 0; i < r.resolution_info_count; ++i)
            out << " " << text(r.resolution_info[i]);
    out << " history " << (r.resolution_history ? text(*r.resolution_history) : std::string("null"));
    return out.str();
}

std::string describe(Expected const& e, int32_t stream)
{
    vo_isp_vorn_run_kernels r{};
    r.kernel_uuid = e.uuid;
    r.stream_id = stream;
    r.enable = e.enable;
    for (std::size_t i = 0; i < e.metadata.size(); ++i)
        r.metadata[i] = e.metadata[i];
    r.bpp_info.input_bpp = e.inBpp;
    r.bpp_info.output_bpp = e.outBpp;
    r.resolution_info_count = e.infoCount;
    std::vector<Res> infos = e.infos;
    r.resolution_info = infos.empty() ? nullptr : infos.data();
    Res history = e.history;
    r.resolution_history = &history;
    return describe(r);
}

class SampleRecords : public SampleGraphs {
protected:
    /* Parsing adds the sample's names to the process-wide key map; it is
     * put back after. */
    void TearDown() override
    {
        mManager.setGraphDescriptor(nullptr);
        mManager.setGraphSettings(nullptr);
        mDescriptor.reset();
        mSettings.reset();
        copyOstrelKeys(mSavedKeys);
    }

    void SetUp() override
    {
        getOstrelKeys(mSavedKeys);
        loadSample("graph_descriptor.xml", "graph_settings.xml");
    }

    /* Every record of stream `id` against `expected`, in the array's order. */
    void checkStream(GraphUtil& util, int id, std::vector<Expected> const& expected, int32_t tuningMode)
    {
        SCOPED_TRACE("stream " + std::to_string(id));
        vo_isp_vorn_program_group pg{};
        ASSERT_EQ(util.getTamsuData(id, pg), OSTREL_OK);
        EXPECT_EQ(pg.tuning_mode, tuningMode);
        ASSERT_EQ(pg.kernel_count, expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(describe(pg.run_kernels[i]), describe(expected[i], id)) << expected[i].kernel;
    }

    std::map<std::string, uint32> mSavedKeys;
};

Res const kZero{};

/* A kernel that does not change the resolution: no resolution info. */
Expected plain(char const* kernel, uint32_t uuid, Res const& history, std::vector<uint32_t> metadata = {0, 0, 0, 0})
{
    return Expected{kernel, uuid, VO_ISP_KERNEL_ENABLED, metadata, 0, 0, 1, {}, history};
}

/* A scaler whose output port is switched off: the walk up from the
 * disabled terminal disables and marks it, so it is never reached and
 * keeps an all-zero history and no resolution info. */
Expected switchedOff(char const* kernel, uint32_t uuid)
{
    /* Where it is off the settings give it no input or output: no bpp. */
    return Expected{kernel, uuid, VO_ISP_KERNEL_DISABLED, {0, 0, 0, 0}, 0, 0, 1, {}, kZero};
}

} // namespace

/* The isys records of stream 0 stay as allocated: stream 0 holds the
 * sensor, so it is a source subgraph, which only gets the source history.
 * Its two kernels have rcb 0: one zeroed resolution info each. */
static std::vector<Expected> const kStreamZeroRecords = {
    {"isys:isys_ae_hist", 0, 0, {0, 0, 0, 0}, 0, 0, 1, {kZero}, kZero},
    {"isys:isys_crop", 0, 0, {0, 0, 0, 0}, 0, 0, 1, {kZero}, kZero},
};

TEST_F(SampleRecords, EveryRecordOfEveryStream)
{
    struct Case {
        int key;
        Res arriving;       /* history at bayer_pg:input: the source history, output size of isys:output */
        Res preview;        /* preview_scale's resolution info, from the settings */
        Res previewLeaving; /* history leaving preview_scale */
        Res second;         /* video_scale's or still_scale's resolution info */
        bool video;         /* graph 101: video on, still off; else still on, video off */
        int32_t tuningMode; /* graph 101 applies 2 to both groups */
        // clang-format off
    } const cases[] = {
        /* Mode 0, nothing cropped, 4208x3120 all the way. The preview scaler
         * crops 24 columns per side: scale (4208 - 0) x 1024 / 4208 = 1024,
         * 24 x 1024 >> 10 = 24 array columns. */
        {1,
         {4208, 3120, {0, 0, 0, 0}, 4208, 3120, {0, 0, 0, 0}},
         {4208, 3120, {24, 0, 24, 0}, 1280, 960, {0, 0, 0, 0}},
         {4208, 3120, {24, 0, 24, 0}, 1280, 960, {0, 0, 0, 0}},
         {4208, 3120, {0, 0, 0, 0}, 4208, 3120, {0, 0, 0, 0}},
         false, 0},
        /* Mode 1, binned to 2104x1560. 12 binned columns: scale
         * 4208 x 1024 / 2104 = 2048, 12 x 2048 >> 10 = 24 array columns. The
         * still output is off here as well as the video output. */
        {2,
         {4208, 3120, {0, 0, 0, 0}, 2104, 1560, {0, 0, 0, 0}},
         {2104, 1560, {12, 0, 12, 0}, 1280, 960, {0, 0, 0, 0}},
         {4208, 3120, {24, 0, 24, 0}, 1280, 960, {0, 0, 0, 0}},
         kZero,
         false, 0},
        /* Mode 2: the pixel array crops 24 and 390, scaled to 1920x1080; the
         * preview scaler crops nothing, so the crop stays as it came. */
        {3,
         {4208, 3120, {24, 390, 24, 390}, 1920, 1080, {0, 0, 0, 0}},
         {1920, 1080, {0, 0, 0, 0}, 1280, 720, {0, 0, 0, 0}},
         {4208, 3120, {24, 390, 24, 390}, 1280, 720, {0, 0, 0, 0}},
         {1920, 1080, {0, 0, 0, 0}, 1920, 1080, {0, 0, 0, 0}},
         true, 2},
        /* Test pattern 1936x1096, 8 off every edge at its receiver. Both
         * video and still outputs are off. */
        {6,
         {1936, 1096, {8, 8, 8, 8}, 1920, 1080, {0, 0, 0, 0}},
         {1920, 1080, {0, 0, 0, 0}, 1280, 720, {0, 0, 0, 0}},
         {1936, 1096, {8, 8, 8, 8}, 1280, 720, {0, 0, 0, 0}},
         kZero,
         false, 0},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        GraphUtil util;
        LogCapture log;
        ASSERT_EQ(util.init(OSTREL_KEY_STREAM_ID, graph.get(), GDF_VERSION_ZELU6), OSTREL_OK);
        /* Every active node of stream 1 was reached. */
        EXPECT_FALSE(log.contains("did not reach all ACTIVE nodes"));

        checkStream(util, 0, kStreamZeroRecords, 0);

        /* Stream 1, array order = key order of the kernel nodes. Every kernel
         * that changes nothing passes on what arrives at bayer_pg:input; the
         * AWB grid (metadata 64,48) hangs off the demosaic's second output. */
        Res const& h = c.arriving;
        /* Its statistics port stays enabled where nobody asks for it (only
         * the connection is missing), so it is filled everywhere. */
        Expected const awb = plain("bayer_pg:awb_grid", 2105, h, {64, 48, 0, 0});
        /* Scalers have rcb 1 and one output each: one resolution info; the
         * settings give them 12 bits per pixel on both sides. */
        Expected const preview{"yuv_pg:preview_scale", 3103, 1, {0, 0, 0, 0}, 12, 12, 1, {c.preview}, h};
        bool const stillOn = !c.video && c.second.output_width != 0;
        Expected const still = stillOn ? Expected{"yuv_pg:still_scale", 3105, 1, {0, 0, 0, 0}, 12, 12, 1, {c.second}, h}
                                       : switchedOff("yuv_pg:still_scale", 3105);
        Expected const video = c.video ? Expected{"yuv_pg:video_scale", 3104, 1, {0, 0, 0, 0}, 12, 12, 1, {c.second}, h}
                                       : switchedOff("yuv_pg:video_scale", 3104);
        checkStream(util, 1,
                    {awb, plain("bayer_pg:bl_correction", 2101, h), plain("bayer_pg:colour_matrix", 2104, h),
                     plain("bayer_pg:demosaic", 2103, h), plain("bayer_pg:lens_shading", 2102, h), preview, still,
                     video, plain("yuv_pg:yuv_sharpen", 3102, h), plain("yuv_pg:yuv_tnr", 3101, h)},
                    c.tuningMode);

        /* What leaves the preview scaler reaches its port. */
        SubGraphInfo const& sg = *util.subgraphs.at(1);
        EXPECT_EQ(text(sg.imagingNodes.at("yuv_pg:preview_out")->resHistory), text(c.previewLeaving));

        /* Per program group: copies of the same records in the group's own
         * array, in its kernel order. */
        for (char const* name : {"bayer_pg", "yuv_pg"}) {
            IGraphConfig const* pgNode = graph->getDescendantByString(name);
            ASSERT_NE(pgNode, nullptr);
            vo_isp_vorn_program_group pg{};
            ASSERT_EQ(util.getPgTamsuData(pgNode, pg), OSTREL_OK) << name;
            EXPECT_EQ(pg.kernel_count, 5u);
            EXPECT_EQ(pg.tuning_mode, c.tuningMode);
            vo_isp_vorn_program_group all{};
            ASSERT_EQ(util.getTamsuData(1, all), OSTREL_OK);
            for (uint32_t i = 0; i < pg.kernel_count; ++i) {
                auto const same = std::find_if(
                    all.run_kernels, all.run_kernels + all.kernel_count,
                    [&](vo_isp_vorn_run_kernels const& r) { return r.kernel_uuid == pg.run_kernels[i].kernel_uuid; });
                ASSERT_NE(same, all.run_kernels + all.kernel_count);
                EXPECT_EQ(std::memcmp(same, &pg.run_kernels[i], sizeof *same), 0) << name << " record " << i;
            }
        }
    }
}
