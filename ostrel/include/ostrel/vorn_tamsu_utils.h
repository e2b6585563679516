/* VornTamsuUtils: the kernel configuration records of a result graph.
 *
 * The class-level operations here need no object: reading a kernel's
 * values, resolutions and bits per pixel; passing a resolution history
 * through a kernel; the starting history of a stream at its source (a
 * sensor, a test pattern generator or a buffer source); and the dumps of
 * the records. Messages go to the diagnostics call with the tag
 * "OSTREL[XOS]". */
#ifndef OSTREL_VORN_TAMSU_UTILS_H
#define OSTREL_VORN_TAMSU_UTILS_H

#include <map>
#include <string>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_isp_kernel_records.h>

namespace Ostrel {

/* One stage of a sensor mode: the frame size and the crop applied there. */
struct SensorStageInfo {
    int32_t width = 0;
    int32_t height = 0;
    vo_rectangle crop{};
};

/* The geometry of one sensor mode, read from the source node: the pixel
 * array, the binner and the scaler, each with what enters and leaves it.
 * Only left and top crops are read; right and bottom copy them. */
struct SensorModeInfo {
    SensorStageInfo pixelArrayIn;
    SensorStageInfo pixelArrayOut;
    SensorStageInfo binnerIn;
    SensorStageInfo binnerOut;
    int32_t binningH = 1;
    int32_t binningV = 1;
    SensorStageInfo scalerIn;
    SensorStageInfo scalerOut;
    int32_t scalingNum = 1;   /* the scaler's output is its input */
    int32_t scalingDenom = 1; /* times scalingNum / scalingDenom */
};

class OSTREL_EXPORT VornTamsuUtils {
public:
    /* ---- Kernel values. `kernel` is a kernel node of a result graph. ---- */

    /* Each value only into a non-null pointer, in this order: metadata (the
     * comma-separated list; std::stoi's std::invalid_argument and
     * std::out_of_range pass to the caller; more than four values is
     * OSTREL_ERR_DATA), rcb (0 when missing), branch_point (0),
     * restore_point (-1), enabled (1), pal_uuid and id (a missing one is
     * logged and its status returned, the values before it stay written),
     * sink_port (-1). OSTREL_ERR_ARGUMENT for a null kernel. */
    static ostrel_status_t kernelGetValues(IGraphConfig const* kernel, int* palUuid, int* kernelId,
                                           uint32* metadata, int* enabled, int* rcb, int* branchPoint,
                                           int* sinkPort, int* restorePoint);
    /* The kernel's one resolution info: size and crop of its `input`,
     * size of its `output` and the output's crop (zero when any edge is
     * missing). OSTREL_ERR_ARGUMENT for a missing element or size, and for
     * null arguments. */
    static ostrel_status_t kernelGetResolutions(IGraphConfig const* kernel, vo_isp_vorn_resolution_info* info);
    /* The kernel's resolution info per output: the size and crop of its
     * `input` with, when `output` has a width, that size and crop under the
     * empty text, otherwise one record per child of `output` under the
     * child's name (an output edge that cannot be read gives a zero crop).
     * OSTREL_ERR_ARGUMENT for a missing element or size, or when no record
     * results. */
    static ostrel_status_t kernelGetResolutions(IGraphConfig const* kernel,
                                                std::map<std::string, vo_isp_vorn_resolution_info>& infos);
    /* The kernel's `input` has a width, and its `output` has a width or
     * holds anything at all (per-output elements). */
    static bool kernelHasResolutions(IGraphConfig const* kernel);
    /* `bpp` of the kernel's `input` and `output` into out.bpp_info; an
     * element without `bpp` gives 0, a missing element leaves the field.
     * Always OSTREL_OK. */
    static ostrel_status_t kernelGetBppInfo(IGraphConfig const& kernel, vo_isp_vorn_run_kernels& out);

    /* Passes `history` through a kernel that crops its input by
     * `kernelInputCrop` and delivers outputWidth x outputHeight: the crop is
     * scaled back into source pixels (in 1/1024 steps, 32-bit signed
     * arithmetic that wraps, shifts that keep the sign) and added to the
     * history's input crop; the output size becomes the given one. The
     * history's input size and output crop stay. OSTREL_ERR_INTERNAL,
     * nothing changed and nothing logged, when the history's output width
     * or height is 0: the caller names the failure. */
    static ostrel_status_t passHistoryThroughKernel(vo_isp_vorn_resolution_info& history,
                                                    vo_rectangle const& kernelInputCrop, int32_t outputWidth,
                                                    int32_t outputHeight);

    /* ---- The history at a stream's source. `source` is the source node
     * of a result graph, its port named port_0. ---- */

    /* The starting history of the stream that `source` feeds: a source
     * named `sensor`, `tpg`, or with "buffer_src" in its name.
     * OSTREL_ERR_NOT_IMPLEMENTED for any other source; otherwise the
     * status of the calculation. `history` may be partly written on
     * failure. */
    static ostrel_status_t sourceGetResolutionHistory(vo_isp_vorn_resolution_info& history, IGraphConfig const& source);
    /* The sensor's pixel array, binner and scaler. A missing
     * pixel_array:input stands for the source's own size; a missing
     * binner or scaler for factor 1 (zero factors of a scaler are
     * repaired to 1). A missing pixel_array:output, binner:input or
     * binner:output is logged and answered with OSTREL_OK, the later
     * stages left as they were; a scaler whose factors cannot be read
     * gives 1/1 and that read's status after the rest is read. */
    static ostrel_status_t getSensorModeInfo(IGraphConfig const& source, SensorModeInfo& info);
    /* Adds `crop`, measured after a scaling step, to `total` in the pixels
     * before it: each edge times multiplier times 16, divided by divisor,
     * shifted right by 4 (32-bit signed, wrapping). A zero divisor adds
     * nothing (and is logged). */
    static void accumulateCrop(vo_rectangle& total, vo_rectangle const& crop, int divisor, int multiplier);
    /* The CSI receiver that the source port feeds: the size and crop of its
     * vorn_pixelformatter:input (else stream2mmio:input; neither leaves
     * them 0) and the size of its `output`. The peer look-up's status when
     * the port has no peer (OSTREL_ERR_ARGUMENT without `peer` or for a
     * path that names nothing, OSTREL_ERR_NO_ENTRY for a disabled or
     * private port); OSTREL_OK with everything 0 when the peer has no
     * owner; OSTREL_ERR_INTERNAL without `output`; a failed size read's
     * status. */
    static ostrel_status_t getCsiDimensions(IGraphConfig const& sourcePort, vo_isp_vorn_resolution_info& csi);
    /* The sensor's history: the pixel array's input with every crop on the
     * way to the CSI receiver's output added in its pixels.
     * OSTREL_ERR_INTERNAL without port_0; otherwise the status of the
     * first failing step. */
    static ostrel_status_t calculateSensorResolutionHistory(IGraphConfig const& source,
                                                            vo_isp_vorn_resolution_info& history);
    /* A test pattern generator: the CSI receiver's input size and crop and
     * its output size. OSTREL_ERR_INTERNAL without port_0. */
    static ostrel_status_t calculateTPGResolutionHistory(IGraphConfig const& source, vo_isp_vorn_resolution_info& history);
    /* A buffer source: port_0's size in and out, no crop.
     * OSTREL_ERR_INTERNAL without port_0. */
    static ostrel_status_t calculateBufSrcResolutionHistory(IGraphConfig const& source,
                                                            vo_isp_vorn_resolution_info& history);

    /* ---- Dumps, through the diagnostics call. ---- */

    /* The twelve values of `info` as "(iw: 1 ih: 2 (l: 3, t: 4, r: 5, b: 6),ow: 7,
     * oh: 8 (l: 9, t: 10, r: 11, b: 12)" in one process-wide 256-byte
     * buffer: every call overwrites the text of the one before. */
    static const char* resInfoToStr(vo_isp_vorn_resolution_info const& info);
    /* "name:(iw: ...)", an error-level line. */
    static void dumpResHistory(vo_isp_vorn_resolution_info const& info, const char* name);
    /* The kernel's resolution infos, one line each. */
    static void dumpResInfo(vo_isp_vorn_run_kernels const& kernel);
    /* Every record: uuid and enable state, stream, metadata, resolution
     * infos, history, bits per pixel; a line of hyphens between records. */
    static void dumpKernels(vo_isp_vorn_run_kernels const* kernels, unsigned count);
    /* The history stored for each port, in map order. */
    static void dumpPortResHistoryMap(std::map<IGraphConfig*, vo_isp_vorn_resolution_info> const& map);
};

} // namespace Ostrel

#endif /* OSTREL_VORN_TAMSU_UTILS_H */
