/* Sensor frame parameters: the cropped area of the pixel array and the
 * scaling ratios from a sensor mode's stages, the truncation into the
 * record's narrow fields (written, but answered OSTREL_ERR_DATA with the
 * field named), the whole frame of one port, and failures that leave the
 * record alone. */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

namespace {

using namespace Ostrel;

/* One stage output: size and the crop that gave it. */
struct Output {
    // Builds sensor-mode graphs in memory through makeGraph and checks
    // GraphWelkoUtil::getSensorFrameParams and getPortFrameParams against worked numbers. Each
    // case poisons a record, calls the function, then compares fields(), the status and the logged
    // errors and warnings. A successful or OSTREL_ERR_DATA call writes the same numbers whichever
    // status it returns, while a failure must leave the record byte for byte as it was. Sensor
    // results carry offsets and sizes back through the binner and scaler to the pixel array, and
    // multiply binning into the scaling denominator. The last test reads the bundled sample XML
    // through OstrelParser and GraphQueryManager.
    int width, height, left, top;
};

/* A sensor mode as a result graph holds it; hasBinner or hasScaler false
 * leaves that stage out. */
struct SensorMode {
    // The pixel array's own left and top are the base crop offset that later stages add to.
    Output array;
    bool hasBinner;
    // A factor of 0 is replaced by 1 and logged as an error; the call still returns OSTREL_OK.
    int hFactor, vFactor;
    Output binned;
    bool hasScaler;
    // Scaling ratio num/denom; either value 0 is replaced by 1 with an error logged.
    int num, denom;
    Output scaled;
};

// Adds an output child holding the four values that the frame functions read.
void addOutput(GraphConfigNode& stage, Output const& output)
{
    GraphConfigNode* const node = addChild(stage, OSTREL_KEY_OUTPUT);
    node->addValue(OSTREL_KEY_WIDTH, output.width);
    node->addValue(OSTREL_KEY_HEIGHT, output.height);
    node->addValue(OSTREL_KEY_LEFT, output.left);
    node->addValue(OSTREL_KEY_TOP, output.top);
}

// Lays out root, sensor and pixel_array:output, plus binner or scaler with its own output when
// flagged. The colon paths used in FailuresLeaveTheRecordAlone, such as sensor:binner:output,
// follow this layout.
std::shared_ptr<GraphConfigNode> makeGraph(SensorMode const& mode)
{
    auto graph = std::make_shared<GraphConfigNode>();
    GraphConfigNode* const sensor = addChild(*graph, OSTREL_KEY_SENSOR);
    addOutput(*addChild(*sensor, OSTREL_KEY_PIXEL_ARRAY), mode.array);
    if (mode.hasBinner) {
        GraphConfigNode* const binner = addChild(*sensor, OSTREL_KEY_BINNER);
        binner->addValue(OSTREL_KEY_H_FACTOR, mode.hFactor);
        binner->addValue(OSTREL_KEY_V_FACTOR, mode.vFactor);
        addOutput(*binner, mode.binned);
    }
    if (mode.hasScaler) {
        GraphConfigNode* const scaler = addChild(*sensor, OSTREL_KEY_SCALER);
        scaler->addValue(OSTREL_KEY_NUM_FACTOR, mode.num);
        scaler->addValue(OSTREL_KEY_DENOM_FACTOR, mode.denom);
        addOutput(*scaler, mode.scaled);
    }
    return graph;
}

/* The record as plain numbers, for readable failures. */
std::vector<unsigned> fields(vo_welko_frame_params const& p)
{
    // Order: offsets, cropped size, horizontal ratio, vertical ratio, matching
    // FrameCase::expected.
    return {p.horizontal_crop_offset,     p.vertical_crop_offset,         p.cropped_image_width,
            p.cropped_image_height,       p.horizontal_scaling_numerator, p.horizontal_scaling_denominator,
            p.vertical_scaling_numerator, p.vertical_scaling_denominator};
}

/* A record filled with a pattern no computation gives, to see it untouched. */
vo_welko_frame_params poisoned()
{
    vo_welko_frame_params params;
    // The 0xA5 bytes form a pattern that no case expects, so an unwritten field shows up in the
    // comparison and memcmp can prove the record unchanged.
    std::memset(&params, 0xA5, sizeof params);
    return params;
}

// The uncropped array used by most cases.
Output const kFullArray{4208, 3120, 0, 0};

struct FrameCase {
    const char* name;
    SensorMode mode;
    // The values written even when the status is OSTREL_ERR_DATA.
    std::vector<unsigned> expected; /* offsets, size, h num/den, v num/den */
    int status;
    // The error count must also match, so an unexpected extra error fails the case.
    std::vector<std::string> errors; /* every error logged, each by a part of its text */
};

/* A field whose value the record cannot hold, as the error names it. */
std::string cut(std::string const& field, long value, unsigned stored)
{
    // value is the full computed number, which may be negative or too wide for its field; stored
    // is what lands after truncation. For example 80000 - 65536 = 14464 for a 16-bit size, -8
    // becomes 65528, and 400 - 256 = 144 for an 8-bit denominator.
    return "Frame parameter " + field + " is " + std::to_string(value) + ", which its field cannot hold: stored as " +
           std::to_string(stored);
}

// Worked case three: offsets are 24 + 3 x 2 = 30 and 390 + 1 x 2 = 392. The width is 1920 x 13 /
// 12 = 2080, times binning 2 = 4160. The horizontal ratio is 12 over 13 x 2 = 26.
TEST(SensorFrameParams, CroppedAreaAndRatiosFromTheStages)
{
    // clang-format off
    FrameCase const cases[] = {
        {"scaler 1/2 without binner: the whole array, halved",
         {kFullArray, false, 0, 0, {}, true, 1, 2, {2104, 1560, 0, 0}},
         {0, 0, 4208, 3120, 1, 2, 1, 2}, OSTREL_OK, {}},
        {"2x2 binner cropping (8, 4), no scaler: binning times the array size",
         {kFullArray, true, 2, 2, {2104, 1560, 8, 4}, false, 0, 0, {}},
         {16, 8, 8416, 6240, 1, 2, 1, 2}, OSTREL_OK, {}},
        {"array crop, 2x2 binner, scaler 12/13 whose own crop moves nothing",
         {{4160, 2340, 24, 390}, true, 2, 2, {2080, 1170, 3, 1}, true, 12, 13, {1920, 1080, 7, 9}},
         {30, 392, 4160, 2340, 12, 26, 12, 26}, OSTREL_OK, {}},
        {"h_factor 0 is taken as 1",
         {kFullArray, true, 0, 2, {4208, 1560, 8, 4}, false, 0, 0, {}},
         {8, 8, 4208, 6240, 1, 1, 1, 2}, OSTREL_OK, {"Horizontal binning is 0! Wrong setting! Set to 1"}},
        {"v_factor 0 is taken as 1",
         {kFullArray, true, 2, 0, {2104, 3120, 0, 0}, false, 0, 0, {}},
         {0, 0, 8416, 3120, 1, 2, 1, 1}, OSTREL_OK, {"Vertical binning is 0! Wrong setting! Set to 1"}},
        {"denominator 0 is taken as 1",
         {kFullArray, false, 0, 0, {}, true, 1, 0, {4208, 3120, 0, 0}},
         {0, 0, 4208, 3120, 1, 1, 1, 1}, OSTREL_OK, {"Scaling Denominator is 0! Wrong setting! Set to 1"}},
        {"numerator 0 is taken as 1",
         {kFullArray, false, 0, 0, {}, true, 0, 2, {2104, 1560, 0, 0}},
         {0, 0, 4208, 3120, 1, 2, 1, 2}, OSTREL_OK, {"Scaling Numerator is 0! Wrong setting! Set to 1"}},
        /* 80000 = 65536 + 14464 and 400 = 256 + 144: the low bits are
         * written, and the caller is told that they are no frame. */
        {"sizes above 16 bits and a denominator above 8 bits are cut",
         {{40000, 40000, 0, 0}, true, 2, 2, {20000, 20000, 0, 0}, true, 1, 200, {200, 200, 0, 0}},
         {0, 0, 14464, 14464, 1, 144, 1, 144}, OSTREL_ERR_DATA,
         {cut("cropped_image_width", 80000, 14464), cut("cropped_image_height", 80000, 14464),
          cut("horizontal_scaling_denominator", 400, 144), cut("vertical_scaling_denominator", 400, 144)}},
        {"a 40000-wide array binned by 2, nothing else past its field",
         {{40000, 3000, 0, 0}, true, 2, 1, {20000, 3000, 0, 0}, false, 0, 0, {}},
         {0, 0, 14464, 3000, 1, 2, 1, 1}, OSTREL_ERR_DATA, {cut("cropped_image_width", 80000, 14464)}},
        {"an offset above 16 bits is cut",
         {{4208, 3120, 70000, 65537}, false, 0, 0, {}, false, 0, 0, {}},
         {4464, 1, 4208, 3120, 1, 1, 1, 1}, OSTREL_ERR_DATA,
         {cut("horizontal_crop_offset", 70000, 4464), cut("vertical_crop_offset", 65537, 1)}},
        {"the largest values the fields hold are frame parameters",
         {{65535, 65535, 65535, 65535}, false, 0, 0, {}, true, 255, 255, {65535, 65535, 0, 0}},
         {65535, 65535, 65535, 65535, 255, 255, 255, 255}, OSTREL_OK, {}},
        /* 128 * 2 = 256 is stored as 0: a consumer would divide by it. */
        {"scaler 1/128 after a 2x2 binner: a denominator of 0",
         {{4096, 3072, 0, 0}, true, 2, 2, {2048, 1536, 0, 0}, true, 1, 128, {16, 12, 0, 0}},
         {0, 0, 4096, 3072, 1, 0, 1, 0}, OSTREL_ERR_DATA,
         {cut("horizontal_scaling_denominator", 256, 0), cut("vertical_scaling_denominator", 256, 0)}},
        /* 65536 * 65536 wraps to 0 in 32 bits: it fits, yet is 0. The
         * offsets grow by 0 * 65536 and the size by 65536 * (65536 * 16),
         * which wraps to 0 as well. */
        {"a denominator that wraps to exactly 0",
         {{16, 16, 0, 0}, true, 65536, 1, {1, 16, 0, 0}, true, 1, 65536, {16, 16, 0, 0}},
         {0, 0, 0, 0, 1, 0, 1, 0}, OSTREL_ERR_DATA,
         {"Frame parameter horizontal_scaling_denominator is 0: a scaling ratio cannot be used",
          cut("cropped_image_height", 1048576, 0), cut("vertical_scaling_denominator", 65536, 0)}},
        {"a negative crop gives a negative offset",
         {{4208, 3120, -8, 0}, false, 0, 0, {}, false, 0, 0, {}},
         {65528, 0, 4208, 3120, 1, 1, 1, 1}, OSTREL_ERR_DATA, {cut("horizontal_crop_offset", -8, 65528)}},
        {"a negative numerator",
         {kFullArray, false, 0, 0, {}, true, -1, 1, {4208, 3120, 0, 0}},
         {0, 0, 61328, 62416, 255, 1, 255, 1}, OSTREL_ERR_DATA,
         {cut("cropped_image_width", -4208, 61328), cut("cropped_image_height", -3120, 62416),
          cut("horizontal_scaling_numerator", -1, 255), cut("vertical_scaling_numerator", -1, 255)}},
        /* 13 * 1919 = 24947, / 12 = 2078 (2078.9 truncated), * 2 = 4156. */
        {"the division truncates",
         {kFullArray, true, 2, 2, {2104, 1560, 0, 0}, true, 12, 13, {1919, 1079, 0, 0}},
         {0, 0, 4156, 2336, 12, 26, 12, 26}, OSTREL_OK, {}},
    };
    // clang-format on
    for (FrameCase const& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        vo_welko_frame_params params = poisoned();
        // A fresh graph per case, so no case sees another's nodes.
        EXPECT_EQ(GraphWelkoUtil::getSensorFrameParams(params, makeGraph(c.mode)), c.status);
        // Compared even when the status is OSTREL_ERR_DATA: truncated values are still written.
        EXPECT_EQ(fields(params), c.expected) << "the same values are written whatever the status";
        // Only error-level messages are counted, so the missing-stage warnings do not disturb the
        // count.
        std::vector<std::string> errors;
        for (auto const& m : log.all())
            if (m.level == VO_LOG_COMMON_ERROR)
                errors.push_back(m.text);
        EXPECT_EQ(errors.size(), c.errors.size());
        for (std::string const& expected : c.errors)
            EXPECT_TRUE(log.contains(expected, VO_LOG_COMMON_ERROR)) << expected;
        // The missing-binner and missing-scaler warnings appear exactly when that stage was left
        // out, and never otherwise.
        EXPECT_EQ(log.contains("Warning, no binner found", VO_LOG_COMMON_WARNING), !c.mode.hasBinner);
        EXPECT_EQ(log.contains("Warning, no scaler found", VO_LOG_COMMON_WARNING), !c.mode.hasScaler);
        // Every message logged during the call carries this tag.
        for (auto const& m : log.all())
            EXPECT_EQ(m.tag, "OSTREL_WELKO_UTILS[XOS]");
    }
}

/* What breaks a sensor mode, and that the record stays as it was. */
TEST(SensorFrameParams, FailuresLeaveTheRecordAlone)
{
    // Both stages are present and the scaler is 1/1, so each removal below is the only thing wrong
    // with the mode.
    SensorMode const good{kFullArray, true, 2, 2, {2104, 1560, 0, 0}, true, 1, 1, {2104, 1560, 0, 0}};
    struct Case {
        const char* name;
        const char* path; /* the owner of the item removed from the good mode */
        uint32 key;
        int status;
        const char* message;
        // clang-format off
    } const cases[] = {
        {"no sensor", "", OSTREL_KEY_SENSOR, OSTREL_ERR_GENERAL, "Error: Couldn't get sensor mode node from the graph"},
        {"no pixel array output", "sensor:pixel_array", OSTREL_KEY_OUTPUT, OSTREL_ERR_GENERAL,
         "Failed to get pixel_array:output"},
        {"pixel array output without its crop", "sensor:pixel_array:output", OSTREL_KEY_TOP, OSTREL_ERR_NO_ENTRY,
         "Failed to get pixel array output dimension and crop"},
        {"binner without v_factor", "sensor:binner", OSTREL_KEY_V_FACTOR, OSTREL_ERR_GENERAL,
         "Error: Couldn't get binning factor"},
        {"binner without output", "sensor:binner", OSTREL_KEY_OUTPUT, OSTREL_ERR_INTERNAL,
         "Failed to get binner:output"},
        {"binner output without left", "sensor:binner:output", OSTREL_KEY_LEFT, OSTREL_ERR_NO_ENTRY,
         "Failed to get binner output dimensions and crop"},
        {"scaler without denom_factor", "sensor:scaler", OSTREL_KEY_DENOM_FACTOR, OSTREL_ERR_GENERAL,
         "Error: Couldn't get scaling factor"},
        {"scaler without output", "sensor:scaler", OSTREL_KEY_OUTPUT, OSTREL_ERR_INTERNAL,
         "Failed to get scaler:output"},
        {"scaler output without height", "sensor:scaler:output", OSTREL_KEY_HEIGHT, OSTREL_ERR_NO_ENTRY,
         "Failed to get scaler output dimensions and crop"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<GraphConfigNode> const graph = makeGraph(good);
        // An empty path leaves the root as the owner, which is where the sensor node hangs.
        GraphConfigNode* owner = graph.get();
        if (*c.path) {
            ASSERT_EQ(graph->getDescendantByString(c.path, &owner), OSTREL_OK);
        }
        // Removes one required item so that the function has to fail at that step.
        owner->removeDescendant(c.key);

        LogCapture log;
        vo_welko_frame_params params = poisoned();
        // Copy taken before the call; memcmp below requires every byte, padding included, to be
        // unchanged.
        vo_welko_frame_params const before = params;
        EXPECT_EQ(GraphWelkoUtil::getSensorFrameParams(params, graph), c.status);
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR));
        EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    }
    vo_welko_frame_params params = poisoned();
    // A null graph is refused with OSTREL_ERR_GENERAL.
    EXPECT_EQ(GraphWelkoUtil::getSensorFrameParams(params, nullptr), OSTREL_ERR_GENERAL);
}

// A port gives its whole width and height, zero offsets and 1/1 ratios in both directions.
TEST(PortFrameParams, TheWholeFrameOfThePort)
{
    auto graph = std::make_shared<GraphConfigNode>();
    GraphConfigNode* const owner = addChild(*graph, OSTREL_KEY_CSI_BE);
    GraphConfigNode* const port = addChild(*owner, OSTREL_KEY_OUTPUT);
    port->addValue(OSTREL_KEY_WIDTH, 1920);
    port->addValue(OSTREL_KEY_HEIGHT, 1080);

    vo_welko_frame_params params = poisoned();
    {
        LogCapture log;
        ASSERT_EQ(GraphWelkoUtil::getPortFrameParams(params, graph, "csi_be:output"), OSTREL_OK);
        EXPECT_EQ(fields(params), std::vector<unsigned>({0, 0, 1920, 1080, 1, 1, 1, 1}));
        // A good port logs no frame-parameter error.
        EXPECT_FALSE(log.contains("Frame parameter"));
    }
    /* A size past 16 bits is written cut, and answered as bad data. */
    struct Sized {
        int width, height;
        std::vector<unsigned> expected;
        std::vector<std::string> errors;
    } const sized[] = {
        {70000, 1080, {0, 0, 4464, 1080, 1, 1, 1, 1}, {cut("cropped_image_width", 70000, 4464)}},
        {65535, 65536, {0, 0, 65535, 0, 1, 1, 1, 1}, {cut("cropped_image_height", 65536, 0)}},
        {-1,
         -2,
         {0, 0, 65535, 65534, 1, 1, 1, 1},
         {cut("cropped_image_width", -1, 65535), cut("cropped_image_height", -2, 65534)}},
    };
    for (Sized const& c : sized) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto const wide = std::make_shared<GraphConfigNode>();
        // Each size gets its own graph, so the first graph stays good for the failure cases below.
        GraphConfigNode* const widePort = addChild(*addChild(*wide, OSTREL_KEY_CSI_BE), OSTREL_KEY_OUTPUT);
        widePort->addValue(OSTREL_KEY_WIDTH, c.width);
        widePort->addValue(OSTREL_KEY_HEIGHT, c.height);
        LogCapture log;
        params = poisoned();
        // Every size here overflows or goes negative. 70000 - 65536 = 4464, 65536 becomes 0, and
        // -1 and -2 become 65535 and 65534.
        EXPECT_EQ(GraphWelkoUtil::getPortFrameParams(params, wide, "csi_be:output"), OSTREL_ERR_DATA);
        EXPECT_EQ(fields(params), c.expected);
        for (std::string const& expected : c.errors)
            EXPECT_TRUE(log.contains(expected, VO_LOG_COMMON_ERROR)) << expected;
    }

    // The first path names no node, and the second names a node that has no width or height; both
    // return OSTREL_ERR_INTERNAL and leave the record unchanged.
    struct Case {
        const char* path;
        const char* message;
    } const failures[] = {
        {"csi_be:input", "Error: Couldn't get port \"csi_be:input\" node from the graph"},
        {"csi_be", "Failed to get dimension for port \"csi_be\" node"},
    };
    for (Case const& c : failures) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        params = poisoned();
        vo_welko_frame_params const before = params;
        EXPECT_EQ(GraphWelkoUtil::getPortFrameParams(params, graph, c.path), OSTREL_ERR_INTERNAL);
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR));
        EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
    }
}

/* The bundled sample's three sensor modes (see data/README.md): full
 * array; 2x2 binning; the array cropped to 4160x2340 at (24, 390), 2x2
 * binning and 12/13 scaling. Settings 6 has a test pattern generator and no
 * sensor node. */
TEST(SensorFrameParams, TheSampleSensorModes)
{
    OstrelParser parser;
    IGraphConfig* descriptor = nullptr;
    IGraphConfig* settings = nullptr;
    parser.parseOstrelXmlFile(OSTREL_SAMPLE_DATA_DIR "/graph_descriptor.xml", &descriptor);
    parser.parseOstrelXmlFile(OSTREL_SAMPLE_DATA_DIR "/graph_settings.xml", &settings);
    // Owners are made before the assertion so that either parsed tree is freed even if the other
    // failed to parse.
    std::unique_ptr<IGraphConfig> const descriptorOwner(descriptor), settingsOwner(settings);
    ASSERT_TRUE(descriptor && settings);
    // The manager borrows both trees; the owners above delete them at the end of the test.
    GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor);
    manager.setGraphSettings(settings);

    struct Case {
        int key;
        int status;
        std::vector<unsigned> expected;
        // clang-format off
    } const cases[] = {
        {1, OSTREL_OK, {0, 0, 4208, 3120, 1, 1, 1, 1}},
        {2, OSTREL_OK, {0, 0, 4208, 3120, 1, 2, 1, 2}},
        {3, OSTREL_OK, {24, 390, 4160, 2340, 12, 26, 12, 26}},
        {6, OSTREL_ERR_GENERAL, {}},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("settings key " + std::to_string(c.key));
        std::vector<IGraphConfig*> found;
        // Finds the settings whose key matches, then builds a graph from the first match.
        ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), std::to_string(c.key)}}, found, true), OSTREL_OK);
        IGraphConfig* raw = nullptr;
        ASSERT_EQ(manager.createGraph(found.front(), &raw), OSTREL_OK);
        // The graph is released through destroyGraph rather than delete.
        std::shared_ptr<const IGraphConfig> const graph(raw,
                                                        [](IGraphConfig* g) { GraphQueryManager::destroyGraph(g); });
        vo_welko_frame_params params = poisoned();
        // Key 6 has no sensor node, so it must fail with OSTREL_ERR_GENERAL.
        ASSERT_EQ(GraphWelkoUtil::getSensorFrameParams(params, graph), c.status);
        // Fields are compared only on success; the failure path is covered by
        // FailuresLeaveTheRecordAlone.
        if (c.status == OSTREL_OK) {
            EXPECT_EQ(fields(params), c.expected);
        }
    }
}

} // namespace
