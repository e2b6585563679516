/* Internal: the pixel-format catalogue as the rest of the formats code sees
 * it, and the log helpers of the formats code. */
#ifndef OSTREL_SRC_FORMATS_INTERNAL_H
#define OSTREL_SRC_FORMATS_INTERNAL_H

#include <cstddef>
#include <vector>

#include <ostrel/ostrel_formats.h>
#include <ostrel/vo_log_common.h>

#define OSTREL_FORMATS_TAG "OstrelFormats[XOS]"
#define OSTREL_FORMATS_LOG(level, ...) vo_log_common_debug((level), OSTREL_FORMATS_TAG, __VA_ARGS__)

namespace Ostrel {
namespace formats {

/* How the line stride follows from the width (see strideFor). */
enum class StrideRule {
    Align64,        /* align(w, 64) */
    Align64Default, /* align(w, 64), reported as a default */
    Twice64,        /* align(2w, 64) */
    Four64,         /* align(4w, 64) */
    Align128,       /* align(w, 128) */
    Twice128,       /* align(2w, 128) */
    Align512,       /* align(w, 512) */
    Twice512,       /* align(2w, 512) */
    Six64,          /* align(6w, 64) */
    Groups84,       /* 128 bytes per started group of 84 pixels */
    Pow2Of256,      /* next power of two of align(w, 256) */
    Pow2Of256Twice, /* the same of align(2w, 256) */
};

struct PlaneRow {
    char const* name; /* null ends the list */
    uint32 sampleBits;
};

/* One row of the catalogue exactly as it is tabled. */
struct CatalogueRow {
    char const* name;
    char code[5]; /* the four characters, first = most significant byte */
    char const* type;
    uint32 bpp;
    uint32 bitDepth;
    uint32 storageBits;
    uint32 layoutParam;
    bool compressed;
    PlaneRow planes[3];
    StrideRule stride;
};

/* The code written as four characters, first character high. */
constexpr uint32 fourccOf(char const (&code)[5])
{
    return (static_cast<uint32>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32>(static_cast<unsigned char>(code[3]));
}

/* The built catalogue: constant data, readable before anything ran. */
CatalogueRow const* catalogueRows();
std::size_t catalogueSize();
/* The catalogue row carrying `fourcc`; null when none. */
CatalogueRow const* catalogueRowByFourcc(uint32 fourcc);
/* The full record of a catalogue row, `id` 0. */
vo_format_t recordOf(CatalogueRow const& row);

/* The working copy every look-up reads; empty until initOstrelFormats. */
std::vector<vo_format_t>& workingTable();

} // namespace formats
} // namespace Ostrel

#endif
