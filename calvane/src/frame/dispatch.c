/* cmc_parse: one record to its handler, by id. */
#include "cmc_internal.h"

/* Maps a record id to its handler. Ids 5, 7, 8, 21, 23 and 37 share the simple handler, and 9, 31,
   32 and 34 share the tagged one; any id not listed gives null. */
static cmc_handler handler_for(uint16_t id)
{
    switch (id) {
    case 1: return cmc_handle_record_1;
    case 2: return cmc_handle_record_2;
    case 3: return cmc_handle_record_3;
    case 5: case 7: case 8: case 21: case 23: case 37: return cmc_handle_simple;
    case 6: return cmc_handle_record_6;
    case 9: case 31: case 32: case 34: return cmc_handle_tagged;
    case 13: return cmc_handle_record_13;
    case 14: return cmc_handle_record_14;
    case 16: return cmc_handle_record_16;
    case 17: return cmc_handle_record_17;
    case 18: return cmc_handle_record_18;
    case 19: return cmc_handle_record_19;
    case 20: return cmc_handle_record_20;
    case 25: return cmc_handle_record_25;
    case 26: return cmc_handle_record_26;
    case 29: return cmc_handle_record_29;
    default: return NULL;
    }
}

int cmc_parse(void *record, cmc_t *cmc, nvm_data *nvm)
{
    if (record == NULL || cmc == NULL) {
        cmc_diag(VO_LOG_ERROR, "calvane: cmc_parse without a record or a structure\n");
        return cmc_result_argument;
    }
    uint8_t *r = record;
    /* The size field is checked before any handler runs, so a record too short for its own header
       is refused with cmc_result_data instead of being read. */
    if (cmc_record_size(r) < sizeof(cmc_record_header)) {
        cmc_diag(VO_LOG_ERROR, "calvane: record size %u is smaller than its header\n", cmc_record_size(r));
        return cmc_result_data;
    }
    const cmc_handler handler = handler_for(cmc_record_id(r));
    /* An id with no handler is logged as a warning naming the record, and refused as data. */
    if (handler == NULL) {
        cmc_log_record(VO_LOG_WARNING, r, "id not handled");
        return cmc_result_data;
    }
    return handler(r, cmc, nvm);
}
