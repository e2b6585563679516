/* The syslog logging path, the debug settings read from the environment,
 * log contexts and the runtime's version string.
 *
 * Unlike vo_log_common_debug, vo_css_debug filters nothing: every call
 * reaches syslog (ident "libvocss", facility user), at error priority for
 * VO_LOG_COMMON_ERROR, warning for VO_LOG_COMMON_WARNING and debug for every other level.
 *
 * Settings. At load, after the library's other tables are built,
 * start_logging opens syslog and calls vo_log_set_debug_level, which reads
 *   camera_css_debug_dump_path  directory of debug dumps (default ".";
 *                               at most 255 characters are kept)
 *   camera_css_trace            trace level; markers are written only
 *                               while it is non-zero (vo_css_trace.h)
 * vo_log_common_init (or vo_css_debug_level, which calls both) also reads
 *   camera_css_debug            OR-ed into the level mask (start 0x30)
 *   stats_dump                  g_vo_dump_enabled
 *   Enable_BurstIsp_Dump        g_vo_burstisp_dump_enable
 * Numbers are unsigned, 0x for hexadecimal, a leading 0 for octal. */
#ifndef OSTREL_VO_CSS_LOG_H
#define OSTREL_VO_CSS_LOG_H

#include <stdarg.h>
#include <stdint.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size of g_vo_log_dump_path, terminating zero included. */
#define VO_LOG_DUMP_PATH_SIZE 256

/* Level mask: VO_LOG_* bits (vo_log_common.h); starts as error | warning. */
OSTREL_EXPORT extern int g_vo_log_common_level;
OSTREL_EXPORT extern int g_vo_dump_enabled;
OSTREL_EXPORT extern int g_vo_burstisp_dump_enable;
/* Directory of debug dumps, always zero-terminated. */
OSTREL_EXPORT extern char g_vo_log_dump_path[VO_LOG_DUMP_PATH_SIZE];
OSTREL_EXPORT extern int g_vo_trace_level;

OSTREL_EXPORT void vo_css_debug(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
OSTREL_EXPORT void vo_css_vdebug(int level, const char* tag, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

/* Run at load and unload; a host may call them again. */
OSTREL_EXPORT void start_logging(void);
OSTREL_EXPORT void end_logging(void);

/* Re-reads the dump path and the trace level. */
OSTREL_EXPORT void vo_log_set_debug_level(void);
/* Re-reads the level mask (OR-ed in) and the dump switches. */
OSTREL_EXPORT void vo_log_common_init(void);
/* Both of the above; returns the level mask. */
OSTREL_EXPORT int vo_css_debug_level(void);
/* The variable `name` as an unsigned number cut to 32 bits; 0 when unset. */
OSTREL_EXPORT int vo_log_get_config_int32(const char* name);

OSTREL_EXPORT const char* vo_css_debug_dump_path(void);
/* A fixed build identifier of 40 hexadecimal digits. */
OSTREL_EXPORT const char* vo_css_get_version_string(void);

/* A short readable name for a numeric id: four capital letters, one per
 * two-digit decimal group of the id's last eight digits. */
typedef struct vo_log_context {
    const char* name; /* points at text */
    char text[5];
} vo_log_context;

/* Null when the allocation fails. */
OSTREL_EXPORT vo_log_context* vo_log_create_context(uint64_t id);
OSTREL_EXPORT void vo_log_destroy_context(vo_log_context* context);
/* Names `context` after `id`; a null context is left alone. */
OSTREL_EXPORT void _prettify(vo_log_context* context, uint64_t id);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_CSS_LOG_H */
