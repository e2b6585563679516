/* The module memory's lens-shading tables upscaled to a characterization
 * grid: by a polynomial fit (what the correction uses) or bicubically. */
#include "lsc_internal.h"
#include "nvm_fields.h"
#include "resample/resample_internal.h"

#include <string.h>

enum { FIT_TERMS = 15 };

/* What the module memory says about its tables. */
typedef struct module_grid {
    uint8_t count, width, height;
    const uint8_t* descriptors; /* count descriptors of 40 bytes */
} module_grid;

static void read_module(const nvm_data* nvm, module_grid* m)
{
    m->count = cmc_nvm_table_count(nvm);
    m->width = cmc_nvm_table_width(nvm);
    m->height = cmc_nvm_table_height(nvm);
    m->descriptors = cmc_nvm_tables(nvm);
}

static uint8_t fraction_bits(const module_grid* m, unsigned table) { return m->descriptors[40 * (size_t)table]; }

static const void* channel(const module_grid* m, unsigned table, int c)
{
    return cmc_nvm_pointer(m->descriptors + 40 * (size_t)table + 8 + 8 * (size_t)c);
}

/* Sample i of a plane: 16-bit above 8 fraction bits, else 8-bit. */
static float raw_sample(const void* plane, uint8_t bits, size_t i)
{
    return bits > 8 ? (float)((const uint16_t*)plane)[i] : (float)((const uint8_t*)plane)[i];
}

static float gain(float raw, float scale) { return raw / scale + 1.0f; }

/* Index of (row, column) of a width x height plane once oriented. */
static size_t oriented(unsigned orientation, size_t row, size_t column, size_t width, size_t height)
{
    if (orientation & CMC_LSC_ORIENTATION_MIRRORED)
        column = width - 1 - column;
    if (orientation & CMC_LSC_ORIENTATION_FLIPPED)
        row = height - 1 - row;
    return row * width + column;
}

void deinit_computed_upscale_lsc_tables(computed_lsc_tables* t)
{
    if (t == NULL)
        return;
    for (unsigned i = 0; t->tables != NULL && i < t->count; ++i)
        free(t->tables[i]);
    free(t->tables);
    free(t);
}

/* An empty result for count tables, every table pointer null. */
static computed_lsc_tables* new_result(uint8_t count)
{
    computed_lsc_tables* t = calloc(1, sizeof *t);
    if (t == NULL)
        return NULL;
    t->count = count;
    if (count != 0 && (t->tables = calloc(count, sizeof *t->tables)) == NULL) {
        free(t);
        return NULL;
    }
    return t;
}

/* The four planes of a newly allocated table of n floats each. */
static int new_table(computed_lsc_tables* t, unsigned i, size_t n, float* planes[4])
{
    if ((t->tables[i] = malloc(4 * n * sizeof(float))) == NULL)
        return cmc_result_no_memory;
    for (int p = 0; p < 4; ++p)
        planes[p] = t->tables[i] + (size_t)p * n;
    return cmc_result_ok;
}

static int module_usable(const module_grid* m, unsigned table)
{
    if (m->descriptors == NULL)
        return 0;
    for (int c = 0; c < 4; ++c) {
        if (channel(m, table, c) == NULL)
            return 0;
    }
    return 1;
}

/* Every value of a plane over its minimum, at least 1; 8 when the minimum
 * is not positive. */
static int normalise(float* plane, size_t n)
{
    float minimum = plane[0];
    for (size_t i = 1; i < n; ++i) {
        if (plane[i] < minimum)
            minimum = plane[i];
    }
    if (!(minimum > 0.0f))
        return cmc_result_data;
    for (size_t i = 0; i < n; ++i) {
        const float v = plane[i] / minimum;
        plane[i] = v > 1.0f ? v : 1.0f;
    }
    return cmc_result_ok;
}

/* The work area of the fit, one block. */
typedef struct fit_work {
    float* block;
    float *design, *design_t, *lu, *gains[4];
    uint32_t perm[FIT_TERMS];
} fit_work;

static int fit_work_init(fit_work* w, size_t points)
{
    const size_t floats = 2 * points * FIT_TERMS + FIT_TERMS * FIT_TERMS + 4 * points;
    if ((w->block = malloc(floats * sizeof(float))) == NULL)
        return cmc_result_no_memory;
    w->design = w->block;
    w->design_t = w->design + points * FIT_TERMS;
    w->lu = w->design_t + points * FIT_TERMS;
    for (int p = 0; p < 4; ++p)
        w->gains[p] = w->lu + FIT_TERMS * FIT_TERMS + (size_t)p * points;
    return cmc_result_ok;
}

/* Module table i fitted and evaluated into planes. */
static int fit_table(const module_grid* m, unsigned i, unsigned orientation, fit_work* w, float* const planes[4],
                     uint16_t width, uint16_t height)
{
    if (!module_usable(m, i))
        return cmc_result_data;
    const uint8_t bits = fraction_bits(m, i);
    const float scale = resample_pow2f(bits);
    for (int c = 0; c < 4; ++c) {
        const void* plane = channel(m, i, c);
        for (size_t r = 0; r < m->height; ++r) {
            for (size_t col = 0; col < m->width; ++col)
                w->gains[c][oriented(orientation, r, col, m->width, m->height)] =
                    gain(raw_sample(plane, bits, r * m->width + col), scale);
        }
    }
    const float* const gains[4] = {w->gains[0], w->gains[1], w->gains[2], w->gains[3]};
    const int rc = lsc_polynomial_upscale_float(w->design_t, w->lu, w->perm, gains, planes, m->width, m->height, width,
                                                height, FIT_TERMS);
    if (rc != cmc_result_ok)
        return rc;
    for (int p = 0; p < 4; ++p) {
        const int n = normalise(planes[p], (size_t)width * height);
        if (n != cmc_result_ok)
            return n;
    }
    return cmc_result_ok;
}

int cmc_lsc_fit_module_tables(uint16_t width, uint16_t height, const nvm_data* nvm, int orientation,
                              computed_lsc_tables** out)
{
    *out = NULL;
    if (nvm == NULL || width < 2 || height < 2 || orientation < 0 || orientation > 3)
        return cmc_result_argument;
    module_grid m;
    read_module(nvm, &m);
    if (m.width == 0 || m.height == 0)
        return cmc_result_data;

    computed_lsc_tables* result = new_result(m.count);
    fit_work w;
    if (result == NULL || fit_work_init(&w, (size_t)m.width * m.height) != cmc_result_ok) {
        deinit_computed_upscale_lsc_tables(result);
        return cmc_result_no_memory;
    }
    int rc = lu_decomposition(w.design, w.design_t, w.lu, w.perm, m.width, m.height, FIT_TERMS);
    const size_t n = (size_t)width * height;
    for (unsigned i = 0; rc == cmc_result_ok && i < m.count; ++i) {
        float* planes[4];
        rc = new_table(result, i, n, planes);
        if (rc == cmc_result_ok)
            rc = fit_table(&m, i, (unsigned)orientation, &w, planes, width, height);
    }
    free(w.block);
    if (rc != cmc_result_ok) {
        deinit_computed_upscale_lsc_tables(result);
        return rc;
    }
    *out = result;
    return cmc_result_ok;
}

computed_lsc_tables* compute_upscaled_lsc_tables_polynom4th(uint16_t width, uint16_t height, const nvm_data* nvm,
                                                            int orientation)
{
    computed_lsc_tables* result;
    (void)cmc_lsc_fit_module_tables(width, height, nvm, orientation, &result);
    return result;
}

/* Module table i upscaled bicubically into work, then turned into gains at
 * their oriented positions in planes. */
static int upscale_table(const module_grid* m, unsigned i, unsigned orientation, float* const work[4],
                         float* const planes[4], uint16_t width, uint16_t height)
{
    if (!module_usable(m, i))
        return cmc_result_data;
    const uint8_t bits = fraction_bits(m, i);
    const void* src[4] = {channel(m, i, 0), channel(m, i, 1), channel(m, i, 2), channel(m, i, 3)};
    const int rc = bits > 8 ? image_bicubic_upscale_uint16_to_float((const uint16_t* const*)src, work, m->width,
                                                                    m->height, width, height, 4)
                            : image_bicubic_upscale_uint8_to_float((const uint8_t* const*)src, work, m->width,
                                                                   m->height, width, height, 4);
    if (rc != cmc_result_ok)
        return rc;
    const float scale = resample_pow2f(bits);
    for (int p = 0; p < 4; ++p) {
        for (size_t r = 0; r < height; ++r) {
            for (size_t c = 0; c < width; ++c)
                planes[p][oriented(orientation, r, c, width, height)] = gain(work[p][r * width + c], scale);
        }
    }
    return cmc_result_ok;
}

computed_lsc_tables* compute_upscaled_lsc_tables_bicubic(uint16_t width, uint16_t height, const nvm_data* nvm,
                                                         int orientation)
{
    if (nvm == NULL || width < 2 || height < 2 || orientation < 0 || orientation > 3)
        return NULL;
    module_grid m;
    read_module(nvm, &m);
    if (m.descriptors == NULL)
        return NULL;

    const size_t n = (size_t)width * height;
    float* block = malloc(4 * n * sizeof(float));
    computed_lsc_tables* result = new_result(m.count);
    int rc = block != NULL && result != NULL ? cmc_result_ok : cmc_result_no_memory;
    for (unsigned i = 0; rc == cmc_result_ok && i < m.count; ++i) {
        float* const work[4] = {block, block + n, block + 2 * n, block + 3 * n};
        float* planes[4];
        rc = new_table(result, i, n, planes);
        if (rc == cmc_result_ok)
            rc = upscale_table(&m, i, (unsigned)orientation, work, planes, width, height);
    }
    free(block);
    if (rc != cmc_result_ok) {
        deinit_computed_upscale_lsc_tables(result);
        return NULL;
    }
    return result;
}
