/* Bilinear resampling: in fixed point for integer samples, in float for
 * float ones. */
#include "resample_internal.h"

/* A fixed-point position on an axis: the sample on its left (the one
 * before an exact grid position, so that the position's own sample has the
 * full weight and the last output never reads past the last sample) and
 * the weight of the sample after it, 0 to 2^shift. Positions and steps are
 * 64-bit so that no size wraps them. */
typedef struct fixed_position {
    uint64_t index;
    uint64_t weight;
} fixed_position;

static inline fixed_position fixed_at(uint64_t p, unsigned shift)
{
    const uint64_t index = p == 0 ? 0 : (p - 1) >> shift;
    const fixed_position at = {index, p - (index << shift)};
    return at;
}

static inline uint64_t fixed_step(int64_t src_size, int64_t dst_size, unsigned shift)
{
    return ((uint64_t)(src_size - 1) << shift) / (uint64_t)(dst_size - 1);
}

/* 8.8 fixed point for 8- and 16-bit samples, in unsigned 32-bit
 * arithmetic, from the crop whose top left sample is (x0, y0) and whose size
 * is crop_width x crop_height in a source of src_width columns; output k
 * goes to dst[k * step].
 *
 * The interpolation along x of a source row, s[cx] * wx0 + s[cx + 1] * wx1,
 * is the same for every output row that reads that source row, so it is
 * done once per source row and column block (two rows held, slot r % 2) and
 * the output rows only blend two such rows. The columns are taken in blocks
 * so that this needs no allocation. */
enum { BILINEAR_BLOCK = 512 };

/* An output row from two rows interpolated along x. The loop is plain
 * 32-bit integer arithmetic on contiguous rows; where the processor has
 * AVX2 it runs eight columns at a time (the baseline x86-64 has no 32-bit
 * vector multiply), with the same results. */
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define BILINEAR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BILINEAR_CLONES
#endif

#define DEFINE_BLEND(name, T) \
    BILINEAR_CLONES static void name(const uint32_t* top, const uint32_t* bottom, uint32_t wy1, T* out, size_t n) \
    { \
        const uint32_t wy0 = 256 - wy1; \
        for (size_t k = 0; k < n; ++k) \
            out[k] = (T)((wy0 * top[k] + wy1 * bottom[k] + 32768u) >> 16); \
    }

DEFINE_BLEND(blend_u16, uint16_t)
DEFINE_BLEND(blend_u8, uint8_t)

#define DEFINE_RESIZE_8_8(name, T, blend) \
    static void name(const T* src, int64_t src_width, int64_t x0, int64_t y0, int64_t crop_width, int64_t crop_height, \
                     T* dst, int64_t dst_width, int64_t dst_height, size_t step) \
    { \
        const uint64_t sx = fixed_step(crop_width, dst_width, 8); \
        const uint64_t sy = fixed_step(crop_height, dst_height, 8); \
        uint32_t index[BILINEAR_BLOCK], wx1[BILINEAR_BLOCK]; \
        uint32_t along_x[2][BILINEAR_BLOCK]; \
        for (int64_t j0 = 0; j0 < dst_width; j0 += BILINEAR_BLOCK) { \
            const size_t n = (size_t)(dst_width - j0 < BILINEAR_BLOCK ? dst_width - j0 : BILINEAR_BLOCK); \
            for (size_t k = 0; k < n; ++k) { \
                const fixed_position x = fixed_at((uint64_t)x0 * 256 + (uint64_t)(j0 + (int64_t)k) * sx, 8); \
                index[k] = (uint32_t)x.index; \
                wx1[k] = (uint32_t)x.weight; \
            } \
            if (sy >= 512 && step == 1) { /* no output row shares a source row with the next */ \
                for (int64_t i = 0; i < dst_height; ++i) { \
                    const fixed_position y = fixed_at((uint64_t)y0 * 256 + (uint64_t)i * sy, 8); \
                    const uint32_t wy1 = (uint32_t)y.weight, wy0 = 256 - wy1; \
                    const T *upper = src + y.index * (uint64_t)src_width, *lower = upper + src_width; \
                    T* out = dst + (size_t)i * (size_t)dst_width + (size_t)j0; \
                    for (size_t k = 0; k < n; ++k) { \
                        const uint32_t c = index[k], w1 = wx1[k], w0 = 256 - w1; \
                        const uint32_t top = (uint32_t)upper[c] * w0 + (uint32_t)upper[c + 1] * w1; \
                        const uint32_t bottom = (uint32_t)lower[c] * w0 + (uint32_t)lower[c + 1] * w1; \
                        out[k] = (T)((wy0 * top + wy1 * bottom + 32768u) >> 16); \
                    } \
                } \
                continue; \
            } \
            uint64_t held[2] = {UINT64_MAX, UINT64_MAX}; \
            for (int64_t i = 0; i < dst_height; ++i) { \
                const fixed_position y = fixed_at((uint64_t)y0 * 256 + (uint64_t)i * sy, 8); \
                for (uint64_t r = y.index; r <= y.index + 1; ++r) { \
                    if (held[r % 2] == r) \
                        continue; \
                    const T* row = src + r * (uint64_t)src_width; \
                    uint32_t* h = along_x[r % 2]; \
                    for (size_t k = 0; k < n; ++k) \
                        h[k] = (uint32_t)row[index[k]] * (256 - wx1[k]) + (uint32_t)row[index[k] + 1] * wx1[k]; \
                    held[r % 2] = r; \
                } \
                const uint32_t wy1 = (uint32_t)y.weight, wy0 = 256 - wy1; \
                const uint32_t *top = along_x[y.index % 2], *bottom = along_x[(y.index + 1) % 2]; \
                T* out = dst + ((size_t)i * (size_t)dst_width + (size_t)j0) * step; \
                if (step == 1) { \
                    blend(top, bottom, wy1, out, n); \
                } else { \
                    for (size_t k = 0; k < n; ++k) \
                        out[k * step] = (T)((wy0 * top[k] + wy1 * bottom[k] + 32768u) >> 16); \
                } \
            } \
        } \
    }

DEFINE_RESIZE_8_8(resize_8_8_u16, uint16_t, blend_u16)
DEFINE_RESIZE_8_8(resize_8_8_u8, uint8_t, blend_u8)

/* 20.12 fixed point for 32-bit samples in 64-bit arithmetic of the
 * samples' signedness (A: the accumulator type). The shift of a negative
 * accumulator is arithmetic, rounding toward minus infinity, as GCC and
 * Clang define it. */
#define DEFINE_RESIZE_20_12(name, T, A) \
    static void name(const T* src, int64_t src_width, int64_t src_height, T* dst, int64_t dst_width, \
                     int64_t dst_height) \
    { \
        const uint64_t sx = fixed_step(src_width, dst_width, 12); \
        const uint64_t sy = fixed_step(src_height, dst_height, 12); \
        T* out = dst; \
        for (int64_t i = 0; i < dst_height; ++i) { \
            const fixed_position y = fixed_at((uint64_t)i * sy, 12); \
            const A wy1 = (A)y.weight, wy0 = 4096 - wy1; \
            const T* upper = src + y.index * (uint64_t)src_width; \
            const T* lower = upper + src_width; \
            for (int64_t j = 0; j < dst_width; ++j) { \
                const fixed_position x = fixed_at((uint64_t)j * sx, 12); \
                const A wx1 = (A)x.weight, wx0 = 4096 - wx1; \
                const A top = (A)upper[x.index] * wx0 + (A)upper[x.index + 1] * wx1; \
                const A bottom = (A)lower[x.index] * wx0 + (A)lower[x.index + 1] * wx1; \
                *out++ = (T)((wy0 * top + wy1 * bottom + 8388608) >> 24); \
            } \
        } \
    }

DEFINE_RESIZE_20_12(resize_20_12_i32, int32_t, int64_t)
DEFINE_RESIZE_20_12(resize_20_12_u32, uint32_t, uint64_t)

static int sizes_ok(const void* src, int32_t src_width, int32_t src_height, const void* dst, int32_t dst_width,
                    int32_t dst_height)
{
    return src != NULL && dst != NULL && src_width >= 2 && src_height >= 2 && dst_width >= 2 && dst_height >= 2;
}

int resize_2d_array_uint16(const uint16_t* src, int32_t src_width, int32_t src_height, uint16_t* dst, int32_t dst_width,
                           int32_t dst_height)
{
    return resize_2d_array_uint16_v1(src, src_width, src_height, dst, dst_width, dst_height, 1);
}

int resize_2d_array_uint8(const uint8_t* src, int32_t src_width, int32_t src_height, uint8_t* dst, int32_t dst_width,
                          int32_t dst_height)
{
    return resize_2d_array_uint8_v1(src, src_width, src_height, dst, dst_width, dst_height, 1);
}

int resize_2d_array_uint16_v1(const uint16_t* src, int32_t src_width, int32_t src_height, uint16_t* dst,
                              int32_t dst_width, int32_t dst_height, int32_t dst_step)
{
    if (!sizes_ok(src, src_width, src_height, dst, dst_width, dst_height) || dst_step <= 0)
        return cmc_result_argument;
    resize_8_8_u16(src, src_width, 0, 0, src_width, src_height, dst, dst_width, dst_height, (size_t)dst_step);
    return cmc_result_ok;
}

int resize_2d_array_uint8_v1(const uint8_t* src, int32_t src_width, int32_t src_height, uint8_t* dst, int32_t dst_width,
                             int32_t dst_height, int32_t dst_step)
{
    if (!sizes_ok(src, src_width, src_height, dst, dst_width, dst_height) || dst_step <= 0)
        return cmc_result_argument;
    resize_8_8_u8(src, src_width, 0, 0, src_width, src_height, dst, dst_width, dst_height, (size_t)dst_step);
    return cmc_result_ok;
}

int resize_2d_array_int32(const int32_t* src, int32_t src_width, int32_t src_height, int32_t* dst, int32_t dst_width,
                          int32_t dst_height)
{
    if (!sizes_ok(src, src_width, src_height, dst, dst_width, dst_height))
        return cmc_result_argument;
    resize_20_12_i32(src, src_width, src_height, dst, dst_width, dst_height);
    return cmc_result_ok;
}

int resize_2d_array_uint32(const uint32_t* src, int32_t src_width, int32_t src_height, uint32_t* dst, int32_t dst_width,
                           int32_t dst_height)
{
    if (!sizes_ok(src, src_width, src_height, dst, dst_width, dst_height))
        return cmc_result_argument;
    resize_20_12_u32(src, src_width, src_height, dst, dst_width, dst_height);
    return cmc_result_ok;
}

int crop_resize_2d_array_uint16(const uint16_t* src, int32_t src_width, int32_t src_height, cmc_xy left_top,
                                cmc_xy right_bottom, uint16_t* dst, uint16_t dst_width, uint16_t dst_height)
{
    if (left_top.x < 0 || left_top.y < 0 || right_bottom.x < 0 || right_bottom.y < 0)
        return cmc_result_argument;
    const int64_t crop_width = (int64_t)src_width - left_top.x - right_bottom.x;
    const int64_t crop_height = (int64_t)src_height - left_top.y - right_bottom.y;
    if (src == NULL || dst == NULL || crop_width < 2 || crop_height < 2 || dst_width < 2 || dst_height < 2)
        return cmc_result_argument;
    resize_8_8_u16(src, src_width, left_top.x, left_top.y, crop_width, crop_height, dst, dst_width, dst_height, 1);
    return cmc_result_ok;
}

/* (i * (size - 1)) / (n - 1) in float, split into the sample on its left,
 * the one on its right (the last sample at the end) and the fraction. */
typedef struct float_position {
    size_t left;
    size_t right;
    float frac;
} float_position;

static inline float_position float_at(int64_t i, int64_t n, int64_t size)
{
    const float x = (float)(i * (size - 1)) / (float)(n - 1);
    const size_t left = (size_t)x;
    const float_position at = {left, left + 1 < (size_t)size ? left + 1 : left, x - (float)left};
    return at;
}

int resize_2d_array_float(const float* src, int src_width, int src_height, float* dst, int dst_width, int dst_height)
{
    if (!sizes_ok(src, src_width, src_height, dst, dst_width, dst_height))
        return cmc_result_argument;
    float* out = dst;
    for (int64_t i = 0; i < dst_height; ++i) {
        const float_position y = float_at(i, dst_height, src_height);
        const float fy = y.frac;
        const float* upper = src + y.left * (size_t)src_width;
        const float* lower = src + y.right * (size_t)src_width;
        for (int64_t j = 0; j < dst_width; ++j) {
            const float_position x = float_at(j, dst_width, src_width);
            const float fx = x.frac;
            const float g = upper[x.left], h = upper[x.right];
            const float e = lower[x.left], f = lower[x.right];
            *out++ = fx * f * fy + (h * fx * (1.0f - fy) + g * (1.0f - fx) * (1.0f - fy) + (1.0f - fx) * e * fy);
        }
    }
    return cmc_result_ok;
}
