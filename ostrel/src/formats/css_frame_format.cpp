/* Four-character codes to the camera stack's frame-format types. */
#include <ostrel/css_frame_format.h>
#include <ostrel/vo_log_common.h>

#include "formats/formats_internal.h"

namespace {

using Ostrel::formats::fourccOf;

/* A run of consecutive codes sharing one type and flags; most runs hold a
 * single code. */
struct CodeRun {
    // Inclusive bounds of the run, compared with the incoming code as plain unsigned numbers; for
    // a single code, first equals last.
    uint32 first;
    uint32 last;
    vo_css_frame_format_type format;
    // raw and packed are handed back unchanged through isRaw and isPacked.
    bool raw;
    bool packed;
};

// The array-reference parameter accepts only a four-character literal (four characters plus its
// terminator), so a code of any other length fails to compile. raw and packed default to false,
// which most rows rely on.
constexpr CodeRun one(char const (&code)[5], vo_css_frame_format_type format, bool raw = false, bool packed = false)
{
    return {fourccOf(code), fourccOf(code), format, raw, packed};
}

// Matches every code whose value lies numerically between fourccOf(first) and fourccOf(last), both
// included, so the run covers whatever codes that packing places in between.
constexpr CodeRun range(char const (&first)[5], char const (&last)[5], vo_css_frame_format_type format, bool raw,
                        bool packed)
{
    return {fourccOf(first), fourccOf(last), format, raw, packed};
}

// Named flags so that rows read as RAW or !RAW; both are simply true, and !PACKED passes false
// explicitly.
constexpr bool RAW = true;
constexpr bool PACKED = true;

/* BG10, GB10 and RG10 map to their Bayer orders like GR10 does: the four
 * orders of unpacked 10-bit raw differ in nothing but the order. */
constexpr CodeRun kCodeRuns[] = {
    one("IYUV", VO_CSS_FRAME_FORMAT_YUV420),
    one("CIYU", VO_CSS_FRAME_FORMAT_YUV420),
    one("V420", VO_CSS_FRAME_FORMAT_YUV420),
    one("P412", VO_CSS_FRAME_FORMAT_YUV420),
    one("S420", VO_CSS_FRAME_FORMAT_YUV420),
    one("C420", VO_CSS_FRAME_FORMAT_YUV420),
    one("P01Y", VO_CSS_FRAME_FORMAT_YUV420),
    one("CSYI", VO_CSS_FRAME_FORMAT_YUV420),
    one("CS40", VO_CSS_FRAME_FORMAT_YUV420, !RAW, PACKED),
    one("CS42", VO_CSS_FRAME_FORMAT_YUV420, !RAW, PACKED),
    one("YV12", VO_CSS_FRAME_FORMAT_YV12),
    one("NV12", VO_CSS_FRAME_FORMAT_NV12),
    one("CN12", VO_CSS_FRAME_FORMAT_NV12),
    one("CT12", VO_CSS_FRAME_FORMAT_NV12),
    one("TILE", VO_CSS_FRAME_FORMAT_NV12_TILED),
    one("CILE", VO_CSS_FRAME_FORMAT_NV12_TILED),
    one("NV21", VO_CSS_FRAME_FORMAT_NV21),
    one("NV16", VO_CSS_FRAME_FORMAT_NV16),
    one("YUY2", VO_CSS_FRAME_FORMAT_YUY2),
    one("CSYP", VO_CSS_FRAME_FORMAT_CSYP),
    one("GRBG", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW),
    one("GR10", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW),
    one("GR8C", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW),
    one("GR1C", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW),
    one("pgAA", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW, PACKED),
    one("pgCC", VO_CSS_FRAME_FORMAT_RAW_GRBG, RAW, PACKED),
    one("RGGB", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW),
    one("RG10", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW),
    one("RG8C", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW),
    one("RG1C", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW),
    one("pRAA", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW, PACKED),
    one("pRCC", VO_CSS_FRAME_FORMAT_RAW_RGGB, RAW, PACKED),
    one("BGGR", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW),
    one("BG10", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW),
    one("BG8C", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW),
    one("BG1C", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW),
    one("pBAA", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW, PACKED),
    one("pBCC", VO_CSS_FRAME_FORMAT_RAW_BGGR, RAW, PACKED),
    one("GBRG", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW),
    one("GB10", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW),
    one("GB8C", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW),
    one("GB1C", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW),
    one("pGAA", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW, PACKED),
    one("pGCC", VO_CSS_FRAME_FORMAT_RAW_GBRG, RAW, PACKED),
    one("M420", VO_CSS_FRAME_FORMAT_YUV420_LINE),
    one("CSYC", VO_CSS_FRAME_FORMAT_YUV420_LINE),
    one("BA10", VO_CSS_FRAME_FORMAT_RAW, RAW),
    one("BA12", VO_CSS_FRAME_FORMAT_RAW, RAW),
    one("GR08", VO_CSS_FRAME_FORMAT_RAW, RAW),
    one("CSBA", VO_CSS_FRAME_FORMAT_RAW, RAW),
    one("BIN8", VO_CSS_FRAME_FORMAT_BINARY_8),
    range("CSL0", "CSL7", VO_CSS_FRAME_FORMAT_RAW_LINE_INTERLEAVED, RAW, !PACKED),
    range("bV0E", "bV0L", VO_CSS_FRAME_FORMAT_RAW_VECTOR, RAW, !PACKED),
    range("bV0M", "bV0T", VO_CSS_FRAME_FORMAT_RAW_VECTOR, RAW, PACKED),
    one("y032", VO_CSS_FRAME_FORMAT_YUV420_VECTOR),
    one("y036", VO_CSS_FRAME_FORMAT_YUV420_VECTOR, !RAW, PACKED),
    one("P01L", VO_CSS_FRAME_FORMAT_P01L),
    one("P010", VO_CSS_FRAME_FORMAT_P010),
    one("PC10", VO_CSS_FRAME_FORMAT_P010),
    one("PL12", VO_CSS_FRAME_FORMAT_PL12),
    one("P012", VO_CSS_FRAME_FORMAT_P012),
    one("PC12", VO_CSS_FRAME_FORMAT_P012),
    one("T010", VO_CSS_FRAME_FORMAT_T010),
    one("C010", VO_CSS_FRAME_FORMAT_T010),
    one("T012", VO_CSS_FRAME_FORMAT_T012),
    one("C012", VO_CSS_FRAME_FORMAT_T012),
    one("PAFn", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PF1n", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PF2n", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PF4n", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PF6n", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PF8n", VO_CSS_FRAME_FORMAT_PDAF_N, RAW),
    one("PAFi", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("PF1i", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("PF2i", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("PF4i", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("PF6i", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("PF8i", VO_CSS_FRAME_FORMAT_PDAF_I, RAW),
    one("IR16", VO_CSS_FRAME_FORMAT_IR16),
};

} // namespace

// Scans kCodeRuns linearly in table order and answers from the first run that contains `fourcc`,
// so if runs ever overlap, the earlier row wins. Each output pointer is optional and written only
// when non-null. When nothing matches, no output is touched and OSTREL_ERR_ARGUMENT is returned as
// an int.
extern "C" int fourcc_to_css_frame_format(unsigned fourcc, vo_css_frame_format_type* format, bool* isRaw,
                                          bool* isPacked)
{
    // Logs an entry trace under the format utilities' own tag on every call, whether or not a code
    // matches.
    vo_log_common_debug(VO_LOG_COMMON_ENTRY, "XOS_PSYS_FORMAT_UTILS[XOS]", "E:%s", "fourcc_to_css_frame_format");
    for (CodeRun const& run : kCodeRuns) {
        // Both bounds are inclusive, so a code equal to run.last still matches.
        if (fourcc < run.first || fourcc > run.last)
            continue;
        if (format)
            *format = run.format;
        if (isRaw)
            *isRaw = run.raw;
        if (isPacked)
            *isPacked = run.packed;
        // All three outputs come from the same row, so the format, raw and packed answers always
        // agree with each other.
        return OSTREL_OK;
    }
    return OSTREL_ERR_ARGUMENT;
}
