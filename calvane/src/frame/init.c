/* Container checks and the record walk of calvane_init_v1. */
#include "cmc_internal.h"
#include "lens_shading/lsc_internal.h"

#include "vo_nvm/vo_nvm.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

_Static_assert(sizeof(cmc_t) == CMC_SLOT_COUNT * sizeof(void*), "cmc_t has one pointer-sized slot per section");

/* Every slot of the list sits in its own pointer-sized room, in list order. */
enum cmc_slot_index {
#define CMC_SLOT_INDEX(type, name, holds, within, what) cmc_slot_##name,
    CMC_SLOTS(CMC_SLOT_INDEX)
#undef CMC_SLOT_INDEX
        cmc_slot_count
};
_Static_assert(cmc_slot_count == CMC_SLOT_COUNT, "CMC_SLOT_COUNT counts the slot list");
#define CMC_SLOT_PLACED(type, name, holds, within, what) \
    _Static_assert(offsetof(cmc_t, name) == cmc_slot_##name * sizeof(void*), "slot " #name " is in its place"); \
    _Static_assert(sizeof(((cmc_t*)0)->name) <= sizeof(void*), "slot " #name " fits a pointer's room");
CMC_SLOTS(CMC_SLOT_PLACED)
#undef CMC_SLOT_PLACED
_Static_assert(sizeof(cmc_record_header) == 8, "record header layout");

/* Sum of count little-endian words from p, wrapping. On a little-endian
 * host the words are loaded whole, so that the loop vectorises: the
 * checksum is a pass over the whole blob and would otherwise cost more than
 * all the records together. */
static uint32_t word_sum(const uint8_t* p, uint32_t count)
{
    uint32_t sum = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t word;
        memcpy(&word, p + 4 * (size_t)i, sizeof word);
        sum += word;
    }
#else
    for (uint32_t i = 0; i < count; ++i)
        sum += cmc_rd32(p + 4 * (size_t)i);
#endif
    return sum;
}

/* The checksum word covers either the whole blob except itself or only the
 * records; both forms are in use. Both sums come from one pass: the records
 * are the same words less the header's six. */
static int checksum_ok(const uint8_t* data, uint32_t size)
{
    const uint32_t checksum = cmc_rd32(data + 20);
    const uint32_t header = word_sum(data, CMC_BLOB_HEADER_SIZE / 4);
    const uint32_t records = word_sum(data + CMC_BLOB_HEADER_SIZE, (size - CMC_BLOB_HEADER_SIZE) / 4);
    return header + records - checksum == checksum || records == checksum;
}

static int blob_ok(const cmc_blob* cmc)
{
    if (cmc == NULL || cmc->data == NULL) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: no characterization blob\n");
        return 0;
    }
    const uint8_t* data = cmc->data;
    if (cmc->size < CMC_BLOB_HEADER_SIZE) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: blob of %u bytes is shorter than its %u-byte header\n", cmc->size,
                 CMC_BLOB_HEADER_SIZE);
        return 0;
    }
    if (cmc_rd32(data + 4) != cmc->size) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: blob header says %u bytes, descriptor says %u\n", cmc_rd32(data + 4),
                 cmc->size);
        return 0;
    }
    if (!checksum_ok(data, cmc->size)) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: checksum mismatch (checksum word 0x%08x)\n", cmc_rd32(data + 20));
        return 0;
    }
    return 1;
}

/* Walks the records in blob order. A record whose size field cannot be right
 * (smaller than a header, or past the end of the blob) ends the walk: what
 * follows cannot be located, and the records before it are kept. */
static void walk_records(const uint8_t* data, uint32_t size, cmc_t* cmc, nvm_data* nvm)
{
    uint32_t at = CMC_BLOB_HEADER_SIZE;
    while (at < size) {
        const uint8_t* p = data + at;
        if (size - at < sizeof(cmc_record_header)) {
            cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: %u stray bytes at offset %u end the walk\n", size - at, at);
            return;
        }
        const uint32_t record_size = cmc_record_size(p);
        if (record_size < sizeof(cmc_record_header) || record_size > size - at) {
            cmc_diag(VO_LOG_LEVEL_ERROR,
                     "calvane: record %u at offset %u has a bad size %u (%u bytes left); later records are ignored\n",
                     cmc_record_id(p), at, record_size, size - at);
            return;
        }
        if (cmc_record_id(p) < CMC_RECORD_ID_LIMIT) {
            const int rc = cmc_parse_in_blob(p, cmc, nvm);
            if (rc != 0)
                cmc_log_record(VO_LOG_LEVEL_WARNING, p, "refused with result %d", rc);
        } else
            cmc_log_record(VO_LOG_LEVEL_DEBUG, p, "id of another reader, skipped");
        at += record_size;
    }
}

cmc_t* calvane_init(const cmc_blob* cmc) { return calvane_init_v1(cmc, NULL); }

cmc_t* calvane_init_v1(const cmc_blob* cmc, const cmc_blob* nvm)
{
    if (!blob_ok(cmc))
        return NULL;
    cmc_t* result = calloc(1, sizeof *result);
    if (result == NULL) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: no memory for the characterization structure\n");
        return NULL;
    }
    result->source = cmc;

    nvm_data* module = NULL;
    if (nvm != NULL && nvm->data != NULL && nvm->size != 0) {
        /* Only the structure counts: without one there is no module data. */
        (void)vo_nvm_parse(nvm, &module);
        if (module == NULL)
            cmc_diag(VO_LOG_LEVEL_WARNING,
                     "calvane: module-memory data unusable, lens shading stays as characterized\n");
    }

    walk_records(cmc->data, cmc->size, result, module);

    if (module != NULL) {
        cmc_lsc_correct_from_module(result, module);
        vo_nvm_deinit(module);
    }
    if (result->record_34 == NULL)
        cmc_build_record_34(result);
    return result;
}
