/* cmc_t: the characterization structure, one pointer-sized slot per section.
 * A slot is null (or 0) while its record is absent or invalid. Kept records
 * are heap copies of the whole record; the interior pointers point into them.
 * Slot order and widths are binding. */
#ifndef CALVANE_CMC_H
#define CALVANE_CMC_H

#include <calvane/cmc_records.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Structures of sections whose handlers are not part of this library yet. */
struct cmc_record_15_set;
struct cmc_geometric_distortion2_wfov;
struct cmc_record_24_set;
struct cmc_record_27_set;
struct cmc_record_30_set;
struct cmc_lens_shading4x4;
struct cmc_lens_shading_ratio;
struct cmc_pipe_curve;
struct cmc_sensor_decompand;
struct cmc_cbd;

typedef struct cmc_t {
    cmc_record_header *record_1;
    const char *record_1_name;
    uint16_t record_1_pair_count;              /* value slot */
    cmc_record_1_pair *record_1_pairs;
    cmc_record_2_descriptor *record_2_descriptor;
    void *reserved_5;
    void *reserved_6;
    cmc_record_header *record_5;
    cmc_record_header *record_6;
    const uint16_t *record_6_values;
    cmc_record_header *record_7;
    cmc_record_header *record_8;
    cmc_record_header *record_9;
    cmc_record_header *record_10;
    const uint8_t *record_10_tables;
    const uint8_t *record_10_first_planes;
    const uint8_t *record_10_extra;
    cmc_record_header *record_13;
    uint16_t *record_13_values;
    cmc_record_13_param record_13_param;       /* value slot */
    cmc_record_header *record_14;
    const uint8_t *record_14_entries;
    cmc_record_header *record_15;
    struct cmc_record_15_set *record_15_set;
    void *reserved_24;
    const uint8_t *record_15_a;
    const uint8_t *record_15_b;
    const uint8_t *record_15_c;
    const uint8_t *record_15_d;
    cmc_record_header *record_16;
    const uint8_t *record_16_entries;
    cmc_record_header *record_17;
    const uint8_t *record_17_tail;
    cmc_record_header *record_18;
    const uint8_t *record_18_entries;
    const uint8_t *record_18_tail;
    cmc_record_header *record_19;
    const uint8_t *record_19_items;
    const uint8_t *record_19_points;
    cmc_record_header *record_20;
    const uint8_t *record_20_table;
    const uint8_t *record_20_points;
    struct cmc_geometric_distortion2_wfov *geometric_distortion2_wfov;
    cmc_record_header *record_23;
    struct cmc_record_24_set *record_24_set;
    cmc_record_header *record_21;
    cmc_record_header *record_25;
    const uint8_t *record_25_table;
    cmc_record_25_entry *record_25_entries;
    cmc_record_26_params *record_26_params;
    struct cmc_record_27_set *record_27_set;
    struct cmc_record_30_set *record_30_set;
    cmc_record_29_planes *record_29_planes;
    struct cmc_lens_shading4x4 *lens_shading4x4;
    cmc_record_31 *record_31;
    cmc_record_header *record_32;
    struct cmc_lens_shading_ratio *lens_shading_ratio;
    cmc_record_34 *record_34;
    struct cmc_pipe_curve *pipe_curve_wide_first;
    struct cmc_pipe_curve *pipe_curve_narrow_first;
    struct cmc_sensor_decompand *sensor_decompand;
    cmc_record_header *record_37;
    struct cmc_cbd *cbd;
    cmc_others *others;
    const cmc_blob *source;
} cmc_t;

/* Number of slots in cmc_t. */
#define CMC_SLOT_COUNT 65u

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_H */
