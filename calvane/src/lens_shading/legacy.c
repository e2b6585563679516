/* Records 10 and 11, the legacy lens-shading tables and ratios, which only
 * know a 2 x 2 colour pattern. Both are converted into the structures of
 * records 28 and 33, but never over them: a current record wins whatever the
 * order, and of two legacy records the first one wins. */
#include "lsc_internal.h"

#include <string.h>

/* Record 10: u16 n at 10, w at 12, h at 14, tables from 16. */
enum { R10_COUNT_AT = 10, R10_WIDTH_AT = 12, R10_HEIGHT_AT = 14, R10_TABLES_AT = 16, R10_TABLE_HEAD = 8 };
/* Record 11: u16 n at 8, w at 10, h at 12, entries from 14. */
enum { R11_COUNT_AT = 8, R11_WIDTH_AT = 10, R11_HEIGHT_AT = 12, R11_ENTRIES_AT = 14, R11_ENTRY_HEAD = 10 };

static float fixed_8_8(uint16_t v) { return (float)v / 256.0f; }
static float fixed_0_16(uint16_t v) { return (float)v / 65536.0f; }

void cmc_release_record_10(cmc_t* cmc)
{
    free(cmc->record_10);
    cmc->record_10 = NULL;
    cmc->record_10_tables = NULL;
    cmc->record_10_first_planes = NULL;
    cmc->record_10_extra = NULL;
}

/* Allocates t, a section of either lens-shading type, for n tables of
 * w x h with the legacy plane map, and fills its map, counts and entry
 * array; *room is where its planes go. t stays null when memory runs out. */
#define LEGACY_SECTION(t, n, w, h, room) \
    do { \
        int8_t map_[CMC_LSC_CELLS * CMC_LSC_CELLS]; \
        cmc_lsc_legacy_map(map_); \
        void* entries_ = NULL; \
        (t) = cmc_lsc_alloc_section(sizeof *(t), n, sizeof *(t)->entries, map_, (size_t)(w) * (h), &entries_, room); \
        if ((t) != NULL) { \
            memcpy((t)->plane_map, map_, sizeof map_); \
            (t)->table_count = n; \
            (t)->width = w; \
            (t)->height = h; \
            (t)->entries = entries_; \
        } \
    } while (0)

/* Builds lens_shading4x4 from the kept record 10 (cmc_parsed_lens_shading_to_4x4). */
static int convert_tables(cmc_t* cmc, const uint8_t* r)
{
    const uint16_t n = cmc_rd16(r + R10_COUNT_AT), w = cmc_rd16(r + R10_WIDTH_AT), h = cmc_rd16(r + R10_HEIGHT_AT);
    const size_t samples = (size_t)w * h;
    uint16_t* room = NULL;
    cmc_lens_shading4x4* t;
    LEGACY_SECTION(t, n, w, h, &room);
    if (t == NULL)
        return cmc_result_no_memory;
    /* The size a record 28 of these tables would declare; a 32-bit field,
     * so huge grids wrap, as the field would. */
    t->header.size = (uint32_t)(176 * (uint64_t)n * samples + 32);
    t->header.version = 100;
    t->header.id = 28;
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* table = r + R10_TABLES_AT + i * (R10_TABLE_HEAD + 8 * samples);
        cmc_lens_shading_entry* e = &t->entries[i];
        e->id = cmc_rd16(table);
        if (cmc->record_10_extra != NULL) {
            e->value_a = fixed_8_8(cmc_rd16(cmc->record_10_extra + 4 * i));
            e->value_b = fixed_8_8(cmc_rd16(cmc->record_10_extra + 4 * i + 2));
        }
        e->value_c = fixed_0_16(cmc_rd16(table + 4));
        e->value_d = fixed_0_16(cmc_rd16(table + 6));
        e->precision = CMC_LSC_LEGACY_PRECISION;
        cmc_lsc_copy_planes(e->plane, t->plane_map, table + R10_TABLE_HEAD, samples, &room);
    }
    cmc->lens_shading4x4 = t;
    return cmc_result_ok;
}

int cmc_handle_record_10(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < R10_TABLES_AT)
        return cmc_drop(r, "too short for its counts");
    const uint16_t n = cmc_rd16(r + R10_COUNT_AT), w = cmc_rd16(r + R10_WIDTH_AT), h = cmc_rd16(r + R10_HEIGHT_AT);
    /* n tables of an 8-byte head and four planes of w*h u16 samples. */
    const uint64_t g = R10_TABLES_AT + 8 * (uint64_t)n * ((uint64_t)w * h + 1);
    if (size < g)
        return cmc_drop(r, "too short for %u tables of %ux%u", n, w, h);
    if (cmc->record_10 != NULL)
        return cmc_drop(r, "a record 10 is already there");

    cmc->record_10 = (cmc_record_header*)(void*)r;
    /* Where the tables and pairs start, also when there are none: users
     * read them with the counts. */
    cmc->record_10_tables = r + R10_TABLES_AT;
    cmc->record_10_first_planes = r + R10_TABLES_AT + R10_TABLE_HEAD;
    cmc->record_10_extra = cmc_record_version(r) >= 101 && size >= cmc_round8(g + 4 * (uint64_t)n) ? r + g : NULL;

    if (cmc->lens_shading4x4 != NULL)
        cmc_log_record(VO_LOG_LEVEL_INFO, r, "kept; not converted, the lens-shading tables are there already");
    else if (convert_tables(cmc, r) != 0)
        cmc_log_record(VO_LOG_LEVEL_ERROR, r, "kept; no memory to convert it into lens-shading tables");
    return 0;
}

/* Builds the ratio structure from a record 11 that holds all it announces. */
static int convert_ratios(cmc_t* cmc, const uint8_t* r)
{
    const uint16_t n = cmc_rd16(r + R11_COUNT_AT), w = cmc_rd16(r + R11_WIDTH_AT), h = cmc_rd16(r + R11_HEIGHT_AT);
    const size_t samples = (size_t)w * h;
    const size_t entry_size = R11_ENTRY_HEAD + 8 * samples;
    const uint8_t* pairs = cmc_record_version(r) >= 101 ? r + R11_ENTRIES_AT + n * entry_size : NULL;
    uint16_t* room = NULL;
    cmc_lens_shading_ratio* t;
    LEGACY_SECTION(t, n, w, h, &room);
    if (t == NULL)
        return cmc_result_no_memory;
    t->header.size = cmc_record_size(r);
    t->header.version = cmc_record_version(r);
    t->header.flags = r[5];
    t->header.id = cmc_record_id(r);
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* entry = r + R11_ENTRIES_AT + i * entry_size;
        cmc_lens_shading_ratio_entry* e = &t->entries[i];
        e->module_table = (int16_t)cmc_rd16(entry); /* stored 1-based */
        e->id = cmc_rd16(entry + 2);
        e->value_c = fixed_0_16(cmc_rd16(entry + 6));
        e->value_d = fixed_0_16(cmc_rd16(entry + 8));
        e->precision = CMC_LSC_LEGACY_PRECISION;
        if (pairs != NULL) {
            e->value_a = fixed_8_8(cmc_rd16(pairs + 4 * i));
            e->value_b = fixed_8_8(cmc_rd16(pairs + 4 * i + 2));
        }
        cmc_lsc_copy_planes(e->plane, t->plane_map, entry + R11_ENTRY_HEAD, samples, &room);
    }
    cmc->lens_shading_ratio = t;
    return cmc_result_ok;
}

int cmc_handle_record_11(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    if (cmc->lens_shading_ratio != NULL) {
        cmc_log_record(VO_LOG_LEVEL_INFO, r, "not used: the lens-shading ratios are there already");
        return 0;
    }
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(R11_ENTRIES_AT))
        return cmc_refuse(r, "too short for its counts");
    const uint16_t n = cmc_rd16(r + R11_COUNT_AT), w = cmc_rd16(r + R11_WIDTH_AT), h = cmc_rd16(r + R11_HEIGHT_AT);
    /* Entries, then for version 101 on one (a, b) pair per entry: all of
     * it is checked before the first byte is read. */
    uint64_t end = R11_ENTRIES_AT + (uint64_t)n * (R11_ENTRY_HEAD + 8 * (uint64_t)w * h);
    if (cmc_record_version(r) >= 101)
        end += 4 * (uint64_t)n;
    if (size < cmc_round8(end))
        return cmc_refuse(r, "too short for %u ratio tables of %ux%u", n, w, h);
    if (convert_ratios(cmc, r) != 0)
        return cmc_refuse_no_memory(r, "no memory for the lens-shading ratios");
    return 0;
}
