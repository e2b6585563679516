/* The characterization's lens-shading tables made module-specific: each
 * table becomes its ratio table times the module's own gains, cell by cell
 * of the sensor's colour pattern. */
#include "lsc_internal.h"
#include "resample/resample_internal.h"

enum { NO_ROLE = -1, QUAD_CELLS = 4, LAYOUT_4X4_FIRST = 256, LAYOUT_4X4_COUNT = 8, DOUBLED_FIRST = 128 };

/* Roles of the cells of a 2 x 2 quad in raster order, by Bayer order or
 * 2 x 2 colour-pattern code. */
static const int8_t kQuadRoles[4][QUAD_CELLS] = {
    {2, 3, 0, 1},
    {3, 2, 1, 0},
    {0, 1, 2, 3},
    {1, 0, 3, 2},
};

/* The 4 x 4 colour patterns, rows top to bottom. */
#define N NO_ROLE
static const int8_t kLayouts4x4[LAYOUT_4X4_COUNT][CMC_LSC_CELLS * CMC_LSC_CELLS] = {
    {0, 2, 3, 2, 1, N, 1, N, 3, 2, 0, 2, 1, N, 1, N}, {2, 3, 2, 0, N, 1, N, 1, 2, 0, 2, 3, N, 1, N, 1},
    {3, 2, 0, 2, 1, N, 1, N, 0, 2, 3, 2, 1, N, 1, N}, {2, 0, 2, 3, N, 1, N, 1, 2, 3, 2, 0, N, 1, N, 1},
    {1, N, 1, N, 3, 2, 0, 2, 1, N, 1, N, 0, 2, 3, 2}, {N, 1, N, 1, 2, 0, 2, 3, N, 1, N, 1, 2, 3, 2, 0},
    {1, N, 1, N, 0, 2, 3, 2, 1, N, 1, N, 3, 2, 0, 2}, {N, 1, N, 1, 2, 3, 2, 0, N, 1, N, 1, 2, 0, 2, 3},
};
#undef N

/* The role of every cell of the 4 x 4 cell array for a colour code (cells
 * outside the pattern have none); 0, or 8 for an unknown code. */
static int layout_of(int colour_code, int8_t layout[CMC_LSC_CELLS * CMC_LSC_CELLS])
{
    for (int i = 0; i < CMC_LSC_CELLS * CMC_LSC_CELLS; ++i)
        layout[i] = NO_ROLE;
    if (colour_code >= 0 && colour_code < 4) {
        for (int cell = 0; cell < QUAD_CELLS; ++cell)
            layout[(cell / 2) * CMC_LSC_CELLS + cell % 2] = kQuadRoles[colour_code][cell];
        return cmc_result_ok;
    }
    if (colour_code >= DOUBLED_FIRST && colour_code < DOUBLED_FIRST + 4) {
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 4; ++column)
                layout[row * CMC_LSC_CELLS + column] = kQuadRoles[colour_code - DOUBLED_FIRST][row * 2 + column / 2];
        }
        return cmc_result_ok;
    }
    if (colour_code >= LAYOUT_4X4_FIRST && colour_code < LAYOUT_4X4_FIRST + LAYOUT_4X4_COUNT) {
        for (int i = 0; i < CMC_LSC_CELLS * CMC_LSC_CELLS; ++i)
            layout[i] = kLayouts4x4[colour_code - LAYOUT_4X4_FIRST][i];
        return cmc_result_ok;
    }
    return cmc_result_data;
}

/* The module planes of a table by role. */
static int roles_of(float* table, size_t n, int bayer_order, float* roles[QUAD_CELLS])
{
    if (bayer_order < 0 || bayer_order > 3)
        return cmc_result_data;
    for (int cell = 0; cell < QUAD_CELLS; ++cell)
        roles[kQuadRoles[bayer_order][cell]] = table + (size_t)cell * n;
    return cmc_result_ok;
}

/* Roles 1 and 2, the two cells a 4 x 4 pattern averages, share their mean. */
static void share_mean(float* a, float* b, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        a[k] = b[k] = (a[k] + b[k]) * 0.5f;
}

static void correct_plane(uint16_t* table, const uint16_t* ratio, const float* gain, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        table[k] = resample_store_u16((float)ratio[k] * gain[k]);
}

/* Entry i of tables corrected with the module table its ratio names. */
static int correct_entry(cmc_lens_shading_entry* e, const cmc_lens_shading_ratio_entry* r, computed_lsc_tables* module,
                         size_t n, int colour_code, int bayer_order, int has_planes)
{
    if (r->module_table < 1 || r->module_table > module->count || module->tables == NULL)
        return cmc_result_data;
    float* roles[QUAD_CELLS];
    int8_t layout[CMC_LSC_CELLS * CMC_LSC_CELLS];
    int rc = has_planes ? roles_of(module->tables[r->module_table - 1], n, bayer_order, roles)
                        : (bayer_order < 0 || bayer_order > 3 ? cmc_result_data : cmc_result_ok);
    if (rc == cmc_result_ok)
        rc = layout_of(colour_code, layout);
    if (rc != cmc_result_ok)
        return rc;
    if (colour_code >= LAYOUT_4X4_FIRST && has_planes)
        share_mean(roles[1], roles[2], n);

    e->id = r->id;
    e->value_a = r->value_a;
    e->value_b = r->value_b;
    e->value_c = r->value_c;
    e->value_d = r->value_d;
    e->precision = r->precision;
    for (int row = 0; row < CMC_LSC_CELLS; ++row) {
        for (int column = 0; column < CMC_LSC_CELLS; ++column) {
            const int role = layout[row * CMC_LSC_CELLS + column];
            uint16_t* table = e->plane[row][column];
            const uint16_t* ratio = r->plane[row][column];
            if (role != NO_ROLE && table != NULL && ratio != NULL && has_planes)
                correct_plane(table, ratio, roles[role], n);
        }
    }
    return cmc_result_ok;
}

int ratio_based_sample_to_sample_correction(cmc_lens_shading4x4* tables, const cmc_lens_shading_ratio* ratio,
                                            computed_lsc_tables* module, int colour_code, int module_bayer_order)
{
    if (tables == NULL || ratio == NULL || module == NULL)
        return cmc_result_argument;
    if (tables->table_count != ratio->table_count || tables->width != ratio->width || tables->height != ratio->height)
        return cmc_result_data;
    const size_t n = (size_t)tables->width * tables->height;
    for (uint16_t i = 0; i < tables->table_count; ++i) {
        const int rc =
            correct_entry(&tables->entries[i], &ratio->entries[i], module, n, colour_code, module_bayer_order, 1);
        if (rc != cmc_result_ok)
            return rc;
    }
    return cmc_result_ok;
}

/* The channels of the module table that entry e can be corrected with: a
 * channel serves a role, and a role is needed where a cell of the layout
 * has a table plane and a ratio plane. A 4 x 4 layout averages roles 1 and
 * 2 before any cell is corrected, so it needs both whenever it needs one
 * channel at all. */
static unsigned needed_channels(const cmc_lens_shading_entry* e, const cmc_lens_shading_ratio_entry* r,
                                const int8_t layout[CMC_LSC_CELLS * CMC_LSC_CELLS], int colour_code, int bayer_order)
{
    unsigned channel_of_role[QUAD_CELLS];
    for (unsigned cell = 0; cell < QUAD_CELLS; ++cell)
        channel_of_role[kQuadRoles[bayer_order][cell]] = cell;
    unsigned roles = 0;
    for (int cell = 0; cell < CMC_LSC_CELLS * CMC_LSC_CELLS; ++cell) {
        const int role = layout[cell];
        if (role != NO_ROLE && e->plane[cell / CMC_LSC_CELLS][cell % CMC_LSC_CELLS] != NULL &&
            r->plane[cell / CMC_LSC_CELLS][cell % CMC_LSC_CELLS] != NULL)
            roles |= 1u << role;
    }
    if (colour_code >= LAYOUT_4X4_FIRST && roles != 0)
        roles |= 6u;
    unsigned channels = 0;
    for (int role = 0; role < QUAD_CELLS; ++role) {
        if (roles & (1u << role))
            channels |= 1u << channel_of_role[role];
    }
    return channels;
}

/* ratio_based_sample_to_sample_correction with module tables fitted on
 * demand: for each entry only the channels its cells use, into one table
 * that the next entry reuses. Work and memory follow the planes the blob
 * holds, not the grid and table count it claims. */
static int correct_with_fits(cmc_lens_shading4x4* tables, const cmc_lens_shading_ratio* ratio, cmc_lsc_fitter* fitter,
                             int colour_code, int bayer_order)
{
    if (tables->table_count != ratio->table_count || tables->width != ratio->width || tables->height != ratio->height)
        return cmc_result_data;
    const size_t n = (size_t)tables->width * tables->height;
    float* fitted = NULL; /* four planes of n, allocated at the first fit */
    computed_lsc_tables module = {fitter->count, NULL};
    float* table_list[1];
    int rc = cmc_result_ok;
    for (uint16_t i = 0; rc == cmc_result_ok && i < tables->table_count; ++i) {
        cmc_lens_shading_entry* e = &tables->entries[i];
        const cmc_lens_shading_ratio_entry* r = &ratio->entries[i];
        int8_t layout[CMC_LSC_CELLS * CMC_LSC_CELLS];
        if (r->module_table < 1 || r->module_table > fitter->count || bayer_order < 0 || bayer_order > 3 ||
            layout_of(colour_code, layout) != cmc_result_ok) {
            rc = cmc_result_data;
            break;
        }
        const unsigned channels = needed_channels(e, r, layout, colour_code, bayer_order);
        if (channels != 0 && fitted == NULL && (fitted = malloc(4 * n * sizeof *fitted)) == NULL) {
            rc = cmc_result_no_memory;
            break;
        }
        if (channels != 0) {
            float* const planes[4] = {fitted, fitted + n, fitted + 2 * n, fitted + 3 * n};
            rc = cmc_lsc_fitter_fit(fitter, (unsigned)(r->module_table - 1), channels, planes);
            if (rc != cmc_result_ok)
                break;
        }
        /* The fitted table stands in as the one the ratio names; channels
         * not fitted are never read, as no cell uses them. */
        table_list[0] = fitted;
        module.tables = table_list;
        cmc_lens_shading_ratio_entry one = *r;
        one.module_table = 1;
        module.count = 1;
        rc = correct_entry(e, &one, &module, n, colour_code, bayer_order, channels != 0);
    }
    free(fitted);
    return rc;
}

void cmc_lsc_correct_from_module(cmc_t* cmc, const nvm_data* nvm)
{
    if (cmc->lens_shading4x4 == NULL || cmc->lens_shading_ratio == NULL || cmc->record_17 == NULL ||
        cmc->record_2_descriptor == NULL) {
        cmc_diag(VO_LOG_LEVEL_DEBUG, "calvane: lens shading, ratios, record 17 or record 2 missing: "
                                     "no module lens-shading correction\n");
        return;
    }
    const uint8_t* r17 = (const uint8_t*)cmc->record_17;
    const uint16_t bayer_order = cmc_rd16(r17 + 10), orientation = cmc_rd16(r17 + 12);
    cmc_lens_shading4x4* tables = cmc->lens_shading4x4;
    cmc_lsc_fitter fitter;
    int rc = cmc_lsc_fitter_init(&fitter, tables->width, tables->height, nvm, orientation);
    if (rc != cmc_result_ok) {
        cmc_diag(VO_LOG_LEVEL_WARNING,
                 "calvane: module lens-shading tables unusable (result %d), "
                 "lens shading stays as characterized\n",
                 rc);
        return;
    }
    rc = correct_with_fits(tables, cmc->lens_shading_ratio, &fitter, cmc->record_2_descriptor->colour_pattern,
                           bayer_order);
    cmc_lsc_fitter_release(&fitter);
    if (rc == cmc_result_no_memory)
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: no memory for the module's lens-shading tables; "
                                     "the tables before the failing one are corrected\n");
    else if (rc != cmc_result_ok)
        cmc_diag(VO_LOG_LEVEL_WARNING,
                 "calvane: module lens-shading correction stopped (result %d); "
                 "the tables before the failing one are corrected\n",
                 rc);
    else
        cmc_diag(VO_LOG_LEVEL_INFO, "calvane: lens shading corrected with %u module tables of %ux%u\n",
                 (unsigned)fitter.count, (unsigned)tables->width, (unsigned)tables->height);
}
