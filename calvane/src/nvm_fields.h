/* The fields of the module-memory data this library relies on, read at
 * their agreed byte offsets: the structure belongs to the module-memory
 * library, and any library that puts these fields there will do. */
#ifndef CALVANE_SRC_NVM_FIELDS_H
#define CALVANE_SRC_NVM_FIELDS_H

#include <calvane/calvane.h>

#include <stdint.h>
#include <string.h>

static inline const uint8_t* cmc_nvm_bytes(const nvm_data* d) { return (const uint8_t*)(const void*)d; }

static inline const void* cmc_nvm_pointer(const uint8_t* at)
{
    const void* p;
    memcpy(&p, at, sizeof p);
    return p;
}

/* Lens-shading tables: count, grid size, and the array of 40-byte
 * descriptors (u8 fraction bits at 0, four channel pointers from 8). */
static inline uint8_t cmc_nvm_table_count(const nvm_data* d) { return cmc_nvm_bytes(d)[40]; }
static inline uint8_t cmc_nvm_table_width(const nvm_data* d) { return cmc_nvm_bytes(d)[64]; }
static inline uint8_t cmc_nvm_table_height(const nvm_data* d) { return cmc_nvm_bytes(d)[65]; }
static inline const uint8_t* cmc_nvm_tables(const nvm_data* d) { return cmc_nvm_pointer(cmc_nvm_bytes(d) + 72); }

/* The module grid: present when the flag is set and both pointers are not
 * null. */
typedef struct cmc_module_grid {
    unsigned width, height, shift;
    const int32_t* values; /* width*height, row-major */
} cmc_module_grid;

static inline int cmc_nvm_module_grid(const nvm_data* d, cmc_module_grid* out)
{
    if (d == NULL || cmc_nvm_bytes(d)[112] == 0)
        return 0;
    const uint8_t* grid = cmc_nvm_pointer(cmc_nvm_bytes(d) + 120);
    if (grid == NULL)
        return 0;
    out->values = cmc_nvm_pointer(grid + 24);
    if (out->values == NULL)
        return 0;
    out->width = grid[16];
    out->height = grid[17];
    out->shift = grid[18];
    return 1;
}

#endif /* CALVANE_SRC_NVM_FIELDS_H */
