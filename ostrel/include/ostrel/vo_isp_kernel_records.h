/* The kernel configuration records that the host hands on to the ISP's
 * configuration library: per program group an array of run-kernel records,
 * each with its resolution info (what the kernel does to sizes and crops)
 * and its resolution history (how the frame reaching it was cut and scaled
 * from the source).
 *
 * These are plain C structures usable from C and C++. Their layout on a
 * 64-bit little-endian target (natural alignment, padding included) is
 * shared with the consumer, which reads the fields at these offsets; the
 * checks at the end of this header stop a build whose layout differs. */
#ifndef OSTREL_VO_ISP_KERNEL_RECORDS_H
#define OSTREL_VO_ISP_KERNEL_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixels cut away at each edge. */
typedef struct vo_rectangle {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} vo_rectangle;

/* As a kernel's resolution info: the sizes and crops the settings give the
 * kernel's `input` and `output`. As a resolution history at a point of the
 * pipeline: input_* is the frame at the start of the chain (normally the
 * source), input_crop the total crop applied since, in those pixels;
 * output_* the frame arriving here; output_crop is carried along from the
 * source, where it is zero. */
typedef struct vo_isp_vorn_resolution_info {
    int32_t input_width;
    int32_t input_height;
    vo_rectangle input_crop;
    int32_t output_width;
    int32_t output_height;
    vo_rectangle output_crop;
} vo_isp_vorn_resolution_info;

/* Bits per pixel of a kernel's `input` and `output` elements. */
typedef struct vo_isp_vorn_bpp_info {
    int32_t input_bpp;
    int32_t output_bpp;
} vo_isp_vorn_bpp_info;

/* Values of vo_isp_vorn_run_kernels.enable; any other value is invalid. */
#define VO_ISP_KERNEL_BYPASS 0 /* present, passes the data through */
#define VO_ISP_KERNEL_ENABLED 1
#define VO_ISP_KERNEL_DISABLED 2

/* Number of metadata words of a kernel. */
#define VO_ISP_KERNEL_METADATA_COUNT 4

/* One kernel of a program group. The pointers refer to records owned by
 * the generator that made this one; the caller never frees them. */
typedef struct vo_isp_vorn_run_kernels {
    int32_t stream_id;    /* stream of the kernel's program group */
    uint32_t kernel_uuid; /* the kernel's pal_uuid */
    int32_t enable;       /* VO_ISP_KERNEL_* */
    /* Null when the kernel has no resolution info. */
    vo_isp_vorn_resolution_info* resolution_info;
    /* The history at the kernel's input. */
    vo_isp_vorn_resolution_info* resolution_history;
    uint32_t metadata[VO_ISP_KERNEL_METADATA_COUNT];
    vo_isp_vorn_bpp_info bpp_info;
    /* 0: resolution_info is null or points at one record; n >= 1: n records
     * (one per kernel output) are allocated behind it. */
    uint32_t resolution_info_count;
    /* The consumer's; never read here and always zero. Eight-byte words so
     * that the field starts where the consumer expects it. */
    uint64_t reserved[2];
} vo_isp_vorn_run_kernels;

/* The kernels of one program group or stream. Only these three fields are
 * written. */
typedef struct vo_isp_vorn_program_group {
    uint32_t kernel_count;
    vo_isp_vorn_run_kernels* run_kernels; /* kernel_count consecutive records */
    int32_t tuning_mode;
} vo_isp_vorn_program_group;

#define VO_VIEW_MBR_ROWS 7
#define VO_VIEW_MBR_COLUMNS 8

/* The MBR limits of a stream, filled row after row from the settings. */
typedef struct vo_view_mbr_limits_t {
    float values[VO_VIEW_MBR_ROWS][VO_VIEW_MBR_COLUMNS];
} vo_view_mbr_limits_t;

#ifdef __cplusplus
}
#define VO_ISP_LAYOUT_CHECK(condition, message) static_assert(condition, message)
#else
#define VO_ISP_LAYOUT_CHECK(condition, message) _Static_assert(condition, message)
#endif

/* The binding layout. */
VO_ISP_LAYOUT_CHECK(sizeof(vo_rectangle) == 16, "vo_rectangle is 16 bytes");
VO_ISP_LAYOUT_CHECK(offsetof(vo_rectangle, bottom) == 12, "vo_rectangle.bottom at 12");
VO_ISP_LAYOUT_CHECK(sizeof(vo_isp_vorn_resolution_info) == 48, "vo_isp_vorn_resolution_info is 48 bytes");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_resolution_info, input_crop) == 8, "input_crop at 8");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_resolution_info, output_width) == 24, "output_width at 24");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_resolution_info, output_height) == 28, "output_height at 28");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_resolution_info, output_crop) == 32, "output_crop at 32");
VO_ISP_LAYOUT_CHECK(sizeof(vo_isp_vorn_run_kernels) == 80, "vo_isp_vorn_run_kernels is 80 bytes");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, kernel_uuid) == 4, "kernel_uuid at 4");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, enable) == 8, "enable at 8");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, resolution_info) == 16, "resolution_info at 16");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, resolution_history) == 24, "resolution_history at 24");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, metadata) == 32, "metadata at 32");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, bpp_info) == 48, "bpp_info at 48");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, bpp_info) + offsetof(vo_isp_vorn_bpp_info, output_bpp) == 52,
                    "bpp_info.output_bpp at 52");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, resolution_info_count) == 56, "resolution_info_count at 56");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_run_kernels, reserved) == 64, "reserved at 64");
VO_ISP_LAYOUT_CHECK(sizeof(((vo_isp_vorn_run_kernels*)0)->reserved) == 16, "reserved is 16 bytes");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_program_group, kernel_count) == 0, "kernel_count at 0");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_program_group, run_kernels) == 8, "run_kernels at 8");
VO_ISP_LAYOUT_CHECK(offsetof(vo_isp_vorn_program_group, tuning_mode) == 16, "tuning_mode at 16");
VO_ISP_LAYOUT_CHECK(sizeof(vo_view_mbr_limits_t) == 224, "vo_view_mbr_limits_t is 224 bytes");

#undef VO_ISP_LAYOUT_CHECK

#endif /* OSTREL_VO_ISP_KERNEL_RECORDS_H */
