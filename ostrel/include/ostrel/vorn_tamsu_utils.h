/* VornTamsuUtils: the kernel configuration records of a result graph.
 *
 * An object initialised with a result graph chooses the generator: graphs
 * of hardware generation 6 or later, and graphs whose program groups hold
 * kernel links, go to the embedded GraphUtil, whose records and queries it
 * forwards; all others get one array of run-kernel records per execution
 * context, built here (the contexts chained along the streams that feed
 * pixel-data sinks, upstream contexts first), and a copy per program
 * group. The records belong to the object until it is initialised again or
 * destroyed, and the result graph must outlive it. Its operations answer
 * OSTREL_ERR_NO_MEMORY (or their documented default) when memory runs out
 * and never throw, except where a graph text is converted to a number as
 * noted.
 *
 * The class-level operations need no object: reading a kernel's
 * values, resolutions and bits per pixel; passing a resolution history
 * through a kernel; the starting history of a stream at its source (a
 * sensor, a test pattern generator or a buffer source); and the dumps of
 * the records. Messages go to the diagnostics call with the tag
 * "OSTREL[XOS]". */
#ifndef OSTREL_VORN_TAMSU_UTILS_H
#define OSTREL_VORN_TAMSU_UTILS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/exec_ctx_kernels.h>
#include <ostrel/graph_config.h>
#include <ostrel/graph_util.h>
#include <ostrel/isp_utils.h>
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
    /* `groupByStreamId` chooses the attribute that groups program groups
     * into contexts when counting them: stream_id, else exec_ctx_id. The
     * lists are populated, chained and queried by stream_id; graphs where
     * the two disagree are not handled. */
    explicit VornTamsuUtils(bool groupByStreamId);
    ~VornTamsuUtils();
    VornTamsuUtils(VornTamsuUtils const&) = delete;
    VornTamsuUtils& operator=(VornTamsuUtils const&) = delete;

    /* Chooses the generator for the graph that `graph` belongs to and
     * builds its records; a second call first releases what the first
     * built. OSTREL_ERR_ARGUMENT for a null graph or root,
     * OSTREL_ERR_INTERNAL when the generation utilities cannot be made;
     * otherwise the status of GraphUtil::init or of
     * generateKernelListsForExecCtxs (the lists built so far stay until the
     * next initialisation). */
    ostrel_status_t initTamsuUtils(IGraphConfig const* graph);

    /* The kernels of one context (of one subgraph with GraphUtil):
     * kernel_count 0 when there are none. */
    void getProgramGroup(int execCtxId, vo_isp_vorn_program_group& pg);
    /* The kernels of one program group, record `id` of each kernel a copy
     * of that kernel's record in its context. OSTREL_ERR_ARGUMENT for null,
     * an unknown program group or context; OSTREL_ERR_DATA for a kernel
     * without pal_uuid or id, or an id outside the group's array (nothing
     * is written there). */
    ostrel_status_t getProgramGroup(IGraphConfig const* programGroup, vo_isp_vorn_program_group& pg);
    /* Logs the records of one context. */
    void dumpKernels(int execCtxId);

    /* ---- Questions about the graph; they read the result graph. ---- */

    /* The stream ids of the sinks (`fromSinks`) or of the processing nodes
     * (compute blocks from generation 7 on, else program groups), first
     * seen first, each once. Always OSTREL_OK. */
    ostrel_status_t getStreamIds(std::vector<int>& ids, bool fromSinks) const;
    /* Appends to `values` the integer `attributeKey` of every child of the
     * root of type `nodeType` that has it, unless `values` holds it
     * already. Always OSTREL_OK. */
    ostrel_status_t collectNodesIntAttribute(std::vector<int>& values, unsigned attributeKey, unsigned nodeType) const;
    /* Per stream, (pg_id, cipf:rbm) of each processing node; a missing value
     * is warned about and taken as 0 (the text "0"). Always OSTREL_OK. */
    ostrel_status_t getRoutingInfo(RoutingInfoMap& routing);
    /* The MBR limits of `streamId` from mbr_data: the value's 56
     * comma-separated numbers, row after row. OSTREL_ERR_INTERNAL before
     * initialisation or for null; OSTREL_ERR_DATA without mbr_data, without
     * the stream, for a value that ends before the seventh row, and for
     * fewer than 56 numbers that are not whole rows (nothing is filled).
     * `*limits` is zeroed first. A piece that is not a number (an empty one
     * between two commas included) raises std::invalid_argument, one out
     * of range std::out_of_range, from std::stof. */
    ostrel_status_t getMbrData(int streamId, vo_view_mbr_limits_t* limits);
    /* The history entering the last context populated (GraphUtil's source
     * history when that generator is in use). Always OSTREL_OK. */
    ostrel_status_t getSourceResolutionHistory(vo_isp_vorn_resolution_info& history);
    /* The cmc_tag of the source (sensor, else buffer_src0).
     * OSTREL_ERR_INTERNAL before initialisation or without a source (cmcId
     * untouched), OSTREL_ERR_DATA without a tag. */
    ostrel_status_t getSensorCmcId(std::string& cmcId);
    /* The source's conversion gain, taken only when both conversion_gain
     * and dol_mode are non-empty texts (else 1.0 and an empty mode).
     * OSTREL_ERR_INTERNAL before initialisation or without a source. A gain
     * text that is not a number raises std::invalid_argument or
     * std::out_of_range from std::stof. */
    ostrel_status_t getDolInfo(float& conversionGain, std::string& dolMode);

    /* ---- The generator's steps, also callable ---- */

    /* Reads the generation; true from generation 6 on. */
    bool detectNewGraphVersion();
    /* True (and the version taken as 6) when a program group has a klink. */
    bool nodesHaveKernelLinks();
    ostrel_status_t generateKernelListsForExecCtxs();
    /* Per context feeding a pixel-data sink, the contexts upstream of it;
     * a context reached again ends the chain that reaches it. */
    ostrel_status_t getStreamChains(StreamChainMap& chains);
    /* The stream id of what feeds the input port of context `ctx`, and that
     * feeding port; -1 when there is none. */
    int getUpstreamStreamId(int ctx, IGraphConfig** port);
    ostrel_status_t createPerPgKernelListStructures(IGraphConfig const* programGroup, unsigned count);
    ostrel_status_t createKernelListStructures();
    ostrel_status_t populateKernelArray(int ctx, vo_isp_vorn_run_kernels* kernels, unsigned poolIndex,
                                        PortHistoryMap& portHistories);
    ostrel_status_t handleSinkPort(KernelInfo& info, IGraphConfig const* programGroup,
                                   std::vector<int>& disabledKernels, int index);
    ostrel_status_t getResHistoryForIntermediatePg(IGraphConfig const* programGroup,
                                                   vo_isp_vorn_resolution_info& history, PortHistoryMap& portHistories);
    /* The generation's settings whose kernel_uuid matches, in order. */
    static void applyKernelConfigs(std::vector<KernelConfigContainer> const& configs, vo_isp_vorn_run_kernels& kernel);
    /* OSTREL_ERR_DATA unless the ids summed to 0 + 1 + ... + (count - 1). */
    static ostrel_status_t kernelIdSanityCheck(unsigned idSum, unsigned count);
    void deleteKernelInfo();

    /* ---- Kernel values. `kernel` is a kernel node of a result graph. ---- */

    /* Each value only into a non-null pointer, in this order: metadata (the
     * comma-separated list; std::stoi's std::invalid_argument and
     * std::out_of_range pass to the caller; more than four values is
     * OSTREL_ERR_DATA), rcb (0 when missing), branch_point (0),
     * restore_point (-1), enabled (1), pal_uuid and id (a missing one is
     * logged and its status returned, the values before it stay written),
     * sink_port (-1). OSTREL_ERR_ARGUMENT for a null kernel. */
    static ostrel_status_t kernelGetValues(IGraphConfig const* kernel, int* palUuid, int* kernelId, uint32* metadata,
                                           int* enabled, int* rcb, int* branchPoint, int* sinkPort, int* restorePoint);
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
    static ostrel_status_t calculateTPGResolutionHistory(IGraphConfig const& source,
                                                         vo_isp_vorn_resolution_info& history);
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

    std::map<int, unsigned> execCtxIndex; /* context id -> its pool */
    std::vector<ResolutionMemPool> resolutionPools;
    std::map<IGraphConfig const*, KernelGroupInfo> pgKernels;
    std::map<int, KernelGroupInfo> execCtxKernels;
    vo_isp_vorn_resolution_info inputHistory{};
    IGraphConfig* root = nullptr; /* not owned; null until initialised */
    bool groupByStreamId = true;
    GraphUtil graphUtil; /* in use while its root is set */
    GdfVersion version = GDF_VERSION_UNSUPPORTED;
    std::shared_ptr<IspUtils> ispUtils;
    /* The program groups of each stream id, in graph order, gathered once
     * per generation so that no step walks the whole graph per context. */
    std::map<int, std::vector<IGraphConfig*>> streamPgs;
    IGraphConfig* missingStreamPg = nullptr; /* the first program group without stream_id */

private:
    ostrel_status_t indexProgramGroups();
    IGraphConfig* contextInputPort(int ctx);
    int indexedUpstreamStreamId(int ctx, IGraphConfig** port);
    ostrel_status_t populateIndexedContext(int ctx, vo_isp_vorn_run_kernels* kernels, unsigned poolIndex,
                                           PortHistoryMap& portHistories);
    ostrel_status_t contextInputHistory(int ctx, IGraphConfig* chainPort, IGraphConfig* source,
                                        PortHistoryMap& portHistories);
    ostrel_status_t fillKernelRecords(IGraphConfig* pg, int streamId, vo_isp_vorn_run_kernels* kernels,
                                      unsigned poolIndex, unsigned offset, std::map<int, KernelInfo>& infos,
                                      std::vector<int>& disabledKernels, unsigned& count);
    void releaseGraphUtil();
};

} // namespace Ostrel

#endif /* OSTREL_VORN_TAMSU_UTILS_H */
