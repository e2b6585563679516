/* The catalogue of pixel formats that ports of a graph carry, with line
 * strides, plane counts and frame buffer sizes.
 *
 * The catalogue is fixed at build time. Look-ups work on a working copy that
 * the first initOstrelFormats() call fills; before that every look-up fails
 * as "not found". The line-stride and buffer-size rules need no working
 * copy: they are chosen by the four-character code alone.
 *
 * A four-character code holds its first character in the most significant
 * byte: the code written NV12 is 0x4E563132. Messages go to the diagnostics
 * call with the tag "OstrelFormats[XOS]". */
#ifndef OSTREL_OSTREL_FORMATS_H
#define OSTREL_OSTREL_FORMATS_H

#include <string>
#include <vector>

#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>

namespace Ostrel {

/* One plane of a planar or semi-planar format. */
struct vo_format_plane_t {
    std::string name; /* "Y", "U", "V", "UV" or "VU" */
    uint32 sampleBits = 0;
};

/* One pixel format. A value type: copies carry their own plane list. */
struct vo_format_t {
    std::string name;                      /* unique in the catalogue, e.g. "YUV420_8_SP" */
    uint32 fourcc = 0;                     /* unique in the catalogue */
    std::string type;                      /* family: "BAYER", "YUV", "sRGB", "IR" or "META" */
    uint32 bpp = 0;                        /* bits per pixel over all planes (12 for 8-bit 4:2:0) */
    uint32 bitDepth = 0;                   /* significant bits per sample */
    uint32 storageBits = 0;                /* bits one sample occupies in memory */
    uint32 layoutParam = 0;                /* 32 for vector Bayer, 1 for line-interleaved layouts */
    bool isValid = false;                  /* true for every catalogue row */
    bool isCompressed = false;             /* buffers carry tile-status data (dec400_util.h) */
    std::vector<vo_format_plane_t> planes; /* empty for packed formats */
    uint32 id = 0;                         /* the host's own number, see setFormatId */
};

namespace OstrelFormats {

/* Fills the working copy from the catalogue the first time; later calls
 * keep it, ids included. */
OSTREL_EXPORT void initOstrelFormats();

/* Exact, case-sensitive name match; the first row in catalogue order is
 * copied into `out`. OSTREL_ERR_DATA when none, `out` untouched. */
OSTREL_EXPORT int getFormatByName(const std::string& name, vo_format_t& out);
/* As getFormatByName, matching the code. */
OSTREL_EXPORT int getFormatByFourcc(unsigned fourcc, vo_format_t& out);
/* Attaches the host's `id` to the working copy of the named row.
 * OSTREL_ERR_ARGUMENT when no row has that name. */
OSTREL_EXPORT int setFormatId(const std::string& name, unsigned id);

/* Rows of the working copy, in catalogue order: 0 before initialisation. */
OSTREL_EXPORT unsigned getFormatCount();
/* Copies row `index` of the working copy into `out`; OSTREL_ERR_DATA past
 * the end, `out` untouched. For listing the whole catalogue. */
OSTREL_EXPORT int getFormatByIndex(unsigned index, vo_format_t& out);

/* Line stride in bytes for `width` pixels; only `format.fourcc` counts.
 * A code outside the catalogue gets width rounded up to 64, with a warning. */
OSTREL_EXPORT unsigned getBpl(const vo_format_t& format, unsigned width);
extern "C" OSTREL_EXPORT unsigned getBpl(unsigned fourcc, unsigned width);

/* Planes of the code's row (0 for packed formats); -1 when no row has it. */
OSTREL_EXPORT int getPlaneCountByFourcc(unsigned fourcc);

/* Bytes of one frame. `bpl` 0 means getBpl(format, width). For compressed
 * codes with a compressed layout the three tile-status offsets and sizes
 * are written into each array that is not null (three entries each); for
 * other codes the arrays are left alone. */
OSTREL_EXPORT unsigned calculateBufferSize(const vo_format_t& format, unsigned width, unsigned height, unsigned bpl,
                                           unsigned* ts_offsets, unsigned* ts_sizes);
/* Bytes of one compressed frame with stride `bpl`, or 0 (with a warning)
 * for a code without a compressed layout. `width` is not used. The arrays
 * are treated as in calculateBufferSize. */
OSTREL_EXPORT unsigned calculateDec400BufferSize(unsigned fourcc, unsigned width, unsigned height, unsigned bpl,
                                                 unsigned bitDepth, unsigned* ts_offsets, unsigned* ts_sizes);

/* Whether the row named by `name` (or carrying the code) is compressed;
 * false when there is none. Both initialise the working copy first. Names
 * and codes are separate keys: "NV12" is a code, not a name. */
OSTREL_EXPORT bool isCompressedFormat(const std::string& name);
extern "C" OSTREL_EXPORT bool isCompressedFormat(unsigned fourcc);

} // namespace OstrelFormats
} // namespace Ostrel

/* The code forms are plain C symbols, for hosts that hold only a code; the
 * declarations below name the same functions outside the namespace. */
extern "C" OSTREL_EXPORT unsigned getBpl(unsigned fourcc, unsigned width);
extern "C" OSTREL_EXPORT bool isCompressedFormat(unsigned fourcc);
/* isCompressedFormat of the code. */
extern "C" OSTREL_EXPORT bool vo_cipf_is_compressed_format(unsigned fourcc);

#endif /* OSTREL_OSTREL_FORMATS_H */
