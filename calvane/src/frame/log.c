/* Diagnostics about single records, so that every line names the record. */
#include "cmc_internal.h"

#include <stdarg.h>
#include <stdio.h>

/* Formats the caller's message into 512 bytes, where vsnprintf cuts longer text. It then prefixes
   the record's id, version and size, and appends suffix before handing the line to cmc_diag. */
static void log_record(int level, const uint8_t* record, const char* suffix, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    cmc_diag(level, "calvane: record %u v%u (%u bytes): %s%s\n", cmc_record_id(record), cmc_record_version(record),
             cmc_record_size(record), text, suffix);
}

void cmc_log_record(int level, const uint8_t* record, const char* format, ...)
{
    /* The level is checked first, so the message is never formatted when it would be dropped. */
    if (!cmc_diagnostics_on(level))
        return;
    va_list args;
    va_start(args, format);
    log_record(level, record, "", format, args);
    va_end(args);
}

/* Why a record is not used, for the four ways of saying so below. */
#define CMC_LOG_UNUSED(level, record, format) \
    do { \
        if (cmc_diagnostics_on(level)) { \
            va_list args; \
            va_start(args, format); \
            log_record(level, record, "; record not used", format, args); \
            va_end(args); \
        } \
    } while (0)

/* The four functions below log why a record is not used and always return 0. The drop forms also
   free the record, so it must be a heap block the caller no longer uses. */
int cmc_refuse(const uint8_t* record, const char* format, ...)
{
    CMC_LOG_UNUSED(VO_LOG_LEVEL_WARNING, record, format);
    return 0;
}

int cmc_refuse_no_memory(const uint8_t* record, const char* format, ...)
{
    CMC_LOG_UNUSED(VO_LOG_LEVEL_ERROR, record, format);
    return 0;
}

int cmc_drop(uint8_t* record, const char* format, ...)
{
    CMC_LOG_UNUSED(VO_LOG_LEVEL_WARNING, record, format);
    free(record);
    return 0;
}

int cmc_drop_no_memory(uint8_t* record, const char* format, ...)
{
    CMC_LOG_UNUSED(VO_LOG_LEVEL_ERROR, record, format);
    free(record);
    return 0;
}
