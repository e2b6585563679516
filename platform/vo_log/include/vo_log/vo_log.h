/* vo_log: the message sink shared by the characterization-family libraries.
 *
 * Messages are dropped unless switched on. The environment variable
 * VO_LOG_LEVEL holds the highest level printed to standard error
 * (0 errors, 1 warnings, 2 information, 3 debug); unset, empty or negative
 * means silent. A program may instead install its own handler, which then
 * receives every message whatever the variable says. */
#ifndef VO_LOG_VO_LOG_H
#define VO_LOG_VO_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define VO_LOG_EXPORT __attribute__((visibility("default")))
#define VO_LOG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define VO_LOG_EXPORT
#define VO_LOG_PRINTF(f, a)
#endif

enum { VO_LOG_LEVEL_ERROR = 0, VO_LOG_LEVEL_WARNING = 1, VO_LOG_LEVEL_INFO = 2, VO_LOG_LEVEL_DEBUG = 3 };

/* Name of the environment variable that switches the standard-error sink on. */
#define VO_LOG_ENV "VO_LOG_LEVEL"

/* Receives one formatted message (without the tag, with the caller's own
 * line end, if any). */
typedef void (*vo_log_handler)(int level, const char* message, void* user);

/* printf-style message at the given level. */
VO_LOG_EXPORT void vo_log(int level, const char* format, ...) VO_LOG_PRINTF(2, 3);

/* Routes every later message to handler (null restores the standard-error
 * sink). Not synchronised: install it before the libraries are used. */
VO_LOG_EXPORT void vo_log_set_handler(vo_log_handler handler, void* user);

#ifdef __cplusplus
}
#endif

#endif /* VO_LOG_VO_LOG_H */
