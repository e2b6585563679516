/* The sensor frame parameters that the host hands to the image-quality
 * library: which part of the sensor's pixel array ends up in a frame and
 * how it was scaled on the way. GraphWelkoUtil (graph_welko_util.h) fills
 * the record from a result graph.
 *
 * A plain C structure usable from C and C++. Its 12-byte layout belongs to
 * the consumer; the checks at the end of this header stop a build whose
 * layout differs. Values wider than a field are stored truncated to it. */
#ifndef OSTREL_VO_WELKO_FRAME_PARAMS_H
#define OSTREL_VO_WELKO_FRAME_PARAMS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vo_welko_frame_params {
    uint16_t horizontal_crop_offset; /* first pixel-array column of the cropped area */
    uint16_t vertical_crop_offset;   /* first pixel-array row of the cropped area */
    uint16_t cropped_image_width;    /* in pixel-array pixels */
    uint16_t cropped_image_height;
    uint8_t horizontal_scaling_numerator;
    uint8_t horizontal_scaling_denominator;
    uint8_t vertical_scaling_numerator;
    uint8_t vertical_scaling_denominator;
} vo_welko_frame_params;

#ifdef __cplusplus
}
#define VO_WELKO_LAYOUT_CHECK(condition, message) static_assert(condition, message)
#else
#define VO_WELKO_LAYOUT_CHECK(condition, message) _Static_assert(condition, message)
#endif

/* The binding layout. */
VO_WELKO_LAYOUT_CHECK(sizeof(vo_welko_frame_params) == 12, "vo_welko_frame_params is 12 bytes");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, vertical_crop_offset) == 2, "vertical_crop_offset at 2");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, cropped_image_width) == 4, "cropped_image_width at 4");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, cropped_image_height) == 6, "cropped_image_height at 6");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, horizontal_scaling_numerator) == 8,
                      "horizontal_scaling_numerator at 8");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, horizontal_scaling_denominator) == 9,
                      "horizontal_scaling_denominator at 9");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, vertical_scaling_numerator) == 10,
                      "vertical_scaling_numerator at 10");
VO_WELKO_LAYOUT_CHECK(offsetof(vo_welko_frame_params, vertical_scaling_denominator) == 11,
                      "vertical_scaling_denominator at 11");

#undef VO_WELKO_LAYOUT_CHECK

#endif /* OSTREL_VO_WELKO_FRAME_PARAMS_H */
