/* Record 30: items, a correction grid and a value block. When the module
 * memory carries a grid of its own, that grid's size wins, and for version
 * 101 the module grid is blended with the record grid's centre value. */
#include "cmc_internal.h"
#include "nvm_fields.h"

#include <string.h>

_Static_assert(offsetof(cmc_record_30_set, item_count) == 16, "record 30 set layout");
_Static_assert(offsetof(cmc_record_30_set, grid_width) == 22, "record 30 set layout");
_Static_assert(offsetof(cmc_record_30_set, block_columns) == 28, "record 30 set layout");
_Static_assert(offsetof(cmc_record_30_set, items) == 32, "record 30 set layout");
_Static_assert(sizeof(cmc_record_30_set) == 56, "record 30 set layout");

enum { R30_FIXED = 30, R30_ITEM = 6 };

/* --- The blend ------------------------------------------------------------ */

/* Truncates a float result towards zero into an i32 cell; values beyond
 * the range of the cell are held at its ends, NaN becomes 0. */
static int32_t to_cell(float value)
{
    if (value != value)
        return 0;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return (int32_t)value; /* the conversion truncates */
}

/* 1 / 2^shift; shifts past the float range give 0. */
static float inverse_power_of_two(unsigned shift)
{
    float x = 1.0f;
    for (unsigned i = 0; i < shift && x != 0.0f; ++i)
        x *= 0.5f;
    return x;
}

int cmc_blend_module_grid(int32_t* out, const int32_t* grid, unsigned width, unsigned height, unsigned shift,
                          int32_t centre, unsigned orientation)
{
    const int w = (int)width, h = (int)height;
    /* The mean over the grid without its border: rows 2 to H - 3, columns
     * 3 to W - 4, a 32-bit sum. */
    const int m = (w - 6) * (h - 4);
    if (m == 0)
        return 1;
    uint32_t sum = 0;
    for (int j = 2; j <= h - 3; ++j) {
        for (int k = 3; k <= w - 4; ++k)
            sum += (uint32_t)grid[j * w + k];
    }
    const float mean = (float)(int32_t)sum / (float)m;
    int64_t lo = (int64_t)(0.5f * mean), hi = (int64_t)(1.5f * mean);
    if (mean < 0) {
        const int64_t t = lo;
        lo = hi;
        hi = t;
    }
    const float scale = inverse_power_of_two(shift);
    const float sign = orientation == 1 || orientation == 3 ? -1.0f : 1.0f;
    const float centre_weight = 0.4f * (float)centre;

    for (int j = 0; j < h; ++j) {
        for (int k = 0; k < w; ++k) {
            /* Values within half and one and a half times the mean, over the
             * 7 x 7 window clipped to the grid. */
            int64_t window = 0;
            int count = 0;
            for (int y = j - 3; y <= j + 3; ++y) {
                for (int x = k - 3; x <= k + 3; ++x) {
                    if (y < 0 || y >= h || x < 0 || x >= w)
                        continue;
                    const int32_t v = grid[y * w + x];
                    if (lo < v && v < hi) {
                        window += v;
                        ++count;
                    }
                }
            }
            const float y =
                count != 0 ? ((float)window * 0.6f * scale * sign) / (float)count : mean * 0.6f * scale * sign;
            const int row = orientation == 2 || orientation == 3 ? h - 1 - j : j;
            const int column = orientation == 1 || orientation == 3 ? w - 1 - k : k;
            /* Summed left to right: (y + 0.4 R) + 0.5 rounds differently
             * from y + (0.4 R + 0.5) for large values, and results are
             * compared bit for bit. */
            const float weighted = y + centre_weight;
            out[row * w + column] = to_cell(weighted + 0.5f);
        }
    }
    return 0;
}

/* --- Record 30 ------------------------------------------------------------ */

static void release(cmc_record_30_set* s)
{
    if (s == NULL)
        return;
    free(s->items);
    free(s->grid);
    free(s->block);
    free(s);
}

void cmc_release_record_30(cmc_t* cmc)
{
    release(cmc->record_30_set);
    cmc->record_30_set = NULL;
}

/* Bytes per cell of the record's own grid: u16 up to version 100, i32 for
 * 101, none from 102 on. Where the block after it starts. */
static unsigned record_cell_bytes(uint8_t version)
{
    if (version <= 100)
        return 2;
    return version == 101 ? 4 : 0;
}

/* A record earns a grid only when it could hold one of 4-byte cells,
 * whatever its version stores: that bounds the grid allocated for it by
 * the record's own size, where two u16 fields could otherwise ask for
 * 16 GiB. */
enum { R30_CHECKED_CELL = 4 };

/* Orientation of the module data: the u16 at 12 of record 17, 0 without it. */
static unsigned orientation_of(const cmc_t* cmc)
{
    return cmc->record_17 != NULL ? cmc_rd16((const uint8_t*)cmc->record_17 + 12) : 0;
}

/* Fills the grid (zeroed, cells of the module grid when there is one, else
 * of the record's) for the record's version. */
static void fill_grid(cmc_record_30_set* s, const uint8_t* record_grid, uint8_t version, const cmc_module_grid* module,
                      unsigned orientation)
{
    const size_t cells = (size_t)s->grid_width * s->grid_height;
    if (module != NULL) {
        if (version == 101 && cells != 0) {
            /* The record grid's centre weighs in; without one there is
             * nothing to blend. */
            const size_t centre = (size_t)(s->grid_height / 2) * s->grid_width + s->grid_width / 2;
            const int32_t value = cmc_rdi32(record_grid + 4 * centre);
            if (value != 0)
                cmc_blend_module_grid(s->grid, module->values, module->width, module->height, module->shift, value,
                                      orientation);
        }
        s->grid_width = (uint16_t)module->width;
        s->grid_height = (uint16_t)module->height;
        return;
    }
    if (version == 101) {
        for (size_t i = 0; i < cells; ++i)
            s->grid[i] = cmc_rdi32(record_grid + 4 * i);
    } else if (version <= 100) {
        for (size_t i = 0; i < cells; ++i)
            s->grid[i] = cmc_rd16(record_grid + 2 * i);
    }
}

/* The part after the fixed fields; returns 0, or cmc_result_no_memory. */
static int read_rest(cmc_record_30_set* s, const uint8_t* r, const cmc_t* cmc, nvm_data* nvm)
{
    const uint32_t size = cmc_record_size(r);
    const uint8_t version = cmc_record_version(r);
    const uint64_t items_end = R30_FIXED + R30_ITEM * (uint64_t)s->item_count;
    if (size <= 31 || s->item_count == 0 || size < cmc_round8(items_end))
        return cmc_result_ok;
    if (cmc_copy_bytes(&s->items, r + R30_FIXED, R30_ITEM * (size_t)s->item_count) != 0)
        return cmc_result_no_memory;

    cmc_module_grid module;
    const int has_module = cmc_nvm_module_grid(nvm, &module);
    const uint64_t cells_in_record = (uint64_t)s->grid_width * s->grid_height;
    if (size < cmc_round8(items_end + R30_CHECKED_CELL * cells_in_record))
        return cmc_result_ok;
    const uint64_t grid_end = items_end + record_cell_bytes(version) * cells_in_record;
    const size_t cells = has_module ? (size_t)module.width * module.height : (size_t)s->grid_width * s->grid_height;
    if (cells != 0 && (s->grid = calloc(cells, sizeof *s->grid)) == NULL)
        return cmc_result_no_memory;
    /* The block follows the record's grid as the record gives it. */
    const uint32_t block_count = (uint32_t)s->block_rows * s->block_columns;
    fill_grid(s, r + items_end, version, has_module ? &module : NULL, orientation_of(cmc));

    if (size >= cmc_round8(grid_end + 4 * (uint64_t)block_count))
        return cmc_copy_u32(&s->block, r + grid_end, block_count);
    return cmc_result_ok;
}

int cmc_handle_record_30(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    cmc_record_30_set* s = calloc(1, sizeof *s);
    if (s == NULL)
        return cmc_refuse_no_memory(r, "no memory for its item set");
    /* The fixed fields, as far as the record has them. */
    const uint32_t size = cmc_record_size(r);
    memcpy(s, r, size < R30_FIXED ? size : R30_FIXED);
    if (read_rest(s, r, cmc, nvm) != 0) {
        release(s);
        return cmc_refuse_no_memory(r, "no memory for its items, grid or block");
    }
    cmc->record_30_set = s;
    return 0;
}
