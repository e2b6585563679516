/* Records kept as they are after a size check, with pointers into them for
 * the parts that follow their counts. */
#include "cmc_internal.h"

/* Keeps records whose only check is a minimum size; on success cmc_keep stores r in the slot. */
int cmc_keep_sized(uint8_t* r, cmc_record_header** slot, uint32_t min_size)
{
    if (cmc_record_size(r) < min_size)
        return cmc_drop(r, "shorter than %u bytes", min_size);
    cmc_keep(slot, r);
    return 0;
}

void cmc_release_record_6(cmc_t* cmc)
{
    free(cmc->record_6);
    cmc->record_6 = NULL;
    cmc->record_6_values = NULL;
}

int cmc_handle_record_6(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its counts");
    /* The value count is the sum of the bytes at 12 to 15, at most 1020; bytes 1, 2, 3 and 4 give
       10 values, 36 bytes before cmc_round8. */
    const uint32_t values = (uint32_t)r[12] + r[13] + r[14] + r[15];
    if (size < cmc_round8(16 + 2 * (uint64_t)values))
        return cmc_drop(r, "too short for %u values", values);
    cmc_release_record_6(cmc);
    cmc->record_6 = (cmc_record_header*)(void*)r;
    /* The values are read in place, as 16-bit words from offset 16. */
    cmc->record_6_values = (const uint16_t*)(const void*)(r + 16);
    return 0;
}

void cmc_release_record_13(cmc_t* cmc)
{
    free(cmc->record_13);
    /* Unlike the other kept records here, the values are a separate copy and are freed on their
       own; the parameters return to zero. */
    free(cmc->record_13_values);
    cmc->record_13 = NULL;
    cmc->record_13_values = NULL;
    cmc->record_13_param = (cmc_record_13_param){{0, 0, 0, 0}};
}

int cmc_handle_record_13(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    static const cmc_record_13_param defaults = {{0, 1, 250, 1000}};
    const uint32_t size = cmc_record_size(r);
    /* The count sits at 70 and is read only when the record reaches 72 bytes; values follow at 72,
       two bytes each. */
    const uint16_t count = size >= 72 ? cmc_rd16(r + 70) : 0;
    const uint64_t end = 72 + 2 * (uint64_t)count;
    if (size < 72 || size < cmc_round8(end)) {
        /* An earlier valid record keeps its parameters. */
        if (cmc->record_13 == NULL)
            cmc->record_13_param = defaults;
        return cmc_drop(r, "too short for %u values", count);
    }
    uint16_t* values = NULL;
    /* A count of 0 allocates nothing and leaves values NULL. */
    if (count != 0 && (values = malloc(2 * (size_t)count)) == NULL) {
        if (cmc->record_13 == NULL)
            cmc->record_13_param = defaults;
        return cmc_drop_no_memory(r, "no memory for %u values", count);
    }
    if (count != 0)
        cmc_read_u16s(values, r + 72, count);

    cmc_record_13_param param = defaults;
    const uint8_t version = cmc_record_version(r);
    /* Parameters follow the values: with 4 values end is 80, version 101 reads the first at 80 and
       version 102 the other three at 82 to 86; missing ones keep their defaults. */
    if (version >= 101 && size >= cmc_round8(end + 2))
        param.value[0] = cmc_rdi16(r + end);
    if (version >= 102 && size >= cmc_round8(end + 8)) {
        for (int i = 1; i < 4; ++i)
            param.value[i] = cmc_rdi16(r + end + 2 * i);
    }

    /* The old values and record are released before the new ones are stored, so the zero
       parameters release leaves are overwritten. */
    cmc_release_record_13(cmc);
    cmc->record_13 = (cmc_record_header*)(void*)r;
    cmc->record_13_values = values;
    cmc->record_13_param = param;
    return 0;
}

void cmc_release_record_14(cmc_t* cmc)
{
    free(cmc->record_14);
    cmc->record_14 = NULL;
    cmc->record_14_entries = NULL;
}

int cmc_handle_record_14(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its range");
    const uint16_t first = cmc_rd16(r + 8), last = cmc_rd16(r + 10), step = cmc_rd16(r + 12);
    if (step == 0)
        return cmc_drop(r, "step 0");
    if (last < first)
        return cmc_drop(r, "range %u..%u runs backwards", first, last);
    /* Entries are 8 bytes per whole step: 0 to 10 by 3 gives 3 steps and needs 48 bytes. */
    if (size < 8 * (uint64_t)((last - first) / step) + 24)
        return cmc_drop(r, "too short for the steps %u..%u by %u", first, last, step);
    cmc_release_record_14(cmc);
    cmc->record_14 = (cmc_record_header*)(void*)r;
    cmc->record_14_entries = r + 14;
    return 0;
}

void cmc_release_record_16(cmc_t* cmc)
{
    free(cmc->record_16);
    cmc->record_16 = NULL;
    cmc->record_16_entries = NULL;
}

int cmc_handle_record_16(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its count");
    const uint16_t count = cmc_rd16(r + 12);
    /* Count at 12, then 4-byte entries from 14: 5 entries need 34 bytes before cmc_round8. */
    if (size < cmc_round8(14 + 4 * (uint64_t)count))
        return cmc_drop(r, "too short for %u entries", count);
    cmc_release_record_16(cmc);
    cmc->record_16 = (cmc_record_header*)(void*)r;
    cmc->record_16_entries = r + 14;
    return 0;
}

void cmc_release_record_17(cmc_t* cmc)
{
    free(cmc->record_17);
    cmc->record_17 = NULL;
    cmc->record_17_tail = NULL;
}

int cmc_handle_record_17(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    if (cmc_record_size(r) < 16)
        return cmc_drop(r, "too short for the module orientation");
    cmc_release_record_17(cmc);
    cmc->record_17 = (cmc_record_header*)(void*)r;
    /* Only version 101 and later expose the bytes from 14 as a tail. */
    cmc->record_17_tail = cmc_record_version(r) >= 101 ? r + 14 : NULL;
    return 0;
}

void cmc_release_record_18(cmc_t* cmc)
{
    free(cmc->record_18);
    cmc->record_18 = NULL;
    cmc->record_18_entries = NULL;
    cmc->record_18_tail = NULL;
}

int cmc_handle_record_18(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its count");
    const uint16_t count = cmc_rd16(r + 8);
    /* Entries are 84 bytes from offset 10; two of them end at 178, where the tail of version 101
       and later starts. */
    const uint64_t end = 10 + 84 * (uint64_t)count;
    if (size < cmc_round8(end))
        return cmc_drop(r, "too short for %u entries", count);
    cmc_release_record_18(cmc);
    cmc->record_18 = (cmc_record_header*)(void*)r;
    cmc->record_18_entries = r + 10;
    cmc->record_18_tail = cmc_record_version(r) >= 101 ? r + end : NULL;
    return 0;
}
