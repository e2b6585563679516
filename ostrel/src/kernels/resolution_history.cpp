/* The two rules that carry crops back to source pixels: a history passed
 * through a kernel, and a sensor-side crop accumulated across a scaling
 * step. */
#include <ostrel/vorn_tamsu_utils.h>

#include "common/log.h"
#include "common/wrapping_int32.h"

namespace Ostrel {

namespace {

/* Arriving pixels of one direction in source pixels, in 1/1024 steps: the
 * source extent left after the crops so far, over the arriving size. */
int32_t sourcePerArriving(int32_t sourceSize, int32_t cropBefore, int32_t cropAfter, int32_t arriving)
{
    int32_t const kept = wrap32::sub(wrap32::sub(sourceSize, cropBefore), cropAfter);
    return wrap32::div(wrap32::mul(kept, 1024), arriving);
}

/* One edge of a kernel's crop, in source pixels, added to the total. */
int32_t growEdge(int32_t total, int32_t kernelCrop, int32_t scale)
{
    return wrap32::add(total, wrap32::shiftRight(wrap32::mul(kernelCrop, scale), 10));
}

/* One edge of a crop taken after a scaling step, in the pixels before it. */
int32_t accumulateEdge(int32_t total, int32_t crop, int32_t divisor, int32_t multiplier)
{
    int32_t const scaled = wrap32::div(wrap32::mul(wrap32::mul(crop, multiplier), 16), divisor);
    return wrap32::add(total, wrap32::shiftRight(scaled, 4));
}

} // namespace

ostrel_status_t VornTamsuUtils::passHistoryThroughKernel(vo_isp_vorn_resolution_info& history,
                                                         vo_rectangle const& kernelInputCrop, int32_t outputWidth,
                                                         int32_t outputHeight)
{
    if (history.output_width == 0 || history.output_height == 0)
        return OSTREL_ERR_INTERNAL;
    vo_rectangle& crop = history.input_crop;
    int32_t const hScale = sourcePerArriving(history.input_width, crop.left, crop.right, history.output_width);
    int32_t const vScale = sourcePerArriving(history.input_height, crop.top, crop.bottom, history.output_height);
    crop.left = growEdge(crop.left, kernelInputCrop.left, hScale);
    crop.right = growEdge(crop.right, kernelInputCrop.right, hScale);
    crop.top = growEdge(crop.top, kernelInputCrop.top, vScale);
    crop.bottom = growEdge(crop.bottom, kernelInputCrop.bottom, vScale);
    history.output_width = outputWidth;
    history.output_height = outputHeight;
    return OSTREL_OK;
}

void VornTamsuUtils::accumulateCrop(vo_rectangle& total, vo_rectangle const& crop, int divisor, int multiplier)
{
    if (divisor == 0) {
        /* Every scaling ratio is repaired to be non-zero before it gets
         * here; a zero can only come from a caller's own numbers. */
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Crop accumulation with a divisor of 0: crop not added");
        return;
    }
    total.left = accumulateEdge(total.left, crop.left, divisor, multiplier);
    total.top = accumulateEdge(total.top, crop.top, divisor, multiplier);
    total.right = accumulateEdge(total.right, crop.right, divisor, multiplier);
    total.bottom = accumulateEdge(total.bottom, crop.bottom, divisor, multiplier);
}

} // namespace Ostrel
