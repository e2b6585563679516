/* vo_welkob_parser: checks tagged records of the characterization container
 * and turns the ones that carry pointers into their in-memory form, in place.
 *
 * Every record starts with the 8-byte header: u32 size of the whole record,
 * u8 version, u8 flags, u16 id. Offsets below are from the record start;
 * numbers are little-endian; "round8(x)" is x rounded up to a multiple of 8.
 *
 * Record 9, tagged values: u32 count at 8, u32 reserved at 12, then count
 *   entries of 8 bytes from 16 (u16 tag, u16 flags, u32 value).
 *   Valid when size >= 16 + 8*count.
 *
 * Record 32, sample plane: u16 width at 8, u16 height at 10, u32 reserved at
 *   12, then width*height u16 samples from 16, row-major.
 *   Valid when size >= round8(16 + 2*width*height).
 *
 * Record 31, conversion table: u32 count at 8, u32 reserved at 12, u64
 *   entries offset at 16, then count entries of 72 bytes (vo_welkob_record31
 *   entry below) at that offset. The offset is 0 when count is 0, else a
 *   multiple of 8, at least 24, and the entries end inside the record.
 *
 * Record 34, curve set: u32 entry count at 8, u32 reserved at 12, u64
 *   entries offset at 16, 8 reserved bytes, then the 40-byte entries. Each
 *   entry: u32 kind, u32 variant, u32 item count, u32 point count, then three
 *   u64 offsets: items (32-byte elements), points (8-byte elements) and the
 *   packed u64 word. An offset of 0 means absent and is only allowed for an
 *   empty array; every other offset is a multiple of 8, lies after the
 *   entries and its data ends inside the record. The entries offset follows
 *   the rules of record 31 with a minimum of 32.
 *
 * For records 31 and 34 each stored offset is replaced by a pointer into the
 * record (null for absent ones) once the whole record has been checked; a
 * rejected record is left untouched. */
#ifndef VO_WELKOB_PARSER_VO_WELKOB_PARSER_H
#define VO_WELKOB_PARSER_VO_WELKOB_PARSER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VO_WELKOB_EXPORT __attribute__((visibility("default")))
#else
#define VO_WELKOB_EXPORT
#endif

/* Result codes of vo_welkob_parse_record. */
enum {
    VO_WELKOB_OK = 0,
    VO_WELKOB_ERR_UNSUPPORTED = 2, /* not a record id this parser knows */
    VO_WELKOB_ERR_DATA = 8,        /* the record is shorter than its counts say */
    VO_WELKOB_ERR_ARGUMENT = 32    /* null record */
};

typedef struct vo_welkob_header {
    uint32_t size;
    uint8_t version;
    uint8_t flags;
    uint16_t id;
} vo_welkob_header;

typedef struct vo_welkob_record31_entry {
    uint32_t key;
    float value;
    float gain[2];
    uint8_t reserved16[8];
    float gain2[2];
    uint8_t reserved32[40];
} vo_welkob_record31_entry;

typedef struct vo_welkob_record31 {
    vo_welkob_header header;
    uint32_t count;
    uint32_t reserved12;
    vo_welkob_record31_entry* entries;
} vo_welkob_record31;

typedef struct vo_welkob_record34_item {
    float first;
    float second;
    uint8_t block_a[8];
    uint32_t value;
    uint32_t reserved20;
    uint8_t block_b[8];
} vo_welkob_record34_item;

typedef struct vo_welkob_record34_point {
    float position;
    uint32_t value;
} vo_welkob_record34_point;

typedef struct vo_welkob_record34_entry {
    uint32_t kind;
    uint32_t variant;
    uint32_t item_count;
    uint32_t point_count;
    vo_welkob_record34_item* items;
    vo_welkob_record34_point* points;
    uint64_t* packed;
} vo_welkob_record34_entry;

typedef struct vo_welkob_record34 {
    vo_welkob_header header;
    uint32_t count;
    uint32_t reserved12;
    vo_welkob_record34_entry* entries;
    uint8_t reserved24[8];
} vo_welkob_record34;

/* Checks the writable record (ids 9, 31, 32, 34) and, on success, brings it
 * into its in-memory form. Returns VO_WELKOB_OK or an error code above. */
VO_WELKOB_EXPORT int vo_welkob_parse_record(void* record);

#ifdef __cplusplus
}
#endif

#endif /* VO_WELKOB_PARSER_VO_WELKOB_PARSER_H */
