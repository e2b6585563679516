/* cmc_t: the characterization structure, one pointer-sized slot per section.
 * A slot is null (or 0) while its record is absent or invalid. Kept records
 * are heap copies of the whole record; the interior pointers point into them.
 * Slot order and widths are binding. */
#ifndef CALVANE_CMC_H
#define CALVANE_CMC_H

#include <calvane/cmc_records.h>
#include <calvane/cmc_sections.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The slots of cmc_t in order, one X(type, name, what it holds) each. The
 * structure below and every table that names the slots (the calvane tool's)
 * are made from this one list, so a slot cannot be added to one and be
 * forgotten in another. "Value slot": a value, not a pointer, in the slot's
 * pointer-sized room. */
/* clang-format off */
#define CMC_SLOTS(X) \
    X(cmc_record_header *,                     record_1,                   "record 1: the module's named property list")                    \
    X(const char *,                            record_1_name,              "module name, text inside record 1")                             \
    X(uint16_t,                                record_1_pair_count,        "number of key/value pairs in record 1 (value slot)")            \
    X(cmc_record_1_pair *,                     record_1_pairs,             "key/value pairs pointing into record 1")                        \
    X(cmc_record_2_descriptor *,               record_2_descriptor,        "fixed descriptor copied from record 2")                         \
    X(void *,                                  reserved_5,                 "reserved, never filled")                                        \
    X(void *,                                  reserved_6,                 "reserved, never filled")                                        \
    X(cmc_record_header *,                     record_5,                   "record 5, kept as it is")                                       \
    X(cmc_record_header *,                     record_6,                   "record 6: four value counts and their values")                  \
    X(const uint16_t *,                        record_6_values,            "u16 values of record 6 (its byte 16)")                          \
    X(cmc_record_header *,                     record_7,                   "record 7, kept as it is")                                       \
    X(cmc_record_header *,                     record_8,                   "record 8, kept as it is")                                       \
    X(cmc_record_header *,                     record_9,                   "record 9, read by the tagged-record reader")                    \
    X(cmc_record_header *,                     record_10,                  "record 10: legacy lens-shading tables")                         \
    X(const uint8_t *,                         record_10_tables,           "tables of record 10 (its byte 16)")                             \
    X(const uint8_t *,                         record_10_first_planes,     "planes of the first table of record 10 (its byte 24)")          \
    X(const uint8_t *,                         record_10_extra,            "pairs after the tables of record 10")                           \
    X(cmc_record_header *,                     record_13,                  "record 13: u16 array with four parameters")                     \
    X(uint16_t *,                              record_13_values,           "copy of the u16 values of record 13")                           \
    X(cmc_record_13_param,                     record_13_param,            "four parameters of record 13 (value slot)")                     \
    X(cmc_record_header *,                     record_14,                  "record 14: stepped table")                                      \
    X(const uint8_t *,                         record_14_entries,          "entries of record 14 (its byte 14)")                            \
    X(cmc_record_header *,                     record_15,                  "record 15: four element arrays and an entry list")              \
    X(struct cmc_record_15_set *,              record_15_set,              "entry list unpacked from record 15")                            \
    X(void *,                                  reserved_24,                "reserved, never filled")                                        \
    X(const uint8_t *,                         record_15_a,                "array a of record 15")                                          \
    X(const uint8_t *,                         record_15_b,                "array b of record 15")                                          \
    X(const uint8_t *,                         record_15_c,                "array c of record 15")                                          \
    X(const uint8_t *,                         record_15_d,                "array d of record 15")                                          \
    X(cmc_record_header *,                     record_16,                  "record 16: counted 4-byte entries")                             \
    X(const uint8_t *,                         record_16_entries,          "entries of record 16 (its byte 14)")                            \
    X(cmc_record_header *,                     record_17,                  "record 17: module Bayer order and orientation")                 \
    X(const uint8_t *,                         record_17_tail,             "fields of record 17 from version 101 (its byte 14)")            \
    X(cmc_record_header *,                     record_18,                  "record 18: counted 84-byte entries")                            \
    X(const uint8_t *,                         record_18_entries,          "entries of record 18 (its byte 10)")                            \
    X(const uint8_t *,                         record_18_tail,             "fields after the entries of record 18 (version 101 on)")        \
    X(cmc_record_header *,                     record_19,                  "record 19: curve items and points")                             \
    X(const uint8_t *,                         record_19_items,            "items of record 19 (its byte 16)")                              \
    X(const uint8_t *,                         record_19_points,           "points of record 19, after its items")                          \
    X(cmc_record_header *,                     record_20,                  "record 20: curve parameters")                                   \
    X(const uint8_t *,                         record_20_table,            "point table of record 20 (its byte 14, version 102 on)")        \
    X(const uint8_t *,                         record_20_points,           "points of record 20 (its byte 20)")                             \
    X(struct cmc_geometric_distortion2_wfov *, geometric_distortion2_wfov, "distortion grids unpacked from record 22")                      \
    X(cmc_record_header *,                     record_23,                  "record 23, kept as it is")                                      \
    X(struct cmc_record_24_set *,              record_24_set,              "items unpacked from record 24")                                 \
    X(cmc_record_header *,                     record_21,                  "record 21, kept as it is")                                      \
    X(cmc_record_header *,                     record_25,                  "record 25: indexed entries")                                    \
    X(const uint8_t *,                         record_25_table,            "value table of record 25 (its byte 12)")                        \
    X(cmc_record_25_entry *,                   record_25_entries,          "entry array of record 25")                                      \
    X(cmc_record_26_params *,                  record_26_params,           "parameter block copied from record 26")                         \
    X(struct cmc_record_27_set *,              record_27_set,              "entries unpacked from record 27")                               \
    X(struct cmc_record_30_set *,              record_30_set,              "items and grid unpacked from record 30")                        \
    X(cmc_record_29_planes *,                  record_29_planes,           "four planes copied from record 29")                             \
    X(struct cmc_lens_shading4x4 *,            lens_shading4x4,            "lens-shading tables from record 28 (or 10)")                    \
    X(cmc_record_31 *,                         record_31,                  "record 31 table (parsed, or built from record 3)")              \
    X(cmc_record_header *,                     record_32,                  "record 32, read by the tagged-record reader")                   \
    X(struct cmc_lens_shading_ratio *,         lens_shading_ratio,         "lens-shading ratios from record 33 (or 11)")                    \
    X(cmc_record_34 *,                         record_34,                  "record 34 curve set (parsed, or built from records 19 and 20)") \
    X(struct cmc_pipe_curve *,                 pipe_curve_wide_first,      "pipe curve from record 35, wide arrays first")                  \
    X(struct cmc_pipe_curve *,                 pipe_curve_narrow_first,    "pipe curve from record 35, narrow arrays first")                \
    X(struct cmc_sensor_decompand *,           sensor_decompand,           "sensor decompanding curve from record 36")                      \
    X(cmc_record_header *,                     record_37,                  "record 37, kept as it is")                                      \
    X(struct cmc_cbd *,                        cbd,                        "two value arrays from record 38")                               \
    X(cmc_others *,                            others,                     "values of record 722 (vo_welkob_others_parser_init only)")      \
    X(const cmc_blob *,                        source,                     "the caller's blob descriptor")
/* clang-format on */

typedef struct cmc_t {
#define CMC_SLOT_MEMBER(type, name, what) type name;
    CMC_SLOTS(CMC_SLOT_MEMBER)
#undef CMC_SLOT_MEMBER
} cmc_t;

/* Number of slots in cmc_t. */
#define CMC_SLOT_COUNT 65u

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_H */
