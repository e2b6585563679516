/* Record 25: a table of k values followed by entries that each end in k
 * elements. The entry array lets readers reach every entry without walking
 * the variable-length layout again. */
#include "cmc_internal.h"

#include <string.h>

_Static_assert(sizeof(cmc_record_25_entry) == 56, "record 25 entry layout");
_Static_assert(offsetof(cmc_record_25_entry, value) == 40, "record 25 entry layout");

void cmc_release_record_25(cmc_t* cmc)
{
    free(cmc->record_25_entries);
    free(cmc->record_25);
    cmc->record_25 = NULL;
    cmc->record_25_table = NULL;
    cmc->record_25_entries = NULL;
}

int cmc_handle_record_25(uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    (void)nvm;
    const uint32_t size = cmc_record_size(r);
    if (size < 16)
        return cmc_drop(r, "too short for its counts");
    const uint16_t count = cmc_rd16(r + 8), k = cmc_rd16(r + 10);
    /* Entries start after a 12-byte head and k 4-byte values; each holds its head (20 bytes up to
       version 100, else 24), two 16-byte blocks, a 4-byte value and k 36-byte elements. */
    const uint64_t head = cmc_record_version(r) <= 100 ? 20 : 24;
    const uint64_t entry_size = head + 16 + 16 + 4 + 36 * (uint64_t)k;
    const uint64_t first = 12 + 4 * (uint64_t)k;
    /* Version 101 with k = 2 gives 132-byte entries from offset 20, so three entries need 416
       bytes. */
    if (first + count * entry_size > size)
        return cmc_drop(r, "too short for %u entries with %u elements", count, k);

    cmc_record_25_entry* entries = NULL;
    /* A count of 0 allocates nothing and leaves the entry array NULL. */
    if (count != 0 && (entries = calloc(count, sizeof *entries)) == NULL)
        return cmc_drop_no_memory(r, "no memory for %u entries", count);
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = r + first + i * entry_size;
        /* Head and elements point into r, so entries stay valid only while record_25 is held;
           release frees both together. */
        entries[i].head = e;
        memcpy(entries[i].block_a, e + head, 16);
        memcpy(entries[i].block_b, e + head + 16, 16);
        entries[i].value = cmc_rdi32(e + head + 32);
        entries[i].elements = e + head + 36;
    }

    cmc_release_record_25(cmc);
    cmc->record_25 = (cmc_record_header*)(void*)r;
    cmc->record_25_table = r + 12;
    cmc->record_25_entries = entries;
    return 0;
}
