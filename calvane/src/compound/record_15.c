/* Record 15: four arrays of 8-byte elements kept inside the record, then an
 * optional entry list unpacked into a set of its own. A bad or unaffordable
 * entry list costs only the set; the arrays stay. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(sizeof(cmc_record_15_item) == 32, "record 15 item layout");
_Static_assert(offsetof(cmc_record_15_item, array_1) == 16, "record 15 item layout");
_Static_assert(sizeof(cmc_record_15_set) == 16, "record 15 set layout");

enum { ARRAYS_AT = 12, ENTRY_HEAD = 12 };

/* The set is one block with its items and their arrays. */
static void release_set(cmc_record_15_set* set) { free(set); }

void cmc_release_record_15(cmc_t* cmc)
{
    release_set(cmc->record_15_set);
    free(cmc->record_15);
    cmc->record_15 = NULL;
    cmc->record_15_set = NULL;
    cmc->record_15_a = NULL;
    cmc->record_15_b = NULL;
    cmc->record_15_c = NULL;
    cmc->record_15_d = NULL;
}

/* Checks that every entry of the list at `at` lies inside the record:
 * first its head, then its two arrays. Returns 0 when they do. */
static int entries_fit(const uint8_t* r, uint32_t size, uint64_t at, uint16_t count, uint16_t* bad)
{
    for (uint16_t i = 0; i < count; ++i) {
        if (size < cmc_round8(at + ENTRY_HEAD)) {
            *bad = i;
            return 1;
        }
        const uint16_t k = cmc_rd16(r + at + 10);
        at += ENTRY_HEAD + 4 * (uint64_t)k;
        if (size < cmc_round8(at)) {
            *bad = i;
            return 1;
        }
    }
    return 0;
}

/* Unpacks the entry list (already checked) into a new set. */
static cmc_record_15_set* build_set(const uint8_t* r, uint64_t at, uint16_t count)
{
    uint64_t room = cmc_room(count, sizeof(cmc_record_15_item));
    for (uint64_t head = at, i = 0; i < count; ++i) {
        const uint16_t k = cmc_rd16(r + head + 10);
        room += 2 * cmc_room(k, sizeof(uint16_t));
        head += ENTRY_HEAD + 4 * (uint64_t)k;
    }
    cmc_carve carve;
    cmc_record_15_set* set = cmc_alloc_section(sizeof *set, room, &carve);
    if (set == NULL)
        return NULL;
    set->count = count;
    set->items = cmc_carve_zeroed(&carve, count, sizeof *set->items);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* head = r + at;
        const uint16_t k = cmc_rd16(head + 10);
        cmc_record_15_item* item = &set->items[i];
        memcpy(item->head, head, sizeof item->head);
        item->w08 = cmc_rd32(head + 8);
        item->array_1 = cmc_carve_u16s(&carve, head + ENTRY_HEAD, k);
        item->array_2 = cmc_carve_u16s(&carve, head + ENTRY_HEAD + 2 * (size_t)k, k);
        at += ENTRY_HEAD + 4 * (uint64_t)k;
    }
    return set;
}

int cmc_handle_record_15(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < cmc_round8(ARRAYS_AT))
        return cmc_drop(r, "too short for its counts");
    const uint16_t m = cmc_rd16(r + 8), o = cmc_rd16(r + 10);
    const uint64_t arrays = 8 * (3 * (uint64_t)m + o);
    if (size < arrays + 16)
        return cmc_drop(r, "too short for arrays of %u and %u elements", m, o);

    cmc->record_15 = (cmc_record_header*)(void*)r;
    cmc->record_15_a = r + ARRAYS_AT;
    cmc->record_15_b = r + ARRAYS_AT + 8 * (size_t)m;
    cmc->record_15_c = r + ARRAYS_AT + 16 * (size_t)m;
    cmc->record_15_d = r + ARRAYS_AT + 24 * (size_t)m;

    /* The list's count follows the arrays. */
    const uint64_t count_at = ARRAYS_AT + arrays;
    if (size < cmc_round8(count_at + 2))
        return 0;
    const uint16_t count = cmc_rd16(r + count_at);
    uint16_t bad = 0;
    if (entries_fit(r, size, count_at + 2, count, &bad) != 0) {
        cmc_log_record(VO_LOG_LEVEL_WARNING, r, "entry %u of %u not inside the record; kept without its entry list",
                       bad, count);
        return 0;
    }
    cmc->record_15_set = build_set(r, count_at + 2, count);
    if (cmc->record_15_set == NULL)
        cmc_log_record(VO_LOG_LEVEL_ERROR, r, "no memory for its %u list entries; kept without them", count);
    return 0;
}
