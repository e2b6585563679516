/* Line strides and frame buffer sizes. Both are chosen by the code alone,
 * so they work before the working copy exists and for codes outside it.
 *
 * All arithmetic is unsigned 32-bit and wraps: hosts compare these numbers
 * with what their allocators computed the same way, so an absurd width
 * must give the same wrapped figure here, never undefined behaviour. */
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include <ostrel/dec400_util.h>
#include <ostrel/vo_cipr.h>

#include "formats/formats_internal.h"

namespace Ostrel {
namespace OstrelFormats {

namespace {

using formats::fourccOf;
using formats::StrideRule;

/* `x` rounded up to a multiple of the power of two `a`, wrapping. */
constexpr uint32 alignUp(uint32 x, uint32 a) { return (x + (a - 1u)) & ~(a - 1u); }

/* The smallest power of two >= align(x, 256); 64 when that is 0 (also
 * when the alignment wrapped), 0 when it is beyond 2^31. */
uint32 powerOfTwoStride(uint32 x)
{
    uint32 const aligned = alignUp(x, 256u);
    if (aligned == 0)
        return 64u;
    if (aligned > 0x80000000u)
        return 0u;
    uint32 power = 256u;
    while (power < aligned)
        power <<= 1;
    return power;
}

uint32 strideFor(StrideRule rule, uint32 w)
{
    switch (rule) {
    case StrideRule::Align64Default:
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_WARNING, "bpl defaulting to width");
        return alignUp(w, 64u);
    case StrideRule::Align64: return alignUp(w, 64u);
    case StrideRule::Twice64: return alignUp(2u * w, 64u);
    case StrideRule::Four64: return alignUp(4u * w, 64u);
    case StrideRule::Align128: return alignUp(w, 128u);
    case StrideRule::Twice128: return alignUp(2u * w, 128u);
    case StrideRule::Align512: return alignUp(w, 512u);
    case StrideRule::Twice512: return alignUp(2u * w, 512u);
    case StrideRule::Six64: return alignUp(6u * w, 64u);
    case StrideRule::Groups84: {
        /* The group count stays far below 2^32 for any width; only the
         * byte count can exceed 32 bits, and it wraps like the others. */
        double const groups = std::ceil(static_cast<double>(w) * 0.5 / 42.0);
        return static_cast<uint32>(groups) * 128u;
    }
    case StrideRule::Pow2Of256: return powerOfTwoStride(w);
    case StrideRule::Pow2Of256Twice: return powerOfTwoStride(2u * w);
    }
    return alignUp(w, 64u);
}

/* A non-negative single-precision size truncated toward zero and wrapped
 * to 32 bits (a float cannot be converted to a narrower unsigned value
 * it does not fit). */
uint32 truncateSize(float size) { return static_cast<uint32>(static_cast<uint64_t>(size)); }

bool isOneOf(uint32 fourcc, std::initializer_list<uint32> codes)
{
    for (uint32 const code : codes) {
        if (code == fourcc)
            return true;
    }
    return false;
}

/* Codes whose buffer is exactly bpl x height. CSBA has no catalogue row
 * but hosts hand its frames over all the same. */
bool isPlainRaw(uint32 fourcc)
{
    return isOneOf(fourcc, {fourccOf("BGGR"), fourccOf("GBRG"), fourccOf("GRBG"), fourccOf("RGGB"), fourccOf("BA10"),
                            fourccOf("BG10"), fourccOf("GB10"), fourccOf("GR10"), fourccOf("RG10"), fourccOf("bV0K"),
                            fourccOf("CSBA")});
}

/* Compressed codes with a layout, written without temporal noise
 * reduction (CT12, the one written with it, is handled apart). */
bool isCompressedWithoutTnr(uint32 fourcc)
{
    return isOneOf(fourcc, {fourccOf("BG8C"), fourccOf("GB8C"), fourccOf("GR8C"), fourccOf("RG8C"), fourccOf("BG1C"),
                            fourccOf("GB1C"), fourccOf("GR1C"), fourccOf("RG1C"), fourccOf("CIYU"), fourccOf("C420"),
                            fourccOf("P01Y"), fourccOf("CN12"), fourccOf("CILE"), fourccOf("PC10"), fourccOf("PC12"),
                            fourccOf("C010"), fourccOf("C012")});
}

bool isCompressedWithTnr(uint32 fourcc) { return fourcc == fourccOf("CT12"); }

bool isTiledUncompressed(uint32 fourcc)
{
    return isOneOf(fourcc, {fourccOf("TILE"), fourccOf("T010"), fourccOf("T012")});
}

} // namespace

extern "C" unsigned getBpl(unsigned fourcc, unsigned width)
{
    formats::CatalogueRow const* const row = formats::catalogueRowByFourcc(fourcc);
    return strideFor(row ? row->stride : StrideRule::Align64Default, width);
}

unsigned getBpl(const vo_format_t& format, unsigned width) { return getBpl(format.fourcc, width); }

unsigned calculateBufferSize(const vo_format_t& format, unsigned width, unsigned height, unsigned bpl,
                             unsigned* ts_offsets, unsigned* ts_sizes)
{
    uint32 const fourcc = format.fourcc;
    if (bpl == 0)
        bpl = getBpl(format, width);

    if (isPlainRaw(fourcc))
        return bpl * height;
    if (isCompressedWithoutTnr(fourcc) || isCompressedWithTnr(fourcc))
        return calculateDec400BufferSize(fourcc, width, height, bpl, format.bitDepth, ts_offsets, ts_sizes);
    if (isTiledUncompressed(fourcc))
        return (alignUp(height, 32u) + alignUp(height / 2u, 32u)) * bpl;
    /* The remaining rules are computed in single precision: sizes above
     * 2^24 lose their low bits exactly as the host's own figures do. */
    if (fourcc == fourccOf("y032"))
        return truncateSize(static_cast<float>((height / 2u) * bpl) * 1.0f);
    return truncateSize(static_cast<float>(height * bpl) * 1.5f);
}

unsigned calculateDec400BufferSize(unsigned fourcc, unsigned /*width*/, unsigned height, unsigned bpl,
                                   unsigned bitDepth, unsigned* ts_offsets, unsigned* ts_sizes)
{
    unsigned offsets[DEC400_MAX_PLANES] = {0, 0, 0};
    unsigned sizes[DEC400_MAX_PLANES] = {0, 0, 0};
    unsigned total = 0;
    if (isCompressedWithTnr(fourcc) || isCompressedWithoutTnr(fourcc)) {
        total =
            dec400util::calcBufferSize(fourcc, bitDepth, isCompressedWithTnr(fourcc), bpl, height, 0, offsets, sizes);
    } else {
        OSTREL_FORMATS_LOG(VO_LOG_COMMON_WARNING, "Unsupported compressed format 0x%x, not calculating buffer size.",
                           fourcc);
    }
    if (ts_offsets)
        vo_cipr_memcopy(ts_offsets, sizeof offsets, offsets, sizeof offsets);
    if (ts_sizes)
        vo_cipr_memcopy(ts_sizes, sizeof sizes, sizes, sizeof sizes);
    return total;
}

} // namespace OstrelFormats
} // namespace Ostrel
