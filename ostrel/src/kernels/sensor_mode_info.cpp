/* The geometry of a sensor mode: pixel array, binner and scaler, read from
 * the source node of a result graph. */
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

/* Size and left/top crop of `node` into `stage`; a sensor stage is cropped
 * symmetrically, so right and bottom copy left and top. */
ostrel_status_t readSymmetricStage(IGraphConfig const* node, SensorStageInfo& stage)
{
    vo_rectangle& crop = stage.crop;
    ostrel_status_t const status =
        GraphCameraUtil::getDimensions(node, &stage.width, &stage.height, &crop.left, &crop.top, nullptr, nullptr);
    if (status != OSTREL_OK)
        return status;
    // Only left and top are read, so e.g. left 8 and top 4 give right 8 and bottom 4.
    crop.right = crop.left;
    crop.bottom = crop.top;
    return OSTREL_OK;
}

// Writes the size only; the stage's crop keeps whatever it held.
void takeSize(SensorStageInfo& stage, int32_t width, int32_t height)
{
    stage.width = width;
    stage.height = height;
}

/* Step 2: the pixel array, or the source's own size when it has none.
 * `done` is set when the mode ends here without an error status. */
ostrel_status_t readPixelArray(IGraphConfig const& source, int32_t width, int32_t height, SensorModeInfo& info,
                               bool& done)
{
    IGraphConfig const* const input = source.getDescendant(ItemUID({OSTREL_KEY_PIXEL_ARRAY, OSTREL_KEY_INPUT}));
    // Both pixel-array stages take the source's own size, and pixelArrayIn's crop is not written
    // on this path.
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Warning, no pixel_array, make sure source has no pixel array. Defaulting to "
                                          "sensor dimensions.");
        takeSize(info.pixelArrayIn, width, height);
        takeSize(info.pixelArrayOut, width, height);
        return OSTREL_OK;
    }
    ostrel_status_t status = readSymmetricStage(input, info.pixelArrayIn);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get pixel array dimensions");
        return status;
    }
    IGraphConfig const* const output = source.getDescendant(ItemUID({OSTREL_KEY_PIXEL_ARRAY, OSTREL_KEY_OUTPUT}));
    // Logged as an error, but the mode still ends with OSTREL_OK; the binner and scaler stages are
    // not read at all.
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get pixel_array:output");
        done = true;
        return OSTREL_OK;
    }
    // Only the output size is read; pixelArrayOut's crop is never set in this function.
    status = GraphCameraUtil::getDimensions(output, &info.pixelArrayOut.width, &info.pixelArrayOut.height, nullptr,
                                            nullptr, nullptr, nullptr);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get pixel array output dimensions");
    return status;
}

/* Step 3: the binner, or factor 1 without one. */
ostrel_status_t readBinner(IGraphConfig const& source, SensorModeInfo& info, bool& done)
{
    // Crops are zeroed first so that a mode with no binner, or one that stops early, adds nothing
    // for them in accumulateSensorCrops.
    info.binnerIn.crop = vo_rectangle{};
    info.binnerOut.crop = vo_rectangle{};
    IGraphConfig const* const binner = source.getDescendant(OSTREL_KEY_BINNER);
    if (!binner) {
        // Without a binner, binnerIn takes the pixel array's output size and both factors are 1,
        // which leaves crops unscaled.
        takeSize(info.binnerIn, info.pixelArrayOut.width, info.pixelArrayOut.height);
        info.binningH = 1;
        info.binningV = 1;
        return OSTREL_OK;
    }
    ostrel_status_t status = GraphCameraUtil::sensorGetBinningFactor(binner, info.binningH, info.binningV);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Couldn't get binning factor");
        return status;
    }
    // Only a warning: the mode goes on, and accumulateSensorCrops uses binningH for both
    // directions.
    if (info.binningH != info.binningV)
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Sensor mode specifies different binning factor for horizontal and vertical."
                                          "this is not supported, resolution history will be wrong ");
    IGraphConfig const* const input = binner->getDescendant(OSTREL_KEY_INPUT);
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get binner:input");
        // Ends the mode with OSTREL_OK through done, so the scaler stage is never read.
        done = true;
        return OSTREL_OK;
    }
    if ((status = readSymmetricStage(input, info.binnerIn)) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get binner input dimensions and crop");
        return status;
    }
    IGraphConfig const* const output = binner->getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get binner:output");
        done = true;
        return OSTREL_OK;
    }
    // The output read's status is returned as the binner result, error or not.
    if ((status = readSymmetricStage(output, info.binnerOut)) != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get binner output dimensions and crop");
    return status;
}

/* The scaler's factors, zero ones repaired to 1. A failed read gives 1/1
 * and its status, which becomes the result of the whole mode. */
ostrel_status_t readScalingFactors(IGraphConfig const& scaler, SensorModeInfo& info)
{
    ostrel_status_t const status = GraphCameraUtil::sensorGetScalingFactor(&scaler, info.scalingNum, info.scalingDenom);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Warning: Couldn't get scaling factor: Default to 1/1");
        info.scalingNum = 1;
        info.scalingDenom = 1;
        return status;
    }
    // scalingNum becomes the divisor of the last crop steps in accumulateSensorCrops, so a zero
    // must not survive; scalingDenom is repaired the same way.
    if (info.scalingDenom == 0) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Scaling Denominator is 0! Wrong setting! Set to 1");
        info.scalingDenom = 1;
    }
    if (info.scalingNum == 0) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Scaling Numerator is 0! Wrong setting! Set to 1");
        info.scalingNum = 1;
    }
    return OSTREL_OK;
}

/* Step 4: the scaler, or 1/1 at the binner's output size without one. */
ostrel_status_t readScaler(IGraphConfig const& source, SensorModeInfo& info)
{
    // Zeroed up front, so a missing scaler or scaler stage adds no crop later.
    info.scalerIn.crop = vo_rectangle{};
    info.scalerOut.crop = vo_rectangle{};
    IGraphConfig const* const scaler = source.getDescendant(OSTREL_KEY_SCALER);
    if (!scaler) {
        // Without a scaler, both stages take the binner's output size at a 1/1 ratio.
        takeSize(info.scalerIn, info.binnerOut.width, info.binnerOut.height);
        takeSize(info.scalerOut, info.binnerOut.width, info.binnerOut.height);
        info.scalingNum = 1;
        info.scalingDenom = 1;
        return OSTREL_OK;
    }
    // The factor status is kept and the stages are still read; it becomes the result unless a
    // stage read fails first.
    ostrel_status_t const result = readScalingFactors(*scaler, info);
    IGraphConfig const* const input = scaler->getDescendant(OSTREL_KEY_INPUT);
    // A missing input is logged but not an error of its own: scalerIn keeps its earlier values and
    // the factor status is returned.
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get scaler:input");
        return result;
    }
    ostrel_status_t status = readSymmetricStage(input, info.scalerIn);
    if (status != OSTREL_OK) {
        /* The same words as for the output: the input's own are not known. */
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get scaler output dimensions and crop");
        return status;
    }
    IGraphConfig const* const output = scaler->getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get scaler:output");
        return result;
    }
    if ((status = readSymmetricStage(output, info.scalerOut)) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get scaler output dimensions and crop");
        return status;
    }
    return result;
}

} // namespace

// Stages are read in order: pixel array, then binner, then scaler. Each later stage without its
// own node takes its size from the stage before it (binnerIn from pixelArrayOut, the scaler from
// binnerOut).
ostrel_status_t VornTamsuUtils::getSensorModeInfo(IGraphConfig const& source, SensorModeInfo& info)
try {
    common::Entry const entryScope;
    int32_t width = 0;
    int32_t height = 0;
    // This size is used only when the source has no pixel array.
    ostrel_status_t status =
        GraphCameraUtil::getDimensions(&source, &width, &height, nullptr, nullptr, nullptr, nullptr);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get dimensions(width, height) for the source %s",
                   source.getName().c_str());
        GraphCameraUtil::dumpNodeTree(&source, 1);
        return status;
    }
    bool done = false;
    // done means an earlier stage ended the mode with OSTREL_OK, and the later stages are left
    // unread.
    if ((status = readPixelArray(source, width, height, info, done)) != OSTREL_OK || done)
        return status;
    if ((status = readBinner(source, info, done)) != OSTREL_OK || done)
        return status;
    return readScaler(source, info);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
