/* Records read by the tagged-record reader (9, 31, 32, 34), and the legacy
 * record 3, which becomes a record 31 of this library's own making. */
#include "cmc_internal.h"

#include "vo_welkob_parser/vo_welkob_parser.h"

/* The kept records are read through both these structures and the reader's, so the sizes must
   agree. */
_Static_assert(sizeof(cmc_record_31_entry) == 72, "record 31 entry layout");
_Static_assert(sizeof(cmc_record_31) == 24, "record 31 layout");
_Static_assert(sizeof(cmc_record_31_entry) == sizeof(vo_welkob_record31_entry), "reader agrees on record 31");
_Static_assert(sizeof(cmc_record_34_entry) == sizeof(vo_welkob_record34_entry), "reader agrees on record 34");
_Static_assert(sizeof(cmc_record_34_item) == sizeof(vo_welkob_record34_item), "reader agrees on record 34");
_Static_assert(sizeof(cmc_record_34) == sizeof(vo_welkob_record34), "reader agrees on record 34");

/* A nonzero code from the reader is logged and returned unchanged, and the callers then keep
   nothing. */
static int read_tagged(uint8_t* r)
{
    const int rc = vo_welkob_parse_record(r);
    if (rc != 0)
        cmc_log_record(VO_LOG_LEVEL_WARNING, r, "rejected by the tagged-record reader (%d)", rc);
    return rc;
}

int cmc_keep_tagged(uint8_t* r, cmc_record_header** slot)
{
    const int rc = read_tagged(r);
    if (rc != 0)
        return rc;
    cmc_keep(slot, r);
    return 0;
}

int cmc_handle_record_34(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const int rc = read_tagged(r);
    if (rc != 0)
        return rc;
    cmc_record_34* rec = (cmc_record_34*)(void*)r;
    /* The reader has accepted the record; the count is capped in place, so later readers of
       record_34 see at most CMC_RECORD_34_MAX_ENTRIES entries. */
    if (rec->count > CMC_RECORD_34_MAX_ENTRIES) {
        cmc_log_record(VO_LOG_LEVEL_INFO, r, "%u entries, only the first %u are kept", rec->count,
                       CMC_RECORD_34_MAX_ENTRIES);
        rec->count = CMC_RECORD_34_MAX_ENTRIES;
    }
    cmc_keep((cmc_record_header**)(void*)&cmc->record_34, r);
    return 0;
}

/* Unsigned fixed point to float: 0x18000 in 16.16 and 384 in 8.8 are both 1.5. */
static float fixed_16_16(uint32_t v) { return (float)((double)v / 65536.0); }
static float fixed_8_8(uint16_t v) { return (float)v / 256.0f; }

int cmc_handle_record_3(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    /* A held record 31 wins; record 3 is converted only when none is held. */
    if (cmc->record_31 != NULL)
        return cmc_refuse(r, "a record 31 is already there");
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_refuse(r, "too short for its count");
    const uint32_t count = cmc_rd32(r + 8);
    /* Entries are 16 bytes each: 2 entries need 48 bytes. */
    if (size < 16 * (uint64_t)count + 16)
        return cmc_refuse(r, "too short for %u entries", count);
    /* The converted size goes into the 32-bit header size, so it is computed in 64 bits and
       refused above UINT32_MAX. */
    const uint64_t total = sizeof(cmc_record_31) + sizeof(cmc_record_31_entry) * (uint64_t)count;
    if (total > UINT32_MAX)
        return cmc_refuse(r, "%u entries do not fit a record", count);

    cmc_record_31* rec = calloc(1, (size_t)total);
    if (rec == NULL)
        return cmc_refuse_no_memory(r, "no memory for the converted table");
    rec->header.size = (uint32_t)total;
    rec->header.version = 100;
    rec->header.id = 31;
    rec->count = count;
    /* Entries live in the same allocation right after the header struct, so one free releases
       both; a count of 0 leaves them NULL. */
    rec->entries = count ? (cmc_record_31_entry*)(void*)(rec + 1) : NULL;
    for (uint32_t i = 0; i < count; ++i) {
        /* Entry i of the source starts at 12 + 16 * i: key, 16.16 value, then four 8.8 gains. */
        const uint8_t* e = r + 12 + 16 * (size_t)i;
        cmc_record_31_entry* out = &rec->entries[i];
        out->key = cmc_rd32(e);
        out->value = fixed_16_16(cmc_rd32(e + 4));
        out->gain[0] = fixed_8_8(cmc_rd16(e + 8));
        out->gain[1] = fixed_8_8(cmc_rd16(e + 10));
        out->gain2[0] = fixed_8_8(cmc_rd16(e + 12));
        out->gain2[1] = fixed_8_8(cmc_rd16(e + 14));
    }
    cmc->record_31 = rec;
    cmc_log_record(VO_LOG_LEVEL_INFO, r, "converted into record 31 with %u entries", count);
    return 0;
}
