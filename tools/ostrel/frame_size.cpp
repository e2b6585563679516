#include "frame_size.h"

#include <initializer_list>

namespace ostrel_tool {

namespace {

constexpr uint32_t fourcc(char const (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

bool isOneOf(uint32_t code, std::initializer_list<uint32_t> codes)
{
    for (uint32_t const candidate : codes) {
        if (candidate == code)
            return true;
    }
    return false;
}

constexpr WideSize alignUp(WideSize x, WideSize a) { return (x + a - 1) / a * a; }

/* The size rules by code; the tool test checks, for every format of the
 * catalogue at ordinary sizes, that these give what the library gives, so
 * the two cannot drift apart unnoticed. */
// clang-format off
enum class SizeRule { Rows, TiledRows, HalfRows, OneAndAHalf };
SizeRule sizeRule(uint32_t code)
{
    if (isOneOf(code, {fourcc("BGGR"), fourcc("GBRG"), fourcc("GRBG"), fourcc("RGGB"), fourcc("BA10"),
                       fourcc("BG10"), fourcc("GB10"), fourcc("GR10"), fourcc("RG10"), fourcc("bV0K"),
                       fourcc("CSBA")}))
        return SizeRule::Rows;        /* stride x height */
    if (isOneOf(code, {fourcc("TILE"), fourcc("T010"), fourcc("T012")}))
        return SizeRule::TiledRows;   /* luma and chroma rows, each padded to 32 */
    if (code == fourcc("y032"))
        return SizeRule::HalfRows;    /* stride x (height / 2) */
    return SizeRule::OneAndAHalf;     /* stride x height x 1.5 */
}
// clang-format on

} // namespace

TrueFrameSize trueFrameSize(Ostrel::vo_format_t const& format, uint64_t height, uint64_t stride, bool compressedLayout)
{
    TrueFrameSize size;
    WideSize const rows = height;
    if (compressedLayout) {
        size.bytes = rows * stride;
        size.atLeast = true;
        return size;
    }
    switch (sizeRule(format.fourcc)) {
    case SizeRule::Rows: size.bytes = rows * stride; break;
    case SizeRule::TiledRows: size.bytes = (alignUp(rows, 32) + alignUp(rows / 2, 32)) * stride; break;
    case SizeRule::HalfRows: size.bytes = rows / 2 * stride; break;
    case SizeRule::OneAndAHalf: size.bytes = rows * stride * 3 / 2; break;
    }
    return size;
}

std::string sizeText(WideSize bytes)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(bytes % 10)));
        bytes /= 10;
    } while (bytes != 0);
    return digits;
}

std::string frameSizeWarning(std::string const& frame, unsigned answered, TrueFrameSize const& size)
{
    if (size.atLeast) {
        if (size.bytes <= UINT32_MAX)
            return std::string();
        return frame + ": the frame size " + std::to_string(answered) + " is wrapped in 32 bits; the frame takes " +
               "at least " + sizeText(size.bytes) + " bytes";
    }
    if (size.bytes == answered)
        return std::string();
    return frame + ": the frame size " + std::to_string(answered) +
           (size.bytes > UINT32_MAX ? " is wrapped in 32 bits" : " is rounded in single precision") +
           "; the frame takes " + sizeText(size.bytes) + " bytes";
}

} // namespace ostrel_tool
