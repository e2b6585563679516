/* Built as C: the kernel record header must serve C callers, and its
 * layout checks must hold for the C compiler as well. The function fills
 * records by field name so that a test can read them back at the binding
 * byte offsets. */
#include <string.h>

#include <ostrel/vo_isp_kernel_records.h>

void kernel_records_fill_from_c(vo_isp_vorn_run_kernels* kernel, vo_isp_vorn_resolution_info* info,
                                vo_isp_vorn_program_group* group, vo_view_mbr_limits_t* limits)
{
    int row, column;

    memset(kernel, 0, sizeof *kernel);
    kernel->stream_id = 3;
    kernel->kernel_uuid = 0x9173u;
    kernel->enable = VO_ISP_KERNEL_DISABLED;
    kernel->resolution_info = info;
    kernel->resolution_history = info + 1;
    kernel->metadata[0] = 11;
    kernel->metadata[3] = 14;
    kernel->bpp_info.input_bpp = 10;
    kernel->bpp_info.output_bpp = 12;
    kernel->resolution_info_count = 2;

    info->input_width = 4208;
    info->input_height = 3120;
    info->input_crop.left = 24;
    info->input_crop.bottom = 390;
    info->output_width = 1920;
    info->output_height = 1080;
    info->output_crop.top = 7;
    info->output_crop.bottom = 9;

    group->kernel_count = 1;
    group->run_kernels = kernel;
    group->tuning_mode = 2;

    for (row = 0; row < VO_VIEW_MBR_ROWS; ++row)
        for (column = 0; column < VO_VIEW_MBR_COLUMNS; ++column)
            limits->values[row][column] = (float)(row * 10 + column);
}
