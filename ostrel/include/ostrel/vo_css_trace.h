/* Begin and end markers for the kernel's trace buffer.
 *
 * Markers are written only while g_vo_trace_level (camera_css_trace) is
 * non-zero. The marker file is opened once per process, at the first
 * marker; until it opens, vo_trace_enabled_tags keeps 1 << 63, so markers
 * with bit 63 report a write error and all others stay silent. Once it is
 * open, only tag bit 0 is traced. */
#ifndef OSTREL_VO_CSS_TRACE_H
#define OSTREL_VO_CSS_TRACE_H

#include <stdint.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor of the marker file, -1 until it is open. */
OSTREL_EXPORT extern int vo_trace_marker_fd;
OSTREL_EXPORT extern uint64_t vo_trace_enabled_tags;
/* 1 once the marker file is open. */
OSTREL_EXPORT extern int vo_trace_is_ready;

/* Opens the marker file; only the first call in a process does anything. */
OSTREL_EXPORT void vo_trace_setup(void);

/* Writes "B|<pid>|<name>" when `tags` meets the enabled tags. */
OSTREL_EXPORT void vo_css_trace_begin(uint64_t tags, const char* name);
/* Writes "E" when `tags` meets the enabled tags. */
OSTREL_EXPORT void vo_css_trace_end(uint64_t tags);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_CSS_TRACE_H */
