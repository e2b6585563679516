/* The resolution history at a stream's source: the sensor's stages with
 * the CSI receiver, a test pattern generator, a buffer source, and the
 * choice between them. Expected crops are worked out by hand in the
 * comments from the accumulation rule: each crop taken after a scaling step
 * is multiplied by the inverse ratio (multiplier/divisor) in 1/16 steps,
 * truncated, then shifted right by 4. */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

/* Sets width, height and the crop edges given (a negative number skips it). */
void setSize(GraphConfigNode& node, int width, int height, int left = -1, int top = -1, int right = -1, int bottom = -1)
{
    struct Value {
        uint32 key;
        int value;
    } const values[] = {{OSTREL_KEY_WIDTH, width}, {OSTREL_KEY_HEIGHT, height}, {OSTREL_KEY_LEFT, left},
                        {OSTREL_KEY_TOP, top},     {OSTREL_KEY_RIGHT, right},   {OSTREL_KEY_BOTTOM, bottom}};
    for (Value const& v : values)
        if (v.value >= 0)
            node.addValue(v.key, v.value);
}

/* A source and the CSI receiver its port_0 feeds, as a result graph holds
 * them. Every stage of the sensor is there, with crops on each; right and
 * bottom of the sensor stages hold 999, which must never be read. */
struct SourceGraph {
    GraphConfigNode* source = nullptr;
    GraphConfigNode* port = nullptr;
    GraphConfigNode* pixelArray = nullptr;
    GraphConfigNode* pixelArrayIn = nullptr;
    GraphConfigNode* pixelArrayOut = nullptr;
    GraphConfigNode* binner = nullptr;
    GraphConfigNode* binnerIn = nullptr;
    GraphConfigNode* binnerOut = nullptr;
    GraphConfigNode* scaler = nullptr;
    GraphConfigNode* scalerIn = nullptr;
    GraphConfigNode* scalerOut = nullptr;
    GraphConfigNode* receiver = nullptr;
    GraphConfigNode* formatter = nullptr;
    GraphConfigNode* formatterIn = nullptr;
    GraphConfigNode* receiverOut = nullptr;
};

SourceGraph makeSourceGraph(GraphConfigNode& root, std::string const& sourceName)
{
    SourceGraph g;
    g.source = addNamed(root, sourceName, "source");
    setSize(*g.source, 1920, 1080);
    g.port = addPort(*g.source, "port_0", 0, 1, "csi_be:input");
    setSize(*g.port, 1936, 1096);

    g.pixelArray = addChild(*g.source, OSTREL_KEY_PIXEL_ARRAY);
    g.pixelArrayIn = addChild(*g.pixelArray, OSTREL_KEY_INPUT);
    setSize(*g.pixelArrayIn, 4208, 3120, 24, 390, 999, 999);
    g.pixelArrayOut = addChild(*g.pixelArray, OSTREL_KEY_OUTPUT);
    setSize(*g.pixelArrayOut, 4160, 2340);

    g.binner = addChild(*g.source, OSTREL_KEY_BINNER);
    g.binner->addValue(OSTREL_KEY_H_FACTOR, 2);
    g.binner->addValue(OSTREL_KEY_V_FACTOR, 2);
    g.binnerIn = addChild(*g.binner, OSTREL_KEY_INPUT);
    setSize(*g.binnerIn, 4160, 2340, 2, 4, 999, 999);
    g.binnerOut = addChild(*g.binner, OSTREL_KEY_OUTPUT);
    setSize(*g.binnerOut, 2078, 1166, 1, 1, 999, 999);

    g.scaler = addChild(*g.source, OSTREL_KEY_SCALER);
    g.scaler->addValue(OSTREL_KEY_NUM_FACTOR, 12);
    g.scaler->addValue(OSTREL_KEY_DENOM_FACTOR, 13);
    g.scalerIn = addChild(*g.scaler, OSTREL_KEY_INPUT);
    setSize(*g.scalerIn, 2076, 1164, 3, 5, 999, 999);
    g.scalerOut = addChild(*g.scaler, OSTREL_KEY_OUTPUT);
    setSize(*g.scalerOut, 1916, 1074, 6, 12, 999, 999);

    g.receiver = addNamed(root, "csi_be", "hw");
    addPort(*g.receiver, "input", 0, 0, sourceName + ":port_0");
    g.formatter = addChild(*g.receiver, keyOf("vorn_pixelformatter"));
    g.formatterIn = addChild(*g.formatter, OSTREL_KEY_INPUT);
    /* The receiver's crop is read on all four edges. */
    setSize(*g.formatterIn, 1916, 1074, 13, 26, 0, 39);
    g.receiverOut = addPort(*g.receiver, "output", 1, 1, "");
    setSize(*g.receiverOut, 1890, 1009);
    return g;
}

/* The attribute under `key` replaced: setValue only takes values that an
 * option list allows. */
void replaceInt(GraphConfigNode& node, uint32 key, int value)
{
    node.removeDescendant(key);
    node.addValue(key, value);
}

struct History {
    int inWidth, inHeight;
    vo_rectangle crop;
    int outWidth, outHeight;
};

void expectHistory(vo_isp_vorn_resolution_info const& h, History const& want)
{
    EXPECT_EQ(h.input_width, want.inWidth);
    EXPECT_EQ(h.input_height, want.inHeight);
    EXPECT_EQ(h.input_crop.left, want.crop.left);
    EXPECT_EQ(h.input_crop.top, want.crop.top);
    EXPECT_EQ(h.input_crop.right, want.crop.right);
    EXPECT_EQ(h.input_crop.bottom, want.crop.bottom);
    EXPECT_EQ(h.output_width, want.outWidth);
    EXPECT_EQ(h.output_height, want.outHeight);
    EXPECT_EQ(h.output_crop.left | h.output_crop.top | h.output_crop.right | h.output_crop.bottom, 0);
}

/* A record whose every field holds a value no rule produces. */
vo_isp_vorn_resolution_info stale()
{
    vo_isp_vorn_resolution_info info;
    info.input_width = info.input_height = info.output_width = info.output_height = 5555;
    info.input_crop = info.output_crop = vo_rectangle{55, 55, 55, 55};
    return info;
}

class SourceHistory : public CameraGraphTestBase {};

} // namespace

TEST(SourceHistoryRules, AccumulateCropScalesBackAndTruncates)
{
    struct Case {
        vo_rectangle total, crop;
        int divisor, multiplier;
        vo_rectangle want;
        // clang-format off
    } const cases[] = {
        /* (3 x 1 x 16) / 2 = 24, >> 4 = 1 on every edge. */
        {{0, 0, 0, 0}, {3, 3, 3, 3}, 2, 1, {1, 1, 1, 1}},
        /* Binning 2: 10 x 2 x 16 = 320, >> 4 = 20; added to what is there. */
        {{1, 2, 3, 4}, {10, 10, 10, 10}, 1, 2, {21, 22, 23, 24}},
        /* Scaled by 12/13 after binning 2: x 26 x 16 / 12.
         * 5: 2080 / 12 = 173, >> 4 = 10; 7: 2912 / 12 = 242, >> 4 = 15;
         * 1: 416 / 12 = 34, >> 4 = 2. */
        {{0, 0, 0, 0}, {5, 7, 0, 1}, 12, 26, {10, 15, 0, 2}},
        /* Negative crops: the division truncates toward zero, the shift
         * rounds down. -3: -48 / 2 = -24, >> 4 = -2; -1: -16 >> 4 = -1;
         * -1 / 3: -16 / 3 = -5, >> 4 = -1; 0 stays 0. */
        {{0, 0, 0, 0}, {-3, -1, 0, 0}, 2, 1, {-2, -1, 0, 0}},
        {{0, 0, 0, 0}, {-1, 0, 0, 0}, 3, 1, {-1, 0, 0, 0}},
        /* 2^27 x 16 = 2^31 wraps to -2^31, >> 4 = -2^27. */
        {{0, 0, 0, 0}, {1 << 27, 0, 0, 0}, 1, 1, {-(1 << 27), 0, 0, 0}},
    };
    // clang-format on
    for (Case const& c : cases) {
        vo_rectangle total = c.total;
        VornTamsuUtils::accumulateCrop(total, c.crop, c.divisor, c.multiplier);
        EXPECT_EQ(total.left, c.want.left) << c.divisor << "/" << c.multiplier;
        EXPECT_EQ(total.top, c.want.top) << c.divisor << "/" << c.multiplier;
        EXPECT_EQ(total.right, c.want.right) << c.divisor << "/" << c.multiplier;
        EXPECT_EQ(total.bottom, c.want.bottom) << c.divisor << "/" << c.multiplier;
    }

    /* A zero divisor adds nothing and says so, instead of dividing by it. */
    LogCapture log;
    vo_rectangle total{1, 2, 3, 4};
    VornTamsuUtils::accumulateCrop(total, vo_rectangle{8, 8, 8, 8}, 0, 1);
    EXPECT_EQ(total.left + total.top + total.right + total.bottom, 10);
    EXPECT_TRUE(log.contains("divisor of 0", VO_LOG_COMMON_ERROR));
}

TEST_F(SourceHistory, SensorStagesWithAndWithoutBinnerAndScaler)
{
    struct Case {
        char const* what;
        std::function<void(SourceGraph&)> change;
        History want;
        std::vector<std::string> warnings;
        // clang-format off
    } const cases[] = {
        /* Left: 24 (array) + 2 (binner in) + 1x2 (binner out, binning 2)
         *   + 3x2 (scaler in) + 6x26x16/12>>4 = 13 (scaler out, 12/13)
         *   + 13x26x16/12 = 450 >> 4 = 28 (receiver) = 75.
         * Top: 390 + 4 + 2 + 10 + 26 + (26: 10816/12 = 901 >> 4 = 56) = 488.
         * Right copies left at each sensor stage: 24+2+2+6+13 + 0 = 47.
         * Bottom: 390+4+2+10+26 + (39: 16224/12 = 1352 >> 4 = 84) = 516. */
        {"all stages", [](SourceGraph&) {}, {4208, 3120, {75, 488, 47, 516}, 1890, 1009}, {}},
        /* Factors 1 throughout: the receiver's crop adds as it is. */
        {"no binner, no scaler",
         [](SourceGraph& g) {
             g.source->removeDescendant(OSTREL_KEY_BINNER);
             g.source->removeDescendant(OSTREL_KEY_SCALER);
         },
         {4208, 3120, {24 + 13, 390 + 26, 24 + 0, 390 + 39}, 1890, 1009},
         {}},
        /* Binning 2 and no scaler: (26,394,26,394) after the binner's input,
         * (28,396,28,396) after its output, receiver crop doubled. */
        {"binner, no scaler", [](SourceGraph& g) { g.source->removeDescendant(OSTREL_KEY_SCALER); },
         {4208, 3120, {28 + 26, 396 + 52, 28 + 0, 396 + 78}, 1890, 1009},
         {}},
        /* Binning 1, scaler 12/13: scaler in (27,395,27,395); out
         * 6x13x16/12 = 104 >> 4 = 6, 12: 208 >> 4 = 13 -> (33,408,33,408);
         * receiver 13: 2704/12 = 225 >> 4 = 14, 26: 5408/12 = 450 >> 4 = 28,
         * 39: 8112/12 = 676 >> 4 = 42. */
        {"scaler, no binner", [](SourceGraph& g) { g.source->removeDescendant(OSTREL_KEY_BINNER); },
         {4208, 3120, {33 + 14, 408 + 28, 33 + 0, 408 + 42}, 1890, 1009},
         {}},
        /* Both factors 0 become 1: after the scaler's input (34,406,34,406);
         * scaler out x2 (12,24); receiver x2 (26,52,0,78). */
        {"zero scaling factors repaired",
         [](SourceGraph& g) {
             replaceInt(*g.scaler, OSTREL_KEY_NUM_FACTOR, 0);
             replaceInt(*g.scaler, OSTREL_KEY_DENOM_FACTOR, 0);
         },
         {4208, 3120, {34 + 12 + 26, 406 + 24 + 52, 34 + 12 + 0, 406 + 24 + 78}, 1890, 1009},
         {"Scaling Denominator is 0! Wrong setting! Set to 1", "Scaling Numerator is 0! Wrong setting! Set to 1"}},
        /* Only the denominator: 12/1, x2x16/12. Scaler out 6: 192/12 = 16 >> 4
         * = 1, 12: 2; receiver 13: 416/12 = 34 >> 4 = 2, 26: 69 >> 4 = 4,
         * 39: 104 >> 4 = 6. */
        {"zero denominator repaired", [](SourceGraph& g) { replaceInt(*g.scaler, OSTREL_KEY_DENOM_FACTOR, 0); },
         {4208, 3120, {34 + 1 + 2, 406 + 2 + 4, 34 + 1 + 0, 406 + 2 + 6}, 1890, 1009},
         {"Scaling Denominator is 0! Wrong setting! Set to 1"}},
        /* No pixel array: the source's own size, no crop of its own. */
        {"no pixel array", [](SourceGraph& g) { g.source->removeDescendant(OSTREL_KEY_PIXEL_ARRAY); },
         {1920, 1080, {75 - 24, 488 - 390, 47 - 24, 516 - 390}, 1890, 1009},
         {"Warning, no pixel_array, make sure source has no pixel array. Defaulting to sensor dimensions."}},
        /* Different factors: warned about, and the horizontal one serves
         * both directions, so nothing changes. */
        {"binning 2 by 4", [](SourceGraph& g) { replaceInt(*g.binner, OSTREL_KEY_V_FACTOR, 4); },
         {4208, 3120, {75, 488, 47, 516}, 1890, 1009},
         {"Sensor mode specifies different binning factor for horizontal and vertical.this is not supported, "
          "resolution history will be wrong "}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        root.reset(new GraphConfigNode());
        SourceGraph g = makeSourceGraph(*root, "sensor");
        c.change(g);
        LogCapture log;
        vo_isp_vorn_resolution_info history = stale();
        ASSERT_EQ(VornTamsuUtils::calculateSensorResolutionHistory(*g.source, history), OSTREL_OK);
        expectHistory(history, c.want);
        std::vector<std::string> warnings;
        for (auto const& m : log.all()) {
            EXPECT_NE(m.level, VO_LOG_COMMON_ERROR) << m.text;
            if (m.level == VO_LOG_COMMON_WARNING)
                warnings.push_back(m.text);
        }
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_TRUE(log.contains("Resolution history for source sensor DONE", VO_LOG_COMMON_DEBUG));
    }
}

TEST_F(SourceHistory, SensorModeReadsOnlyLeftAndTopAndZeroesStageCrops)
{
    SourceGraph g = makeSourceGraph(*root, "sensor");
    /* Stale crops in the caller's record must not survive where the rule
     * zeroes them. */
    SensorModeInfo info;
    info.binnerIn.crop = info.binnerOut.crop = info.scalerIn.crop = info.scalerOut.crop = vo_rectangle{7, 7, 7, 7};
    ASSERT_EQ(VornTamsuUtils::getSensorModeInfo(*g.source, info), OSTREL_OK);
    auto expectStage = [](SensorStageInfo const& s, int w, int h, int left, int top, char const* what) {
        EXPECT_EQ(s.width, w) << what;
        EXPECT_EQ(s.height, h) << what;
        EXPECT_EQ(s.crop.left, left) << what;
        EXPECT_EQ(s.crop.top, top) << what;
        EXPECT_EQ(s.crop.right, left) << what;
        EXPECT_EQ(s.crop.bottom, top) << what;
    };
    expectStage(info.pixelArrayIn, 4208, 3120, 24, 390, "pixel array in");
    EXPECT_EQ(info.pixelArrayOut.width, 4160);
    EXPECT_EQ(info.pixelArrayOut.height, 2340);
    expectStage(info.binnerIn, 4160, 2340, 2, 4, "binner in");
    expectStage(info.binnerOut, 2078, 1166, 1, 1, "binner out");
    expectStage(info.scalerIn, 2076, 1164, 3, 5, "scaler in");
    expectStage(info.scalerOut, 1916, 1074, 6, 12, "scaler out");
    EXPECT_EQ(info.binningH, 2);
    EXPECT_EQ(info.binningV, 2);
    EXPECT_EQ(info.scalingNum, 12);
    EXPECT_EQ(info.scalingDenom, 13);

    /* Without a binner or scaler the stages take the sizes before them. */
    g.source->removeDescendant(OSTREL_KEY_BINNER);
    g.source->removeDescendant(OSTREL_KEY_SCALER);
    SensorModeInfo bare;
    bare.binnerOut.width = 640;
    bare.binnerOut.height = 480;
    bare.binningH = bare.binningV = bare.scalingNum = bare.scalingDenom = 9;
    ASSERT_EQ(VornTamsuUtils::getSensorModeInfo(*g.source, bare), OSTREL_OK);
    expectStage(bare.binnerIn, 4160, 2340, 0, 0, "binner in from the array's output");
    EXPECT_EQ(bare.binnerOut.width, 640) << "the binner's output is left alone";
    expectStage(bare.scalerIn, 640, 480, 0, 0, "scaler in from the binner's output");
    expectStage(bare.scalerOut, 640, 480, 0, 0, "scaler out from the binner's output");
    EXPECT_EQ(std::vector<int>({bare.binningH, bare.binningV, bare.scalingNum, bare.scalingDenom}),
              std::vector<int>({1, 1, 1, 1}));
}

/* Every failure of the sensor mode and the sensor history that carries a
 * message: what is broken, the status, and the message. */
TEST_F(SourceHistory, SensorFailuresNameTheirCause)
{
    struct Case {
        char const* message;
        int level;
        std::function<void(SourceGraph&)> change;
        ostrel_status_t modeStatus;    /* of getSensorModeInfo */
        ostrel_status_t historyStatus; /* of calculateSensorResolutionHistory */
        // clang-format off
    } const cases[] = {
        {"Failed to get dimensions(width, height) for the source sensor", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.source->removeDescendant(OSTREL_KEY_HEIGHT); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        {"Failed to get pixel array dimensions", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.pixelArrayIn->removeDescendant(OSTREL_KEY_TOP); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        {"Failed to get pixel array output dimensions", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.pixelArrayOut->removeDescendant(OSTREL_KEY_HEIGHT); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        {"Error: Couldn't get binning factor", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.binner->removeDescendant(OSTREL_KEY_V_FACTOR); }, OSTREL_ERR_GENERAL,
         OSTREL_ERR_GENERAL},
        {"Failed to get binner input dimensions and crop", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.binnerIn->removeDescendant(OSTREL_KEY_LEFT); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        {"Failed to get binner output dimensions and crop", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.binnerOut->removeDescendant(OSTREL_KEY_TOP); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        /* A missing factor is the read's own "not found". The scaler's fall
         * back to 1/1, the rest is read, and the failed read's status is the
         * answer. */
        {"Warning: Couldn't get scaling factor: Default to 1/1", VO_LOG_COMMON_WARNING,
         [](SourceGraph& g) { g.scaler->removeDescendant(OSTREL_KEY_NUM_FACTOR); }, OSTREL_ERR_GENERAL,
         OSTREL_ERR_GENERAL},
        /* The scaler's input failure uses the words of its output. */
        {"Failed to get scaler output dimensions and crop", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.scalerIn->removeDescendant(OSTREL_KEY_WIDTH); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        {"Failed to get scaler output dimensions and crop", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.scalerOut->removeDescendant(OSTREL_KEY_TOP); }, OSTREL_ERR_NO_ENTRY,
         OSTREL_ERR_NO_ENTRY},
        /* Missing elements that end the mode early with status 0. */
        {"Failed to get pixel_array:output", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.pixelArray->removeDescendant(OSTREL_KEY_OUTPUT); }, OSTREL_OK, OSTREL_OK},
        {"Failed to get binner:input", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.binner->removeDescendant(OSTREL_KEY_INPUT); }, OSTREL_OK, OSTREL_OK},
        {"Failed to get binner:output", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.binner->removeDescendant(OSTREL_KEY_OUTPUT); }, OSTREL_OK, OSTREL_OK},
        {"Failed to get scaler:input", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.scaler->removeDescendant(OSTREL_KEY_INPUT); }, OSTREL_OK, OSTREL_OK},
        {"Failed to get scaler:output", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.scaler->removeDescendant(OSTREL_KEY_OUTPUT); }, OSTREL_OK, OSTREL_OK},
        /* Past the sensor mode: the port and the receiver. */
        {"Could not find port_0- check node description", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.source->removeDescendant(keyOf("port_0")); }, OSTREL_OK, OSTREL_ERR_INTERNAL},
        {"Source port port[sensor:port_0] has no peer, cannot find the CSI receiver", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.port->removeDescendant(OSTREL_KEY_PEER); }, OSTREL_OK, OSTREL_ERR_ARGUMENT},
        {"Failed to get NODE[input] dimensions and crop", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.formatterIn->removeDescendant(OSTREL_KEY_BOTTOM); }, OSTREL_OK,
         OSTREL_ERR_NO_ENTRY},
        {"Failed to get output node for hw[csi_be]", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.receiver->removeDescendant(OSTREL_KEY_OUTPUT); }, OSTREL_OK, OSTREL_ERR_INTERNAL},
        {"Failed to get csi be output dimensions", VO_LOG_COMMON_ERROR,
         [](SourceGraph& g) { g.receiverOut->removeDescendant(OSTREL_KEY_HEIGHT); }, OSTREL_OK,
         OSTREL_ERR_NO_ENTRY},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        root.reset(new GraphConfigNode());
        SourceGraph g = makeSourceGraph(*root, "sensor");
        c.change(g);

        LogCapture log;
        SensorModeInfo info;
        EXPECT_EQ(VornTamsuUtils::getSensorModeInfo(*g.source, info), c.modeStatus);
        /* The stages past the sensor mode are not the mode's to report. */
        bool const pastTheMode = c.historyStatus != c.modeStatus;
        EXPECT_EQ(log.contains(c.message, c.level), !pastTheMode) << "from getSensorModeInfo";
        log.clear();
        vo_isp_vorn_resolution_info history = stale();
        EXPECT_EQ(VornTamsuUtils::calculateSensorResolutionHistory(*g.source, history), c.historyStatus);
        EXPECT_TRUE(log.contains(c.message, c.level)) << "from the history";
        EXPECT_EQ(log.contains("Failed to get sensor mode information", VO_LOG_COMMON_ERROR),
                  c.modeStatus != OSTREL_OK);
    }
}

TEST_F(SourceHistory, AModeThatEndsEarlyLeavesTheLaterStagesAlone)
{
    SourceGraph g = makeSourceGraph(*root, "sensor");
    g.pixelArray->removeDescendant(OSTREL_KEY_OUTPUT);
    SensorModeInfo info;
    info.binningH = 9;
    info.binnerIn.width = 9;
    info.scalingNum = 9;
    LogCapture log;
    EXPECT_EQ(VornTamsuUtils::getSensorModeInfo(*g.source, info), OSTREL_OK);
    EXPECT_EQ(info.pixelArrayIn.width, 4208) << "what came before is read";
    EXPECT_EQ(std::vector<int>({info.binningH, info.binnerIn.width, info.scalingNum}), std::vector<int>({9, 9, 9}));

    /* The history goes on with the stages that were not read: binning and
     * scaling 1, no stage crops, so the array's and the receiver's crops. */
    vo_isp_vorn_resolution_info history = stale();
    EXPECT_EQ(VornTamsuUtils::calculateSensorResolutionHistory(*g.source, history), OSTREL_OK);
    expectHistory(history, {4208, 3120, {24 + 13, 390 + 26, 24, 390 + 39}, 1890, 1009});
}

TEST_F(SourceHistory, CsiReceiverInputStagesAndAPortWithoutPeer)
{
    SourceGraph g = makeSourceGraph(*root, "sensor");
    vo_isp_vorn_resolution_info csi = stale();
    ASSERT_EQ(VornTamsuUtils::getCsiDimensions(*g.port, csi), OSTREL_OK);
    expectHistory(csi, {1916, 1074, {13, 26, 0, 39}, 1890, 1009});

    /* Without a pixel formatter the stream-to-memory stage is read. */
    g.receiver->removeDescendant(keyOf("vorn_pixelformatter"));
    GraphConfigNode* const mmio = addChild(*addChild(*g.receiver, keyOf("stream2mmio")), OSTREL_KEY_INPUT);
    setSize(*mmio, 1932, 1092, 2, 4, 6, 8);
    csi = stale();
    ASSERT_EQ(VornTamsuUtils::getCsiDimensions(*g.port, csi), OSTREL_OK);
    expectHistory(csi, {1932, 1092, {2, 4, 6, 8}, 1890, 1009});

    /* With neither, only the output is known. */
    g.receiver->removeDescendant(keyOf("stream2mmio"));
    csi = stale();
    ASSERT_EQ(VornTamsuUtils::getCsiDimensions(*g.port, csi), OSTREL_OK);
    expectHistory(csi, {0, 0, {0, 0, 0, 0}, 1890, 1009});

    /* A port that leads nowhere answers with the peer look-up's status and
     * an all-zero record: a missing or dangling `peer` is
     * OSTREL_ERR_ARGUMENT, a switched-off port OSTREL_ERR_NO_ENTRY. */
    struct Case {
        char const* what;
        std::function<void()> change;
        ostrel_status_t status;
        // clang-format off
    } const cases[] = {
        {"dangling peer", [&] {
             g.port->removeDescendant(OSTREL_KEY_PEER);
             g.port->addValue(OSTREL_KEY_PEER, std::string("nowhere:input"));
         },
         OSTREL_ERR_ARGUMENT},
        {"no peer", [&] { g.port->removeDescendant(OSTREL_KEY_PEER); }, OSTREL_ERR_ARGUMENT},
        {"disabled port", [&] { g.port->addValue(OSTREL_KEY_ENABLED, 0); }, OSTREL_ERR_NO_ENTRY},
    };
    // clang-format on
    for (Case const& c : cases) {
        c.change();
        LogCapture log;
        csi = stale();
        EXPECT_EQ(VornTamsuUtils::getCsiDimensions(*g.port, csi), c.status) << c.what;
        expectHistory(csi, {0, 0, {0, 0, 0, 0}, 0, 0});
        EXPECT_TRUE(log.contains("Source port port[sensor:port_0] has no peer", VO_LOG_COMMON_ERROR)) << c.what;
    }
}

TEST_F(SourceHistory, TestPatternGeneratorTakesTheReceiversFrame)
{
    SourceGraph g = makeSourceGraph(*root, "tpg");
    /* Sensor stages mean nothing to a generator. */
    g.source->removeDescendant(OSTREL_KEY_PIXEL_ARRAY);
    g.receiver->removeDescendant(keyOf("vorn_pixelformatter"));
    setSize(*addChild(*addChild(*g.receiver, keyOf("stream2mmio")), OSTREL_KEY_INPUT), 1936, 1096, 8, 8, 8, 8);

    LogCapture log;
    vo_isp_vorn_resolution_info history = stale();
    ASSERT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *g.source), OSTREL_OK);
    expectHistory(history, {1936, 1096, {8, 8, 8, 8}, 1890, 1009});
    EXPECT_FALSE(log.contains("Failed"));

    struct Case {
        char const* message;
        std::function<void()> change;
        ostrel_status_t status;
    } const failures[] = {
        {"Failed to get csi be output dimensions", [&] { g.receiverOut->removeDescendant(OSTREL_KEY_WIDTH); },
         OSTREL_ERR_NO_ENTRY},
        /* The generator's own size only has to be there. */
        {"Failed to get dimensions(width, height) for the source tpg",
         [&] { g.port->removeDescendant(OSTREL_KEY_HEIGHT); }, OSTREL_ERR_NO_ENTRY},
        {"Could not find TPG port_0- check node description", [&] { g.source->removeDescendant(keyOf("port_0")); },
         OSTREL_ERR_INTERNAL},
    };
    for (Case const& c : failures) {
        c.change();
        log.clear();
        EXPECT_EQ(VornTamsuUtils::calculateTPGResolutionHistory(*g.source, history), c.status) << c.message;
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR)) << c.message;
    }
}

TEST_F(SourceHistory, BufferSourceFeedsItsPortSizeUncropped)
{
    SourceGraph g = makeSourceGraph(*root, "buffer_src0");
    LogCapture log;
    vo_isp_vorn_resolution_info history = stale();
    ASSERT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *g.source), OSTREL_OK);
    expectHistory(history, {1936, 1096, {0, 0, 0, 0}, 1936, 1096});

    g.port->removeDescendant(OSTREL_KEY_WIDTH);
    EXPECT_EQ(VornTamsuUtils::calculateBufSrcResolutionHistory(*g.source, history), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(
        log.contains("Failed to get dimensions(width, height) for the source buffer_src0", VO_LOG_COMMON_ERROR));
    g.source->removeDescendant(keyOf("port_0"));
    EXPECT_EQ(VornTamsuUtils::calculateBufSrcResolutionHistory(*g.source, history), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Could not find buffer_src0 port_0- check node description", VO_LOG_COMMON_ERROR));
}

TEST_F(SourceHistory, TheSourcesNameChoosesTheCalculation)
{
    struct Case {
        char const* name;
        ostrel_status_t status;
        History want;
        // clang-format off
    } const cases[] = {
        {"sensor", OSTREL_OK, {4208, 3120, {75, 488, 47, 516}, 1890, 1009}},
        {"tpg", OSTREL_OK, {1916, 1074, {13, 26, 0, 39}, 1890, 1009}},
        {"buffer_src0", OSTREL_OK, {1936, 1096, {0, 0, 0, 0}, 1936, 1096}},
        /* Any name holding the text counts, stored under a key of its own. */
        {"rear_buffer_src_2", OSTREL_OK, {1936, 1096, {0, 0, 0, 0}, 1936, 1096}},
        /* Neither the key `sensor` nor a buffer source. */
        {"sensor_0", OSTREL_ERR_NOT_IMPLEMENTED, {}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset(new GraphConfigNode());
        SourceGraph g = makeSourceGraph(*root, c.name);
        LogCapture log;
        vo_isp_vorn_resolution_info history = stale();
        EXPECT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *g.source), c.status);
        std::string const failed = std::string("Failed to get resolution history for source: ") + c.name;
        if (c.status == OSTREL_OK) {
            expectHistory(history, c.want);
            EXPECT_FALSE(log.contains(failed));
        } else {
            EXPECT_TRUE(log.contains(std::string("No support for source of name: ") + c.name, VO_LOG_COMMON_ERROR));
            EXPECT_TRUE(log.contains(failed, VO_LOG_COMMON_ERROR));
        }
    }

    /* A failing calculation is followed by the same closing message. */
    root.reset(new GraphConfigNode());
    SourceGraph g = makeSourceGraph(*root, "buffer_src0");
    g.source->removeDescendant(keyOf("port_0"));
    LogCapture log;
    vo_isp_vorn_resolution_info history{};
    EXPECT_EQ(VornTamsuUtils::sourceGetResolutionHistory(history, *g.source), OSTREL_ERR_INTERNAL);
    EXPECT_TRUE(log.contains("Failed to get resolution history for source: buffer_src0", VO_LOG_COMMON_ERROR));
}
