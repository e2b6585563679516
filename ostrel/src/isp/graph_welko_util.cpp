/* Sensor frame parameters: which part of the pixel array a sensor mode
 * delivers, and how it was binned and scaled on the way. */
#include <cstdint>
#include <memory>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_welko_util.h>
#include <ostrel/vo_log_common.h>

#include "common/entry.h"
#include "common/wrapping_int32.h"

#define WELKO_TAG "OSTREL_WELKO_UTILS[XOS]"
#define WELKO_LOG(level, ...) vo_log_common_debug((level), WELKO_TAG, __VA_ARGS__)

namespace Ostrel {
namespace {

char const kFunction[] = "getSensorFrameParams";

/* The parameters before they are narrowed into the record. */
struct FrameGeometry {
    int32_t horizontalOffset = 0;
    int32_t verticalOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t horizontalNumerator = 1;
    int32_t horizontalDenominator = 1;
    int32_t verticalNumerator = 1;
    int32_t verticalDenominator = 1;
};

/* The record's fields are narrower than the arithmetic: the consumer keeps
 * only the low bits, so a value that does not fit is cut, not clamped. */
void store(vo_welko_frame_params& params, FrameGeometry const& geometry)
{
    params.horizontal_crop_offset = static_cast<uint16_t>(geometry.horizontalOffset);
    params.vertical_crop_offset = static_cast<uint16_t>(geometry.verticalOffset);
    params.cropped_image_width = static_cast<uint16_t>(geometry.width);
    params.cropped_image_height = static_cast<uint16_t>(geometry.height);
    params.horizontal_scaling_numerator = static_cast<uint8_t>(geometry.horizontalNumerator);
    params.horizontal_scaling_denominator = static_cast<uint8_t>(geometry.horizontalDenominator);
    params.vertical_scaling_numerator = static_cast<uint8_t>(geometry.verticalNumerator);
    params.vertical_scaling_denominator = static_cast<uint8_t>(geometry.verticalDenominator);
}

/* One field of the record beside the value computed for it. */
struct FieldCheck {
    char const* name;
    int32_t value;
    uint32_t stored;
    int32_t largest;
    bool ratioTerm;
};

/* The record is written as it always was, cut values and all, because a
 * consumer may rely on them; but a value that its field cannot hold, or a
 * ratio term that comes out 0 (which the consumer divides by), is no frame
 * parameter, and the caller hears so: each such field is named, and the
 * answer is OSTREL_ERR_DATA. */
int checkRepresentable(vo_welko_frame_params const& params, FrameGeometry const& geometry)
{
    // clang-format off
    FieldCheck const checks[] = {
        {"horizontal_crop_offset", geometry.horizontalOffset, params.horizontal_crop_offset, UINT16_MAX, false},
        {"vertical_crop_offset", geometry.verticalOffset, params.vertical_crop_offset, UINT16_MAX, false},
        {"cropped_image_width", geometry.width, params.cropped_image_width, UINT16_MAX, false},
        {"cropped_image_height", geometry.height, params.cropped_image_height, UINT16_MAX, false},
        {"horizontal_scaling_numerator", geometry.horizontalNumerator, params.horizontal_scaling_numerator, UINT8_MAX, true},
        {"horizontal_scaling_denominator", geometry.horizontalDenominator, params.horizontal_scaling_denominator, UINT8_MAX, true},
        {"vertical_scaling_numerator", geometry.verticalNumerator, params.vertical_scaling_numerator, UINT8_MAX, true},
        {"vertical_scaling_denominator", geometry.verticalDenominator, params.vertical_scaling_denominator, UINT8_MAX, true},
    };
    // clang-format on
    int status = OSTREL_OK;
    for (FieldCheck const& check : checks) {
        if (check.value < 0 || check.value > check.largest) {
            WELKO_LOG(VO_LOG_COMMON_ERROR, "Frame parameter %s is %d, which its field cannot hold: stored as %u",
                      check.name, check.value, check.stored);
            status = OSTREL_ERR_DATA;
        } else if (check.ratioTerm && check.stored == 0) {
            WELKO_LOG(VO_LOG_COMMON_ERROR, "Frame parameter %s is 0: a scaling ratio cannot be used", check.name);
            status = OSTREL_ERR_DATA;
        }
    }
    return status;
}

/* A zero factor is a broken sensor mode; it is repaired rather than refused
 * so that the frame still gets parameters. */
void repairZero(int& factor, char const* message)
{
    if (factor != 0)
        return;
    WELKO_LOG(VO_LOG_COMMON_ERROR, "%s", message);
    factor = 1;
}

/* What the pixel array and the binner deliver. */
struct SensorStages {
    int arrayWidth = 0;
    int arrayHeight = 0;
    int binningH = 1;
    int binningV = 1;
    int scaleNum = 1;
    int scaleDenom = 1;
    int scaledWidth = 0;
    int scaledHeight = 0;
};

int readPixelArray(IGraphConfig const& sensor, SensorStages& stages, FrameGeometry& geometry)
{
    IGraphConfig const* const output = sensor.getDescendantByString("pixel_array:output");
    if (!output) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Failed to get pixel_array:output");
        return OSTREL_ERR_GENERAL;
    }
    int left = 0, top = 0;
    int const status =
        GraphCameraUtil::getDimensions(output, &stages.arrayWidth, &stages.arrayHeight, &left, &top, nullptr, nullptr);
    if (status != OSTREL_OK) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Failed to get pixel array output dimension and crop");
        return status;
    }
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: PixelArray output: w: %d, h: %d, crop l: %d, crop t: %d", kFunction,
              stages.arrayWidth, stages.arrayHeight, left, top);
    geometry.horizontalOffset = left;
    geometry.verticalOffset = top;
    return OSTREL_OK;
}

/* The output size and crop of a binner or scaler stage called `name`. */
int readStageOutput(IGraphConfig const& stage, char const* name, int& width, int& height, int& left, int& top)
{
    IGraphConfig const* const output = stage.getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Failed to get %s:output", name);
        return OSTREL_ERR_INTERNAL;
    }
    int const status = GraphCameraUtil::getDimensions(output, &width, &height, &left, &top, nullptr, nullptr);
    if (status != OSTREL_OK)
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Failed to get %s output dimensions and crop", name);
    return status;
}

/* A crop after the binner is counted in binned pixels; the offsets are in
 * pixel-array pixels. */
int readBinner(IGraphConfig const& sensor, SensorStages& stages, FrameGeometry& geometry)
{
    IGraphConfig const* const binner = sensor.getDescendant(OSTREL_KEY_BINNER);
    if (!binner) {
        WELKO_LOG(VO_LOG_COMMON_WARNING, "Warning, no binner found, make sure sensor has no binner");
        return OSTREL_OK;
    }
    int status = GraphCameraUtil::sensorGetBinningFactor(binner, stages.binningH, stages.binningV);
    if (status != OSTREL_OK) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get binning factor");
        return status;
    }
    repairZero(stages.binningH, "Horizontal binning is 0! Wrong setting! Set to 1");
    repairZero(stages.binningV, "Vertical binning is 0! Wrong setting! Set to 1");

    int width = 0, height = 0, left = 0, top = 0;
    status = readStageOutput(*binner, "binner", width, height, left, top);
    if (status != OSTREL_OK)
        return status;
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: binner output w: %d, %d, binning: w: %d, h: %d, crop w: %d, crop h: %d",
              kFunction, width, height, stages.binningH, stages.binningV, left, top);
    geometry.horizontalOffset = wrap32::add(geometry.horizontalOffset, wrap32::mul(left, stages.binningH));
    geometry.verticalOffset = wrap32::add(geometry.verticalOffset, wrap32::mul(top, stages.binningV));
    return OSTREL_OK;
}

/* The scaled size starts as the pixel array's output, not the binner's:
 * without a scaler the cropped area is the binning times that size. */
int readScaler(IGraphConfig const& sensor, SensorStages& stages)
{
    stages.scaledWidth = stages.arrayWidth;
    stages.scaledHeight = stages.arrayHeight;
    IGraphConfig const* const scaler = sensor.getDescendant(OSTREL_KEY_SCALER);
    if (!scaler) {
        WELKO_LOG(VO_LOG_COMMON_WARNING, "Warning, no scaler found, make sure sensor has no scaler");
        return OSTREL_OK;
    }
    int status = GraphCameraUtil::sensorGetScalingFactor(scaler, stages.scaleNum, stages.scaleDenom);
    if (status != OSTREL_OK) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get scaling factor");
        return status;
    }
    repairZero(stages.scaleDenom, "Scaling Denominator is 0! Wrong setting! Set to 1");
    repairZero(stages.scaleNum, "Scaling Numerator is 0! Wrong setting! Set to 1");

    /* The scaler's crop is already inside its output size; it moves no offset. */
    int left = 0, top = 0;
    status = readStageOutput(*scaler, "scaler", stages.scaledWidth, stages.scaledHeight, left, top);
    if (status != OSTREL_OK)
        return status;
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: scaler output  w: %d, h: %d, crop w: %d, crop h: %d", kFunction,
              stages.scaledWidth, stages.scaledHeight, left, top);
    return OSTREL_OK;
}

/* The scaled size taken back through the scaler (den/num) and the binner. */
void computeCroppedArea(SensorStages const& stages, FrameGeometry& geometry)
{
    geometry.width =
        wrap32::mul(stages.binningH, wrap32::div(wrap32::mul(stages.scaleDenom, stages.scaledWidth), stages.scaleNum));
    geometry.height =
        wrap32::mul(stages.binningV, wrap32::div(wrap32::mul(stages.scaleDenom, stages.scaledHeight), stages.scaleNum));
    geometry.horizontalNumerator = stages.scaleNum;
    geometry.horizontalDenominator = wrap32::mul(stages.scaleDenom, stages.binningH);
    geometry.verticalNumerator = stages.scaleNum;
    geometry.verticalDenominator = wrap32::mul(stages.scaleDenom, stages.binningV);
}

void reportFrameParams(FrameGeometry const& geometry)
{
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "------------------- frameParams ---------------------------");
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: Final cropped Image w = %d, Final cropped Image h = %d", kFunction,
              geometry.width, geometry.height);
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: Horizontal_crop_offset = %d, Vertical_crop_offset = %d", kFunction,
              geometry.horizontalOffset, geometry.verticalOffset);
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s: Horizontal_scaling_factor = %d/%d, Vertical_scaling factor = %d/%d", kFunction,
              geometry.horizontalNumerator, geometry.horizontalDenominator, geometry.verticalNumerator,
              geometry.verticalDenominator);
    WELKO_LOG(VO_LOG_COMMON_DEBUG, "%s", std::string(65, '-').c_str());
}

} // namespace

int GraphWelkoUtil::getPortFrameParams(vo_welko_frame_params& params, std::shared_ptr<const IGraphConfig> graph,
                                       const std::string& port)
try {
    common::Entry const entryScope;
    IGraphConfig const* const node = graph ? graph->getDescendantByString(port) : nullptr;
    if (!node) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get port \"%s\" node from the graph", port.c_str());
        return OSTREL_ERR_INTERNAL;
    }
    FrameGeometry geometry;
    if (GraphCameraUtil::getDimensions(node, &geometry.width, &geometry.height, nullptr, nullptr, nullptr, nullptr) !=
        OSTREL_OK) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Failed to get dimension for port \"%s\" node", port.c_str());
        return OSTREL_ERR_INTERNAL;
    }
    store(params, geometry);
    return checkRepresentable(params, geometry);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int GraphWelkoUtil::getSensorFrameParams(vo_welko_frame_params& params, std::shared_ptr<const IGraphConfig> graph)
try {
    common::Entry const entryScope;
    IGraphConfig const* const sensor = graph ? graph->getDescendant(OSTREL_KEY_SENSOR) : nullptr;
    if (!sensor) {
        WELKO_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get sensor mode node from the graph");
        return OSTREL_ERR_GENERAL;
    }
    SensorStages stages;
    FrameGeometry geometry;
    int status = readPixelArray(*sensor, stages, geometry);
    if (status == OSTREL_OK)
        status = readBinner(*sensor, stages, geometry);
    if (status == OSTREL_OK)
        status = readScaler(*sensor, stages);
    if (status != OSTREL_OK)
        return status;
    computeCroppedArea(stages, geometry);
    reportFrameParams(geometry);
    store(params, geometry);
    return checkRepresentable(params, geometry);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
