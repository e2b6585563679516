/* Structures of the lens-shading sections and of the compound sections:
 * records the library unpacks into allocated structures instead of keeping
 * pointers into them. Everything they point to belongs to the structure and
 * is released by calvane_deinit. Field order and widths are binding; fields
 * whose meaning this library does not know are named by their byte offset
 * in the record. An array of zero elements is never allocated: its pointer
 * is null. */
#ifndef CALVANE_CMC_SECTIONS_H
#define CALVANE_CMC_SECTIONS_H

#include <calvane/cmc_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- Lens shading ---------------------------------------------------------
 * Gain tables per light source on a w x h grid, one plane of u16 samples per
 * colour cell of a pattern of up to 4 x 4 cells. plane_map[row * 4 + column]
 * is the index of the plane that serves that cell, or negative (-1) for a
 * cell without one; an entry's plane[row][column] is null exactly there.
 * Every cell has a plane of its own, also where several cells name the same
 * plane, so a plane may be changed in place without changing another cell.
 * A section and all its entries and planes are one allocation: planes are
 * released with their section by calvane_deinit, never one by one. */

#define CMC_LSC_CELLS 4
/* Integer-bit count of legacy tables: their precision is 16 - 4. */
#define CMC_LSC_LEGACY_PRECISION 12

typedef struct cmc_lens_shading_entry {
    uint32_t id;
    float value_a;
    float value_b;
    float value_c;
    float value_d;
    int16_t precision;                             /* fraction bits of the samples: 16 minus the stored integer bits */
    uint16_t* plane[CMC_LSC_CELLS][CMC_LSC_CELLS]; /* w*h samples, row-major */
} cmc_lens_shading_entry;

typedef struct cmc_lens_shading4x4 {
    cmc_record_header header; /* record 28's; for one converted from record 10: size 176*n*w*h + 32, v100, id 28 */
    int8_t plane_map[CMC_LSC_CELLS * CMC_LSC_CELLS];
    uint16_t table_count;
    uint16_t width;
    uint16_t height;
    cmc_lens_shading_entry* entries; /* table_count entries */
} cmc_lens_shading4x4;

typedef struct cmc_lens_shading_ratio_entry {
    uint32_t id;
    float value_a;
    float value_b;
    float value_c;
    float value_d;
    int16_t precision;
    uint16_t* plane[CMC_LSC_CELLS][CMC_LSC_CELLS]; /* as in cmc_lens_shading_entry */
    int16_t module_table;                          /* 1-based index of the module-memory table the ratio applies to */
} cmc_lens_shading_ratio_entry;

typedef struct cmc_lens_shading_ratio {
    cmc_record_header header; /* record 33's, or record 11's */
    int8_t plane_map[CMC_LSC_CELLS * CMC_LSC_CELLS];
    uint16_t table_count;
    uint16_t width;
    uint16_t height;
    cmc_lens_shading_ratio_entry* entries;
} cmc_lens_shading_ratio;

/* --- Record 15: entry list after the four arrays kept in the record ------- */

typedef struct cmc_record_15_item {
    uint8_t head[8];
    uint32_t w08;      /* head bytes 8..11: a u16, then the array length k */
    uint16_t* array_1; /* k values */
    uint16_t* array_2; /* k values */
} cmc_record_15_item;

typedef struct cmc_record_15_set {
    uint16_t count;
    cmc_record_15_item* items;
} cmc_record_15_set;

/* --- Record 22: distortion grids ---------------------------------------- */

/* 128 pairs of 32-bit values, then four u32. */
typedef struct cmc_distortion_block {
    uint32_t pairs[128][2];
    uint32_t tail[4];
} cmc_distortion_block;

typedef struct cmc_distortion_entry {
    uint16_t tag;
    uint32_t* plane_a; /* w*h values; all planes of all entries lie in one block */
    uint32_t* plane_b;
} cmc_distortion_entry;

typedef struct cmc_distortion_item {
    float w00;
    float w04;
    uint32_t w08;
    uint32_t count;   /* k */
    uint32_t* values; /* k values */
} cmc_distortion_item;

typedef struct cmc_geometric_distortion2_wfov {
    uint32_t w08;
    int16_t width;
    int16_t height;
    uint32_t w16;
    uint16_t entry_count;
    int32_t w_v101;                  /* version 101 on, else 0 */
    int32_t block_count;             /* g: version 101 on, else 0 */
    cmc_distortion_block last_block; /* zero for version 100 */
    cmc_distortion_entry* entries;
    cmc_distortion_block* blocks; /* copy of the g blocks */
    float f_v102;                 /* version 102 on, else 0 */
    int32_t item_count;           /* e: version 102 on, else 0 */
    cmc_distortion_item* items;
    uint8_t* item_tail; /* copy of the e*24 bytes after the items */
} cmc_geometric_distortion2_wfov;

/* --- Record 24: items with value lists ---------------------------------- */

typedef struct cmc_record_24_item {
    uint8_t head[16]; /* u16 k at 2 */
    uint32_t* values; /* k values */
} cmc_record_24_item;

typedef struct cmc_record_24_set {
    cmc_record_header header;
    uint16_t w08;
    uint16_t w10;
    uint16_t w12;
    uint16_t count;
    cmc_record_24_item* items;
} cmc_record_24_set;

/* --- Record 27: sample planes per entry ----------------------------------- */

typedef struct cmc_record_27_entry {
    uint8_t* head;     /* 20-byte copy of the entry's head */
    uint16_t* samples; /* c*n samples */
} cmc_record_27_entry;

typedef struct cmc_record_27_set {
    cmc_record_header* record; /* the kept record: count at 24, c at 26, n = u16 at 28 * u16 at 30 */
    cmc_record_27_entry* entries;
    const uint8_t* tail; /* count 16-byte elements inside the record, version 101 on */
} cmc_record_27_set;

/* --- Record 30: items, a grid (possibly from the module memory) and a block */

typedef struct cmc_record_30_set {
    cmc_record_header header;
    uint16_t w08;
    uint16_t w10;
    uint16_t w12;
    uint16_t w14;
    uint16_t item_count; /* n items of 6 bytes */
    uint16_t w18;
    uint16_t w20;
    uint16_t grid_width; /* the module grid's when the grid comes from the module memory */
    uint16_t grid_height;
    uint16_t block_rows;    /* N */
    uint16_t block_columns; /* O */
    uint8_t* items;
    int32_t* grid;   /* grid_width * grid_height values, row-major */
    uint32_t* block; /* N*O values */
} cmc_record_30_set;

/* --- Record 35: the pipe curve, in two orders ----------------------------- */

typedef struct cmc_pipe_curve {
    cmc_record_header header;
    uint8_t w08;
    float value;   /* f32 at 9 */
    uint8_t count; /* e */
    /* pipe_curve_wide_first:   P (e+1 u32), Q (e+1 u16), R (e u16);
     * pipe_curve_narrow_first: Q (e+1 u16), P (e+1 u32), S (e u32). */
    void* array[3];
} cmc_pipe_curve;

/* --- Record 36: sensor decompanding curve --------------------------------- */

typedef struct cmc_sensor_decompand {
    cmc_record_header header;
    uint8_t w08;
    int16_t w09;
    int16_t w11;
    uint8_t count;    /* c */
    uint16_t* input;  /* c values */
    uint32_t* output; /* c values */
} cmc_sensor_decompand;

/* --- Record 38: two value arrays ----------------------------------------- */

typedef struct cmc_cbd {
    cmc_record_header header;
    uint8_t w08;
    uint8_t count;    /* n */
    uint32_t* first;  /* n values */
    uint32_t* second; /* n values */
} cmc_cbd;

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_SECTIONS_H */
