/* Records 19 and 20: the two curve sources record 34 is built from when the
 * blob has no record 34 of its own. */
#include "cmc_internal.h"

void cmc_release_record_19(cmc_t* cmc)
{
    free(cmc->record_19);
    cmc->record_19 = NULL;
    cmc->record_19_items = NULL;
    cmc->record_19_points = NULL;
}

int cmc_handle_record_19(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its counts");
    const uint16_t items = cmc_rd16(r + 12), points = cmc_rd16(r + 14);
    /* Items take 28 bytes and points 8, after a 16-byte head; two items and three points need 16 +
       56 + 24 = 96 bytes before cmc_round8. */
    if (size < cmc_round8(16 + 28 * (uint64_t)items + 8 * (uint64_t)points))
        return cmc_drop(r, "too short for %u items and %u points", items, points);
    /* Only a record that passed the checks replaces the held one; on success r itself becomes
       record_19 and the item and point pointers point into it, so releasing it clears them too. */
    cmc_release_record_19(cmc);
    cmc->record_19 = (cmc_record_header*)(void*)r;
    cmc->record_19_items = r + 16;
    cmc->record_19_points = r + 16 + 28 * (size_t)items;
    return 0;
}

void cmc_release_record_20(cmc_t* cmc)
{
    free(cmc->record_20);
    cmc->record_20 = NULL;
    cmc->record_20_table = NULL;
    cmc->record_20_points = NULL;
}

int cmc_handle_record_20(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its parameters");
    const uint8_t version = cmc_record_version(r);
    const uint8_t *table = NULL, *points = NULL;
    /* Version 101, or 102 and later under 20 bytes, keeps both pointers NULL. */
    if (version <= 100) {
        r[13] = 8; /* older versions lack this field; 8 is its default */
    } else if (version >= 102 && size >= 20) {
        table = r + 14;
        /* Points need 24 bytes plus 8 per count read at 16: a count of 3 needs 48. */
        if (size >= 24 + 8 * (uint64_t)cmc_rd16(r + 16))
            points = r + 20;
    }
    cmc_release_record_20(cmc);
    cmc->record_20 = (cmc_record_header*)(void*)r;
    cmc->record_20_table = table;
    cmc->record_20_points = points;
    return 0;
}
