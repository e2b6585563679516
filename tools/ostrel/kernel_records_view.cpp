/* Run-kernel records made readable: one block per kernel, sizes written
 * as WxH and crops as (left, top, right, bottom). */
#include "kernel_records_view.h"

#include <cstdio>

namespace ostrel_tool {

namespace {

/* How many resolution infos a record carries: a count of 0 means one
 * record behind a non-null pointer (the execution-context generator). */
uint32_t infoCountOf(vo_isp_vorn_run_kernels const& kernel)
{
    // A null pointer means no infos, whatever the count says.
    if (!kernel.resolution_info)
        return 0;
    // Example: a count of 0 with a pointer gives 1; a count of 3 gives 3.
    return kernel.resolution_info_count == 0 ? 1 : kernel.resolution_info_count;
}

std::string cropText(vo_rectangle const& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

Json cropJson(vo_rectangle const& r)
{
    return Json{{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}};
}

Json resolutionJson(vo_isp_vorn_resolution_info const& r)
{
    return Json{{"input_width", r.input_width},         {"input_height", r.input_height},
                {"input_crop", cropJson(r.input_crop)}, {"output_width", r.output_width},
                {"output_height", r.output_height},     {"output_crop", cropJson(r.output_crop)}};
}

} // namespace

char const* enableLabel(int32_t enable)
{
    switch (enable) {
    case VO_ISP_KERNEL_BYPASS: return "BYPASS";
    case VO_ISP_KERNEL_ENABLED: return "ENABLED";
    case VO_ISP_KERNEL_DISABLED: return "DISABLED";
    // Any other value reads "NOT SUPPORTED"; callers print the number beside it.
    default: return "NOT SUPPORTED";
    }
}

void printKernelRecords(std::string const& title, vo_isp_vorn_program_group const& pg)
{
    // The header line always prints, even when run_kernels is null and no kernel follows.
    std::printf("%s: %u kernel%s, tuning mode %d\n", title.c_str(), pg.kernel_count, pg.kernel_count == 1 ? "" : "s",
                pg.tuning_mode);
    for (uint32_t i = 0; pg.run_kernels && i < pg.kernel_count; ++i) {
        vo_isp_vorn_run_kernels const& k = pg.run_kernels[i];
        std::printf("  kernel %u %s (%d)\n", k.kernel_uuid, enableLabel(k.enable), k.enable);
        std::printf("    stream_id %d\n", k.stream_id);
        std::printf("    metadata %u %u %u %u\n", k.metadata[0], k.metadata[1], k.metadata[2], k.metadata[3]);
        std::printf("    bpp in %d out %d\n", k.bpp_info.input_bpp, k.bpp_info.output_bpp);
        uint32_t const infos = infoCountOf(k);
        if (infos == 0)
            std::printf("    resolution info: none\n");
        // Infos come one per line, indexed from 0, each as input size and crop, then output size
        // and crop.
        for (uint32_t n = 0; n < infos; ++n) {
            vo_isp_vorn_resolution_info const& r = k.resolution_info[n];
            std::printf("    resolution info [%u]: in %s crop %s, out %s crop %s\n", n,
                        sizeText(r.input_width, r.input_height).c_str(), cropText(r.input_crop).c_str(),
                        sizeText(r.output_width, r.output_height).c_str(), cropText(r.output_crop).c_str());
        }
        // Without a history, the kernel's block ends here.
        if (!k.resolution_history) {
            std::printf("    history: none\n");
            continue;
        }
        vo_isp_vorn_resolution_info const& h = *k.resolution_history;
        // The history line shows the source size, its crop and the size arriving, but not the
        // output crop.
        std::printf("    history: source %s cropped %s, arrives %s\n", sizeText(h.input_width, h.input_height).c_str(),
                    cropText(h.input_crop).c_str(), sizeText(h.output_width, h.output_height).c_str());
    }
}

// Same records as printKernelRecords, for --json. "resolution_info" is null when there are none.
Json kernelRecordsJson(vo_isp_vorn_program_group const& pg)
{
    Json kernels = Json::array();
    for (uint32_t i = 0; pg.run_kernels && i < pg.kernel_count; ++i) {
        vo_isp_vorn_run_kernels const& k = pg.run_kernels[i];
        Json infos = nullptr;
        uint32_t const count = infoCountOf(k);
        if (count > 0) {
            infos = Json::array();
            for (uint32_t n = 0; n < count; ++n)
                infos.push_back(resolutionJson(k.resolution_info[n]));
        }
        // "resolution_info_count" is the raw stored count, so 0 can sit beside a one-element array
        // from the execution-context generator.
        kernels.push_back(Json{
            {"kernel_uuid", k.kernel_uuid},
            {"stream_id", k.stream_id},
            {"enable", k.enable},
            {"enable_label", enableLabel(k.enable)},
            {"metadata", Json::array({k.metadata[0], k.metadata[1], k.metadata[2], k.metadata[3]})},
            {"bpp", Json{{"input", k.bpp_info.input_bpp}, {"output", k.bpp_info.output_bpp}}},
            {"resolution_info_count", k.resolution_info_count},
            {"resolution_info", infos},
            {"resolution_history", k.resolution_history ? resolutionJson(*k.resolution_history) : Json(nullptr)},
        });
    }
    // kernel_count is reported as stored, even when run_kernels is null and "kernels" is empty.
    return Json{{"kernel_count", pg.kernel_count}, {"tuning_mode", pg.tuning_mode}, {"kernels", kernels}};
}

} // namespace ostrel_tool
