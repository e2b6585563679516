/* Nearest-neighbour resampling: block downscale, float-positioned upscale,
 * and fixed-point scaling of plain and interleaved planes.
 *
 * Each keeps its chosen source index inside the source. A float position
 * that should land exactly on the end of the source can come out just past
 * it (14.0f / 13 * 13 is 14.000001), and a fixed-point step that is rounded
 * up walks past it when the image is enlarged a lot; there the last sample
 * is taken. Every index that is already inside the source is left as it
 * is. */
#include "resample_internal.h"

#include <string.h>

static inline uint32_t inside(uint32_t index, uint32_t size) { return index < size ? index : size - 1; }

/* Last source index of the window of output k (1-based) along an axis of
 * `size` samples, `ratio` = size / output size. */
static inline uint32_t window_end(float ratio, uint32_t k, uint32_t size)
{
    const float o = ratio * (float)k;
    uint32_t end = (uint32_t)o;
    if (o == (float)end && o >= 1.0f)
        end -= 1;
    return inside(end, size);
}

/* Source index of output k (1-based) along an axis of `size` samples,
 * `ratio` = size / output size. */
static inline uint32_t upscale_index(float ratio, uint32_t k, uint32_t size)
{
    const float g = ratio * (float)k;
    uint32_t index = (uint32_t)g;
    if (g - (float)index < 0.0001f && g >= 1.0f)
        index -= 1;
    return inside(index, size);
}

/* Source index of output j (0-based) in 16.16 fixed point: the position
 * advances by step + 1 per output. */
static inline uint32_t fixed_index(uint64_t step, uint64_t j, uint32_t size)
{
    const uint64_t index = (j * (step + 1)) >> 16;
    return index < size ? (uint32_t)index : size - 1;
}

static inline uint64_t fixed_step(uint64_t src_size, uint64_t dst_size) { return (src_size << 16) / dst_size; }

/* How an axis maps output j (0-based) to a source index. */
typedef enum axis_kind { axis_window_end, axis_upscale, axis_fixed } axis_kind;
typedef struct axis {
    axis_kind kind;
    float ratio;   /* window_end, upscale: source size / output size */
    uint64_t step; /* fixed: 16.16 step */
    uint32_t size; /* source samples */
} axis;

static inline uint32_t axis_index(const axis* a, uint32_t j)
{
    switch (a->kind) {
    case axis_window_end: return window_end(a->ratio, j + 1, a->size);
    case axis_upscale: return upscale_index(a->ratio, j + 1, a->size);
    default: return fixed_index(a->step, j, a->size);
    }
}

/* Copies, for every output (i, j), the source sample at (rows(i), cols(j)).
 * The column indices are worked out once per block of columns, and an
 * output row whose source row is the previous one's is a copy of it. */
enum { PICK_BLOCK = 2048 };

#define DEFINE_PICK(name, T) \
    static void name(const T* src, size_t src_width, T* dst, uint32_t dst_width, uint32_t dst_height, \
                     const axis* rows, const axis* cols) \
    { \
        uint32_t index[PICK_BLOCK]; \
        for (uint32_t j0 = 0; j0 < dst_width; j0 += PICK_BLOCK) { \
            const uint32_t n = dst_width - j0 < PICK_BLOCK ? dst_width - j0 : PICK_BLOCK; \
            for (uint32_t k = 0; k < n; ++k) \
                index[k] = axis_index(cols, j0 + k); \
            uint32_t previous = UINT32_MAX; \
            for (uint32_t i = 0; i < dst_height; ++i) { \
                const uint32_t r = axis_index(rows, i); \
                T* out = dst + (size_t)i * dst_width + j0; \
                if (r == previous) { \
                    memcpy(out, out - dst_width, n * sizeof(T)); \
                    continue; \
                } \
                const T* row = src + (size_t)r * src_width; \
                for (uint32_t k = 0; k < n; ++k) \
                    out[k] = row[index[k]]; \
                previous = r; \
            } \
        } \
    }

DEFINE_PICK(pick_i32, int32_t)
DEFINE_PICK(pick_u32, uint32_t)
DEFINE_PICK(pick_u16, uint16_t)

int image_downscale_nearest_neighbor_int32(const int32_t* src, int32_t* dst, uint16_t src_width, uint16_t src_height,
                                           uint16_t dst_width, uint16_t dst_height, uint8_t use_max)
{
    if (src == NULL || dst == NULL || src_width < 2 || src_height < 2 || dst_width < 2 || dst_height < 2)
        return cmc_result_argument;
    const float row_ratio = (float)src_height / (float)dst_height;
    const float col_ratio = (float)src_width / (float)dst_width;
    if (use_max == 0) {
        const axis rows = {axis_window_end, row_ratio, 0, src_height};
        const axis cols = {axis_window_end, col_ratio, 0, src_width};
        pick_i32(src, src_width, dst, dst_width, dst_height, &rows, &cols);
        return cmc_result_ok;
    }
    int32_t* out = dst;
    uint32_t first_row = 0;
    for (uint32_t i = 1; i <= dst_height; ++i) {
        const uint32_t last_row = window_end(row_ratio, i, src_height);
        uint32_t first_col = 0;
        for (uint32_t k = 1; k <= dst_width; ++k) {
            const uint32_t last_col = window_end(col_ratio, k, src_width);
            int32_t largest = 0;
            for (uint32_t r = first_row; r <= last_row; ++r) {
                const int32_t* row = src + (size_t)r * src_width;
                for (uint32_t c = first_col; c <= last_col; ++c)
                    largest = row[c] > largest ? row[c] : largest;
            }
            *out++ = largest;
            first_col = last_col + 1;
        }
        first_row = last_row + 1;
    }
    return cmc_result_ok;
}

int image_upscale_nearest_neighbor_uint16(const uint16_t* src, uint16_t* dst, uint16_t src_width, uint16_t src_height,
                                          uint16_t dst_width, uint16_t dst_height)
{
    if (src == NULL || dst == NULL || src_width < 2 || src_height < 2 || dst_width < 2 || dst_height < 2)
        return cmc_result_argument;
    const axis rows = {axis_upscale, (float)src_height / (float)dst_height, 0, src_height};
    const axis cols = {axis_upscale, (float)src_width / (float)dst_width, 0, src_width};
    pick_u16(src, src_width, dst, dst_width, dst_height, &rows, &cols);
    return cmc_result_ok;
}

int image_nearest_neighbor_scale_uint32(const uint32_t* src, int32_t src_width, int32_t src_height, uint32_t* dst,
                                        int32_t dst_width, int32_t dst_height)
{
    if (src == NULL || dst == NULL || src_width < 1 || src_height < 1 || dst_width < 1 || dst_height < 1)
        return cmc_result_argument;
    const axis rows = {axis_fixed, 0.0f, fixed_step((uint64_t)src_height, (uint64_t)dst_height), (uint32_t)src_height};
    const axis cols = {axis_fixed, 0.0f, fixed_step((uint64_t)src_width, (uint64_t)dst_width), (uint32_t)src_width};
    pick_u32(src, (size_t)src_width, dst, (uint32_t)dst_width, (uint32_t)dst_height, &rows, &cols);
    return cmc_result_ok;
}

int image_nearest_neighbor_scale_interleaved_int32(const int32_t* src, uint32_t src_width, uint32_t src_height,
                                                   uint32_t channels, int32_t* dst, uint32_t dst_width,
                                                   uint32_t dst_height)
{
    if (src == NULL || dst == NULL || src_width == 0 || dst_height == 0)
        return cmc_result_argument;
    if (dst_width == 0 || channels == 0)
        return cmc_result_ok;
    /* An empty source with outputs to fill has nothing to fill them from. */
    if (src_height == 0)
        return cmc_result_argument;
    const uint64_t sx = fixed_step(src_width, dst_width);
    const uint64_t sy = fixed_step(src_height, dst_height);
    const size_t src_row = (size_t)src_width * channels;
    int32_t* out = dst;
    for (uint32_t i = 0; i < dst_height; ++i) {
        const int32_t* row = src + (size_t)fixed_index(sy, i, src_height) * src_row;
        for (uint32_t j = 0; j < dst_width; ++j) {
            const int32_t* pixel = row + (size_t)fixed_index(sx, j, src_width) * channels;
            for (uint32_t c = 0; c < channels; ++c)
                *out++ = pixel[c];
        }
    }
    return cmc_result_ok;
}
