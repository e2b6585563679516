/* Record 1: the module's named property list. Texts stay inside the kept
 * record; only the pair array is allocated. */
#include "cmc_internal.h"

#include <string.h>

void cmc_release_record_1(cmc_t* cmc)
{
    free(cmc->record_1_pairs);
    free(cmc->record_1);
    cmc->record_1 = NULL;
    cmc->record_1_name = NULL;
    cmc->record_1_pair_count = 0;
    cmc->record_1_pairs = NULL;
}

/* Offset just past the NUL of the text at `at`, or 0 when the text is not
 * terminated inside the record. */
static uint32_t text_end(const uint8_t* r, uint32_t at, uint32_t size)
{
    const uint8_t* nul = memchr(r + at, 0, size - at);
    return nul ? (uint32_t)(nul - r) + 1 : 0;
}

int cmc_handle_record_1(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 25)
        return cmc_drop(r, "too short for a name");
    uint32_t at = text_end(r, 24, size);
    if (at == 0)
        return cmc_drop(r, "name not terminated inside the record");

    uint16_t count = 0;
    cmc_record_1_pair* pairs = NULL;
    if (cmc_record_version(r) >= 101) {
        if (size - at < 2)
            return cmc_drop(r, "no room for the pair count");
        count = cmc_rd16(r + at);
        at += 2;
        /* Each pair takes at least its two NULs: a count the record cannot
         * hold is refused before the pair array is sized by it. */
        if (count > (size - at) / 2)
            return cmc_drop(r, "too short for %u pairs", count);
        if (count != 0 && (pairs = calloc(count, sizeof *pairs)) == NULL)
            return cmc_drop_no_memory(r, "no memory for %u pairs", count);
        for (uint16_t i = 0; i < count; ++i) {
            const uint32_t key = at;
            const uint32_t value = at < size ? text_end(r, at, size) : 0;
            at = value != 0 && value < size ? text_end(r, value, size) : 0;
            if (at == 0) {
                free(pairs);
                return cmc_drop(r, "pair %u of %u not inside the record", i, count);
            }
            pairs[i].key = (const char*)r + key;
            pairs[i].value = (const char*)r + value;
        }
    }

    cmc_release_record_1(cmc);
    cmc->record_1 = (cmc_record_header*)(void*)r;
    cmc->record_1_name = (const char*)r + 24;
    cmc->record_1_pair_count = count;
    cmc->record_1_pairs = pairs;
    return 0;
}
