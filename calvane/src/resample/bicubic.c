/* Bicubic (Catmull-Rom) resampling over a linearly extrapolated border. */
#include "resample_internal.h"

#include <stdlib.h>
#include <string.h>

/* A source plane with one extrapolated row and column before it and two
 * after it: (w + 3) x (h + 3) floats, source sample (r, c) at (r + 1, c + 1),
 * so that the 4 x 4 neighbourhood of every cell, the last included, is in
 * the buffer. */
typedef struct padded {
    float* v;
    size_t stride; /* w + 3 */
    uint32_t w;
    uint32_t h;
} padded;

static inline float* pad_row(const padded* p, size_t r) { return p->v + r * p->stride; }

static inline float extrapolate(float near, float far) { return 2.0f * near - far; }

static inline float mean(float vertical, float horizontal) { return (vertical + horizontal) / 2.0f; }

/* Columns 0, w + 1 and w + 2 of a padded row of w source columns. */
static void pad_columns_of(float* row, uint32_t w)
{
    if (w == 1) {
        row[0] = row[2] = row[3] = row[1];
        return;
    }
    row[0] = extrapolate(row[1], row[2]);
    row[w + 1] = extrapolate(row[w], row[w - 1]);
    row[w + 2] = extrapolate(row[w + 1], row[w]);
}

static void pad_columns(const padded* p, size_t r) { pad_columns_of(pad_row(p, r), p->w); }

/* Padded row `to` from rows `near` and `far`, source columns only. */
static void pad_row_from(const padded* p, size_t to, size_t near, size_t far)
{
    float* out = pad_row(p, to);
    const float* n = pad_row(p, near);
    const float* f = pad_row(p, far);
    for (size_t c = 1; c <= p->w; ++c)
        out[c] = extrapolate(n[c], f[c]);
}

/* The corner (r, c) extrapolated vertically from rows r + dr, r + 2dr and
 * horizontally from columns c + dc, c + 2dc (dr, dc: +1 or -1, towards the
 * interior). */
static void pad_corner(const padded* p, ptrdiff_t r, ptrdiff_t c, ptrdiff_t dr, ptrdiff_t dc)
{
    const float vertical = extrapolate(pad_row(p, r + dr)[c], pad_row(p, r + 2 * dr)[c]);
    float* row = pad_row(p, r);
    row[c] = mean(vertical, extrapolate(row[c + dc], row[c + 2 * dc]));
}

/* Rows 0, h + 1 and h + 2, corners included, once every source row has its
 * padded columns. The corners are filled in a fixed order, each from cells
 * filled before it. */
static void pad_rows(const padded* p)
{
    const ptrdiff_t w = p->w;
    const ptrdiff_t h = p->h;
    if (h == 1) {
        for (size_t r = 0; r < 4; ++r) {
            if (r != 1)
                memcpy(pad_row(p, r), pad_row(p, 1), p->stride * sizeof(float));
        }
        return;
    }
    pad_row_from(p, 0, 1, 2);
    if (w == 1) {
        pad_columns(p, 0);
    } else {
        pad_corner(p, 0, 0, +1, +1);
        pad_corner(p, 0, w + 1, +1, -1);
        pad_corner(p, 0, w + 2, +1, -1);
    }
    pad_row_from(p, h + 1, h, h - 1);
    pad_row_from(p, h + 2, h + 1, h);
    if (w == 1) {
        pad_columns(p, h + 1);
        pad_columns(p, h + 2);
    } else {
        pad_corner(p, h + 1, 0, -1, +1);
        pad_corner(p, h + 2, 0, -1, +1);
        pad_corner(p, h + 1, w + 1, -1, -1);
        pad_corner(p, h + 1, w + 2, -1, -1);
        pad_corner(p, h + 2, w + 1, -1, -1);
        pad_corner(p, h + 2, w + 2, -1, -1);
    }
}

/* A source plane of one of the sample types, read row-major. */
typedef enum sample_kind { samples_u8, samples_u16, samples_f32 } sample_kind;

/* Source row r (w samples) into padded row `row` with its padded columns,
 * each sample multiplied by `scale` unless the source is float. */
static void fill_row(float* row, const void* src, sample_kind kind, float scale, size_t r, uint32_t w)
{
    const size_t first = r * w;
    switch (kind) {
    case samples_u8:
        for (size_t c = 0; c < w; ++c)
            row[c + 1] = (float)((const uint8_t*)src)[first + c] * scale;
        break;
    case samples_u16:
        for (size_t c = 0; c < w; ++c)
            row[c + 1] = (float)((const uint16_t*)src)[first + c] * scale;
        break;
    default:
        for (size_t c = 0; c < w; ++c)
            row[c + 1] = ((const float*)src)[first + c];
        break;
    }
    pad_columns_of(row, w);
}

/* Fills p from the source and extrapolates the border. */
static void pad_plane(const padded* p, const void* src, sample_kind kind, float scale)
{
    for (size_t r = 0; r < p->h; ++r)
        fill_row(pad_row(p, r + 1), src, kind, scale, r, p->w);
    pad_rows(p);
}

/* The padded rows of a plane one at a time, so that a large plane is never
 * padded whole. The border rows of a plane depend only on its first two and
 * its last two rows, so they are taken from two small planes padded from
 * those rows alone; the rows in between come straight from the source. */
typedef struct padded_rows {
    const void* src;
    sample_kind kind;
    float scale;
    uint32_t w, h;
    padded top, bottom; /* each padded from two source rows */
    float* scratch;     /* one padded row */
} padded_rows;

enum { BORDER_ROWS = 2, MINI_FLOATS_ROWS = BORDER_ROWS + 3 };

/* Byte offset of source row r in a plane of w samples. */
static size_t row_offset(sample_kind kind, size_t r, uint32_t w)
{
    const size_t size = kind == samples_u8 ? 1 : kind == samples_u16 ? 2 : 4;
    return r * w * size;
}

/* rows->scratch and room for the two small planes: (w + 3) * (1 + 2 * 5)
 * floats from `room`; the source must have 3 rows or more. */
static void padded_rows_init(padded_rows* rows, const void* src, sample_kind kind, float scale, uint32_t w, uint32_t h,
                             float* room)
{
    const size_t stride = (size_t)w + 3;
    rows->src = src;
    rows->kind = kind;
    rows->scale = scale;
    rows->w = w;
    rows->h = h;
    rows->scratch = room;
    const padded top = {room + stride, stride, w, BORDER_ROWS};
    const padded bottom = {room + stride * (1 + MINI_FLOATS_ROWS), stride, w, BORDER_ROWS};
    rows->top = top;
    rows->bottom = bottom;
    pad_plane(&rows->top, src, kind, scale);
    pad_plane(&rows->bottom, (const char*)src + row_offset(kind, h - BORDER_ROWS, w), kind, scale);
}

/* Padded row r (0 to h + 2). */
static const float* padded_row(const padded_rows* rows, size_t r)
{
    if (r == 0)
        return pad_row(&rows->top, 0);
    if (r > rows->h) /* h + 1 and h + 2: rows 3 and 4 of the bottom plane */
        return pad_row(&rows->bottom, r - rows->h + BORDER_ROWS);
    fill_row(rows->scratch, rows->src, rows->kind, rows->scale, r - 1, rows->w);
    return rows->scratch;
}

static inline float catmull_rom(float p0, float p1, float p2, float p3, float t)
{
    const float cubic = 3.0f * (p1 - p2) + p3 - p0;
    const float quadratic = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + cubic * t;
    const float linear = p2 - p0 + quadratic * t;
    return p1 + linear * t / 2.0f;
}

/* A position on the padded grid: the first of the four rows or columns
 * around it and the fraction past the second. */
typedef struct cell_position {
    uint32_t cell;
    float frac;
} cell_position;

static inline cell_position cell_of(float x)
{
    const cell_position at = {(uint32_t)x, x - (float)(uint32_t)x};
    return at;
}

/* Output i of n along an axis of `size` source samples, placed at
 * i / (n - 1) * (size - 1). */
static inline cell_position resize_position(uint32_t i, uint32_t n, uint32_t size)
{
    return cell_of((float)i / (float)(n - 1) * (float)(size - 1));
}

/* One output row from four rows reduced along x, times 1024. A loop of
 * plain float operations on contiguous rows, which the compiler can run
 * several columns at a time without changing a result. */
static void reduce_down_rows(const float* r0, const float* r1, const float* r2, const float* r3, float t, float* out,
                             size_t n)
{
    for (size_t j = 0; j < n; ++j)
        out[j] = catmull_rom(r0[j], r1[j], r2[j], r3[j], t) * 1024.0f;
}

/* The row stored as 16 bits. Truncating through int32 gives the same as
 * through int64 while every value is inside int32's range, which is what
 * the fast path checks first. */
static void store_row(const float* v, uint16_t* out, size_t n)
{
    int inside = 1;
    for (size_t j = 0; j < n; ++j)
        inside &= (v[j] > -0x1p31f) & (v[j] < 0x1p31f);
    if (inside) {
        for (size_t j = 0; j < n; ++j)
            out[j] = (uint16_t)(int32_t)v[j];
    } else {
        for (size_t j = 0; j < n; ++j)
            out[j] = resample_store_u16(v[j]);
    }
}

static int bicubic_resize(const void* src, sample_kind kind, float scale, uint16_t src_height, uint16_t src_width,
                          uint16_t* dst, uint16_t dst_height, uint16_t dst_width)
{
    if (src == NULL || dst == NULL || src_width == 0 || src_height == 0 || dst_width == 1 || dst_height == 1)
        return cmc_result_argument;
    if (dst_width == 0 || dst_height == 0)
        return cmc_result_ok;

    /* One block: the padded plane (or, from 3 rows on, room for its rows one
     * at a time), four rows already reduced along x (padded row r in slot
     * r % 4), and the position of every output column. */
    const size_t w = src_width;
    const size_t dw = dst_width;
    const int streamed = src_height >= 3;
    const size_t padded_floats = (w + 3) * (streamed ? 1 + 2 * MINI_FLOATS_ROWS : (size_t)src_height + 3);
    char* block = malloc((padded_floats + 5 * dw) * sizeof(float) + dw * sizeof(cell_position));
    if (block == NULL)
        return cmc_result_no_memory;
    const padded p = {(float*)(void*)block, w + 3, src_width, src_height};
    float* reduced = p.v + padded_floats;
    float* values = reduced + 4 * dw; /* one output row before its store */
    cell_position* columns = (cell_position*)(void*)(values + dw);

    padded_rows rows;
    if (streamed)
        padded_rows_init(&rows, src, kind, scale, src_width, src_height, p.v);
    else
        pad_plane(&p, src, kind, scale);
    for (uint32_t j = 0; j < dw; ++j)
        columns[j] = resize_position(j, dst_width, src_width);
    uint32_t held[4] = {UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};

    for (uint32_t i = 0; i < dst_height; ++i) {
        const cell_position y = resize_position(i, dst_height, src_height);
        for (uint32_t r = y.cell; r < y.cell + 4; ++r) {
            if (held[r % 4] == r)
                continue;
            const float* row = streamed ? padded_row(&rows, r) : pad_row(&p, r);
            float* out = reduced + (r % 4) * dw;
            for (size_t j = 0; j < dw; ++j) {
                const float* q = row + columns[j].cell;
                out[j] = catmull_rom(q[0], q[1], q[2], q[3], columns[j].frac);
            }
            held[r % 4] = r;
        }
        const float* r0 = reduced + (y.cell % 4) * dw;
        const float* r1 = reduced + ((y.cell + 1) % 4) * dw;
        const float* r2 = reduced + ((y.cell + 2) % 4) * dw;
        const float* r3 = reduced + ((y.cell + 3) % 4) * dw;
        reduce_down_rows(r0, r1, r2, r3, y.frac, values, dw);
        store_row(values, dst + (size_t)i * dw, dw);
    }
    free(block);
    return cmc_result_ok;
}

int bicubic_resize_u16_to_u16(const uint16_t* src, uint16_t src_height, uint16_t src_width, uint8_t src_fraction_bits,
                              uint16_t* dst, uint16_t dst_height, uint16_t dst_width)
{
    return bicubic_resize(src, samples_u16, resample_pow2f(-(int)src_fraction_bits), src_height, src_width, dst,
                          dst_height, dst_width);
}

int bicubic_resize_32f_to_u16p10(const float* src, uint16_t src_height, uint16_t src_width, uint16_t* dst,
                                 uint16_t dst_height, uint16_t dst_width)
{
    return bicubic_resize(src, samples_f32, 1.0f, src_height, src_width, dst, dst_height, dst_width);
}

/* The four coefficients of the Catmull-Rom cubic through p0..p3 in powers
 * of t: the terms of the nested form taken apart. */
static inline void catmull_rom_coefficients(float p0, float p1, float p2, float p3, float c[4])
{
    c[0] = p1;
    c[1] = (p2 - p0) / 2.0f;
    c[2] = (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) / 2.0f;
    c[3] = (3.0f * (p1 - p2) + p3 - p0) / 2.0f;
}

/* a[k][m], the coefficient of fx^k fy^m of the surface over the cell whose
 * neighbourhood starts at padded (r, c). */
static void cell_coefficients(const padded* p, size_t r, size_t c, float a[4][4])
{
    float along_x[4][4]; /* [block row][power of fx] */
    for (size_t b = 0; b < 4; ++b) {
        const float* q = pad_row(p, r + b) + c;
        catmull_rom_coefficients(q[0], q[1], q[2], q[3], along_x[b]);
    }
    for (size_t k = 0; k < 4; ++k)
        catmull_rom_coefficients(along_x[0][k], along_x[1][k], along_x[2][k], along_x[3][k], a[k]);
}

static inline float horner(const float c[4], float t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }

/* Output i of n along an axis of `size` source samples, placed at
 * (i * (size - 1)) / (n - 1). */
static inline cell_position upscale_position(uint32_t i, uint32_t n, uint32_t size)
{
    return cell_of((float)((uint64_t)i * (size - 1)) / (float)(n - 1));
}

/* The planes are evaluated cell row by cell row: the 16 coefficients of
 * every cell of the current row are computed once, then reduced along y for
 * each output row and evaluated along x for each output column. */
static int bicubic_upscale(const void* const* src, sample_kind kind, float* const dst[], uint16_t src_width,
                           uint16_t src_height, uint16_t dst_width, uint16_t dst_height, uint32_t plane_count)
{
    if (src == NULL || dst == NULL)
        return cmc_result_argument;
    for (uint32_t n = 0; n < plane_count; ++n) {
        if (src[n] == NULL || dst[n] == NULL)
            return cmc_result_argument;
    }
    if (src_width == 0 || src_height == 0 || dst_width < src_width || dst_height < src_height || dst_width == 1 ||
        dst_height == 1)
        return cmc_result_argument;
    if (plane_count == 0)
        return cmc_result_ok;

    const size_t w = src_width;
    const size_t dw = dst_width;
    const size_t padded_floats = (w + 3) * ((size_t)src_height + 3);
    char* block = malloc((padded_floats + 16 * w) * sizeof(float) + dw * sizeof(cell_position));
    if (block == NULL)
        return cmc_result_no_memory;
    const padded p = {(float*)(void*)block, w + 3, src_width, src_height};
    float(*cells)[4][4] = (float(*)[4][4])(void*)(p.v + padded_floats);
    cell_position* columns = (cell_position*)(void*)(p.v + padded_floats + 16 * w);
    for (uint32_t j = 0; j < dw; ++j)
        columns[j] = upscale_position(j, dst_width, src_width);

    for (uint32_t n = 0; n < plane_count; ++n) {
        pad_plane(&p, src[n], kind, 1.0f);
        uint32_t cell_row = UINT32_MAX;
        for (uint32_t i = 0; i < dst_height; ++i) {
            const cell_position y = upscale_position(i, dst_height, src_height);
            if (y.cell != cell_row) {
                for (size_t c = 0; c < w; ++c)
                    cell_coefficients(&p, y.cell, c, cells[c]);
                cell_row = y.cell;
            }
            float* out = dst[n] + (size_t)i * dw;
            uint32_t cell = UINT32_MAX;
            float in_x[4] = {0}; /* the cell's cubic in fx on this output row */
            for (size_t j = 0; j < dw; ++j) {
                if (columns[j].cell != cell) {
                    cell = columns[j].cell;
                    for (size_t k = 0; k < 4; ++k)
                        in_x[k] = horner(cells[cell][k], y.frac);
                }
                float v = horner(in_x, columns[j].frac);
                if (v < -255.0f)
                    v = -255.0f;
                else if (v > 65535.0f)
                    v = 65535.0f;
                out[j] = v;
            }
        }
    }
    free(block);
    return cmc_result_ok;
}

int image_bicubic_upscale_uint16_to_float(const uint16_t* const src[], float* const dst[], uint16_t src_width,
                                          uint16_t src_height, uint16_t dst_width, uint16_t dst_height,
                                          uint32_t plane_count)
{
    return bicubic_upscale((const void* const*)src, samples_u16, dst, src_width, src_height, dst_width, dst_height,
                           plane_count);
}

int image_bicubic_upscale_uint8_to_float(const uint8_t* const src[], float* const dst[], uint16_t src_width,
                                         uint16_t src_height, uint16_t dst_width, uint16_t dst_height,
                                         uint32_t plane_count)
{
    return bicubic_upscale((const void* const*)src, samples_u8, dst, src_width, src_height, dst_width, dst_height,
                           plane_count);
}
