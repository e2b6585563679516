/* Messages about single records, so that every line names the record. */
#include "cmc_internal.h"

#include <stdarg.h>
#include <stdio.h>

void cmc_log_record(int level, const uint8_t *record, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vo_log(level, "calvane: record %u v%u (%u bytes): %s\n", cmc_record_id(record), cmc_record_version(record),
           cmc_record_size(record), text);
}

int cmc_drop(uint8_t *record, const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    cmc_log_record(VO_LOG_WARNING, record, "%s; record not used", text);
    free(record);
    return 0;
}
