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

/* The slots of cmc_t in order, one X(type, name, holds, within, what it
 * holds) each. The structure below and every table that names the slots
 * (the calvane tool's) are made from this one list, so a slot cannot be
 * added to one and be forgotten in another. `holds` is what the slot
 * points at: `record`, a kept record (its header first); `inside`, a place
 * inside the kept record of slot `within`; `data`, a structure of its own;
 * `value`, a value, not a pointer, in the slot's pointer-sized room;
 * `reserved`, never filled. `within` is `none` unless `holds` is
 * `inside`. */
/* clang-format off */
#define CMC_SLOTS(X) \
    X(cmc_record_header *,                     record_1,                   record,   none,      "record 1: the module's named property list")                    \
    X(const char *,                            record_1_name,              inside,   record_1,  "module name, text inside record 1")                             \
    X(uint16_t,                                record_1_pair_count,        value,    none,      "number of key/value pairs in record 1 (value slot)")            \
    X(cmc_record_1_pair *,                     record_1_pairs,             data,     none,      "key/value pairs pointing into record 1")                        \
    X(cmc_record_2_descriptor *,               record_2_descriptor,        data,     none,      "fixed descriptor copied from record 2")                         \
    X(void *,                                  reserved_5,                 reserved, none,      "reserved, never filled")                                        \
    X(void *,                                  reserved_6,                 reserved, none,      "reserved, never filled")                                        \
    X(cmc_record_header *,                     record_5,                   record,   none,      "record 5, kept as it is")                                       \
    X(cmc_record_header *,                     record_6,                   record,   none,      "record 6: four value counts and their values")                  \
    X(const uint16_t *,                        record_6_values,            inside,   record_6,  "u16 values of record 6 (its byte 16)")                          \
    X(cmc_record_header *,                     record_7,                   record,   none,      "record 7, kept as it is")                                       \
    X(cmc_record_header *,                     record_8,                   record,   none,      "record 8, kept as it is")                                       \
    X(cmc_record_header *,                     record_9,                   record,   none,      "record 9, read by the tagged-record reader")                    \
    X(cmc_record_header *,                     record_10,                  record,   none,      "record 10: legacy lens-shading tables")                         \
    X(const uint8_t *,                         record_10_tables,           inside,   record_10, "tables of record 10 (its byte 16)")                             \
    X(const uint8_t *,                         record_10_first_planes,     inside,   record_10, "planes of the first table of record 10 (its byte 24)")          \
    X(const uint8_t *,                         record_10_extra,            inside,   record_10, "pairs after the tables of record 10")                           \
    X(cmc_record_header *,                     record_13,                  record,   none,      "record 13: u16 array with four parameters")                     \
    X(uint16_t *,                              record_13_values,           data,     none,      "copy of the u16 values of record 13")                           \
    X(cmc_record_13_param,                     record_13_param,            value,    none,      "four parameters of record 13 (value slot)")                     \
    X(cmc_record_header *,                     record_14,                  record,   none,      "record 14: stepped table")                                      \
    X(const uint8_t *,                         record_14_entries,          inside,   record_14, "entries of record 14 (its byte 14)")                            \
    X(cmc_record_header *,                     record_15,                  record,   none,      "record 15: four element arrays and an entry list")              \
    X(struct cmc_record_15_set *,              record_15_set,              data,     none,      "entry list unpacked from record 15")                            \
    X(void *,                                  reserved_24,                reserved, none,      "reserved, never filled")                                        \
    X(const uint8_t *,                         record_15_a,                inside,   record_15, "array a of record 15")                                          \
    X(const uint8_t *,                         record_15_b,                inside,   record_15, "array b of record 15")                                          \
    X(const uint8_t *,                         record_15_c,                inside,   record_15, "array c of record 15")                                          \
    X(const uint8_t *,                         record_15_d,                inside,   record_15, "array d of record 15")                                          \
    X(cmc_record_header *,                     record_16,                  record,   none,      "record 16: counted 4-byte entries")                             \
    X(const uint8_t *,                         record_16_entries,          inside,   record_16, "entries of record 16 (its byte 14)")                            \
    X(cmc_record_header *,                     record_17,                  record,   none,      "record 17: module Bayer order and orientation")                 \
    X(const uint8_t *,                         record_17_tail,             inside,   record_17, "fields of record 17 from version 101 (its byte 14)")            \
    X(cmc_record_header *,                     record_18,                  record,   none,      "record 18: counted 84-byte entries")                            \
    X(const uint8_t *,                         record_18_entries,          inside,   record_18, "entries of record 18 (its byte 10)")                            \
    X(const uint8_t *,                         record_18_tail,             inside,   record_18, "fields after the entries of record 18 (version 101 on)")        \
    X(cmc_record_header *,                     record_19,                  record,   none,      "record 19: curve items and points")                             \
    X(const uint8_t *,                         record_19_items,            inside,   record_19, "items of record 19 (its byte 16)")                              \
    X(const uint8_t *,                         record_19_points,           inside,   record_19, "points of record 19, after its items")                          \
    X(cmc_record_header *,                     record_20,                  record,   none,      "record 20: curve parameters")                                   \
    X(const uint8_t *,                         record_20_table,            inside,   record_20, "point table of record 20 (its byte 14, version 102 on)")        \
    X(const uint8_t *,                         record_20_points,           inside,   record_20, "points of record 20 (its byte 20)")                             \
    X(struct cmc_geometric_distortion2_wfov *, geometric_distortion2_wfov, data,     none,      "distortion grids unpacked from record 22")                      \
    X(cmc_record_header *,                     record_23,                  record,   none,      "record 23, kept as it is")                                      \
    X(struct cmc_record_24_set *,              record_24_set,              data,     none,      "items unpacked from record 24")                                 \
    X(cmc_record_header *,                     record_21,                  record,   none,      "record 21, kept as it is")                                      \
    X(cmc_record_header *,                     record_25,                  record,   none,      "record 25: indexed entries")                                    \
    X(const uint8_t *,                         record_25_table,            inside,   record_25, "value table of record 25 (its byte 12)")                        \
    X(cmc_record_25_entry *,                   record_25_entries,          data,     none,      "entry array of record 25")                                      \
    X(cmc_record_26_params *,                  record_26_params,           data,     none,      "parameter block copied from record 26")                         \
    X(struct cmc_record_27_set *,              record_27_set,              data,     none,      "entries unpacked from record 27")                               \
    X(struct cmc_record_30_set *,              record_30_set,              data,     none,      "items and grid unpacked from record 30")                        \
    X(cmc_record_29_planes *,                  record_29_planes,           data,     none,      "four planes copied from record 29")                             \
    X(struct cmc_lens_shading4x4 *,            lens_shading4x4,            data,     none,      "lens-shading tables from record 28 (or 10)")                    \
    X(cmc_record_31 *,                         record_31,                  data,     none,      "record 31 table (parsed, or built from record 3)")              \
    X(cmc_record_header *,                     record_32,                  record,   none,      "record 32, read by the tagged-record reader")                   \
    X(struct cmc_lens_shading_ratio *,         lens_shading_ratio,         data,     none,      "lens-shading ratios from record 33 (or 11)")                    \
    X(cmc_record_34 *,                         record_34,                  data,     none,      "record 34 curve set (parsed, or built from records 19 and 20)") \
    X(struct cmc_pipe_curve *,                 pipe_curve_wide_first,      data,     none,      "pipe curve from record 35, wide arrays first")                  \
    X(struct cmc_pipe_curve *,                 pipe_curve_narrow_first,    data,     none,      "pipe curve from record 35, narrow arrays first")                \
    X(struct cmc_sensor_decompand *,           sensor_decompand,           data,     none,      "sensor decompanding curve from record 36")                      \
    X(cmc_record_header *,                     record_37,                  record,   none,      "record 37, kept as it is")                                      \
    X(struct cmc_cbd *,                        cbd,                        data,     none,      "two value arrays from record 38")                               \
    X(cmc_others *,                            others,                     data,     none,      "values of record 722 (vo_welkob_others_parser_init only)")      \
    X(const cmc_blob *,                        source,                     data,     none,      "the caller's blob descriptor")
/* clang-format on */

typedef struct cmc_t {
/* The member generator uses only the first two arguments of each entry and ignores holds, within
   and what, which only the naming tables need. Each entry therefore becomes one plain declaration:
   X(uint16_t, record_1_pair_count, value, none, "...") expands to "uint16_t record_1_pair_count;",
   and X(cmc_record_header *, record_5, ...) to "cmc_record_header * record_5;". The macro is
   undefined right after its one use, so that its name cannot collide with another expansion of
   CMC_SLOTS elsewhere. */
#define CMC_SLOT_MEMBER(type, name, holds, within, what) type name;
    /* Members come out in list order, so moving, inserting or deleting an entry in CMC_SLOTS
       changes the layout of cmc_t and every member offset after that point. Reserved entries keep
       their place in the list for the same reason. The list has 65 entries, matching
       CMC_SLOT_COUNT, but that count is written by hand, so a slot added here must raise it as
       well. Pointer members to struct types that are only named here, such as struct
       cmc_record_15_set *, still compile because a pointer to an incomplete type is allowed. */
    CMC_SLOTS(CMC_SLOT_MEMBER)
#undef CMC_SLOT_MEMBER
} cmc_t;

/* Number of slots in cmc_t. */
#define CMC_SLOT_COUNT 65u

#ifdef __cplusplus
}
#endif

#endif /* CALVANE_CMC_H */
