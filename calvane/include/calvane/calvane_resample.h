/* Image resampling and small dense-matrix routines of libcalvane.
 *
 * Images are row-major and tightly packed unless a stride is given; "width"
 * counts columns, "height" rows. Every routine returns a cmc_result code:
 * 0 done, 2 a step failed, 4 out of memory, 32 bad argument. A routine that
 * refuses its arguments or runs out of memory has written nothing to its
 * outputs (lu_decomposition aside, see there). No routine keeps state
 * between calls, and outputs must not overlap inputs.
 *
 * The arithmetic is part of the contract: results are reproducible bit for
 * bit from the evaluation orders given here. Float expressions are evaluated
 * in single precision left to right, without fused multiply-adds. A float
 * value "stored as 16 bits" is truncated toward zero and reduced modulo
 * 2^16 (NaN and infinities give 0); there is no saturation. */
#ifndef CALVANE_CALVANE_RESAMPLE_H
#define CALVANE_CALVANE_RESAMPLE_H

#include <calvane/calvane_export.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Matrices -------------------------------------------------------------
 * Matrices are float arrays addressed through strides in bytes: element
 * (i, j) of a is at (char *)a + i * row_stride + j * col_stride, so views,
 * sub-matrices and transposes need no copies. Strides may be negative and
 * need not be multiples of 4. Sums run over the index in increasing order
 * with a float accumulator starting at 0. A null matrix or vector is refused
 * with 32 (lu_decomposition_m's input aside). */

/* out (a_cols rows, a_rows columns) = the transpose of a (a_rows x a_cols). */
CALVANE_EXPORT int transpose_m(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols,
                               uint32_t a_rows, float* out, int32_t out_row_stride, int32_t out_col_stride);

/* c (a_rows x b_cols) = a (a_rows x a_cols) . b (b_rows x b_cols).
 * 32 when a_cols differs from b_rows. */
CALVANE_EXPORT int mul_mm(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols, uint32_t a_rows,
                          const float* b, int32_t b_row_stride, int32_t b_col_stride, uint32_t b_cols, uint32_t b_rows,
                          float* c, int32_t c_row_stride, int32_t c_col_stride);

/* y (a_rows values, y_stride bytes apart) = a . x (x_len values).
 * 32 when a_cols differs from x_len. */
CALVANE_EXPORT int mul_mv(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols, uint32_t a_rows,
                          const float* x, int32_t x_stride, uint32_t x_len, float* y, int32_t y_stride);

/* Doolittle LU factorisation of the n x n matrix a, without pivoting, into
 * lu: U on and above the diagonal, the multipliers of L (whose unit
 * diagonal is implicit) below it. perm receives 0 to n - 1. A null a is
 * taken as the zero matrix. On a working copy W of a, for p = 0 to n - 1:
 * row p of U = row p of W (columns p on); lu[r][p] = W[r][p] / lu[p][p] for
 * r > p; W[r][c] = W[r][c] - lu[r][p] * lu[p][c] for r, c > p. A zero pivot
 * gives infinities or NaNs, not an error. 4 when the working copy cannot be
 * allocated; 32 when perm or lu is null. */
CALVANE_EXPORT int lu_decomposition_m(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t* perm,
                                      float* lu, int32_t lu_row_stride, int32_t lu_col_stride, uint32_t n);

/* Prepares the least-squares fit of a bivariate polynomial on a
 * grid_width x grid_height grid. design (grid_width * grid_height rows of
 * terms floats) receives at row (y - 1) * grid_width + (x - 1), for the
 * grid points x = 1..grid_width, y = 1..grid_height, the first `terms` of
 * the monomials 1, x, y, x^2, xy, y^2, x^3, x^2y, xy^2, y^3, x^4, x^3y,
 * x^2y^2, xy^3, y^4 (15 terms: degree 4; 10: degree 3; ...), each a product
 * of its letters from left to right (x^2y = x * x * y). design_t receives
 * its transpose (terms rows of grid_width * grid_height floats), and lu and
 * perm the factorisation (lu_decomposition_m) of the terms x terms normal
 * matrix design_t . design (lu: terms x terms floats, row-major).
 * 2 when a pointer is null; 32 when terms is not 1 to 15 or the grid is
 * empty; 4 when memory runs out, in which case design and design_t may
 * already be filled. */
CALVANE_EXPORT int lu_decomposition(float* design, float* design_t, float* lu, uint32_t* perm, uint8_t grid_width,
                                    uint8_t grid_height, int terms);

/* ---- Bicubic resampling ----------------------------------------------------
 * The source is first padded by one row and column before and two after,
 * extrapolated linearly (2 * near - far) from the two nearest cells towards
 * the interior; each corner is the mean of its vertical and horizontal
 * extrapolations. A source of one row or column is extended by repeating it.
 * Values are interpolated with the Catmull-Rom spline
 *   f(t) = p1 + (p2 - p0 + (2p0 - 5p1 + 4p2 - p3
 *               + (3(p1 - p2) + p3 - p0) t) t) t / 2,
 * applied along x to each of the four rows of the 4 x 4 neighbourhood, then
 * along y to the four results. A destination width or height of 1 is
 * refused with 32 (the position scale (src - 1)/(dst - 1) has no meaning
 * there), and so is an empty source. 4 when the padded copy cannot be
 * allocated. */

/* Output row i sits at y = i / (dst_height - 1) * (src_height - 1), column
 * j at x = j / (dst_width - 1) * (src_width - 1). Source samples are scaled
 * by 2^-src_fraction_bits; the result is multiplied by 1024 (10 fractional
 * bits) and stored as 16 bits. Any size ratio is accepted. */
CALVANE_EXPORT int bicubic_resize_u16_to_u16(const uint16_t* src, uint16_t src_height, uint16_t src_width,
                                             uint8_t src_fraction_bits, uint16_t* dst, uint16_t dst_height,
                                             uint16_t dst_width);

/* The same from a float source, without the fraction-bit scaling. */
CALVANE_EXPORT int bicubic_resize_32f_to_u16p10(const float* src, uint16_t src_height, uint16_t src_width,
                                                uint16_t* dst, uint16_t dst_height, uint16_t dst_width);

/* Upscales plane_count planes to float. 32 when a destination size is below
 * the source's, or a plane is null. Output column j sits at
 * x = (j * (src_width - 1)) / (dst_width - 1) (the product exact, then one
 * float division), row i likewise. The Catmull-Rom surface of the source
 * cell holding the point (the integer parts of x and y) is expanded into
 * its 16 polynomial coefficients a[k][m] (of fx^k fy^m; fx, fy the
 * fractional parts): first the 1-D coefficients along x of each row,
 *   c0 = p1, c1 = (p2 - p0) / 2, c2 = (2p0 - 5p1 + 4p2 - p3) / 2,
 *   c3 = (3(p1 - p2) + p3 - p0) / 2,
 * then the same along y of each of those. The value is
 * sum_k (sum_m a[k][m] fy^m) fx^k, both sums by Horner's rule, clamped to
 * -255..65535. It equals the source sample where the point is a source
 * sample, and differs from the nested form of bicubic_resize_* only by
 * float rounding elsewhere. */
CALVANE_EXPORT int image_bicubic_upscale_uint16_to_float(const uint16_t* const src[], float* const dst[],
                                                         uint16_t src_width, uint16_t src_height, uint16_t dst_width,
                                                         uint16_t dst_height, uint32_t plane_count);

/* The same for 8-bit planes. */
CALVANE_EXPORT int image_bicubic_upscale_uint8_to_float(const uint8_t* const src[], float* const dst[],
                                                        uint16_t src_width, uint16_t src_height, uint16_t dst_width,
                                                        uint16_t dst_height, uint32_t plane_count);

/* ---- Bilinear resampling in fixed point ------------------------------------
 * 32 when a pointer is null or any size is below 2. Steps in 8.8 fixed
 * point: sx = ((src_width - 1) * 256) / (dst_width - 1), likewise sy;
 * output (i, j) sits at px = j * sx, py = i * sy. The sample index of a
 * position p is (p - 1) >> 8 (0 for p = 0), so an exact grid position is
 * taken at full weight from the sample on the right of that index, and the
 * last output never reads past the last sample. With wx1 = px - 256 * cx,
 * wx0 = 256 - wx1 (likewise wy):
 *   dst = (wy0 * (s[cy][cx] * wx0 + s[cy][cx + 1] * wx1)
 *        + wy1 * (s[cy + 1][cx] * wx0 + s[cy + 1][cx + 1] * wx1) + 32768) >> 16
 * in unsigned 32-bit arithmetic. Steps and positions are exact (64-bit) for
 * every size. */
CALVANE_EXPORT int resize_2d_array_uint16(const uint16_t* src, int32_t src_width, int32_t src_height, uint16_t* dst,
                                          int32_t dst_width, int32_t dst_height);
CALVANE_EXPORT int resize_2d_array_uint8(const uint8_t* src, int32_t src_width, int32_t src_height, uint8_t* dst,
                                         int32_t dst_width, int32_t dst_height);

/* The same, writing output k at dst[k * dst_step]; 32 when dst_step <= 0. */
CALVANE_EXPORT int resize_2d_array_uint16_v1(const uint16_t* src, int32_t src_width, int32_t src_height, uint16_t* dst,
                                             int32_t dst_width, int32_t dst_height, int32_t dst_step);
CALVANE_EXPORT int resize_2d_array_uint8_v1(const uint8_t* src, int32_t src_width, int32_t src_height, uint8_t* dst,
                                            int32_t dst_width, int32_t dst_height, int32_t dst_step);

/* 32-bit samples: positions in units of 1/4096 (steps
 * ((size - 1) * 4096) / (dst size - 1), index (p - 1) >> 12, weights up to
 * 4096), rounding constant 8388608 and shift 24, in signed (int32) or
 * unsigned (uint32) 64-bit arithmetic; the signed shift rounds toward minus
 * infinity. */
CALVANE_EXPORT int resize_2d_array_int32(const int32_t* src, int32_t src_width, int32_t src_height, int32_t* dst,
                                         int32_t dst_width, int32_t dst_height);
CALVANE_EXPORT int resize_2d_array_uint32(const uint32_t* src, int32_t src_width, int32_t src_height, uint32_t* dst,
                                          int32_t dst_width, int32_t dst_height);

/* A pair of 32-bit values passed by value: (left, top) or (right, bottom). */
typedef struct cmc_xy {
    int32_t x;
    int32_t y;
} cmc_xy;

/* resize_2d_array_uint16 of the crop that leaves `left_top` columns and rows
 * before it and `right_bottom` after it: positions start at
 * (left * 256, top * 256) and the steps use the crop's size. 32 also when a
 * margin is negative or the crop is narrower or lower than 2. */
CALVANE_EXPORT int crop_resize_2d_array_uint16(const uint16_t* src, int32_t src_width, int32_t src_height,
                                               cmc_xy left_top, cmc_xy right_bottom, uint16_t* dst, uint16_t dst_width,
                                               uint16_t dst_height);

/* Float bilinear: output column j at x = (j * (src_width - 1)) / (dst_width
 * - 1) (the product exact, then one float division), fx = x - floor(x), the
 * right neighbour clamped to the last column; rows likewise. With g, h the
 * upper left and right samples and e, f the lower ones:
 *   dst = fx*f*fy + (h*fx*(1 - fy) + g*(1 - fx)*(1 - fy) + (1 - fx)*e*fy).
 * 32 when a pointer is null or any size is below 2. */
CALVANE_EXPORT int resize_2d_array_float(const float* src, int src_width, int src_height, float* dst, int dst_width,
                                         int dst_height);

/* ---- Nearest neighbour -----------------------------------------------------
 * Every chosen source index is kept inside the source: where the float or
 * fixed-point position of the last output comes out one past the last
 * sample, the last sample is taken. */

/* Block downscale. 32 unless all four sizes exceed 1 (and for a null
 * pointer). Output row i (1-based) ends its window at the source row
 * trunc(o), o = src_height / dst_height * i in float, less 1 when o is a
 * whole number; a window spans the rows after the previous window's last
 * one. Columns likewise. With use_max 0 the output is the sample at the
 * window's last row and column; otherwise the largest sample of the window,
 * starting from 0 (so negative samples give 0, as does an empty window). */
CALVANE_EXPORT int image_downscale_nearest_neighbor_int32(const int32_t* src, int32_t* dst, uint16_t src_width,
                                                          uint16_t src_height, uint16_t dst_width, uint16_t dst_height,
                                                          uint8_t use_max);

/* 32 unless all sizes exceed 1 (and for a null pointer). Output column k
 * (1-based) copies source column trunc(g) - 1 when g - trunc(g) < 0.0001
 * and g >= 1, else trunc(g), with g = src_width / dst_width * k in float;
 * rows likewise. */
CALVANE_EXPORT int image_upscale_nearest_neighbor_uint16(const uint16_t* src, uint16_t* dst, uint16_t src_width,
                                                         uint16_t src_height, uint16_t dst_width, uint16_t dst_height);

/* Integer steps sx = src_width * 65536 / dst_width (likewise sy); output
 * column j copies source column (j * (sx + 1)) >> 16, rows likewise.
 * 32 for a size below 1 or a null pointer. */
CALVANE_EXPORT int image_nearest_neighbor_scale_uint32(const uint32_t* src, int32_t src_width, int32_t src_height,
                                                       uint32_t* dst, int32_t dst_width, int32_t dst_height);

/* The same with `channels` interleaved values per pixel copied together.
 * 32 when a pointer is null or src_width or dst_height is 0; 0 without
 * writing when dst_width or channels is 0; then 32 when src_height is 0. */
CALVANE_EXPORT int image_nearest_neighbor_scale_interleaved_int32(const int32_t* src, uint32_t src_width,
                                                                  uint32_t src_height, uint32_t channels, int32_t* dst,
                                                                  uint32_t dst_width, uint32_t dst_height);

/* ---- Area average ------------------------------------------------------------ */

/* The part of a source plane to scale down: four u16 values. */
typedef struct cmc_crop {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
} cmc_crop;

/* Downscales plane_count planes (crop: the part of the source to use, or
 * null for the whole source). 32 when a plane array or plane is null,
 * unless dst_width < src_width, dst_height < src_height and both
 * destination sizes exceed 2, when the crop does not lie inside the source,
 * or when the area s * t of an output pixel (s = crop width / dst_width,
 * t = crop height / dst_height, float) is at most 0.0001.
 * In crop coordinates, output column k (1-based) covers the columns from
 * the previous column's end e(k - 1) (e(0) = 0) to e(k) = min(s * k, crop
 * width); each column weighs its overlap with that span: 1 - frac(e(k - 1))
 * for the first, frac(e(k)) for a last, partly covered one, 1 in between
 * (frac(e(k)) - frac(e(k - 1)) when the span lies inside one column). Rows
 * likewise with t. Per window row, the float row sum is the sum of column
 * weight * sample over the columns left to right; the window sum is the sum
 * of row weight * row sum over the rows top to bottom. The value
 * trunc(((1 / area) * sum * 2^-src_fraction_bits + 2^-11)
 *       * 2^dst_fraction_bits)
 * is stored as 16 bits. */
CALVANE_EXPORT int image_downscale_u16_to_u16(const uint16_t* const src[], uint16_t* const dst[], uint16_t src_width,
                                              uint16_t src_height, uint8_t src_fraction_bits, uint16_t dst_width,
                                              uint16_t dst_height, uint8_t dst_fraction_bits, uint32_t plane_count,
                                              const cmc_crop* crop);

/* The same from float planes: trunc(((1 / area) * sum + 2^-11) * 1024). */
CALVANE_EXPORT int image_downscale_32f_to_u16p10(const float* const src[], uint16_t* const dst[], uint16_t src_width,
                                                 uint16_t src_height, uint16_t dst_width, uint16_t dst_height,
                                                 uint32_t plane_count, const cmc_crop* crop);

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CALVANE_RESAMPLE_H */
