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
 * room for the planes of every entry (*planes). A section of a few light
 * sources names dozens of planes; one block makes them one allocation,
 * released with the structure. Null when memory runs out. shared as for
 * cmc_lsc_copy_planes. */
void* cmc_lsc_alloc_section(size_t head, size_t count, size_t entry_size, const int8_t* plane_map, size_t samples,
                            int shared, void** entries, uint16_t** planes);

/* Copies the planes an entry's cells name into the room at *room, visiting
 * the cells column by column (column 0 rows 0 to 3, then column 1, ...), and
 * moves *room past them. Plane i of the entry starts at first + 2 * samples
 * * i; the caller has checked that the largest index's plane lies inside the
 * record. Unless shared, every cell gets a plane of its own: the module
 * correction rewrites the tables cell by cell. The ratios are only ever
 * read, so there (shared) cells naming one plane point at one copy. */
void cmc_lsc_copy_planes(uint16_t* plane[CMC_LSC_CELLS][CMC_LSC_CELLS], const int8_t* plane_map, const uint8_t* first,
                         size_t samples, int shared, uint16_t** room);

/* The plane map of the legacy 2 x 2 records: planes 0 to 3 at (0,0), (0,1),
 * (1,0), (1,1), no plane elsewhere. */
void cmc_lsc_legacy_map(int8_t* plane_map);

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
