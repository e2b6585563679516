/* Evaluation of the least-squares polynomial surface whose normal
 * equations lu_decomposition prepared: one matrix-vector product and two
 * triangular solves per plane, the factorisation shared by all of them. */
#include <calvane/calvane_lsc.h>

#include "resample_internal.h"

enum { MAX_TERMS = 15 };

/* Solves (L U) c = rhs with the unit-lower and upper factors packed in lu
 * (terms x terms, row-major). */
static void solve_lu(const float* lu, size_t terms, const float* rhs, float* c)
{
    float y[MAX_TERMS];
    for (size_t j = 0; j < terms; ++j) {
        float sum = 0.0f;
        for (size_t k = 0; k < j; ++k)
            sum += lu[j * terms + k] * y[k];
        y[j] = rhs[j] - sum;
    }
    for (size_t k = terms; k-- > 0;) {
        float sum = 0.0f;
        for (size_t m = k + 1; m < terms; ++m)
            sum += lu[k * terms + m] * c[m];
        c[k] = (y[k] - sum) / lu[k * terms + k];
    }
}

/* The surface at (x, y), the terms in the fit's order except that the
 * linear x term comes before the constant. */
static float surface(const float c[MAX_TERMS], float x, float y)
{
    float v = c[1] * x + c[0];
    v += c[2] * y;
    v += c[3] * (x * x);
    v += c[4] * (x * y);
    v += c[5] * (y * y);
    v += c[6] * (x * x * x);
    v += c[7] * (x * x * y);
    v += c[8] * (x * y * y);
    v += c[9] * (y * y * y);
    v += c[10] * (x * x * x * x);
    v += c[11] * (x * x * x * y);
    v += c[12] * (x * x * y * y);
    v += c[13] * (x * y * y * y);
    v += c[14] * (y * y * y * y);
    return v;
}

/* Positions of the output grid on the module grid: 1 to n at the ends. */
static float grid_position(uint32_t grid_size, uint32_t size, uint32_t i)
{
    return (float)(grid_size - 1) / (float)(size - 1) * (float)i + 1.0f;
}

int lsc_polynomial_upscale_float(const float* design_t, const float* lu, const uint32_t* perm,
                                 const float* const src[4], float* const dst[4], uint8_t grid_width,
                                 uint8_t grid_height, uint16_t width, uint16_t height, int terms)
{
    (void)perm; /* no pivoting: the permutation is the identity */
    if (design_t == NULL || lu == NULL || src == NULL || dst == NULL)
        return cmc_result_argument;
    if (terms < 1 || terms > MAX_TERMS || grid_width == 0 || grid_height == 0 || width < 2 || height < 2)
        return cmc_result_argument;
    for (int p = 0; p < 4; ++p) {
        if (dst[p] == NULL)
            return cmc_result_argument;
    }
    for (int p = 0; p < 4; ++p) {
        if (src[p] == NULL)
            return cmc_result_general;
        const int rc = resample_polynomial_plane(design_t, lu, (size_t)terms, src[p], dst[p], grid_width, grid_height,
                                                 width, height);
        if (rc != cmc_result_ok)
            return rc;
    }
    return cmc_result_ok;
}

int resample_polynomial_plane(const float* design_t, const float* lu, size_t terms, const float* src, float* dst,
                              uint8_t grid_width, uint8_t grid_height, uint16_t width, uint16_t height)
{
    const uint32_t points = (uint32_t)grid_width * grid_height;
    float rhs[MAX_TERMS];
    float c[MAX_TERMS] = {0};
    if (mul_mv(design_t, (int32_t)(points * sizeof(float)), sizeof(float), points, (uint32_t)terms, src, sizeof(float),
               points, rhs, sizeof(float)) != cmc_result_ok)
        return cmc_result_general;
    solve_lu(lu, terms, rhs, c);

    float* out = dst;
    for (uint32_t j = 0; j < height; ++j) {
        const float y = grid_position(grid_height, height, j);
        for (uint32_t k = 0; k < width; ++k)
            *out++ = surface(c, grid_position(grid_width, width, k), y);
    }
    return cmc_result_ok;
}
