/* The module memory's lens-shading tables upscaled to a characterization
 * grid: by a polynomial fit (what the correction uses) or bicubically. */
#include "lsc_internal.h"
#include "nvm_fields.h"
#include "resample/resample_internal.h"

#include <string.h>

/* What the module memory says about its tables. */
typedef struct module_grid {
    uint8_t count, width, height;
    const uint8_t* descriptors; /* count descriptors of 40 bytes */
} module_grid;

/* Copies the table count, grid size and descriptor array out of the module data without checking
   them, so each caller tests the grid size or the descriptors before use. */
static void read_module(const nvm_data* nvm, module_grid* m)
{
    m->count = cmc_nvm_table_count(nvm);
    m->width = cmc_nvm_table_width(nvm);
    m->height = cmc_nvm_table_height(nvm);
    m->descriptors = cmc_nvm_tables(nvm);
}

/* The first byte of a table's 40-byte descriptor: above 8, samples are read as 16-bit, else as
   8-bit, and resample_pow2f turns it into the scale that gain divides by. */
static uint8_t fraction_bits(const module_grid* m, unsigned table) { return m->descriptors[40 * (size_t)table]; }

/* Channel c (0 to 3) of a table is a pointer stored 8 bytes apart from descriptor byte 8 on; a
   null pointer makes the table unusable. */
static const void* channel(const module_grid* m, unsigned table, int c)
{
    return cmc_nvm_pointer(m->descriptors + 40 * (size_t)table + 8 + 8 * (size_t)c);
}

/* Sample i of a plane: 16-bit above 8 fraction bits, else 8-bit. */
static float raw_sample(const void* plane, uint8_t bits, size_t i)
{
    return bits > 8 ? (float)((const uint16_t*)plane)[i] : (float)((const uint8_t*)plane)[i];
}

/* With a scale of 256, a raw 128 gives 0.5 + 1 = 1.5, and a raw 0 gives 1. */
static float gain(float raw, float scale) { return raw / scale + 1.0f; }

/* Index of (row, column) of a width x height plane once oriented. */
static size_t oriented(unsigned orientation, size_t row, size_t column, size_t width, size_t height)
{
    /* Each bit reverses one axis independently: with both set, (0, 0) of a plane 4 wide and 3 high
       lands at row 2, column 3, index 2 * 4 + 3 = 11. */
    if (orientation & CMC_LSC_ORIENTATION_MIRRORED)
        column = width - 1 - column;
    if (orientation & CMC_LSC_ORIENTATION_FLIPPED)
        row = height - 1 - row;
    return row * width + column;
}

void deinit_computed_upscale_lsc_tables(computed_lsc_tables* t)
{
    /* Takes null, a null table array or null table pointers, so it can release a result that a
       failed build left part-filled. */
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
    /* The table array comes from calloc so that, when a build stops midway, the tables not yet
       made stay null for deinit; with count 0 no array is allocated. */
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
    /* One block of 4 * n floats holds the four planes back to back, plane p starting p * n floats
       in, so freeing tables[i] releases all four. */
    if ((t->tables[i] = malloc(4 * n * sizeof(float))) == NULL)
        return cmc_result_no_memory;
    for (int p = 0; p < 4; ++p)
        planes[p] = t->tables[i] + (size_t)p * n;
    return cmc_result_ok;
}

static int module_usable(const module_grid* m, unsigned table)
{
    /* Callers keep table below the count; this checks only that the descriptor array and all four
       channel pointers are present. */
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
    /* Dividing by the smallest value makes the flattest point 1: values 2, 4, 3 become 1, 2, 1.5. */
    float minimum = plane[0];
    for (size_t i = 1; i < n; ++i) {
        if (plane[i] < minimum)
            minimum = plane[i];
    }
    /* Written as a negated comparison so a NaN minimum is refused along with zero and negative
       ones. */
    if (!(minimum > 0.0f))
        return cmc_result_data;
    for (size_t i = 0; i < n; ++i) {
        const float v = plane[i] / minimum;
        plane[i] = v > 1.0f ? v : 1.0f;
    }
    return cmc_result_ok;
}

int cmc_lsc_fitter_init(cmc_lsc_fitter* f, uint16_t width, uint16_t height, const nvm_data* nvm, int orientation)
{
    /* Zeroing first leaves work null even on a refused call, so a later release frees nothing. */
    memset(f, 0, sizeof *f);
    if (nvm == NULL || width < 2 || height < 2 || orientation < 0 || orientation > 3)
        return cmc_result_argument;
    module_grid m;
    read_module(nvm, &m);
    /* A zero count or null descriptors pass here; cmc_lsc_fitter_fit refuses them table by table
       with the data result. */
    if (m.width == 0 || m.height == 0)
        return cmc_result_data;
    f->count = m.count;
    f->grid_width = m.width;
    f->grid_height = m.height;
    f->descriptors = m.descriptors;
    f->width = width;
    f->height = height;
    f->orientation = (unsigned)orientation;
    return cmc_result_ok;
}

void cmc_lsc_fitter_release(cmc_lsc_fitter* f)
{
    free(f->work);
    f->work = NULL;
}

/* The work area, one block, and the factorisation, made once. */
static int fitter_prepare(cmc_lsc_fitter* f)
{
    /* Runs its body once per fitter: later fits reuse the work block and the factorisation, which
       depend only on the module grid size. */
    if (f->work != NULL)
        return cmc_result_ok;
    const size_t points = (size_t)f->grid_width * f->grid_height, terms = CMC_LSC_FIT_TERMS;
    /* Design and its transpose take points * 15 floats each, lu 15 * 15, the gains four planes of
       points: a 17 x 13 grid gives 221 points and 6630 + 225 + 884 = 7739 floats. */
    const size_t floats = 2 * points * terms + terms * terms + 4 * points;
    if ((f->work = malloc(floats * sizeof(float))) == NULL)
        return cmc_result_no_memory;
    f->design = f->work;
    f->design_t = f->design + points * terms;
    f->lu = f->design_t + points * terms;
    for (int p = 0; p < 4; ++p)
        f->gains[p] = f->lu + terms * terms + (size_t)p * points;
    /* On failure the block is freed and work is null again, so a later call starts over. */
    const int rc =
        lu_decomposition(f->design, f->design_t, f->lu, f->perm, f->grid_width, f->grid_height, CMC_LSC_FIT_TERMS);
    if (rc != cmc_result_ok)
        cmc_lsc_fitter_release(f);
    return rc;
}

int cmc_lsc_fitter_fit(cmc_lsc_fitter* f, unsigned table, unsigned channels, float* const planes[4])
{
    /* Rebuilds a module_grid from the fitter's copies so the descriptor helpers serve both the fit
       and the bicubic path. */
    const module_grid m = {f->count, f->grid_width, f->grid_height, f->descriptors};
    if (table >= m.count || !module_usable(&m, table))
        return cmc_result_data;
    const int prepared = fitter_prepare(f);
    if (prepared != cmc_result_ok)
        return prepared;
    const uint8_t bits = fraction_bits(&m, table);
    const float scale = resample_pow2f(bits);
    const size_t n = (size_t)f->width * f->height;
    /* Bit c selects channel c, so 0x5 fits channels 0 and 2; only the selected planes[c] are
       written, and the others are never touched. */
    for (int c = 0; c < 4; ++c) {
        if ((channels & (1u << c)) == 0)
            continue;
        const void* plane = channel(&m, table, c);
        /* The gains are placed at their oriented positions, so the fit sees the module grid
           already mirrored or flipped; the source is read row-major. */
        for (size_t r = 0; r < m.height; ++r) {
            for (size_t col = 0; col < m.width; ++col)
                f->gains[c][oriented(f->orientation, r, col, m.width, m.height)] =
                    gain(raw_sample(plane, bits, r * m.width + col), scale);
        }
        /* A failure in the fit or the normalisation returns at once, leaving the channels fitted
           before it written. */
        int rc = resample_polynomial_plane(f->design_t, f->lu, CMC_LSC_FIT_TERMS, f->gains[c], planes[c], m.width,
                                           m.height, f->width, f->height);
        if (rc == cmc_result_ok)
            rc = normalise(planes[c], n);
        if (rc != cmc_result_ok)
            return rc;
    }
    return cmc_result_ok;
}

int cmc_lsc_fit_module_tables(uint16_t width, uint16_t height, const nvm_data* nvm, int orientation,
                              computed_lsc_tables** out)
{
    *out = NULL;
    cmc_lsc_fitter f;
    int rc = cmc_lsc_fitter_init(&f, width, height, nvm, orientation);
    if (rc != cmc_result_ok)
        return rc;
    /* With count 0 the result is empty, but the factorisation below still runs. */
    computed_lsc_tables* result = new_result(f.count);
    if (result == NULL)
        return cmc_result_no_memory;
    /* The factorisation fails or runs out of memory here even without
     * tables, as it always has. */
    rc = fitter_prepare(&f);
    const size_t n = (size_t)width * height;
    /* Stops at the first failure; a table allocated but not fitted is freed with the whole result. */
    for (unsigned i = 0; rc == cmc_result_ok && i < f.count; ++i) {
        float* planes[4];
        rc = new_table(result, i, n, planes);
        if (rc == cmc_result_ok)
            rc = cmc_lsc_fitter_fit(&f, i, CMC_LSC_ALL_CHANNELS, planes);
    }
    /* Reached on every path after fitter_prepare may have set the work block, whatever rc is. */
    cmc_lsc_fitter_release(&f);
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
    /* Every path of the call writes result, null on failure, so only the null tells of a failure. */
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
    /* All four channels are upscaled in one call into work, the 16-bit or 8-bit variant chosen by
       the same fraction-bits rule as raw_sample. */
    const int rc = bits > 8 ? image_bicubic_upscale_uint16_to_float((const uint16_t* const*)src, work, m->width,
                                                                    m->height, width, height, 4)
                            : image_bicubic_upscale_uint8_to_float((const uint8_t* const*)src, work, m->width,
                                                                   m->height, width, height, 4);
    if (rc != cmc_result_ok)
        return rc;
    const float scale = resample_pow2f(bits);
    /* Orientation here is applied to the upscaled width x height grid, whereas the fit orients the
       module grid before fitting. */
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
    /* Only the descriptor array is checked here; the grid size is passed to the upscaler as read. */
    if (m.descriptors == NULL)
        return NULL;

    const size_t n = (size_t)width * height;
    /* One work block of four planes serves every table, since each is turned into gains before the
       next table overwrites it. */
    float* block = malloc(4 * n * sizeof(float));
    computed_lsc_tables* result = new_result(m.count);
    /* Both allocations are tested together: if either failed the loop never runs, and free and
       deinit both take a null. */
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
