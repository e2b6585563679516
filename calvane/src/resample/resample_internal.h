/* Helpers shared by the resampling and matrix routines. */
#ifndef CALVANE_SRC_RESAMPLE_INTERNAL_H
#define CALVANE_SRC_RESAMPLE_INTERNAL_H

#include <calvane/calvane.h>

#include <stddef.h>
#include <stdint.h>

/* A float value stored as 16 bits: truncated toward zero, then reduced
 * modulo 2^16. Converting straight to an integer type is undefined once the
 * value leaves that type's range; through int64 it is defined for every
 * value that is not already a multiple of 2^16 (all floats of magnitude
 * 2^39 and above are), and NaN and the infinities give 0. */
static inline uint16_t resample_store_u16(float v)
{
    if (!(v > -0x1p63f && v < 0x1p63f))
        return 0;
    return (uint16_t)(int64_t)v;
}

/* 2^e as a float, exactly (0 or infinity beyond the float range). Done by
 * hand so that the library needs no libm. */
static inline float resample_pow2f(int e)
{
    float v = 1.0f;
    for (; e > 0; --e)
        v *= 2.0f;
    for (; e < 0; ++e)
        v *= 0.5f;
    return v;
}

/* Element (i, j) of a strided matrix. Strides are in bytes and need not
 * keep floats aligned, hence the byte copies. */
static inline float matrix_get(const float* m, int32_t row_stride, int32_t col_stride, size_t i, size_t j)
{
    float v;
    __builtin_memcpy(&v, (const char*)m + (ptrdiff_t)i * row_stride + (ptrdiff_t)j * col_stride, sizeof v);
    return v;
}

static inline void matrix_set(float* m, int32_t row_stride, int32_t col_stride, size_t i, size_t j, float v)
{
    __builtin_memcpy((char*)m + (ptrdiff_t)i * row_stride + (ptrdiff_t)j * col_stride, &v, sizeof v);
}

/* One plane of lsc_polynomial_upscale_float (arguments checked by the
 * caller): the fit of the grid_width x grid_height src evaluated into the
 * width x height dst. 0, or cmc_result_general when the product fails. */
int resample_polynomial_plane(const float* design_t, const float* lu, size_t terms, const float* src, float* dst,
                              uint8_t grid_width, uint8_t grid_height, uint16_t width, uint16_t height);

#endif /* CALVANE_SRC_RESAMPLE_INTERNAL_H */
