/* The diagnostics call every part of libostrel reports through.
 *
 * By default messages are discarded. A host, a test or a tool that wants to
 * see them installs a sink; the message is then formatted (bounded, an
 * over-long message is cut) and handed to the sink with its level and tag. */
#ifndef OSTREL_VO_LOG_COMMON_H
#define OSTREL_VO_LOG_COMMON_H

#include <stdarg.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Level bits; every call passes exactly one. */
#define VO_LOG_COMMON_INFO 1     /* informational detail */
#define VO_LOG_COMMON_DEBUG 2    /* debug detail */
#define VO_LOG_COMMON_ALLOC 4    /* allocation trace */
#define VO_LOG_COMMON_ENTRY 8    /* function-entry trace */
#define VO_LOG_COMMON_ERROR 16   /* error */
#define VO_LOG_COMMON_WARNING 32 /* warning */

/* Longest message handed to a sink, terminating zero included. */
#define VO_LOG_COMMON_MAX_MESSAGE 1024

typedef void (*vo_log_common_sink_t)(int level, const char* tag, const char* message);

OSTREL_EXPORT void vo_log_common_debug(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
OSTREL_EXPORT void vo_log_common_vdebug(int level, const char* tag, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

/* Installs the sink that receives every message; null discards again. */
OSTREL_EXPORT void vo_log_common_set_sink(vo_log_common_sink_t sink);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_LOG_COMMON_H */
