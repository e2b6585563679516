/* Tagged-record reader. A record is checked completely before anything in it
 * is rewritten, so a rejected record reaches its owner exactly as it came. */
#include "vo_welkob_parser/vo_welkob_parser.h"

#include "vo_log/vo_log.h"

#include <stddef.h>
#include <string.h>

/* Stored 64-bit offsets are overwritten in place by pointers of the same width, so a pointer must
   be exactly 8 bytes. */
_Static_assert(sizeof(void*) == 8, "stored offsets become 64-bit pointers in place");
/* These sizes fix the element strides that array_fits is given, so the bounds checks measure the
   same layout the structs overlay. */
_Static_assert(sizeof(vo_welkob_record31_entry) == 72, "record 31 entry layout");
_Static_assert(sizeof(vo_welkob_record31) == 24, "record 31 layout");
/* The stored offsets are read at +16, +24 and +32 and the counts at +8 and +12, all inside these
   40 bytes. */
_Static_assert(sizeof(vo_welkob_record34_entry) == 40, "record 34 entry layout");
_Static_assert(sizeof(vo_welkob_record34_item) == 32, "record 34 item layout");
_Static_assert(sizeof(vo_welkob_record34) == 32, "record 34 layout");

/* Reads are byte by byte and little-endian, so they work at any alignment and on any host byte
   order. */
static uint16_t rd16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static uint32_t rd32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static uint64_t rd64(const uint8_t* p) { return (uint64_t)rd32(p) | ((uint64_t)rd32(p + 4) << 32); }

/* Rounds up to a multiple of 8; for example 46 becomes 48, and 48 stays 48. */
static uint64_t round8(uint64_t x) { return (x + 7) & ~(uint64_t)7; }

/* Does an array of count elements of elem bytes at offset fit the record?
 * Offset 0 stands for "absent" and is only right for an empty array. */
static int array_fits(uint64_t offset, uint64_t count, uint64_t elem, uint64_t min_offset, uint32_t size)
{
    if (offset == 0)
        return count == 0;
    /* Checking offset > size first keeps size - offset from wrapping below zero. */
    if (offset % 8 != 0 || offset < min_offset || offset > size)
        return 0;
    /* count is at most 2^32 and elem is small, so the product cannot overflow 64 bits; for example
       offset 24, count 2, elem 72 and size 168 give 144 <= 144, which fits. */
    return count * elem <= size - offset;
}

static int reject(const uint8_t* r, const char* why)
{
    /* The record's size is at byte 0 and its id at byte 6, the same fields the dispatcher reads. */
    vo_log(VO_LOG_LEVEL_ERROR, "vo_welkob: record %u (%u bytes): %s\n", rd16(r + 6), rd32(r), why);
    return VO_WELKOB_ERR_DATA;
}

static int parse_record9(const uint8_t* r, uint32_t size)
{
    if (size < 16)
        return reject(r, "too short for its count");
    /* A 16-byte header is followed by 8 bytes per entry, with the count at +8. Widening to 64 bits
       stops a huge count from wrapping the sum. */
    if (16 + 8 * (uint64_t)rd32(r + 8) > size)
        return reject(r, "too short for its entries");
    return VO_WELKOB_OK;
}

static int parse_record32(const uint8_t* r, uint32_t size)
{
    if (size < 16)
        return reject(r, "too short for its dimensions");
    /* The dimensions at +8 and +10 give 2-byte samples, padded to 8 bytes; for example 3 x 5 gives
       16 + 30 = 46, rounded to 48. */
    if (round8(16 + 2 * (uint64_t)rd16(r + 8) * rd16(r + 10)) > size)
        return reject(r, "too short for its samples");
    return VO_WELKOB_OK;
}

/* Turns an offset of 0 into NULL, matching the absent case that array_fits accepts only for an
   empty array. */
static void* at_offset(uint8_t* r, uint64_t offset) { return offset ? r + offset : NULL; }

static int parse_record31(uint8_t* r, uint32_t size)
{
    if (size < 24)
        return reject(r, "too short for its header");
    const uint32_t count = rd32(r + 8);
    const uint64_t offset = rd64(r + 16);
    /* The entries have to start at or after the 24-byte header, so the pointer written into the
       header cannot land on them. */
    if (!array_fits(offset, count, sizeof(vo_welkob_record31_entry), 24, size))
        return reject(r, "entries outside the record");
    vo_welkob_record31* rec = (vo_welkob_record31*)(void*)r;
    rec->entries = at_offset(r, offset);
    return VO_WELKOB_OK;
}

/* Checks one stored record-34 entry whose data must lie at or after data_min. */
static int entry34_fits(const uint8_t* e, uint64_t data_min, uint32_t size)
{
    return array_fits(rd64(e + 16), rd32(e + 8), sizeof(vo_welkob_record34_item), data_min, size) &&
           array_fits(rd64(e + 24), rd32(e + 12), sizeof(vo_welkob_record34_point), data_min, size) &&
           (rd64(e + 32) == 0 || array_fits(rd64(e + 32), 1, 8, data_min, size));
}

static int parse_record34(uint8_t* r, uint32_t size)
{
    if (size < 32)
        return reject(r, "too short for its header");
    const uint32_t count = rd32(r + 8);
    const uint64_t offset = rd64(r + 16);
    const uint64_t entry_size = sizeof(vo_welkob_record34_entry);
    if (!array_fits(offset, count, entry_size, 32, size))
        return reject(r, "entries outside the record");
    /* The item, point and packed data must start past the whole entry table, so they cannot
       overlap the entries that get rewritten below. */
    const uint64_t data_min = offset + entry_size * count;
    for (uint32_t i = 0; i < count; ++i) {
        /* Every entry is checked before the second loop writes anything, so a bad entry i also
           leaves entries 0 to i-1 untouched. */
        if (!entry34_fits(r + offset + entry_size * i, data_min, size))
            return reject(r, "entry data outside the record");
    }

    vo_welkob_record34* rec = (vo_welkob_record34*)(void*)r;
    rec->entries = at_offset(r, offset);
    for (uint32_t i = 0; i < count; ++i) {
        vo_welkob_record34_entry* e = &rec->entries[i];
        const uint8_t* stored = (const uint8_t*)e;
        /* All three stored offsets are read before any assignment, because the pointer fields
           occupy the very bytes that hold those offsets. */
        const uint64_t items = rd64(stored + 16), points = rd64(stored + 24), packed = rd64(stored + 32);
        e->items = at_offset(r, items);
        e->points = at_offset(r, points);
        e->packed = at_offset(r, packed);
    }
    return VO_WELKOB_OK;
}

/* The caller guarantees at least the 8 header bytes and then as many as the
 * header's size field says. */
int vo_welkob_parse_record(void* record)
{
    if (record == NULL) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_welkob: null record\n");
        return VO_WELKOB_ERR_ARGUMENT;
    }
    uint8_t* r = record;
    const uint32_t size = rd32(r);
    if (size < 8) {
        vo_log(VO_LOG_LEVEL_ERROR, "vo_welkob: record size %u is smaller than its header\n", size);
        return VO_WELKOB_ERR_DATA;
    }
    /* Dispatch uses the 16-bit id at byte 6. Unhandled ids return without touching the record. */
    switch (rd16(r + 6)) {
    case 9: return parse_record9(r, size);
    case 31: return parse_record31(r, size);
    case 32: return parse_record32(r, size);
    case 34: return parse_record34(r, size);
    default:
        vo_log(VO_LOG_LEVEL_ERROR, "vo_welkob: record id %u is not handled here\n", rd16(r + 6));
        return VO_WELKOB_ERR_UNSUPPORTED;
    }
}
