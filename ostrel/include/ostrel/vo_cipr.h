/* Tracked allocation, bounded copy and print helpers and stream wrappers.
 *
 * Plain-function code allocates through these so that the counters show
 * leaks and `g_alloc_error` can make a chosen allocation fail. */
#ifndef OSTREL_VO_CIPR_H
#define OSTREL_VO_CIPR_H

#include <stddef.h>
#include <stdio.h>

#include <ostrel/ostrel_export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Successful tracked allocations. */
OSTREL_EXPORT extern int g_alloc_counter;
/* Tracked frees of non-null pointers. */
OSTREL_EXPORT extern int g_free_counter;
/* Fault injection: the allocation made while g_alloc_counter equals this
 * value fails. -1 (the start value) never matches. */
OSTREL_EXPORT extern int g_alloc_error;

OSTREL_EXPORT void* vo_cipr_malloc(size_t size, const char* caller, const char* file, int line);
OSTREL_EXPORT void* vo_cipr_calloc(size_t count, size_t size, const char* caller, const char* file, int line);
OSTREL_EXPORT void* vo_cipr_alloc_aligned(size_t size, size_t alignment, const char* caller, const char* file,
                                          int line);
OSTREL_EXPORT void vo_cipr_free(void* pointer, const char* caller);
OSTREL_EXPORT int vo_cipr_check_alloc_error(size_t size);
OSTREL_EXPORT void vo_cipr_inc_alloc_counter(void* pointer, const char* file, int line);
OSTREL_EXPORT void vo_cipr_inc_free_counter(void* pointer);
OSTREL_EXPORT size_t vo_cipr_pagesize(void);

OSTREL_EXPORT void* vo_cipr_memcopy(void* dst, size_t dst_size, const void* src, size_t src_size);
OSTREL_EXPORT int vo_cipr_snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
OSTREL_EXPORT size_t vo_cipr_strnlen(const char* text, size_t max);

OSTREL_EXPORT void* vo_cipr_fopen(const char* path, const char* mode);
OSTREL_EXPORT int vo_cipr_fclose(void* stream);
OSTREL_EXPORT size_t vo_cipr_fread(void* buffer, size_t size, size_t count, void* stream);
OSTREL_EXPORT size_t vo_cipr_fwrite(const void* buffer, size_t size, size_t count, void* stream);
OSTREL_EXPORT int vo_cipr_fseek(void* stream, long offset, int whence);
OSTREL_EXPORT long vo_cipr_ftell(void* stream);
OSTREL_EXPORT int vo_cipr_ferror(void* stream);
OSTREL_EXPORT void vo_cipr_clearerr(void* stream);

#ifdef __cplusplus
}
#endif

#endif /* OSTREL_VO_CIPR_H */
