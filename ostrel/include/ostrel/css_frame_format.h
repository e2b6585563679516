/* The camera stack's numeric frame-format types and the mapping from
 * four-character codes to them. The compressed-buffer rules (dec400_util.h)
 * are keyed on these types, not on codes. */
#ifndef OSTREL_CSS_FRAME_FORMAT_H
#define OSTREL_CSS_FRAME_FORMAT_H

#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>

/* Frame-format types. Only the values some code maps to, or that the
 * compressed-layout rules mention, are named; any other value is still a
 * valid (if unknown) type. */
enum vo_css_frame_format_type : unsigned {
    VO_CSS_FRAME_FORMAT_YUV420 = 3,       /* planar 4:2:0, U before V */
    VO_CSS_FRAME_FORMAT_YV12 = 4,         /* planar 4:2:0, V before U */
    VO_CSS_FRAME_FORMAT_NV12 = 5,         /* semi-planar 4:2:0 */
    VO_CSS_FRAME_FORMAT_NV12_TILED = 7,   /* semi-planar 4:2:0 in tiles */
    VO_CSS_FRAME_FORMAT_NV21 = 8,         /* semi-planar 4:2:0, VU */
    VO_CSS_FRAME_FORMAT_NV16 = 11,        /* semi-planar 4:2:2 */
    VO_CSS_FRAME_FORMAT_YUY2 = 14,        /* packed 4:2:2 */
    VO_CSS_FRAME_FORMAT_CSYP = 16,        /* the code CSYP */
    VO_CSS_FRAME_FORMAT_RAW_GRBG = 20,    /* Bayer, first line G R */
    VO_CSS_FRAME_FORMAT_RAW_RGGB = 21,    /* Bayer, first line R G */
    VO_CSS_FRAME_FORMAT_RAW_BGGR = 22,    /* Bayer, first line B G */
    VO_CSS_FRAME_FORMAT_RAW_GBRG = 23,    /* Bayer, first line G B */
    VO_CSS_FRAME_FORMAT_YUV420_LINE = 24, /* line-interleaved 4:2:0 */
    VO_CSS_FRAME_FORMAT_RAW = 25,         /* raw without a fixed order */
    VO_CSS_FRAME_FORMAT_BINARY_8 = 28,    /* 8-bit binary data */
    VO_CSS_FRAME_FORMAT_RAW_LINE_INTERLEAVED = 42,
    VO_CSS_FRAME_FORMAT_RAW_VECTOR = 43,
    VO_CSS_FRAME_FORMAT_YUV420_VECTOR = 47,
    VO_CSS_FRAME_FORMAT_P01L = 49,   /* 10-bit semi-planar, LSB aligned */
    VO_CSS_FRAME_FORMAT_P010 = 50,   /* 10-bit semi-planar */
    VO_CSS_FRAME_FORMAT_PL12 = 51,   /* 12-bit semi-planar, LSB aligned */
    VO_CSS_FRAME_FORMAT_P012 = 52,   /* 12-bit semi-planar */
    VO_CSS_FRAME_FORMAT_SP_53 = 53,  /* semi-planar, no code maps here */
    VO_CSS_FRAME_FORMAT_T010 = 54,   /* 10-bit semi-planar in tiles */
    VO_CSS_FRAME_FORMAT_SP_55 = 55,  /* semi-planar, no code maps here */
    VO_CSS_FRAME_FORMAT_T012 = 56,   /* 12-bit semi-planar in tiles */
    VO_CSS_FRAME_FORMAT_PDAF_N = 61, /* phase-detection, non-interleaved */
    VO_CSS_FRAME_FORMAT_PDAF_I = 62, /* phase-detection, interleaved */
    VO_CSS_FRAME_FORMAT_IR16 = 63,   /* 16-bit infrared */
};

/* Types of the input-system stride rule; plain numbers to this library. */
enum vo_css_isys_pin_type : unsigned {};
enum vo_css_isys_frame_format_type : unsigned {};
enum vo_css_isys_mipi_data_type : unsigned {};

extern "C" {

/* The frame-format type of `fourcc` and whether it is raw and packed; each
 * output is written only when its pointer is not null. OSTREL_ERR_ARGUMENT
 * for a code that has no type, with the outputs left alone. */
OSTREL_EXPORT int fourcc_to_css_frame_format(unsigned fourcc, vo_css_frame_format_type* format, bool* isRaw,
                                             bool* isPacked);

} /* extern "C" */

#endif /* OSTREL_CSS_FRAME_FORMAT_H */
