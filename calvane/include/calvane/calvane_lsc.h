/* Module-specific lens shading: the module memory's own gain tables, on a
 * small grid, are upscaled to the grid of the characterization's
 * lens-shading tables, and those tables are corrected with them through the
 * ratio tables. calvane_init_v1 runs this itself when it is given module
 * memory; the routines are exported for hosts that want the tables alone.
 *
 * Float arithmetic is single precision, evaluated in the order given,
 * without fused multiply-adds, so results are reproducible bit for bit. */
#ifndef CALVANE_CALVANE_LSC_H
#define CALVANE_CALVANE_LSC_H

#include <calvane/calvane_export.h>
#include <calvane/cmc_sections.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Parsed module-memory data, owned by the module-memory library. */
typedef struct nvm_data nvm_data;

/* Gain tables computed from the module memory, one per module table (light
 * source) in module order. A table is one allocation of 4 * W * H floats:
 * planes 0 to 3 of W x H values, row-major, plane p at p * W * H, in the
 * module's Bayer order. The grid size is the one the tables were computed
 * for; it is not stored. Release with deinit_computed_upscale_lsc_tables. */
typedef struct computed_lsc_tables {
    uint8_t count;
    float** tables; /* count tables; null when count is 0 */
} computed_lsc_tables;

/* Orientation of the module-memory tables relative to the characterization
 * (the word at offset 12 of record 17): bit 0 mirrors (column c goes to
 * W - 1 - c), bit 1 flips (row r goes to H - 1 - r). Above 3 is refused. */
enum {
    CMC_LSC_ORIENTATION_NONE = 0,
    CMC_LSC_ORIENTATION_MIRRORED = 1,
    CMC_LSC_ORIENTATION_FLIPPED = 2,
    CMC_LSC_ORIENTATION_BOTH = 3
};

/* Fits each module plane with a bivariate polynomial of degree 4 in the
 * least-squares sense (lu_decomposition and lsc_polynomial_upscale_float)
 * and evaluates it on a width x height grid whose corners coincide with the
 * module grid's. A module sample s with b fraction bits is the gain
 * s / 2^b + 1, placed at its oriented position before the fit. Each output
 * plane is then normalised: with m its minimum, every value becomes
 * max(value / m, 1). Null when nvm is null, the module has no grid, width
 * or height is below 2 (the grid step (n - 1)/(size - 1) needs two points),
 * the orientation is above 3, a table or plane of the module is missing, a
 * plane's minimum is not positive, or memory runs out; nothing is left
 * allocated then. A module without tables gives a result with count 0. */
CALVANE_EXPORT computed_lsc_tables* compute_upscaled_lsc_tables_polynom4th(uint16_t width, uint16_t height,
                                                                           const nvm_data* nvm, int orientation);

/* Upscales each module plane with image_bicubic_upscale_uint16_to_float
 * (fraction bits above 8) or image_bicubic_upscale_uint8_to_float to
 * width x height, then writes each value v as v / 2^b + 1 at its oriented
 * position. No normalisation. Null as above (the bicubic upscaler also
 * refuses a grid larger than the output); a module without tables gives a
 * result with count 0. */
CALVANE_EXPORT computed_lsc_tables* compute_upscaled_lsc_tables_bicubic(uint16_t width, uint16_t height,
                                                                        const nvm_data* nvm, int orientation);

/* Releases every table, the array and the structure; null does nothing. */
CALVANE_EXPORT void deinit_computed_upscale_lsc_tables(computed_lsc_tables* t);

/* Evaluates, for each of the four planes src[0..3] of a grid_width x
 * grid_height module grid, the least-squares polynomial whose normal
 * equations lu_decomposition prepared (design_t, lu; perm is not used)
 * on a width x height grid into dst[0..3]:
 *  1. rhs = design_t . src (mul_mv);
 *  2. y_j = rhs_j - s_j with s_j = sum over k < j of lu[j][k] * y_k, then
 *     c_k = (y_k - t_k) / lu[k][k] with t_k = sum over m > k of
 *     lu[k][m] * c_m (k from terms - 1 down to 0); sums in increasing
 *     index order from a float 0;
 *  3. output (row j, column k) at x = (grid_width - 1) / (width - 1) * k + 1,
 *     y = (grid_height - 1) / (height - 1) * j + 1 takes
 *     c1*x + c0 + c2*y + c3*x^2 + c4*xy + c5*y^2 + c6*x^3 + c7*x^2y
 *     + c8*xy^2 + c9*y^3 + c10*x^4 + c11*x^3y + c12*x^2y^2 + c13*xy^3
 *     + c14*y^4, summed left to right, each term the coefficient times
 *     its monomial (a product of its letters from left to right); a
 *     coefficient beyond terms counts as 0.
 * 2 when a source plane is null (the planes before it are written); 32 when
 * another pointer is null, terms is not 1 to 15, the grid is empty, or
 * width or height is below 2. Allocates nothing. */
CALVANE_EXPORT int lsc_polynomial_upscale_float(const float* design_t, const float* lu, const uint32_t* perm,
                                                const float* const src[4], float* const dst[4], uint8_t grid_width,
                                                uint8_t grid_height, uint16_t width, uint16_t height, int terms);

/* Replaces every table of `tables` by ratio x module gain. Entry i of
 * `ratio` corrects entry i of `tables` with module table module_table - 1.
 * The module planes are given roles by module_bayer_order (the roles of its
 * 2 x 2 quad in raster order: 0: 2 3 / 0 1, 1: 3 2 / 1 0, 2: 0 1 / 2 3,
 * 3: 1 0 / 3 2), and the roles are laid out over the tables' cells by
 * colour_code: 0 to 3 as that quad; 128 + k the quad of k with every cell
 * doubled horizontally (2 x 4); 256 to 263 one of eight 4 x 4 layouts in
 * which roles 1 and 2 share their element-wise mean (r + s) * 0.5, written
 * into the module table. For each entry the id, values a to d and precision
 * are copied from the ratio entry, and every cell that has a module role, a
 * ratio plane and a table plane gets table[k] = trunc(ratio[k] * gain[k]),
 * stored as 16 bits (see calvane_resample.h).
 * 32 when a pointer is null; 8 when the table counts or grid sizes of
 * tables and ratio differ, or, at an entry, when its module table is not 1
 * to the module's count, the Bayer order is above 3 or the colour code is
 * none of the above: that entry and the later ones stay unchanged, the
 * earlier ones stay corrected. 0 otherwise (at once for no tables). */
CALVANE_EXPORT int ratio_based_sample_to_sample_correction(cmc_lens_shading4x4* tables,
                                                           const cmc_lens_shading_ratio* ratio,
                                                           computed_lsc_tables* module, int colour_code,
                                                           int module_bayer_order);

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CALVANE_LSC_H */
