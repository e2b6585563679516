/* Structures that libcalvane allocates for the records it does not simply
 * keep, and the in-memory forms of records 31 and 34. Field order and widths
 * are binding: the users of cmc_t read them by layout. Fields whose meaning
 * this library does not know are named by their byte offset. */
#ifndef CALVANE_CMC_RECORDS_H
#define CALVANE_CMC_RECORDS_H

#include <calvane/cmc_types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Record 1: one {key, value} pair; both point into the kept record. */
typedef struct cmc_record_1_pair {
    const char* key;
    const char* value;
} cmc_record_1_pair;

/* Record 2, laid out like its newest version (36 bytes). Older versions
 * leave the fields they lack at their defaults. */
typedef struct cmc_record_2_descriptor {
    cmc_record_header header;
    uint16_t w08;
    uint16_t w10;
    uint16_t w12;            /* source of the defaults of w16 and w34 */
    uint16_t colour_pattern; /* colour-pattern code of the sensor */
    uint16_t w16;
    uint16_t w18[8];
    uint16_t w34;
} cmc_record_2_descriptor;

/* The four parameters of record 13 (defaults 0, 1, 250, 1000). */
typedef struct cmc_record_13_param {
    int16_t value[4];
} cmc_record_13_param;

/* Record 25: one element per entry of the record. */
typedef struct cmc_record_25_entry {
    const uint8_t* head; /* the entry's head inside the kept record */
    uint8_t block_a[16];
    uint8_t block_b[16];
    int32_t value;
    uint32_t reserved44;
    const uint8_t* elements; /* k elements of 36 bytes inside the kept record */
} cmc_record_25_entry;

/* Record 26 parameter block (64 bytes). */
typedef struct cmc_record_26_group {
    uint32_t w08;
    uint32_t w12;
    float scale[4];
} cmc_record_26_group;

typedef struct cmc_record_26_params {
    cmc_record_header header;
    uint32_t w08;
    uint32_t w12;
    cmc_record_26_group group[2];
} cmc_record_26_params;

/* Record 29: the first 20 record bytes, then the four planes of h*g values,
 * which lie in one block starting at plane[0]. */
typedef struct cmc_record_29_planes {
    cmc_record_header header;
    uint32_t w08;
    uint16_t h;
    uint16_t g;
    uint32_t w16;
    uint32_t reserved20;
    uint32_t* plane[4];
} cmc_record_29_planes;

/* Record 31 in memory: a parsed record 31, or one built from a legacy
 * record 3. */
typedef struct cmc_record_31_entry {
    uint32_t key;
    float value;
    float gain[2];
    uint8_t reserved16[8];
    float gain2[2];
    uint8_t reserved32[40];
} cmc_record_31_entry;

typedef struct cmc_record_31 {
    cmc_record_header header;
    uint32_t count;
    uint32_t reserved12;
    cmc_record_31_entry* entries; /* null when count is 0 */
} cmc_record_31;

/* Record 34 in memory: a parsed record 34, or one built from records 19 and
 * 20. Entry kind 0 comes from record 19, kind 1 from record 20. */
typedef struct cmc_record_34_item {
    float first;
    float second;
    uint8_t block_a[8];
    uint32_t value;
    uint32_t reserved20;
    uint8_t block_b[8];
} cmc_record_34_item;

typedef struct cmc_record_34_point {
    float position;
    uint32_t value;
} cmc_record_34_point;

typedef struct cmc_record_34_entry {
    uint32_t kind;
    uint32_t variant;
    uint32_t item_count;
    uint32_t point_count;
    cmc_record_34_item* items;   /* null when item_count is 0 */
    cmc_record_34_point* points; /* null when point_count is 0 */
    uint64_t* packed;            /* packed parameters, or null */
} cmc_record_34_entry;

typedef struct cmc_record_34 {
    cmc_record_header header;
    uint32_t count; /* at most 4 */
    uint32_t reserved12;
    cmc_record_34_entry* entries;
    uint8_t reserved24[8];
} cmc_record_34;

/* Largest entry count kept in record 34. */
#define CMC_RECORD_34_MAX_ENTRIES 4u

/* The set filled by vo_welkob_others_parser_init. */
#define CMC_OTHERS_MAX_VALUES 16u
typedef struct cmc_others {
    uint32_t value;
    uint32_t count;
    uint64_t values[CMC_OTHERS_MAX_VALUES];
} cmc_others;

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_RECORDS_H */
