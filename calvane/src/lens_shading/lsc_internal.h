/* What the lens-shading handlers share: plane copies and releases over the
 * 4 x 4 cell array every entry carries. */
#ifndef CALVANE_SRC_LENS_SHADING_LSC_INTERNAL_H
#define CALVANE_SRC_LENS_SHADING_LSC_INTERNAL_H

#include "cmc_internal.h"

/* Plane index of a cell of a plane map; negative: no plane. */
static inline int cmc_lsc_cell(const int8_t* plane_map, int row, int column)
{
    return plane_map[row * CMC_LSC_CELLS + column];
}

/* Allocates a lens-shading section as one block: the structure (head bytes,
 * zeroed), its count zeroed entries of entry_size bytes (*entries), then
 * room for a plane per named cell of every entry (*planes). A section of a
 * few light sources names dozens of planes; one block makes them one
 * allocation, released with the structure. Null when memory runs out or
 * the size does not fit in 64 bits. */
void* cmc_lsc_alloc_section(size_t head, size_t count, size_t entry_size, const int8_t* plane_map, size_t samples,
                            void** entries, uint16_t** planes);

/* Copies the planes an entry's cells name into the room at *room, visiting
 * the cells column by column (column 0 rows 0 to 3, then column 1, ...), and
 * moves *room past them. Plane i of the entry starts at first + 2 * samples
 * * i; the caller has checked that the largest index's plane lies inside the
 * record. Every cell gets a plane of its own, also where cells name the
 * same plane: the correction rewrites tables cell by cell, and a host may
 * adjust one cell's plane without touching another's. */
void cmc_lsc_copy_planes(uint16_t* plane[CMC_LSC_CELLS][CMC_LSC_CELLS], const int8_t* plane_map, const uint8_t* first,
                         size_t samples, uint16_t** room);

/* The plane map of the legacy 2 x 2 records: planes 0 to 3 at (0,0), (0,1),
 * (1,0), (1,1), no plane elsewhere. */
void cmc_lsc_legacy_map(int8_t* plane_map);

/* The polynomial fit of the module's tables to a characterization grid,
 * one table and the channels asked for at a time, so that the correction
 * fits only what a cell can use and holds one fitted table at a time. The
 * factorisation is made at the first fit and shared by all. */
enum { CMC_LSC_FIT_TERMS = 15, CMC_LSC_ALL_CHANNELS = 0xf };
typedef struct cmc_lsc_fitter {
    uint8_t count, grid_width, grid_height; /* of the module's tables */
    const uint8_t* descriptors;             /* count descriptors of 40 bytes */
    uint16_t width, height;                 /* of the characterization grid */
    unsigned orientation;
    float* work; /* design, design_t, lu, then four gain planes; null until the first fit */
    float *design, *design_t, *lu, *gains[4];
    uint32_t perm[CMC_LSC_FIT_TERMS];
} cmc_lsc_fitter;

/* Reads the module's tables for a width x height grid. 0; 32 for refused
 * arguments (a grid below 2 x 2, an orientation beyond 3, no module data);
 * 8 when the module grid is empty. Nothing to release on failure. */
int cmc_lsc_fitter_init(cmc_lsc_fitter* f, uint16_t width, uint16_t height, const nvm_data* nvm, int orientation);
/* Fits the channels of module table `table` (0-based) whose bits are set in
 * `channels` into planes[channel] (width * height floats each), normalised.
 * 0; 4 when memory runs out; 8 when the table has no data or a plane
 * cannot be normalised; 2 when a step failed. */
int cmc_lsc_fitter_fit(cmc_lsc_fitter* f, unsigned table, unsigned channels, float* const planes[4]);
void cmc_lsc_fitter_release(cmc_lsc_fitter* f);

/* compute_upscaled_lsc_tables_polynom4th with the reason of a failure:
 * 0 with the tables in *out, or (*out null) 4 when memory ran out, 32 for
 * refused arguments, 8 when the module data cannot be fitted, 2 when a step
 * failed. */
int cmc_lsc_fit_module_tables(uint16_t width, uint16_t height, const nvm_data* nvm, int orientation,
                              computed_lsc_tables** out);

/* The module-memory correction of calvane_init_v1: when the lens-shading
 * tables, their ratios, record 17 and record 2 are all there, the tables
 * are corrected with the module's fitted tables. A failure leaves them as
 * they are (or corrected up to the failing entry), reported only as a
 * diagnostic. */
void cmc_lsc_correct_from_module(cmc_t* cmc, const nvm_data* nvm);

#endif /* CALVANE_SRC_LENS_SHADING_LSC_INTERNAL_H */
