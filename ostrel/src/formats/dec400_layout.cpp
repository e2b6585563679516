/* Layout of compressed frame buffers: the per-format properties of the
 * compression block, tile sizes, and the plane-by-plane allocation. */
#include <ostrel/dec400_util.h>
#include <ostrel/vo_log_common.h>

#define DEC400_TAG "VO_DEC400_UTIL_WRAPPER[XOS]"
#define DEC400_LOG(level, ...) vo_log_common_debug((level), DEC400_TAG, __VA_ARGS__)

namespace Ostrel {

namespace {

// Each plane's tile-status area starts on a multiple of this many bytes; alignUp masks with it, so
// it must stay a power of two.
constexpr unsigned kTileStatusAlignment = 4096;

/* What the compression block does with one frame-format type. */
struct FormatProperties {
    unsigned format;
    // Number of planes calc_buf_size lays out; every row and kUnlisted hold 1 to 3, so its
    // last-plane index never wraps.
    unsigned planes;
    // Divides the unaligned luma height for planes 1 and 2; it is never 0, so that division cannot
    // fault.
    unsigned chromaHeightDiv;
    // Divides the luma stride for planes 1 and 2; it is 2 only in the three-plane row.
    unsigned chromaStrideDiv;
    bool tiled;
    // When set, calc_buf_size rounds both the luma and the chroma height up to a multiple of 32.
    bool heightAlignedTo32;
    bool validForCompression;
    // Unused slots are zero-filled and never match, so a bit depth of 0 is rejected for every
    // format.
    unsigned validBitDepths[3]; /* 0 ends the list */
    unsigned fixedBitDepth;     /* 0: not fixed */
};

/* format, planes, chroma height div, chroma stride div, tiled, height
 * aligned to 32, valid, valid bit depths, fixed bit depth. */
constexpr FormatProperties kProperties[] = {
    {3, 3, 2, 2, false, false, true, {8, 10, 12}, 0},
    {5, 2, 2, 1, false, true, true, {8}, 8},
    {7, 2, 2, 1, true, true, true, {8}, 8},
    {20, 1, 1, 1, false, false, true, {8, 10, 12}, 0},
    {21, 1, 1, 1, false, false, true, {8, 10, 12}, 0},
    {22, 1, 1, 1, false, false, true, {8, 10, 12}, 0},
    {23, 1, 1, 1, false, false, true, {8, 10, 12}, 0},
    {49, 2, 2, 1, false, false, false, {}, 0},
    {51, 2, 2, 1, false, false, false, {}, 0},
    {53, 2, 2, 1, false, false, false, {}, 0},
    {55, 2, 2, 1, false, false, false, {}, 0},
    {50, 2, 2, 1, false, true, true, {10}, 10},
    {52, 2, 2, 1, false, true, false, {}, 0},
    {54, 2, 2, 1, true, true, true, {10}, 10},
    {56, 2, 2, 1, true, true, true, {12}, 12},
};

/* What a type not in the table gets. */
constexpr FormatProperties kUnlisted = {0, 1, 1, 1, false, false, false, {}, 0};

// Linear search of kProperties. A type with no row gets kUnlisted: one plane, divisors of 1, not
// valid, no bit depths. The reference always points at static storage.
FormatProperties const& propertiesOf(vo_css_frame_format_type format)
{
    for (FormatProperties const& entry : kProperties) {
        if (entry.format == format)
            return entry;
    }
    return kUnlisted;
}

// Adds a-1 and masks, so a must be a power of two; e.g. alignUp(1080, 32) is 1111 & ~31 = 1088.
// Values within a-1 of 2^32 wrap to a small number.
constexpr unsigned alignUp(unsigned x, unsigned a) { return (x + (a - 1u)) & ~(a - 1u); }

bool isRawBayer(vo_css_frame_format_type format)
{
    // Accepts every value between RAW_GRBG and RAW_GBRG inclusive, so the check depends on the
    // enumerator order.
    return format >= VO_CSS_FRAME_FORMAT_RAW_GRBG && format <= VO_CSS_FRAME_FORMAT_RAW_GBRG;
}

/* Tile sizes of the two-plane formats that temporal noise reduction
 * writes with larger tiles. */
unsigned tnrTileSize(unsigned plane) { return plane == 0 ? 512u : plane == 1 ? 256u : 0u; }

/* Tile-status bits stored per compression tile. */
unsigned tileStatusBits(unsigned tileSize, bool tiled)
{
    if (tiled)
        return 8;
    // For linear layouts the bit count grows with the tile size: 64 or 128 bytes give 1 bit, 256
    // gives 2, and any other size, 512 included, gives 4.
    if (tileSize == 64 || tileSize == 128)
        return 1;
    return tileSize == 256 ? 2 : 4;
}

} // namespace

// Like the getters below, this only reads propertiesOf, so an unlisted type answers 1 plane,
// divisors of 1, not tiled.
unsigned nci_dec400_cmpr_get_num_planes(vo_css_frame_format_type format) { return propertiesOf(format).planes; }

unsigned nci_dec400_cmpr_get_chroma_height_div(vo_css_frame_format_type format)
{
    return propertiesOf(format).chromaHeightDiv;
}

unsigned nci_dec400_cmpr_get_chroma_stride_div(vo_css_frame_format_type format)
{
    return propertiesOf(format).chromaStrideDiv;
}

bool nci_dec400_cmprs_is_tiled(vo_css_frame_format_type format) { return propertiesOf(format).tiled; }

// The flag argument is ignored; the answer comes from the table alone and is false for any type
// without a row.
bool nci_dec400_psys_cmprs_validate_format(vo_css_frame_format_type format, bool /*unused*/)
{
    return propertiesOf(format).validForCompression;
}

bool nci_dec400_psys_cmprs_validate_bit_depth(vo_css_frame_format_type format, unsigned bitDepth)
{
    for (unsigned const valid : propertiesOf(format).validBitDepths) {
        if (valid != 0 && valid == bitDepth)
            return true;
    }
    return false;
}

// The second argument is ignored; the answer is the fixedBitDepth column, 0 for unlisted types.
unsigned nci_dec400_psys_cmprs_get_bit_depth(vo_css_frame_format_type format, unsigned /*unused*/)
{
    return propertiesOf(format).fixedBitDepth;
}

// Gives a per-plane tile size in bytes. A result of 0 means the plane has no compression tiles,
// and calc_buf_size then refuses the frame. Types outside the switch that are not raw Bayer get 0.
unsigned nci_dec400_cmpr_get_tile_size(vo_css_frame_format_type format, unsigned bitDepth, unsigned plane, bool tnr)
{
    switch (format) {
    // Luma gets 256, planes 1 and 2 get 128, and any higher plane index gets 0.
    case VO_CSS_FRAME_FORMAT_YUV420: return plane == 0 ? 256u : plane <= 2 ? 128u : 0u;
    // With tnr, plane 0 gets 512, plane 1 gets 256 and any other plane 0; without tnr, every plane
    // index gets 128.
    case VO_CSS_FRAME_FORMAT_NV12: return tnr ? tnrTileSize(plane) : 128u;
    case VO_CSS_FRAME_FORMAT_NV12_TILED:
    case VO_CSS_FRAME_FORMAT_T010:
    case VO_CSS_FRAME_FORMAT_T012: return 256u;
    case VO_CSS_FRAME_FORMAT_P010:
    case VO_CSS_FRAME_FORMAT_P012: return tnr ? tnrTileSize(plane) : 256u;
    default: break;
    }
    // Raw Bayer uses 512-byte tiles only at bit depths 8, 10 and 12; e.g. bit depth 14 gives 0,
    // and the whole buffer size becomes 0.
    if (isRawBayer(format))
        return bitDepth == 8 || bitDepth == 10 || bitDepth == 12 ? 512u : 0u;
    return 0u;
}

// Image bytes are stride times height. Tile status is the per-tile bit count times the number of
// whole tiles, rounded up to bytes. Both outputs are optional, and a tile size of 0 zeroes
// everything.
unsigned nci_dec400_cmprs_calc_plane_buf_size(unsigned stride, unsigned height, unsigned tileSize, bool tiled,
                                              unsigned* imageSize, unsigned* tileStatusSize)
{
    unsigned image = 0;
    unsigned tileStatus = 0;
    if (tileSize == 0) {
        DEC400_LOG(VO_LOG_COMMON_WARNING, "plane without compression tiles (tile size 0); no buffer size");
    } else {
        image = stride * height;
        // Example: stride 1920, height 1088, tile size 256, linear: 2088960 image bytes make 8160
        // tiles and 16320 bits, so (16320 + 7) / 8 = 2040 bytes. A partial last tile is dropped by
        // the truncating division.
        tileStatus = (tileStatusBits(tileSize, tiled) * (image / tileSize) + 7u) / 8u;
    }
    if (imageSize)
        *imageSize = image;
    if (tileStatusSize)
        *tileStatusSize = tileStatus;
    return tileSize == 0 ? 0u : image + tileStatus;
}

// Lays out the image planes back to back, then extraMem, then one tile-status area per plane, each
// on a 4096-byte boundary. Returns the end of the last area rounded to 4096, or 0 on missing
// arrays or a tileless plane.
unsigned nci_dec400_cmprs_calc_buf_size(vo_css_frame_format_type format, unsigned bitDepth, bool tnr, unsigned stride,
                                        unsigned height, unsigned extraMem, unsigned* ts_offsets, unsigned* ts_sizes)
{
    // Both arrays are written at DEC400_MAX_PLANES entries each, so callers must supply that many.
    if (!ts_offsets || !ts_sizes) {
        DEC400_LOG(VO_LOG_COMMON_ERROR, "nci_dec400_cmprs_calc_buf_size: no tile-status arrays");
        return 0;
    }
    FormatProperties const& props = propertiesOf(format);
    unsigned const planes = props.planes;
    unsigned tileSizes[DEC400_MAX_PLANES] = {0, 0, 0};
    // Entries past the format's plane count stay 0, including when the function returns early
    // below.
    for (unsigned i = 0; i < DEC400_MAX_PLANES; ++i) {
        ts_offsets[i] = 0;
        ts_sizes[i] = 0;
        tileSizes[i] = nci_dec400_cmpr_get_tile_size(format, bitDepth, i, tnr);
    }
    /* A plane without tiles cannot be compressed; refuse the whole frame
     * rather than hand out a layout the block would not write. */
    for (unsigned i = 0; i < planes; ++i) {
        // Only the planes the format uses are checked, so a two-plane type with a plane-2 tile
        // size of 0 still passes.
        if (tileSizes[i] == 0) {
            DEC400_LOG(VO_LOG_COMMON_WARNING,
                       "format %u has no compression tile for plane %u (bit depth %u, tnr %d); "
                       "not calculating buffer size",
                       static_cast<unsigned>(format), i, bitDepth, tnr ? 1 : 0);
            return 0;
        }
    }

    unsigned const height0 = props.heightAlignedTo32 ? alignUp(height, 32u) : height;
    unsigned imageSizes[DEC400_MAX_PLANES] = {0, 0, 0};
    // The return value is dropped: only the image part joins total, and the tile-status sizes are
    // placed after the image region through ts_offsets.
    nci_dec400_cmprs_calc_plane_buf_size(stride, height0, tileSizes[0], props.tiled, &imageSizes[0], &ts_sizes[0]);
    unsigned total = imageSizes[0];
    DEC400_LOG(VO_LOG_COMMON_ERROR,
               "nci_dec400_cmprs_calc_buf_size || {img_buf_size_total: %u, stride: %u, height: %u, tile_size[0]: "
               "%u, img_buf_size[0]: %u, ts_sizes[0]: %u}\n",
               total, stride, height0, tileSizes[0], imageSizes[0], ts_sizes[0]);

    if (planes > 1) {
        // Example: height 1080 with divisor 2 gives 540, aligned to 544 when the row asks for it,
        // while the luma height became 1088.
        unsigned chromaHeight = height / props.chromaHeightDiv;
        if (props.heightAlignedTo32)
            chromaHeight = alignUp(chromaHeight, 32u);
        unsigned const chromaStride = stride / props.chromaStrideDiv;
        nci_dec400_cmprs_calc_plane_buf_size(chromaStride, chromaHeight, tileSizes[1], props.tiled, &imageSizes[1],
                                             &ts_sizes[1]);
        DEC400_LOG(VO_LOG_COMMON_ERROR,
                   "nci_dec400_cmprs_calc_buf_size || {img_buf_size_total: %u, stride: %u, height: %u, "
                   "tile_size[1]: %u, img_buf_size[1]: %u, ts_sizes[1]: %u}\n",
                   total, stride, chromaHeight, tileSizes[1], imageSizes[1], ts_sizes[1]);
        total += imageSizes[1];
        if (planes == 3) {
            nci_dec400_cmprs_calc_plane_buf_size(chromaStride, chromaHeight, tileSizes[2], props.tiled, &imageSizes[2],
                                                 &ts_sizes[2]);
            total += imageSizes[2];
            DEC400_LOG(VO_LOG_COMMON_ERROR,
                       "nci_dec400_cmprs_calc_buf_size || {img_buf_size_total: %u, stride: %u, height: %u, "
                       "tile_size[2]: %u, img_buf_size[2]: %u, ts_sizes[2]: %u}\n",
                       total, stride, chromaHeight, tileSizes[2], imageSizes[2], ts_sizes[2]);
        }
    }

    total += extraMem;
    DEC400_LOG(VO_LOG_COMMON_ERROR,
               "nci_dec400_cmprs_calc_buf_size || {img_buf_size_total after extra_mem (%u bytes): %u}\n", extraMem,
               total);

    // Example: total 5000 with tile-status sizes 100 and 50 gives offsets 8192 and 12288, and a
    // combined size of alignUp(12338, 4096) = 16384.
    ts_offsets[0] = alignUp(total, kTileStatusAlignment);
    for (unsigned i = 1; i < planes; ++i)
        ts_offsets[i] = alignUp(ts_offsets[i - 1] + ts_sizes[i - 1], kTileStatusAlignment);
    DEC400_LOG(VO_LOG_COMMON_ERROR, "nci_dec400_cmprs_calc_buf_size || {ts_offsets[0]: %u, ts_sizes[0]: %u}\n",
               ts_offsets[0], ts_sizes[0]);
    if (planes > 1)
        DEC400_LOG(VO_LOG_COMMON_ERROR, "nci_dec400_cmprs_calc_buf_size || {ts_offsets[1]: %u, ts_sizes[1]: %u}\n",
                   ts_offsets[1], ts_sizes[1]);
    if (planes > 2)
        DEC400_LOG(VO_LOG_COMMON_ERROR, "nci_dec400_cmprs_calc_buf_size || {ts_offsets[2]: %u, ts_sizes[2]: %u\n}",
                   ts_offsets[2], ts_sizes[2]);

    unsigned const last = planes - 1;
    unsigned const combined = alignUp(ts_offsets[last] + ts_sizes[last], kTileStatusAlignment);
    DEC400_LOG(VO_LOG_COMMON_ERROR,
               "nci_dec400_cmprs_calc_buf_size || {img_buf_size_total: %u, combined_buf_size: %u, num_planes: %u, "
               "ts_offsets[num_planes - 1]: %u, ts_sizes[num_planes - 1]: %u}\n",
               total, combined, planes, ts_offsets[last], ts_sizes[last]);
    return combined;
}

// Returns the stride alignment in bytes and writes a multiplier to factor. The second output is
// always 0 and the unnamed argument is ignored. Types outside the switch get 1 and 1, and only
// NV12 and P010 depend on tnr.
unsigned nci_dec400_cmprs_get_stride_alignment(vo_css_frame_format_type format, unsigned /*unused*/, bool tnr,
                                               unsigned* factor, unsigned* second)
{
    unsigned alignmentFactor = 1;
    unsigned alignment = 1;
    switch (format) {
    case VO_CSS_FRAME_FORMAT_YUV420:
        alignmentFactor = 2;
        alignment = 256;
        break;
    case VO_CSS_FRAME_FORMAT_RAW_GRBG:
    case VO_CSS_FRAME_FORMAT_RAW_RGGB:
    case VO_CSS_FRAME_FORMAT_RAW_BGGR:
    case VO_CSS_FRAME_FORMAT_RAW_GBRG:
        alignmentFactor = 1;
        alignment = 512;
        break;
    case VO_CSS_FRAME_FORMAT_NV12_TILED:
    case VO_CSS_FRAME_FORMAT_T010:
    case VO_CSS_FRAME_FORMAT_T012:
        alignmentFactor = 8;
        alignment = 64;
        break;
    case VO_CSS_FRAME_FORMAT_NV12:
    case VO_CSS_FRAME_FORMAT_P010:
        alignmentFactor = tnr ? 4 : 2;
        alignment = 128;
        break;
    default: break;
    }
    if (factor)
        *factor = alignmentFactor;
    if (second)
        *second = 0;
    return alignment;
}

// Returns 512 with factor 1 only when pin, frame format and data type all match the listed values;
// any other combination gives 0 and factor 0.
unsigned nci_dec400_isys_cmprs_get_stride_alignment(vo_css_isys_pin_type pin, vo_css_isys_frame_format_type format,
                                                    vo_css_isys_mipi_data_type dataType, unsigned* factor)
{
    bool const rawPin = pin == 1 || pin == 3;
    bool const rawFormat = format == 20 || format == 24;
    bool const rawData = dataType >= 0x2A && dataType <= 0x2C; /* RAW8, RAW10, RAW12 */
    bool const applies = rawPin && rawFormat && rawData;
    if (factor)
        *factor = applies ? 1u : 0u;
    return applies ? 512u : 0u;
}

namespace dec400util {

// The status of the code conversion is discarded, so the size is computed for whatever format
// value holds afterwards.
unsigned calcBufferSize(unsigned fourcc, unsigned bitDepth, bool tnr, unsigned stride, unsigned height,
                        unsigned extraMem, unsigned* ts_offsets, unsigned* ts_sizes)
{
    /* A code without a type is laid out as tiled semi-planar 4:2:0. */
    vo_css_frame_format_type format = VO_CSS_FRAME_FORMAT_NV12_TILED;
    (void)fourcc_to_css_frame_format(fourcc, &format, nullptr, nullptr);
    return nci_dec400_cmprs_calc_buf_size(format, bitDepth, tnr, stride, height, extraMem, ts_offsets, ts_sizes);
}

// This also discards the conversion status; a format value of 0 has no table row and so reports 1
// plane.
unsigned numberOfPlanes(unsigned fourcc)
{
    vo_css_frame_format_type format = static_cast<vo_css_frame_format_type>(0);
    (void)fourcc_to_css_frame_format(fourcc, &format, nullptr, nullptr);
    return nci_dec400_cmpr_get_num_planes(format);
}

} // namespace dec400util
} // namespace Ostrel
