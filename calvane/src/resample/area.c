/* Area-average downscale: each output is the weighted mean of the source
 * samples its window covers, partly covered edge samples weighing their
 * covered part. */
#include "resample_internal.h"

/* The samples an output covers along one axis, [begin, end) in crop
 * coordinates: first to last, the first and the last weighing their
 * covered part and the ones between 1. Empty when last < first. */
typedef struct span {
    uint32_t first;
    uint32_t last;
    float first_weight;
    float last_weight;
} span;

static span span_of(float begin, float end)
{
    span s = {1, 0, 0.0f, 0.0f};
    if (!(end > begin))
        return s;
    s.first = (uint32_t)begin;
    const float begin_frac = begin - (float)s.first;
    const uint32_t whole = (uint32_t)end;
    const float end_frac = end - (float)whole;
    if (end_frac > 0.0f) {
        s.last = whole;
        s.last_weight = end_frac;
    } else {
        s.last = whole - 1;
        s.last_weight = 1.0f;
    }
    /* A span inside one sample covers the difference of the fractions. */
    if (s.last == s.first)
        s.first_weight = s.last_weight - begin_frac;
    else
        s.first_weight = 1.0f - begin_frac;
    return s;
}

static inline float span_weight(const span* s, uint32_t k)
{
    if (k == s->first)
        return s->first_weight;
    return k == s->last ? s->last_weight : 1.0f;
}

/* One plane, either sample type: u16 samples (u16 != NULL) or float. */
typedef struct area_plane {
    const uint16_t* u16;
    const float* f32;
    uint16_t* dst;
} area_plane;

typedef struct area_job {
    uint32_t src_width;
    uint32_t x0, y0;               /* crop origin */
    float crop_width, crop_height; /* clamps of the window ends */
    uint32_t dst_width, dst_height;
    float s, t; /* window size, columns and rows */
    float inverse_area;
    float in_scale, out_scale; /* 2^-src_fraction_bits, 2^dst_fraction_bits */
} area_job;

/* Sum of column weight * sample over the columns of one window row, left to
 * right. */
static float row_sum(const area_plane* p, size_t offset, const span* cols)
{
    float sum = 0.0f;
    if (p->u16 != NULL) {
        const uint16_t* row = p->u16 + offset;
        for (uint32_t c = cols->first; c <= cols->last; ++c)
            sum += span_weight(cols, c) * (float)row[c];
    } else {
        const float* row = p->f32 + offset;
        for (uint32_t c = cols->first; c <= cols->last; ++c)
            sum += span_weight(cols, c) * row[c];
    }
    return sum;
}

static void downscale_plane(const area_job* job, const area_plane* p)
{
    uint16_t* out = p->dst;
    float row_begin = 0.0f;
    for (uint32_t j = 1; j <= job->dst_height; ++j) {
        const float row_end = job->t * (float)j < job->crop_height ? job->t * (float)j : job->crop_height;
        const span rows = span_of(row_begin, row_end);
        float col_begin = 0.0f;
        for (uint32_t k = 1; k <= job->dst_width; ++k) {
            const float col_end = job->s * (float)k < job->crop_width ? job->s * (float)k : job->crop_width;
            const span cols = span_of(col_begin, col_end);
            float sum = 0.0f;
            for (uint32_t r = rows.first; r <= rows.last; ++r) {
                const size_t offset = (size_t)(job->y0 + r) * job->src_width + job->x0;
                sum += span_weight(&rows, r) * row_sum(p, offset, &cols);
            }
            const float mean = job->inverse_area * sum;
            if (p->u16 != NULL)
                *out++ = resample_store_u16((mean * job->in_scale + 0x1p-11f) * job->out_scale);
            else
                *out++ = resample_store_u16((mean + 0x1p-11f) * 1024.0f);
            col_begin = col_end;
        }
        row_begin = row_end;
    }
}

/* Checks the arguments and prepares the job; 0 when they are usable. */
static int area_setup(const void* src, const void* dst, uint16_t src_width, uint16_t src_height, uint16_t dst_width,
                      uint16_t dst_height, const cmc_crop* crop, area_job* job)
{
    if (src == NULL || dst == NULL)
        return cmc_result_argument;
    if (!(dst_width < src_width && dst_height < src_height && dst_width > 2 && dst_height > 2))
        return cmc_result_argument;
    cmc_crop whole = {0, 0, src_width, src_height};
    if (crop != NULL) {
        if (!(crop->x < src_width && crop->y < src_height && (uint32_t)crop->x + crop->width <= src_width &&
              (uint32_t)crop->y + crop->height <= src_height))
            return cmc_result_argument;
        whole = *crop;
    }
    job->src_width = src_width;
    job->x0 = whole.x;
    job->y0 = whole.y;
    job->crop_width = (float)whole.width;
    job->crop_height = (float)whole.height;
    job->dst_width = dst_width;
    job->dst_height = dst_height;
    job->s = (float)whole.width / (float)dst_width;
    job->t = (float)whole.height / (float)dst_height;
    const float area = job->s * job->t;
    if (area <= 0.0001f)
        return cmc_result_argument;
    job->inverse_area = 1.0f / area;
    return cmc_result_ok;
}

int image_downscale_u16_to_u16(const uint16_t* const src[], uint16_t* const dst[], uint16_t src_width,
                               uint16_t src_height, uint8_t src_fraction_bits, uint16_t dst_width, uint16_t dst_height,
                               uint8_t dst_fraction_bits, uint32_t plane_count, const cmc_crop* crop)
{
    area_job job;
    int rc = area_setup(src, dst, src_width, src_height, dst_width, dst_height, crop, &job);
    for (uint32_t n = 0; rc == cmc_result_ok && n < plane_count; ++n)
        rc = src[n] == NULL || dst[n] == NULL ? cmc_result_argument : cmc_result_ok;
    if (rc != cmc_result_ok)
        return rc;
    job.in_scale = resample_pow2f(-(int)src_fraction_bits);
    job.out_scale = resample_pow2f(dst_fraction_bits);
    for (uint32_t n = 0; n < plane_count; ++n) {
        const area_plane p = {src[n], NULL, dst[n]};
        downscale_plane(&job, &p);
    }
    return cmc_result_ok;
}

int image_downscale_32f_to_u16p10(const float* const src[], uint16_t* const dst[], uint16_t src_width,
                                  uint16_t src_height, uint16_t dst_width, uint16_t dst_height, uint32_t plane_count,
                                  const cmc_crop* crop)
{
    area_job job;
    int rc = area_setup(src, dst, src_width, src_height, dst_width, dst_height, crop, &job);
    for (uint32_t n = 0; rc == cmc_result_ok && n < plane_count; ++n)
        rc = src[n] == NULL || dst[n] == NULL ? cmc_result_argument : cmc_result_ok;
    if (rc != cmc_result_ok)
        return rc;
    for (uint32_t n = 0; n < plane_count; ++n) {
        const area_plane p = {NULL, src[n], dst[n]};
        downscale_plane(&job, &p);
    }
    return cmc_result_ok;
}
