/* Text forms of the kernel records and of the imaging-graph nodes, for
 * the diagnostics call. */
#include <cstddef>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/kernel_graph_nodes.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/log.h"

namespace Ostrel {

namespace {

/* The one buffer every resInfoToStr answer lives in. */
constexpr std::size_t kResInfoTextSize = 256;
// Each resInfoToStr call overwrites this text, so an answer must be used before the next call. The
// dumps here use each answer inside its own log call.
char gResInfoText[kResInfoTextSize];

char const kHyphenLine[] = "-------------------------------------------------------";

/* How each enable state is written: in the record dump and in the
 * imaging-node dump. */
struct EnableLabel {
    int32_t value;
    char const* record;
    char const* imaging;
};
// Searched in order, first match wins. A value not in the table gets kInvalidEnable, whose value
// of -1 is never compared.
constexpr EnableLabel kEnableLabels[] = {
    {VO_ISP_KERNEL_BYPASS, "BYPASS", "[BYPASSED]"},
    {VO_ISP_KERNEL_ENABLED, "ENABLED", "[ENABLED]"},
    {VO_ISP_KERNEL_DISABLED, "DISABLED", "[DISABLED]"},
};
constexpr EnableLabel kInvalidEnable = {-1, "NOT SUPPORTED", "INVALID!!"};

EnableLabel const& enableLabel(int32_t value)
{
    for (EnableLabel const& label : kEnableLabels)
        if (label.value == value)
            return label;
    return kInvalidEnable;
}

/* One record in the imaging-node dump's own form, which unlike
 * resInfoToStr has a blank before "ow" and closing brackets. */
void dumpImagingResolution(char const* label, vo_isp_vorn_resolution_info const& r)
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR,
               "%s: (iw: %d ih: %d (l: %d, t: %d, r: %d, b: %d), ow: %d, oh: %d (l: %d, t: %d, r: %d, b: %d))", label,
               r.input_width, r.input_height, r.input_crop.left, r.input_crop.top, r.input_crop.right,
               r.input_crop.bottom, r.output_width, r.output_height, r.output_crop.left, r.output_crop.top,
               r.output_crop.right, r.output_crop.bottom);
}

void dumpOneKernel(vo_isp_vorn_run_kernels const& kernel)
{
    // The record dump writes the state's plain name followed by its number, where the imaging-node
    // dump writes the bracketed label alone.
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "kernel_uuid: %d [%s (%d)]", static_cast<int>(kernel.kernel_uuid),
               enableLabel(kernel.enable).record, kernel.enable);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "stream_id %d", kernel.stream_id);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "metadata: (%d %d %d %d)", static_cast<int>(kernel.metadata[0]),
               static_cast<int>(kernel.metadata[1]), static_cast<int>(kernel.metadata[2]),
               static_cast<int>(kernel.metadata[3]));
    // Resolution info is printed through dumpResInfo, which prints every counted entry, unlike the
    // imaging-node dump, which prints only the first.
    if (kernel.resolution_info)
        VornTamsuUtils::dumpResInfo(kernel);
    else
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res info: NULL");
    if (kernel.resolution_history)
        VornTamsuUtils::dumpResHistory(*kernel.resolution_history, "resolution_history");
    else
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res history: NULL");
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "bpp_info in:%d out:%d", kernel.bpp_info.input_bpp, kernel.bpp_info.output_bpp);
}

} // namespace

const char* VornTamsuUtils::resInfoToStr(vo_isp_vorn_resolution_info const& r)
{
    vo_cipr_snprintf_s(gResInfoText, kResInfoTextSize, kResInfoTextSize,
                       "(iw: %d ih: %d (l: %d, t: %d, r: %d, b: %d),ow: %d, oh: %d (l: %d, t: %d, r: %d, b: %d)",
                       r.input_width, r.input_height, r.input_crop.left, r.input_crop.top, r.input_crop.right,
                       r.input_crop.bottom, r.output_width, r.output_height, r.output_crop.left, r.output_crop.top,
                       r.output_crop.right, r.output_crop.bottom);
    return gResInfoText;
}

void VornTamsuUtils::dumpResHistory(vo_isp_vorn_resolution_info const& info, const char* name)
{
    // A null name prints as an empty label before the colon.
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s:%s", name ? name : "", resInfoToStr(info));
}

void VornTamsuUtils::dumpResInfo(vo_isp_vorn_run_kernels const& kernel)
{
    if (!kernel.resolution_info)
        return;
    // A count of zero still prints the one record the pointer points at, without an index. A count
    // of n prints entries 0 to n-1.
    if (kernel.resolution_info_count == 0) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res_info: %s", resInfoToStr(*kernel.resolution_info));
        return;
    }
    for (uint32_t i = 0; i < kernel.resolution_info_count; ++i)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res_info[%d]: %s", static_cast<int>(i),
                   resInfoToStr(kernel.resolution_info[i]));
}

void VornTamsuUtils::dumpKernels(vo_isp_vorn_run_kernels const* kernels, unsigned count)
{
    if (!kernels)
        return;
    // Separators go between records only, none before the first or after the last. A count of zero
    // prints nothing.
    for (unsigned i = 0; i < count; ++i) {
        if (i != 0)
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kHyphenLine);
        dumpOneKernel(kernels[i]);
    }
}

void VornTamsuUtils::dumpPortResHistoryMap(std::map<IGraphConfig*, vo_isp_vorn_resolution_info> const& map)
{
    // The heading is logged even when nobody listens. The per-entry lines, and the port names they
    // print, are built only when the log is heard.
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s", "dumpPortResHistoryMap");
    /* The generator dumps the whole table once per context, and the table
     * grows with the contexts: unheard, that would cost time that grows
     * with the square of the graph. */
    if (!runtime::logListening())
        return;
    for (auto const& entry : map)
        dumpResHistory(entry.second, GraphCameraUtil::print(entry.first).c_str());
}

// For nodes a and b with ports out and in, this gives "a:out->b:in".
std::string KernelLink::toStr() const { return srcNode + ":" + srcPort + "->" + dstNode + ":" + dstPort; }

int GraphUtil::dumpInnerNodeVisitor(BaseGraphNode* base, ImagingNodeType filter)
{
    if (!base)
        return OSTREL_ERR_INTERNAL; /* as every walk visitor answers a null node */
    // A node filtered out answers OK, so the walk goes on past it. IMAGING_ANY prints every node.
    if (filter != IMAGING_ANY && filter != base->type)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kHyphenLine);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "[%d]%s ", base->type, base->name.c_str());
    // Nodes of other kinds print only their type and name.
    if (base->type != IMAGING_KERNEL)
        return OSTREL_OK;

    /* Only imaging nodes are of the kernel kind. */
    auto const* const node = static_cast<ImagingNode const*>(base);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "kernel_uuid: %d %s", static_cast<int>(node->kernelValues.kernel_uuid),
               enableLabel(node->kernelValues.enable).imaging);
    vo_isp_vorn_run_kernels const* const record = node->runKernel;
    // A kernel without its record answers OSTREL_ERR_INTERNAL. traverseGraph treats that as an
    // interruption, so the walk ends here.
    if (!record) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "INVALID output!! Error");
        return OSTREL_ERR_INTERNAL;
    }
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "stream_id %d", record->stream_id);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "metadata: (%d %d %d %d)", static_cast<int>(record->metadata[0]),
               static_cast<int>(record->metadata[1]), static_cast<int>(record->metadata[2]),
               static_cast<int>(record->metadata[3]));
    // Only the first resolution_info entry is printed, whatever the record's count.
    if (record->resolution_info)
        dumpImagingResolution("res_info", record->resolution_info[0]);
    else
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res info: NULL");
    if (record->resolution_history)
        dumpImagingResolution("res_history", *record->resolution_history);
    else
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "res history: NULL");
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "bpp_info in:%d out:%d", record->bpp_info.input_bpp, record->bpp_info.output_bpp);
    return OSTREL_OK;
}

} // namespace Ostrel
