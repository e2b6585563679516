/* The resolution history at the start of a stream: a sensor with its CSI
 * receiver, a test pattern generator feeding the receiver, or a buffer
 * source feeding frames from memory. */
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "common/wrapping_int32.h"

namespace Ostrel {

namespace {

// Every source kind below looks up its output port under this name.
char const kSourcePort[] = "port_0";

/* The receiver's input stage: its pixel formatter, or else its
 * stream-to-memory stage. Null when it has neither. */
IGraphConfig const* csiInputStage(IGraphConfig const& receiver)
{
    // A pixel formatter is preferred; the stream-to-memory stage is only a fallback.
    IGraphConfig const* const formatter = receiver.getDescendantByString("vorn_pixelformatter:input");
    return formatter ? formatter : receiver.getDescendantByString("stream2mmio:input");
}

/* The crops of the sensor's stages and of the CSI receiver's input, in
 * pixel-array pixels. Each crop is taken after the stages before it have
 * scaled the frame, so it is scaled back by the inverse of their ratio.
 * Only the horizontal binning factor is used, in both directions. */
void accumulateSensorCrops(SensorModeInfo const& mode, vo_rectangle const& csiCrop, vo_rectangle& total)
{
    // Pixels after the scaler map back to pixel-array pixels by binningH * scalingDenom /
    // scalingNum.
    int32_t const afterScaler = wrap32::mul(mode.binningH, mode.scalingDenom);
    // The binner input crop is already in pixel-array pixels, so it is added at 1/1.
    VornTamsuUtils::accumulateCrop(total, mode.binnerIn.crop, 1, 1);
    // After binning, one pixel is binningH pixel-array pixels: binning 2 and a crop of 3 give
    // 3*2*16/1 = 96, >>4 = 6.
    VornTamsuUtils::accumulateCrop(total, mode.binnerOut.crop, 1, mode.binningH);
    VornTamsuUtils::accumulateCrop(total, mode.scalerIn.crop, 1, mode.binningH);
    // Binning 2 and scaler 1/2 give afterScaler 4, so a crop of 10 becomes 10*4*16/1 = 640, >>4 =
    // 40 pixel-array pixels.
    VornTamsuUtils::accumulateCrop(total, mode.scalerOut.crop, mode.scalingNum, afterScaler);
    // The receiver crop comes after the scaler as well, so it uses the same ratio.
    VornTamsuUtils::accumulateCrop(total, csiCrop, mode.scalingNum, afterScaler);
}

} // namespace

// The receiver is the node that owns the port this source port is connected to. Its input stage
// gives the input size and crop, and its output node gives the output size.
ostrel_status_t VornTamsuUtils::getCsiDimensions(IGraphConfig const& sourcePort, vo_isp_vorn_resolution_info& csi)
try {
    common::Entry const entryScope;
    // Reset first, so any field that is not read stays zero, e.g. the input side when the receiver
    // has neither input stage.
    csi = vo_isp_vorn_resolution_info{};
    IGraphConfig* peer = nullptr;
    ostrel_status_t status = GraphCameraUtil::portGetPeer(&sourcePort, &peer);
    if (status != OSTREL_OK) {
        /* Without the receiver there is no frame size to start from. */
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Source port %s has no peer, cannot find the CSI receiver",
                   GraphCameraUtil::print(&sourcePort).c_str());
        return status;
    }
    IGraphConfig const* const receiver = peer->getAncestor();
    // Returns OSTREL_OK with everything zero. passHistoryThroughKernel later returns
    // OSTREL_ERR_INTERNAL for a history with a zero output size.
    if (!receiver)
        return OSTREL_OK;

    // The input stage is optional; only its presence makes its size and crop required.
    if (IGraphConfig const* const input = csiInputStage(*receiver)) {
        vo_rectangle& crop = csi.input_crop;
        status = GraphCameraUtil::getDimensions(input, &csi.input_width, &csi.input_height, &crop.left, &crop.top,
                                                &crop.right, &crop.bottom);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get %s dimensions and crop",
                       GraphCameraUtil::print(input).c_str());
            return status;
        }
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s: %s", input->getName().c_str(), resInfoToStr(csi));
    }

    // The receiver's output node is required; without it the frame size the pipeline sees is
    // unknown.
    IGraphConfig const* const output = receiver->getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get output node for %s", GraphCameraUtil::print(receiver).c_str());
        return OSTREL_ERR_INTERNAL;
    }
    status = GraphCameraUtil::getDimensions(output, &csi.output_width, &csi.output_height, nullptr, nullptr, nullptr,
                                            nullptr);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get csi be output dimensions");
        return status;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s OUT w: %d, h: %d----", receiver->getName().c_str(), csi.output_width,
               csi.output_height);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// The input side is the full pixel array, and the crops of every sensor stage plus the receiver
// are gathered into it. The output size is what the receiver emits.
ostrel_status_t VornTamsuUtils::calculateSensorResolutionHistory(IGraphConfig const& source,
                                                                 vo_isp_vorn_resolution_info& history)
try {
    common::Entry const entryScope;
    std::string const name = source.getName();
    SensorModeInfo mode;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Calculating resolution history for source %s", name.c_str());
    ostrel_status_t status = getSensorModeInfo(source, mode);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get sensor mode information");
        return status;
    }
    // port_0 is found only after the mode is read, so a bad mode is reported before a missing
    // port.
    IGraphConfig const* const port = source.getDescendantByString(kSourcePort);
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find port_0- check node description");
        return OSTREL_ERR_INTERNAL;
    }
    vo_isp_vorn_resolution_info csi;
    if ((status = getCsiDimensions(*port, csi)) != OSTREL_OK)
        return status;

    // Start from the pixel array's own crop; e.g. a left crop of 8, binning 2 and a binner-output
    // left crop of 2 end at 8 + 4 = 12.
    history.input_width = mode.pixelArrayIn.width;
    history.input_height = mode.pixelArrayIn.height;
    history.input_crop = mode.pixelArrayIn.crop;
    // output_crop is always zero in a history that starts at a source.
    history.output_crop = vo_rectangle{};
    accumulateSensorCrops(mode, csi.input_crop, history.input_crop);
    // The output size is taken from the receiver, not from the sensor's scaler stage.
    history.output_width = csi.output_width;
    history.output_height = csi.output_height;

    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Resolution history for source %s DONE", name.c_str());
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "History %s", resInfoToStr(history));
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::calculateTPGResolutionHistory(IGraphConfig const& source,
                                                              vo_isp_vorn_resolution_info& history)
try {
    common::Entry const entryScope;
    IGraphConfig const* const port = source.getDescendantByString(kSourcePort);
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find TPG port_0- check node description");
        return OSTREL_ERR_INTERNAL;
    }
    /* The generator's own size only proves that its port is complete: the
     * frame the pipeline sees is what the receiver makes of it. */
    int32_t width = 0;
    int32_t height = 0;
    ostrel_status_t status = GraphCameraUtil::getDimensions(port, &width, &height, nullptr, nullptr, nullptr, nullptr);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get dimensions(width, height) for the source %s",
                   source.getName().c_str());
        return status;
    }
    vo_isp_vorn_resolution_info csi;
    if ((status = getCsiDimensions(*port, csi)) != OSTREL_OK)
        return status;
    // The history starts at the receiver's input stage, with its size and crop, not at the
    // generator.
    history = csi;
    history.output_crop = vo_rectangle{};
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Frames come straight from memory, so input and output are the same size and no crop is recorded.
ostrel_status_t VornTamsuUtils::calculateBufSrcResolutionHistory(IGraphConfig const& source,
                                                                 vo_isp_vorn_resolution_info& history)
try {
    common::Entry const entryScope;
    std::string const name = source.getName();
    IGraphConfig const* const port = source.getDescendantByString(kSourcePort);
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find %s port_0- check node description", name.c_str());
        return OSTREL_ERR_INTERNAL;
    }
    // The port's size is written into history at once, so an error here can still leave the output
    // size changed.
    ostrel_status_t const status = GraphCameraUtil::getDimensions(port, &history.output_width, &history.output_height,
                                                                  nullptr, nullptr, nullptr, nullptr);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get dimensions(width, height) for the source %s", name.c_str());
        return status;
    }
    history.input_width = history.output_width;
    history.input_height = history.output_height;
    history.input_crop = vo_rectangle{};
    history.output_crop = vo_rectangle{};
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Sensor and test pattern generator sources are matched by key, in that order. Any name that
// merely contains "buffer_src" counts as a buffer source.
ostrel_status_t VornTamsuUtils::sourceGetResolutionHistory(vo_isp_vorn_resolution_info& history,
                                                           IGraphConfig const& source)
try {
    common::Entry const entryScope;
    std::string const name = source.getName();
    uint32 const kind = ItemUID::str2key(name);
    ostrel_status_t status;
    if (kind == OSTREL_KEY_SENSOR) {
        status = calculateSensorResolutionHistory(source, history);
    } else if (kind == OSTREL_KEY_TPG) {
        status = calculateTPGResolutionHistory(source, history);
    } else if (name.find("buffer_src") != std::string::npos) {
        status = calculateBufSrcResolutionHistory(source, history);
    } else {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "No support for source of name: %s", name.c_str());
        // Any other source kind is an error, and the history is left untouched.
        status = OSTREL_ERR_NOT_IMPLEMENTED;
    }
    // A failure is logged here as well as inside the chosen method, so the source name always
    // appears with the error.
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get resolution history for source: %s", name.c_str());
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
