/* Layout of compressed frame buffers.
 *
 * Each image plane of a compressed frame is followed, after all image data
 * and any extra memory, by a tile-status buffer holding a few bits per
 * compression tile; each tile-status buffer starts on a 4096-byte boundary:
 *
 *   | plane 0 | plane 1 | plane 2 | extra | pad | ts 0 | pad | ts 1 | pad | ts 2 | pad |
 *
 * Offset arrays and size arrays always have three entries; entries past the
 * format's plane count are 0. All sizes are unsigned 32-bit byte counts and
 * wrap as such for absurd inputs. Messages go to the diagnostics call with
 * the tag "VO_DEC400_UTIL_WRAPPER[XOS]". */
#ifndef OSTREL_DEC400_UTIL_H
#define OSTREL_DEC400_UTIL_H

#include <ostrel/css_frame_format.h>
#include <ostrel/ostrel_export.h>

namespace Ostrel {

/* Entries of every tile-status offset or size array. */
constexpr unsigned DEC400_MAX_PLANES = 3;

namespace dec400util {

/* Total allocation of a compressed frame of `fourcc`. A code without a
 * frame-format type is laid out as the tiled semi-planar type (7). Both
 * arrays are required. 0, with both arrays zeroed, when a plane of the
 * format has no compression tile for this bit depth and TNR setting. */
OSTREL_EXPORT unsigned calcBufferSize(unsigned fourcc, unsigned bitDepth, bool tnr, unsigned stride, unsigned height,
                                      unsigned extraMem, unsigned* ts_offsets, unsigned* ts_sizes);
/* Planes of the code's compressed layout; 1 for a code without a type. */
OSTREL_EXPORT unsigned numberOfPlanes(unsigned fourcc);

} // namespace dec400util

/* The layout of `format` (see the picture above). Null arrays are refused
 * with 0; so is a plane whose tile size is 0, with both arrays zeroed and
 * a warning naming the format. */
OSTREL_EXPORT unsigned nci_dec400_cmprs_calc_buf_size(vo_css_frame_format_type format, unsigned bitDepth, bool tnr,
                                                      unsigned stride, unsigned height, unsigned extraMem,
                                                      unsigned* ts_offsets, unsigned* ts_sizes);
/* One plane: image size stride x height and the tile-status size
 * (bits x whole tiles + 7) / 8; returns their sum, each output written when
 * not null. A tile size of 0 is refused: 0 returned and written. */
OSTREL_EXPORT unsigned nci_dec400_cmprs_calc_plane_buf_size(unsigned stride, unsigned height, unsigned tileSize,
                                                            bool tiled, unsigned* imageSize, unsigned* tileStatusSize);
/* Bytes per compression tile of `plane`; 0 when the plane is not tiled. */
OSTREL_EXPORT unsigned nci_dec400_cmpr_get_tile_size(vo_css_frame_format_type format, unsigned bitDepth, unsigned plane,
                                                     bool tnr);

/* The format's properties; unknown formats have 1 plane, divisors 1, no
 * tiling, are not valid for compression and have no bit depth. */
OSTREL_EXPORT unsigned nci_dec400_cmpr_get_num_planes(vo_css_frame_format_type format);
OSTREL_EXPORT unsigned nci_dec400_cmpr_get_chroma_height_div(vo_css_frame_format_type format);
OSTREL_EXPORT unsigned nci_dec400_cmpr_get_chroma_stride_div(vo_css_frame_format_type format);
OSTREL_EXPORT bool nci_dec400_cmprs_is_tiled(vo_css_frame_format_type format);
/* Whether the image processor may write the format compressed; the flag
 * is accepted for callers that pass one and does not change the answer. */
OSTREL_EXPORT bool nci_dec400_psys_cmprs_validate_format(vo_css_frame_format_type format, bool unused);
OSTREL_EXPORT bool nci_dec400_psys_cmprs_validate_bit_depth(vo_css_frame_format_type format, unsigned bitDepth);
/* The one bit depth the format is compressed at; 0 when it is not fixed. */
OSTREL_EXPORT unsigned nci_dec400_psys_cmprs_get_bit_depth(vo_css_frame_format_type format, unsigned unused);

/* Stride alignment in bytes for a compressed processing-system buffer;
 * `factor` (required) receives the alignment factor, `second` (may be null)
 * is set to 0. 1 with factor 1 for formats without a rule. */
OSTREL_EXPORT unsigned nci_dec400_cmprs_get_stride_alignment(vo_css_frame_format_type format, unsigned unused, bool tnr,
                                                             unsigned* factor, unsigned* second);
/* Stride alignment of a compressed input-system buffer: 512 with factor 1
 * for input frame formats 20 and 24 carrying RAW8, RAW10 or RAW12 data
 * (types 0x2A to 0x2C) on pin types 1 and 3; otherwise 0 with factor 0.
 * `factor` is required. */
OSTREL_EXPORT unsigned nci_dec400_isys_cmprs_get_stride_alignment(vo_css_isys_pin_type pin,
                                                                  vo_css_isys_frame_format_type format,
                                                                  vo_css_isys_mipi_data_type dataType,
                                                                  unsigned* factor);

} // namespace Ostrel

#endif /* OSTREL_DEC400_UTIL_H */
