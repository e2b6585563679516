/* vo_welkob_others_parser_init: the "others" value set from record 722. */
#include "cmc_internal.h"

#include <stdlib.h>

/* Builds the set from record r of size bytes, or returns null. */
static cmc_others* others_from(const uint8_t* r, uint32_t size)
{
    if (size < 16) {
        cmc_log_record(VO_LOG_LEVEL_WARNING, r, "too short for its value count");
        return NULL;
    }
    uint32_t count = cmc_rd32(r + 12);
    if (count > CMC_OTHERS_MAX_VALUES)
        count = CMC_OTHERS_MAX_VALUES;
    if (16 + 8 * (uint64_t)count > size) {
        cmc_log_record(VO_LOG_LEVEL_WARNING, r, "too short for %u values", count);
        return NULL;
    }
    cmc_others* set = calloc(1, sizeof *set);
    if (set == NULL) {
        vo_log(0, "memcpy_s: nullptr received\n");
        return NULL;
    }
    set->value = cmc_rd32(r + 8);
    set->count = count;
    for (uint32_t i = 0; i < count; ++i)
        set->values[i] = (uint64_t)cmc_rd32(r + 16 + 8 * i) | ((uint64_t)cmc_rd32(r + 20 + 8 * i) << 32);
    return set;
}

void vo_welkob_others_parser_init(const cmc_blob* blob, cmc_t* target)
{
    if (blob == NULL || blob->data == NULL || target == NULL || blob->size < CMC_BLOB_HEADER_SIZE)
        return;
    const uint8_t* data = blob->data;
    /* The header's size is trusted only as far as the descriptor agrees. */
    uint32_t size = cmc_rd32(data + 4);
    if (size > blob->size)
        size = blob->size;

    uint32_t at = CMC_BLOB_HEADER_SIZE;
    while (at < size && size - at >= sizeof(cmc_record_header)) {
        const uint8_t* p = data + at;
        const uint32_t record_size = cmc_record_size(p);
        if (record_size < sizeof(cmc_record_header) || record_size > size - at)
            return;
        if (cmc_record_id(p) == CMC_RECORD_ID_OTHERS) {
            /* An earlier set belongs to the caller, who may still hold or
             * release it: it is replaced, never freed here. */
            cmc_others* set = others_from(p, record_size);
            if (set != NULL)
                target->others = set;
            return;
        }
        at += record_size;
    }
}
