/* One table drives parsing and release: for every record id the handler
 * that turns a record into its section, and the release that empties the
 * slots the section fills and frees what it owns. cmc_parse dispatches
 * through it and calvane_deinit releases through it, so a record cannot be
 * parsed by one list and forgotten by the other. */
#include "cmc_internal.h"

#include <stdlib.h>
#include <string.h>

/* A section that is one heap block in one slot. */
#define CMC_PLAIN_RELEASE(slot) \
    static void release_##slot(cmc_t* cmc) \
    { \
        free(cmc->slot); \
        cmc->slot = NULL; \
    }

/* Records kept as they are once they hold min_size bytes. */
#define CMC_KEPT_RECORD(n, min_size) \
    static int handle_record_##n(uint8_t* record, cmc_t* cmc, nvm_data* nvm) \
    { \
        (void)nvm; \
        return cmc_keep_sized(record, &cmc->record_##n, min_size); \
    } \
    CMC_PLAIN_RELEASE(record_##n)

/* Records kept once the tagged-record reader has accepted them. */
#define CMC_TAGGED_RECORD(n) \
    static int handle_record_##n(uint8_t* record, cmc_t* cmc, nvm_data* nvm) \
    { \
        (void)nvm; \
        return cmc_keep_tagged(record, (cmc_record_header**)(void*)&cmc->record_##n); \
    } \
    CMC_PLAIN_RELEASE(record_##n)

CMC_KEPT_RECORD(5, 16)
CMC_KEPT_RECORD(7, 16)
CMC_KEPT_RECORD(8, 0)
CMC_KEPT_RECORD(21, 16)
CMC_KEPT_RECORD(23, 24)
CMC_KEPT_RECORD(37, 16)
CMC_TAGGED_RECORD(9)
CMC_TAGGED_RECORD(31)
CMC_TAGGED_RECORD(32)
CMC_PLAIN_RELEASE(record_2_descriptor)
CMC_PLAIN_RELEASE(record_26_params)
CMC_PLAIN_RELEASE(record_34)

/* A kind either keeps its record (handle, given a copy of its own) or only
 * reads it (read, given the bytes where they lie). */
typedef struct cmc_record_kind {
    cmc_handler handle;
    cmc_reader read;
    cmc_release release;
    /* Non-zero where an earlier section outlives a later record that is not
     * used: the first of two legacy records wins (3, 10, 11), and a tagged
     * record replaces its slot only once the reader accepts it. Every other
     * record empties its slot before it is read, so that a bad one never
     * leaves the section of an earlier one in place. */
    int keeps_earlier;
} cmc_record_kind;

/* Indexed by record id. Ids without an entry are refused with result 8.
 * Two ids may fill the same section (3 and 31, 11 and 33, 10 and 28); releases
 * are safe to repeat. The record-24 handler is the one that may refuse a
 * record it handles (8: short, 4: no memory). */
static const cmc_record_kind k_records[CMC_RECORD_ID_LIMIT] = {
    [1] = {cmc_handle_record_1, NULL, cmc_release_record_1},
    [2] = {NULL, cmc_handle_record_2, release_record_2_descriptor},
    [3] = {NULL, cmc_handle_record_3, release_record_31, 1}, /* becomes a record 31 */
    [5] = {handle_record_5, NULL, release_record_5},
    [6] = {cmc_handle_record_6, NULL, cmc_release_record_6},
    [7] = {handle_record_7, NULL, release_record_7},
    [8] = {handle_record_8, NULL, release_record_8},
    [9] = {handle_record_9, NULL, release_record_9, 1},
    [10] = {cmc_handle_record_10, NULL, cmc_release_record_10, 1}, /* also converted into lens_shading4x4 (row 28) */
    [11] = {NULL, cmc_handle_record_11, cmc_release_lens_shading_ratio, 1},
    [13] = {cmc_handle_record_13, NULL, cmc_release_record_13},
    [14] = {cmc_handle_record_14, NULL, cmc_release_record_14},
    [15] = {cmc_handle_record_15, NULL, cmc_release_record_15},
    [16] = {cmc_handle_record_16, NULL, cmc_release_record_16},
    [17] = {cmc_handle_record_17, NULL, cmc_release_record_17},
    [18] = {cmc_handle_record_18, NULL, cmc_release_record_18},
    [19] = {cmc_handle_record_19, NULL, cmc_release_record_19},
    [20] = {cmc_handle_record_20, NULL, cmc_release_record_20},
    [21] = {handle_record_21, NULL, release_record_21},
    [22] = {NULL, cmc_handle_record_22, cmc_release_record_22},
    [23] = {handle_record_23, NULL, release_record_23},
    [24] = {NULL, cmc_handle_record_24, cmc_release_record_24},
    [25] = {cmc_handle_record_25, NULL, cmc_release_record_25},
    [26] = {NULL, cmc_handle_record_26, release_record_26_params},
    [27] = {cmc_handle_record_27, NULL, cmc_release_record_27},
    [28] = {NULL, cmc_handle_record_28, cmc_release_lens_shading4x4},
    [29] = {NULL, cmc_handle_record_29, cmc_release_record_29},
    [30] = {NULL, cmc_handle_record_30, cmc_release_record_30},
    [31] = {handle_record_31, NULL, release_record_31, 1},
    [32] = {handle_record_32, NULL, release_record_32, 1},
    [33] = {NULL, cmc_handle_record_33, cmc_release_lens_shading_ratio},
    [34] = {cmc_handle_record_34, NULL, release_record_34, 1}, /* also the one built from 19 and 20 */
    [35] = {NULL, cmc_handle_record_35, cmc_release_record_35},
    [36] = {NULL, cmc_handle_record_36, cmc_release_record_36},
    [37] = {handle_record_37, NULL, release_record_37},
    [38] = {NULL, cmc_handle_record_38, cmc_release_record_38},
};

/* The kind of a record whose size has been checked; null for an id without
 * a handler, which is logged. */
static const cmc_record_kind* kind_of(const uint8_t* r)
{
    const uint16_t id = cmc_record_id(r);
    if (id < CMC_RECORD_ID_LIMIT && (k_records[id].handle != NULL || k_records[id].read != NULL))
        return &k_records[id];
    cmc_log_record(VO_LOG_LEVEL_WARNING, r, "id not handled");
    return NULL;
}

int cmc_parse(void* record, cmc_t* cmc, nvm_data* nvm)
{
    if (record == NULL || cmc == NULL) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: cmc_parse without a record or a structure\n");
        return cmc_result_argument;
    }
    uint8_t* r = record;
    if (cmc_record_size(r) < sizeof(cmc_record_header)) {
        cmc_diag(VO_LOG_LEVEL_ERROR, "calvane: record size %u is smaller than its header\n", cmc_record_size(r));
        return cmc_result_data;
    }
    const cmc_record_kind* kind = kind_of(r);
    if (kind == NULL)
        return cmc_result_data;
    if (!kind->keeps_earlier)
        kind->release(cmc);
    if (kind->handle != NULL)
        return kind->handle(r, cmc, nvm);
    const int rc = kind->read(r, cmc, nvm);
    if (rc == 0)
        free(r);
    return rc;
}

int cmc_parse_in_blob(const uint8_t* r, cmc_t* cmc, nvm_data* nvm)
{
    const cmc_record_kind* kind = kind_of(r);
    if (kind == NULL)
        return cmc_result_data;
    if (!kind->keeps_earlier)
        kind->release(cmc);
    if (kind->read != NULL)
        return kind->read(r, cmc, nvm);
    const uint32_t size = cmc_record_size(r);
    uint8_t* copy = malloc(size);
    if (copy == NULL) {
        cmc_log_record(VO_LOG_LEVEL_ERROR, r, "no memory for a copy, skipped");
        return 0;
    }
    memcpy(copy, r, size);
    const int rc = kind->handle(copy, cmc, nvm);
    if (rc != 0)
        free(copy);
    return rc;
}

void calvane_deinit(cmc_t* cmc)
{
    if (cmc == NULL)
        return;
    for (size_t id = 0; id < CMC_RECORD_ID_LIMIT; ++id) {
        if (k_records[id].release != NULL)
            k_records[id].release(cmc);
    }
    /* source belongs to the caller; others to whoever asked for it. */
    free(cmc);
}
