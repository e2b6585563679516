/* What a kernel node of a result graph says about itself: its values, its
 * one resolution info and its bits per pixel. */
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/node_iterator.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

// True only when the key reads back as an int with an OK status, so this is a presence test for a
// numeric value; the value read is thrown away.
bool hasInt(IGraphConfig const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK;
}

} // namespace

// Every out-pointer may be null, and a null one is neither read nor written. Metadata is read in a
// call of its own, and all remaining fields come from one final call, which sets the result.
ostrel_status_t VornTamsuUtils::kernelGetValues(IGraphConfig const* kernel, int* palUuid, int* kernelId,
                                                uint32* metadata, int* enabled, int* rcb, int* branchPoint,
                                                int* sinkPort, int* restorePoint)
try {
    common::Entry const entryScope;
    if (!kernel)
        return OSTREL_ERR_ARGUMENT;
    /* The restore point is read before the values that can fail, as every
     * default is. A metadata list that cannot be used returns before it. */
    if (metadata) {
        std::string list;
        // When the node has no metadata string, *metadata is not written here, and the final call
        // passes nullptr for it, so the caller's value survives.
        if (kernel->getValue(OSTREL_KEY_METADATA, list) == OSTREL_OK) {
            // Only the metadata pointer is non-null, so a failure here leaves every other output
            // exactly as the caller passed it.
            ostrel_status_t const status = GraphCameraUtil::kernelGetValues(kernel, nullptr, nullptr, metadata, nullptr,
                                                                            nullptr, nullptr, nullptr);
            if (status != OSTREL_OK)
                return status;
        }
    }
    // -1 when the node has no restore-point value.
    if (restorePoint)
        *restorePoint = tree::readIntOr(*kernel, OSTREL_KEY_RESTORE_POINT, -1);
    // Metadata goes in as nullptr because it was settled above; the status of this call is the
    // status of the whole method.
    return GraphCameraUtil::kernelGetValues(kernel, palUuid, kernelId, nullptr, enabled, rcb, branchPoint, sinkPort);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Fills info field by field in order, so on an error return the input fields may already be
// written while the output fields are not.
ostrel_status_t VornTamsuUtils::kernelGetResolutions(IGraphConfig const* kernel, vo_isp_vorn_resolution_info* info)
try {
    common::Entry const entryScope;
    if (!kernel || !info)
        return OSTREL_ERR_ARGUMENT;
    std::string const name = kernel->getName();
    IGraphConfig const* const input = kernel->getDescendant(OSTREL_KEY_INPUT);
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't find input resolution info, check graph settings xml[%s]",
                   name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    vo_rectangle& inCrop = info->input_crop;
    // Input width, height and all four crop edges must read; any failure is reported as
    // OSTREL_ERR_ARGUMENT, whatever status getDimensions gave.
    if (GraphCameraUtil::getDimensions(input, &info->input_width, &info->input_height, &inCrop.left, &inCrop.top,
                                       &inCrop.right, &inCrop.bottom) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't get input resolution info for kernel %s", name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const output = kernel->getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't find output resolution info element for kernel");
        return OSTREL_ERR_ARGUMENT;
    }
    // Output size is required and read apart from the crop, so a crop that cannot be read does not
    // cost the size.
    if (GraphCameraUtil::getDimensions(output, &info->output_width, &info->output_height, nullptr, nullptr, nullptr,
                                       nullptr) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't get output resolution info dimensions for kernel");
        return OSTREL_ERR_ARGUMENT;
    }
    vo_rectangle& outCrop = info->output_crop;
    // The output crop is optional: if it does not read, it is reset to all zeros rather than left
    // half written.
    if (GraphCameraUtil::getDimensions(output, nullptr, nullptr, &outCrop.left, &outCrop.top, &outCrop.right,
                                       &outCrop.bottom) != OSTREL_OK)
        outCrop = vo_rectangle{};
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

/* The output half of one per-output record: size required, crop optional. */
bool readOutputHalf(IGraphConfig const& output, vo_isp_vorn_resolution_info& info)
{
    // Any fields this leaves half written do not matter, because the caller works on a copy and
    // drops it on false.
    if (GraphCameraUtil::getDimensions(&output, &info.output_width, &info.output_height, nullptr, nullptr, nullptr,
                                       nullptr) != OSTREL_OK)
        return false;
    vo_rectangle& crop = info.output_crop;
    if (GraphCameraUtil::getDimensions(&output, nullptr, nullptr, &crop.left, &crop.top, &crop.right, &crop.bottom) !=
        OSTREL_OK)
        crop = vo_rectangle{};
    return true;
}

} // namespace

// One record per output, each beginning with the same input half; outputs are keyed by port name,
// and a plain output gets the empty-string key.
ostrel_status_t VornTamsuUtils::kernelGetResolutions(IGraphConfig const* kernel,
                                                     std::map<std::string, vo_isp_vorn_resolution_info>& infos)
try {
    common::Entry const entryScope;
    if (!kernel)
        return OSTREL_ERR_ARGUMENT;
    std::string const name = kernel->getName();
    IGraphConfig const* const input = kernel->getDescendant(OSTREL_KEY_INPUT);
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't find input resolution node for kernel [%s] check graph settings xml",
                   name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    // Zero-initialised, so each copy starts with zero output fields before readOutputHalf fills
    // them.
    vo_isp_vorn_resolution_info inputHalf{};
    vo_rectangle& inCrop = inputHalf.input_crop;
    if (GraphCameraUtil::getDimensions(input, &inputHalf.input_width, &inputHalf.input_height, &inCrop.left,
                                       &inCrop.top, &inCrop.right, &inCrop.bottom) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't get input resolution details for kernel %s", name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const output = kernel->getDescendant(OSTREL_KEY_OUTPUT);
    if (!output) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't find output resolution node for kernel [%s] check graph settings xml",
                   name.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    // Records already added stay in infos when a later port fails, and infos[port] overwrites any
    // entry with the same key.
    auto addRecord = [&](IGraphConfig const& element, std::string const& port) {
        vo_isp_vorn_resolution_info info = inputHalf;
        if (!readOutputHalf(element, info)) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: couldn't get output resolution info dimensions for kernel [%s]",
                       name.c_str());
            return false;
        }
        infos[port] = info;
        return true;
    };
    // An output with its own width is a single output. Otherwise each descendant is one port, e.g.
    // children port_0 and port_1 give the keys "port_0" and "port_1".
    if (hasInt(*output, OSTREL_KEY_WIDTH)) {
        if (!addRecord(*output, std::string()))
            return OSTREL_ERR_ARGUMENT;
    } else {
        // The cast only satisfies NodeIterator's non-const constructor; the loop only reads the
        // children.
        NodeIterator it(const_cast<IGraphConfig*>(output));
        for (IGraphConfig* child = it.iterateDescendants(); child; child = it.iterateDescendants())
            if (!addRecord(*child, child->getName()))
                return OSTREL_ERR_ARGUMENT;
    }
    // An output with no width and no descendants adds nothing and ends in OSTREL_ERR_ARGUMENT.
    return infos.empty() ? OSTREL_ERR_ARGUMENT : OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Checks the same shape the map overload needs, but only that the keys exist; true does not
// promise that every getDimensions call there succeeds.
bool VornTamsuUtils::kernelHasResolutions(IGraphConfig const* kernel)
try {
    common::Entry const entryScope;
    if (!kernel)
        return false;
    IGraphConfig const* const input = kernel->getDescendant(OSTREL_KEY_INPUT);
    IGraphConfig const* const output = kernel->getDescendant(OSTREL_KEY_OUTPUT);
    return input && hasInt(*input, OSTREL_KEY_WIDTH) && output &&
           (hasInt(*output, OSTREL_KEY_WIDTH) || output->getDescendantCount() > 0);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

// A missing input or output node leaves its bpp field untouched; a node without a bpp value gives
// 0. The method always returns OSTREL_OK unless memory runs out.
ostrel_status_t VornTamsuUtils::kernelGetBppInfo(IGraphConfig const& kernel, vo_isp_vorn_run_kernels& out)
try {
    common::Entry const entryScope;
    if (IGraphConfig const* const input = kernel.getDescendant(OSTREL_KEY_INPUT))
        out.bpp_info.input_bpp = tree::readIntOr(*input, OSTREL_KEY_BPP, 0);
    if (IGraphConfig const* const output = kernel.getDescendant(OSTREL_KEY_OUTPUT))
        out.bpp_info.output_bpp = tree::readIntOr(*output, OSTREL_KEY_BPP, 0);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
