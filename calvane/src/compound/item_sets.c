/* Records 24 and 27: lists of items, each a head followed by a run of
 * values whose length the head or the record gives. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(sizeof(cmc_record_24_item) == 24, "record 24 item layout");
_Static_assert(sizeof(cmc_record_24_set) == 24, "record 24 set layout");
_Static_assert(offsetof(cmc_record_24_set, items) == 16, "record 24 set layout");
_Static_assert(sizeof(cmc_record_27_entry) == 16, "record 27 entry layout");
_Static_assert(sizeof(cmc_record_27_set) == 24, "record 27 set layout");

/* --- Record 24 -------------------------------------------------------------
 * The one handler that refuses a record with a code: 8 when it is short, 4
 * when memory runs out. Like every reader it never releases the record:
 * that is its owner's, the caller of cmc_parse's or the blob's. */

enum { R24_ITEMS_AT = 16, R24_HEAD = 16 };

static void release_24(cmc_record_24_set* set)
{
    if (set == NULL)
        return;
    for (uint16_t i = 0; set->items != NULL && i < set->count; ++i)
        free(set->items[i].values);
    free(set->items);
    free(set);
}

void cmc_release_record_24(cmc_t* cmc)
{
    release_24(cmc->record_24_set);
    cmc->record_24_set = NULL;
}

static int refuse_24(cmc_record_24_set* set, const uint8_t* r, int code, const char* why)
{
    release_24(set);
    cmc_log_record(code == cmc_result_no_memory ? VO_LOG_LEVEL_ERROR : VO_LOG_LEVEL_WARNING, r, "%s", why);
    return code;
}

int cmc_handle_record_24(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    /* Whatever becomes of this record, the earlier set is gone. */
    cmc_release_record_24(cmc);
    const uint32_t size = cmc_record_size(r);
    if (size < R24_ITEMS_AT)
        return refuse_24(NULL, r, cmc_result_data, "too short for its count");
    const uint16_t count = cmc_rd16(r + 14);
    /* Every item has at least its head. */
    if (size < R24_HEAD * ((uint64_t)count + 1))
        return refuse_24(NULL, r, cmc_result_data, "too short for the heads of its items");

    cmc_record_24_set* set = calloc(1, sizeof *set);
    if (set == NULL)
        return refuse_24(NULL, r, cmc_result_no_memory, "no memory for its item set");
    memcpy(&set->header, r, sizeof set->header);
    set->w08 = cmc_rd16(r + 8);
    set->w10 = cmc_rd16(r + 10);
    set->w12 = cmc_rd16(r + 12);
    set->count = count;
    if (count != 0 && (set->items = calloc(count, sizeof *set->items)) == NULL)
        return refuse_24(set, r, cmc_result_no_memory, "no memory for its items");
    uint64_t at = R24_ITEMS_AT;
    for (uint16_t i = 0; i < count; ++i) {
        if (at + R24_HEAD > size)
            return refuse_24(set, r, cmc_result_data, "too short for its items");
        cmc_record_24_item* item = &set->items[i];
        memcpy(item->head, r + at, sizeof item->head);
        const uint16_t k = cmc_rd16(r + at + 2);
        if (at + R24_HEAD + 4 * (uint64_t)k > size)
            return refuse_24(set, r, cmc_result_data, "too short for the values of its items");
        if (cmc_copy_u32(&item->values, r + at + R24_HEAD, k) != 0)
            return refuse_24(set, r, cmc_result_no_memory, "no memory for the values of its items");
        at += R24_HEAD + 4 * (uint64_t)k;
    }
    cmc->record_24_set = set;
    return 0;
}

/* --- Record 27 -------------------------------------------------------------
 * Kept: the set points at the record, which holds the counts and the tail. */

enum { R27_ENTRIES_AT = 32, R27_HEAD = 20, R27_TAIL_ELEMENT = 16 };

void cmc_release_record_27(cmc_t* cmc)
{
    /* The set is one block with its entries and their copies. */
    if (cmc->record_27_set != NULL)
        free(cmc->record_27_set->record);
    free(cmc->record_27_set);
    cmc->record_27_set = NULL;
}

int cmc_handle_record_27(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < R27_ENTRIES_AT)
        return cmc_drop(r, "too short for its counts");
    const uint16_t count = cmc_rd16(r + 24), planes = cmc_rd16(r + 26);
    /* Four fields multiply to about 2^65: each step is checked, and the
     * entry size is held against the bytes the entries can have before it
     * is multiplied by the count. Without entries nothing is read. */
    uint64_t cells = 0, samples = 0, entry_size = R27_HEAD;
    if (count != 0) {
        const uint64_t per_entry = (size - R27_ENTRIES_AT) / count;
        if (cmc_mul_overflows(cmc_rd16(r + 28), cmc_rd16(r + 30), &cells) ||
            cmc_mul_overflows(planes, cells, &samples) || samples > per_entry / 2 ||
            (entry_size += 2 * samples) > per_entry)
            return cmc_drop(r, "too short for %u entries of %u planes of %ux%u samples", count, planes,
                            cmc_rd16(r + 28), cmc_rd16(r + 30));
    }
    const uint64_t entries_end = R27_ENTRIES_AT + count * entry_size;
    if (size < cmc_round8(entries_end))
        return cmc_drop(r, "too short for %u entries of %llu samples", count, (unsigned long long)samples);
    const int has_tail = cmc_record_version(r) >= 101;
    if (has_tail && size < cmc_round8(entries_end + R27_TAIL_ELEMENT * (uint64_t)count))
        return cmc_drop(r, "too short for the %u elements after its entries", count);

    cmc_carve carve;
    const uint64_t room =
        cmc_room(count, sizeof(cmc_record_27_entry)) + count * (cmc_room(R27_HEAD, 1) + cmc_room(samples, 2));
    cmc_record_27_set* set = cmc_alloc_section(sizeof *set, room, &carve);
    if (set == NULL)
        return cmc_drop_no_memory(r, "no memory for its %u entries", count);
    set->entries = cmc_carve_zeroed(&carve, count, sizeof *set->entries);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = r + R27_ENTRIES_AT + i * entry_size;
        cmc_record_27_entry* e = &set->entries[i];
        e->head = cmc_carve_bytes(&carve, entry, R27_HEAD);
        e->samples = cmc_carve_u16s(&carve, entry + R27_HEAD, (size_t)samples);
    }
    set->record = (cmc_record_header*)(void*)r;
    set->tail = has_tail && count != 0 ? r + entries_end : NULL;
    cmc->record_27_set = set;
    return 0;
}
