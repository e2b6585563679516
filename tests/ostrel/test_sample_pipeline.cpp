/* The bundled sample pipeline (data/), end to end: every settings node
 * builds, and the result graphs hold what data/README.md says they do. */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "sample_graphs.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

using Strings = std::vector<std::string>;

/* True when `path` names a node or a readable attribute. */
bool holds(IGraphConfig const& graph, std::string const& path)
{
    int number = 0;
    std::string text;
    ItemUID const uid(path);
    return graph.getDescendantByString(path) != nullptr || graph.getValue(uid, number) == OSTREL_OK ||
           graph.getValue(uid, text) == OSTREL_OK;
}

Strings sorted(Strings values)
{
    std::sort(values.begin(), values.end());
    return values;
}

/* "owner:port" of every node, sorted: the library's answers come in
 * container order, which depends on when each name became a key. */
Strings fullNames(std::vector<IGraphConfig*> const& nodes)
{
    Strings names;
    for (IGraphConfig const* node : nodes)
        names.push_back(node->getAncestor() && node->getAncestor()->getAncestor() ? GraphCameraUtil::getFullName(*node)
                                                                                  : node->getName());
    return sorted(names);
}

class SamplePipeline : public SampleGraphs {
protected:
    void SetUp() override { loadSample("graph_descriptor.xml", "graph_settings.xml"); }
};

} // namespace

TEST_F(SamplePipeline, EverySettingsNodeBuildsAndTheVersionsFit)
{
    LogCapture log;
    EXPECT_EQ(mManager.validateSettingsAgainstDescriptor(), OSTREL_OK);
    EXPECT_FALSE(log.contains("version is not matching"));

    std::vector<int> keys;
    NodeIterator it(mSettings.get());
    while (IGraphConfig* settings = it.iterateByUid(OSTREL_KEY_SETTINGS)) {
        int key = kMissingInt;
        ASSERT_EQ(settings->getValue(OSTREL_KEY_KEY, key), OSTREL_OK);
        keys.push_back(key);
        ResultGraph graph = build(key);
        ASSERT_NE(graph, nullptr);
        /* Generation detection searches graph:version for ZELU5 first,
         * then ZELU6: the sample must be found as generation 6. */
        std::string const version = textAt(*graph, "graph:version");
        EXPECT_EQ(version.find("ZELU5"), std::string::npos) << version;
        EXPECT_NE(version.find("ZELU6"), std::string::npos) << version;
    }
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << "data/README.md documents these seven, in this order";
}

TEST_F(SamplePipeline, ResultGraphsLinkMergeOverrideAndPrune)
{
    struct Case {
        int key;
        std::map<std::string, Strings> peers; /* path -> every peer, in order */
        std::map<std::string, int> integers;  /* path -> value */
        std::map<std::string, std::string> texts;
        Strings absent; /* paths that must name nothing */
    };
    /* Shared by every case: the chain from the sensor to the YUV group. */
    std::map<std::string, Strings> const chain = {
        {"sensor:port_0", {"csi_be:input"}},   {"csi_be:input", {"sensor:port_0"}},
        {"csi_be:output", {"isys:input"}},     {"isys:input", {"csi_be:output"}},
        {"isys:output", {"bayer_pg:input"}},   {"bayer_pg:input", {"isys:output"}},
        {"bayer_pg:output", {"yuv_pg:input"}}, {"yuv_pg:input", {"bayer_pg:output"}},
        {"isys:stats_out", {"ae_stats_sink"}}, {"ae_stats_sink", {"isys:stats_out"}},
        {"yuv_pg:preview_out", {"preview"}},   {"preview", {"yuv_pg:preview_out"}},
    };
    // clang-format off
    Case const cases[] = {
        {1,
         {{"yuv_pg:still_out", {"still"}}, {"still", {"yuv_pg:still_out"}}, {"yuv_pg:video_out", {}},
          {"bayer_pg:awb_stats", {"awb_stats_sink"}}},
         {{"graph:id", 100}, {"yuv_pg:tnr", 0}, {"bayer_pg:tuning_mode", 0},
          /* Output sizes from the settings, pushed on to the inputs. */
          {"isys:output:width", 4208}, {"bayer_pg:input:width", 4208}, {"yuv_pg:input:height", 3120},
          {"preview:width", 1280}, {"preview:height", 960}, {"still:width", 4208},
          /* Virtual sinks: inputs, with the stream of the node feeding them. */
          {"preview:direction", 0}, {"preview:stream_id", 1}, {"still:stream_id", 1},
          {"awb_stats_sink:stream_id", 1}, {"ae_stats_sink:direction", 0}, {"ae_stats_sink:exec_ctx_id", 0}, {"ae_stats_sink:stream_id", 0},
          /* Pruned: in no connection of graph 100. */
          {"yuv_pg:video_out:enabled", 0}},
         {{"graph:version", "ZELU6-r2"}, {"sensor:mode_id", "0"}, {"description", "still capture 4208x3120, preview 1280x960"}},
         {"video", "dvs", "yuv_pg:still_out:enabled"}},
        {2,
         {{"yuv_pg:still_out", {}}, {"bayer_pg:awb_stats", {}}},
         {{"graph:id", 100}, {"yuv_pg:still_out:enabled", 0}, {"yuv_pg:video_out:enabled", 0},
          {"bayer_pg:input:width", 2104}, {"preview:width", 1280}},
         {{"sensor:mode_id", "1"}},
         {"still", "awb_stats_sink", "video"}},
        {3,
         {{"yuv_pg:video_out", {"video"}}, {"video", {"yuv_pg:video_out"}}, {"yuv_pg:still_out", {}}},
         {{"graph:id", 101}, {"dvs", 1}, {"yuv_pg:tnr", 1}, {"bayer_pg:tuning_mode", 2}, {"yuv_pg:tuning_mode", 2},
          {"isys:tuning_mode", 0}, {"video:width", 1920}, {"video:height", 1080}, {"video:stream_id", 1},
          {"preview:height", 720}, {"yuv_pg:input:width", 1920}, {"yuv_pg:still_out:enabled", 0}},
         {{"sensor:mode_id", "2"}},
         {"still", "yuv_pg:video_out:enabled"}},
        {4,
         {{"yuv_pg:video_out", {"video"}}},
         /* The receiver crops the binned 2104x1560 to 16:9. */
         {{"graph:id", 101}, {"dvs", 1}, {"video:width", 1280}, {"preview:width", 640}, {"preview:height", 360},
          {"csi_be:input:height", 1560}, {"csi_be:output:height", 1170}, {"bayer_pg:input:height", 1170}},
         {{"sensor:mode_id", "1"}},
         {"still"}},
        /* The settings send the video output to the still sink. */
        {5,
         {{"yuv_pg:video_out", {"still"}}, {"still", {"yuv_pg:video_out"}}, {"yuv_pg:still_out", {}}},
         {{"graph:id", 101}, {"still:direction", 0}, {"still:stream_id", 1}, {"still:width", 1920},
          {"yuv_pg:still_out:enabled", 0}},
         {{"sensor:mode_id", "2"}},
         {"video"}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(intAt(*graph, "key"), c.key);
        std::map<std::string, Strings> peers = chain;
        for (auto const& entry : c.peers)
            peers[entry.first] = entry.second;
        for (auto const& entry : peers)
            EXPECT_EQ(peersAt(*graph, entry.first), entry.second) << entry.first;
        for (auto const& entry : c.integers)
            EXPECT_EQ(intAt(*graph, entry.first), entry.second) << entry.first;
        for (auto const& entry : c.texts)
            EXPECT_EQ(textAt(*graph, entry.first), entry.second) << entry.first;
        for (std::string const& path : c.absent)
            EXPECT_FALSE(holds(*graph, path)) << path;
    }
}

TEST_F(SamplePipeline, SensorModesShapeTheFrame)
{
    struct Case {
        int key;
        int fps;
        int hBinning, vBinning;
        int scaleNum, scaleDenom;
        int arrayLeft, arrayTop;     /* the crop of the array's input */
        int arrayWidth, arrayHeight; /* what leaves the array */
        int scalerWidth, scalerHeight;
    };
    // clang-format off
    Case const cases[] = {
        {1, 30, 1, 1, 1, 1, 0, 0, 4208, 3120, 4208, 3120},
        {2, 60, 2, 2, 1, 1, 0, 0, 4208, 3120, 2104, 1560},
        {3, 60, 2, 2, 12, 13, 24, 390, 4160, 2340, 1920, 1080},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        IGraphConfig const* const sensor = graph->getDescendantByString("sensor");
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(intAt(*sensor, "fps"), c.fps);
        EXPECT_EQ(textAt(*sensor, "name"), "sensor") << "a mode's name never replaces the node's";

        int h = 0, v = 0, num = 0, denom = 0;
        EXPECT_EQ(GraphCameraUtil::sensorGetBinningFactor(sensor->getDescendantByString("binner"), h, v), OSTREL_OK);
        EXPECT_EQ(std::make_pair(h, v), std::make_pair(c.hBinning, c.vBinning));
        EXPECT_EQ(GraphCameraUtil::sensorGetScalingFactor(sensor->getDescendantByString("scaler"), num, denom),
                  OSTREL_OK);
        EXPECT_EQ(std::make_pair(num, denom), std::make_pair(c.scaleNum, c.scaleDenom));

        int width = 0, height = 0, left = 0, top = 0;
        EXPECT_EQ(GraphCameraUtil::getDimensions(sensor->getDescendantByString("pixel_array:input"), &width, &height,
                                                 &left, &top, nullptr, nullptr),
                  OSTREL_OK);
        EXPECT_EQ(std::vector<int>({width, height, left, top}), std::vector<int>({4208, 3120, c.arrayLeft, c.arrayTop}))
            << "the whole array enters, cropped";
        EXPECT_EQ(GraphCameraUtil::getDimensions(sensor->getDescendantByString("pixel_array:output"), &width, &height,
                                                 nullptr, nullptr, nullptr, nullptr),
                  OSTREL_OK);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.arrayWidth, c.arrayHeight));
        EXPECT_EQ(GraphCameraUtil::getDimensions(sensor->getDescendantByString("scaler:output"), &width, &height,
                                                 nullptr, nullptr, nullptr, nullptr),
                  OSTREL_OK);
        EXPECT_EQ(std::make_pair(width, height), std::make_pair(c.scalerWidth, c.scalerHeight));

        std::string type;
        EXPECT_EQ(GraphCameraUtil::sensorGetType(graph.get(), type), OSTREL_OK);
        EXPECT_EQ(type, "raw_bayer") << "from the attributes of sensor_modes";
    }
}

TEST_F(SamplePipeline, BaseNodesBecomeTheirInstances)
{
    ResultGraph const graph = build(1);
    ASSERT_NE(graph, nullptr);
    /* The receiver template is 12-bit; its instance overrides it for the sensor. */
    EXPECT_EQ(textAt(*graph, "csi_be:type"), "hw");
    EXPECT_EQ(textAt(*graph, "csi_be:name"), "csi_be");
    EXPECT_EQ(textAt(*graph, "csi_be:output:format"), "BGGR_10");
    EXPECT_EQ(intAt(*graph, "csi_be:output:bpp"), 10);
    EXPECT_EQ(textAt(*graph, "yuv_pg:type"), "program_group");
    EXPECT_EQ(intAt(*graph, "yuv_pg:pg_id"), 3);
    EXPECT_EQ(intAt(*graph, "yuv_pg:exec_ctx_id"), 1);
    uint32 kernels = 0;
    EXPECT_EQ(GraphCameraUtil::getKernelCountInPg(graph->getDescendantByString("yuv_pg"), kernels), OSTREL_OK);
    EXPECT_EQ(kernels, 5u);
    EXPECT_EQ(graph->getDescendantByString("csi2_receiver"), nullptr) << "templates stay in the descriptor";
}

TEST_F(SamplePipeline, OptionListsApplyTheirTreesToTheResult)
{
    ResultGraph const graph = build(3);
    ASSERT_NE(graph, nullptr);
    IGraphConfig* const video = graph->getDescendantByString("yuv_pg:video_out");
    IGraphConfig* const raw = graph->getDescendantByString("isys:output");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(raw, nullptr);

    /* A value outside the list is refused and changes nothing. */
    EXPECT_EQ(video->setValue(OSTREL_KEY_FORMAT, std::string("YUV420_12_SP")), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(textAt(*video, "format"), "YUV420_8_SP");

    /* The template's option names the template; conversion renamed it, so
     * the 10-bit choice lands on the instance and not on a stray node. */
    EXPECT_EQ(video->setValue(OSTREL_KEY_FORMAT, std::string("YUV420_10_SP")), OSTREL_OK);
    EXPECT_EQ(textAt(*video, "format"), "YUV420_10_SP");
    EXPECT_EQ(intAt(*graph, "yuv_pg:video_out:bpp"), 24);
    EXPECT_EQ(graph->getDescendantByString("yuv_pg_template"), nullptr);

    /* Compressed raw changes the reader of the frame as well. */
    EXPECT_EQ(raw->setValue(OSTREL_KEY_FORMAT, std::string("BGGR_10_C")), OSTREL_OK);
    EXPECT_EQ(intAt(*graph, "isys:output:bpp"), 16);
    EXPECT_EQ(textAt(*graph, "bayer_pg:input:format"), "BGGR_10_C");
}

TEST_F(SamplePipeline, ExecutionContextConnections)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    Pairs const always = {
        {"csi_be:output", "isys:input"},
        {"isys:output", "bayer_pg:input"},
        {"isys:stats_out", "ae_stats_sink"},
        {"yuv_pg:preview_out", "preview"},
    };
    struct Case {
        int key;
        Pairs more;
        Strings outputs;
    };
    // clang-format off
    Case const cases[] = {
        {1, {{"bayer_pg:awb_stats", "awb_stats_sink"}, {"yuv_pg:still_out", "still"}}, {"preview", "still"}},
        {2, {}, {"preview"}},
        {3, {{"bayer_pg:awb_stats", "awb_stats_sink"}, {"yuv_pg:video_out", "video"}}, {"preview", "video"}},
        {5, {{"bayer_pg:awb_stats", "awb_stats_sink"}, {"yuv_pg:video_out", "still"}}, {"preview", "still"}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        Pairs connections;
        Strings inputs, outputs;
        EXPECT_EQ(GraphCameraUtil::getExecCtxConnectionPorts(graph.get(), connections, inputs, outputs), OSTREL_OK);
        Pairs expected = always;
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        std::sort(expected.begin(), expected.end());
        std::sort(connections.begin(), connections.end());
        EXPECT_EQ(connections, expected);
        /* Only pixel data entering from the receiver counts as an input. */
        EXPECT_EQ(inputs, Strings{"csi_be:output"});
        EXPECT_EQ(sorted(outputs), c.outputs);
    }

    ResultGraph const video = build(3);
    ASSERT_NE(video, nullptr);
    std::map<int, int> tuning;
    EXPECT_EQ(GraphCameraUtil::getExecCtxIdsTuningMap(*video, tuning), OSTREL_OK);
    EXPECT_EQ(tuning, (std::map<int, int>{{0, 0}, {1, 2}})) << "graph 101 overrides both processing groups";
}

TEST_F(SamplePipeline, SubgraphPortsSourcesAndSinks)
{
    ResultGraph const graph = build(1);
    ASSERT_NE(graph, nullptr);
    uint32 const ctx = OSTREL_KEY_EXEC_CTX_ID;
    uint32 const pg = OSTREL_KEY_PROGRAM_GROUP;
    std::vector<IGraphConfig*> ports;

    EXPECT_EQ(GraphCameraUtil::getInputPorts(ctx, 0, *graph, ports, pg), OSTREL_OK);
    EXPECT_EQ(fullNames(ports), Strings{"isys:input"});
    EXPECT_EQ(GraphCameraUtil::getInputPorts(ctx, 1, *graph, ports, pg), OSTREL_OK);
    EXPECT_EQ(fullNames(ports), Strings{"bayer_pg:input"}) << "the link between the two groups stays inside";

    ports.clear();
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(ctx, 0, *graph, ports, pg), OSTREL_OK);
    EXPECT_EQ(fullNames(ports), (Strings{"isys:output", "isys:stats_out"}));
    ports.clear();
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(ctx, 1, *graph, ports, pg), OSTREL_OK);
    /* The pruned video output has no peer, which also counts as leaving. */
    EXPECT_EQ(fullNames(ports),
              (Strings{"bayer_pg:awb_stats", "yuv_pg:preview_out", "yuv_pg:still_out", "yuv_pg:video_out"}));
    ports.clear();
    /* No group runs in context 7: what the sensor feeds outside the groups. */
    EXPECT_EQ(GraphCameraUtil::getOutputPorts(ctx, 7, *graph, ports, pg), OSTREL_OK);
    EXPECT_EQ(fullNames(ports), Strings{"csi_be:output"});

    IGraphConfig* input = nullptr;
    EXPECT_EQ(GraphCameraUtil::getInputPort(ctx, 1, graph.get(), &input, pg), OSTREL_OK);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(GraphCameraUtil::getFullName(*input), "bayer_pg:input");

    std::vector<IGraphConfig*> groups;
    EXPECT_EQ(GraphCameraUtil::getProgramGroups(OSTREL_KEY_STREAM_ID, 1, graph.get(), groups), OSTREL_OK);
    EXPECT_EQ(fullNames(groups), (Strings{"bayer_pg", "yuv_pg"}));

    std::vector<IGraphConfig*> sources;
    EXPECT_EQ(GraphCameraUtil::getSourceNode(graph.get(), sources), OSTREL_OK);
    EXPECT_EQ(fullNames(sources), Strings{"sensor"});

    struct SinkCase {
        const char* filter;
        ostrel_status_t status;
        Strings names;
    } const sinkCases[] = {
        {"", OSTREL_OK, {"ae_stats_sink", "awb_stats_sink", "preview", "still"}},
        {"stats", OSTREL_OK, {"ae_stats_sink", "awb_stats_sink"}},
        {"video", OSTREL_ERR_NO_ENTRY, {}},
    };
    for (auto const& c : sinkCases) {
        std::vector<IGraphConfig*> sinks;
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::graphGetSinksByName(c.filter, graph.get(), sinks), c.status) << c.filter;
        EXPECT_EQ(fullNames(sinks), c.names) << c.filter;
    }
}

/* Every kind of source, and the history each stream starts from. Worked
 * out from data/graph_settings.xml: crops before the pipeline are counted
 * in pixel-array pixels, so a crop taken after 2x2 binning counts twice. */
TEST_F(SamplePipeline, EverySourceKindStartsItsStream)
{
    struct Case {
        int key;
        char const* source;
        char const* receiver; /* what the source port feeds */
        vo_isp_vorn_resolution_info history;
        // clang-format off
    } const cases[] = {
        /* Mode 0: the full array, nothing cropped, unbinned. */
        {1, "sensor", "csi_be:input", {4208, 3120, {0, 0, 0, 0}, 4208, 3120, {0, 0, 0, 0}}},
        /* Mode 1: binned 2x2 to 2104x1560, nothing cropped. */
        {2, "sensor", "csi_be:input", {4208, 3120, {0, 0, 0, 0}, 2104, 1560, {0, 0, 0, 0}}},
        /* Mode 2: the array's input cropped by 24 and 390 on each side, then
         * binned and scaled by 12/13 without further crops. */
        {3, "sensor", "csi_be:input", {4208, 3120, {24, 390, 24, 390}, 1920, 1080, {0, 0, 0, 0}}},
        /* Mode 1 and a receiver crop of 12 and 195 after binning 2: 24 and
         * 390 array pixels, the same frame as mode 2 by another way. */
        {4, "sensor", "csi_be:input", {4208, 3120, {24, 390, 24, 390}, 2080, 1170, {0, 0, 0, 0}}},
        {5, "sensor", "csi_be:input", {4208, 3120, {24, 390, 24, 390}, 1920, 1080, {0, 0, 0, 0}}},
        /* The generator's 1936x1096 less 8 on every edge at its receiver. */
        {6, "tpg", "csi_be_soc:input", {1936, 1096, {8, 8, 8, 8}, 1920, 1080, {0, 0, 0, 0}}},
        /* Frames from memory enter as they are. */
        {7, "buffer_src0", "bayer_pg:input", {4208, 3120, {0, 0, 0, 0}, 4208, 3120, {0, 0, 0, 0}}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        std::vector<IGraphConfig*> sources;
        ASSERT_EQ(GraphCameraUtil::getSourceNode(graph.get(), sources), OSTREL_OK);
        ASSERT_EQ(fullNames(sources), Strings{c.source}) << "one source per graph";
        EXPECT_EQ(peersAt(*graph, std::string(c.source) + ":port_0"), Strings{c.receiver});

        LogCapture log;
        vo_isp_vorn_resolution_info history{};
        ASSERT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *sources.front()), OSTREL_OK);
        EXPECT_EQ(text(history), text(c.history));
        for (auto const& message : log.all())
            EXPECT_TRUE(message.level != VO_LOG_COMMON_ERROR && message.level != VO_LOG_COMMON_WARNING) << message.text;
    }
}

/* The preview scaler's resolutions, and the history leaving it: the crop
 * it takes is carried back to array pixels. */
TEST_F(SamplePipeline, PreviewScalerCropsInSourcePixels)
{
    struct Case {
        int key;
        vo_isp_vorn_resolution_info resolution; /* from the settings */
        vo_rectangle leaving;                   /* the history's crop after the scaler */
        // clang-format off
    } const cases[] = {
        /* 4:3 from the full array: 24 columns off each side, scale 1. */
        {1, {4208, 3120, {24, 0, 24, 0}, 1280, 960, {0, 0, 0, 0}}, {24, 0, 24, 0}},
        /* The same 4:3 from the binned mode: 12 binned columns are 24 array
         * columns (scale 4208 x 1024 / 2104 = 2048). */
        {2, {2104, 1560, {12, 0, 12, 0}, 1280, 960, {0, 0, 0, 0}}, {24, 0, 24, 0}},
        /* No crop of its own: the receiver's crop carries through. */
        {4, {2080, 1170, {0, 0, 0, 0}, 640, 360, {0, 0, 0, 0}}, {24, 390, 24, 390}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        ResultGraph const graph = build(c.key);
        ASSERT_NE(graph, nullptr);
        IGraphConfig const* const scaler = graph->getDescendantByString("yuv_pg:preview_scale");
        ASSERT_NE(scaler, nullptr);
        ASSERT_TRUE(VornTamsuUtils::kernelHasResolutions(scaler));
        vo_isp_vorn_resolution_info info{};
        ASSERT_EQ(VornTamsuUtils::kernelGetResolutions(scaler, &info), OSTREL_OK);
        EXPECT_EQ(text(info), text(c.resolution));
        vo_isp_vorn_run_kernels record{};
        EXPECT_EQ(VornTamsuUtils::kernelGetBppInfo(*scaler, record), OSTREL_OK);
        EXPECT_EQ(std::make_pair(record.bpp_info.input_bpp, record.bpp_info.output_bpp), std::make_pair(12, 12));

        vo_isp_vorn_resolution_info history{};
        ASSERT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *graph->getDescendantByString("sensor")),
                  OSTREL_OK);
        ASSERT_EQ(history.output_width, info.input_width) << "the scaler expects the frame that arrives";
        ASSERT_EQ(
            VornTamsuUtils::passHistoryThroughKernel(history, info.input_crop, info.output_width, info.output_height),
            OSTREL_OK);
        EXPECT_EQ(std::vector<int>({history.input_crop.left, history.input_crop.top, history.input_crop.right,
                                    history.input_crop.bottom, history.output_width, history.output_height}),
                  std::vector<int>({c.leaving.left, c.leaving.top, c.leaving.right, c.leaving.bottom,
                                    c.resolution.output_width, c.resolution.output_height}));
    }

    /* Kernels the settings give no resolutions have none. */
    ResultGraph const graph = build(1);
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(VornTamsuUtils::kernelHasResolutions(graph->getDescendantByString("yuv_pg:yuv_tnr")));
    EXPECT_FALSE(VornTamsuUtils::kernelHasResolutions(graph->getDescendantByString("yuv_pg:video_scale")));
}
