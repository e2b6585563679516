/* Tracked allocation. The counters let tests and tools see whether every
 * tracked allocation was freed, and g_alloc_error lets them make a chosen
 * allocation fail to exercise the error paths. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_log_common.h>

#include <cstdlib>
#include <unistd.h>

#include "vo_cipr_internal.h"

extern "C" {

int g_alloc_counter = 0;
int g_free_counter = 0;
int g_alloc_error = -1;

int vo_cipr_check_alloc_error(size_t /*size*/)
{
    /* Read without synchronisation by design; only the counters are atomic. */
    return g_alloc_error == __atomic_load_n(&g_alloc_counter, __ATOMIC_SEQ_CST) ? 1 : 0;
}

void vo_cipr_inc_alloc_counter(void* /*pointer*/, const char* /*file*/, int /*line*/)
{
    __atomic_fetch_add(&g_alloc_counter, 1, __ATOMIC_SEQ_CST);
}

void vo_cipr_inc_free_counter(void* /*pointer*/) { __atomic_fetch_add(&g_free_counter, 1, __ATOMIC_SEQ_CST); }

void* vo_cipr_malloc(size_t size, const char* caller, const char* file, int line)
{
    if (vo_cipr_check_alloc_error(size))
        return nullptr;
    void* const result = std::malloc(size);
    vo_log_common_debug(VO_LOG_COMMON_ALLOC, CIPR_ALLOC_TAG, "E:%s size %lu from %s res ptr: %p", "vo_cipr_malloc",
                        static_cast<unsigned long>(size), CIPR_TEXT(caller), result);
    if (result != nullptr)
        vo_cipr_inc_alloc_counter(result, file, line);
    return result;
}

void* vo_cipr_calloc(size_t count, size_t size, const char* caller, const char* file, int line)
{
    if (vo_cipr_check_alloc_error(size))
        return nullptr;
    /* calloc itself refuses a count * size that overflows. */
    void* const result = std::calloc(count, size);
    vo_log_common_debug(VO_LOG_COMMON_ALLOC, CIPR_ALLOC_TAG, "E:%s nmemb %lu size %lu from %s res ptr: %p",
                        "vo_cipr_calloc", static_cast<unsigned long>(count), static_cast<unsigned long>(size),
                        CIPR_TEXT(caller), result);
    if (result != nullptr)
        vo_cipr_inc_alloc_counter(result, file, line);
    return result;
}

void* vo_cipr_alloc_aligned(size_t size, size_t alignment, const char* caller, const char* file, int line)
{
    if (vo_cipr_check_alloc_error(size))
        return nullptr;
    /* posix_memalign refuses these too; checking first keeps a bad request
     * a plain failure under allocation checkers that abort on it. */
    bool const powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (!powerOfTwo || alignment % sizeof(void*) != 0)
        return nullptr;
    void* result = nullptr;
    if (posix_memalign(&result, alignment, size) != 0)
        return nullptr;
    vo_log_common_debug(VO_LOG_COMMON_ALLOC, CIPR_ALLOC_TAG, "E:%s size %ld with alignment %lu from %s res ptr: %p",
                        "vo_cipr_alloc_aligned", static_cast<long>(size), static_cast<unsigned long>(alignment),
                        CIPR_TEXT(caller), result);
    if (result != nullptr)
        vo_cipr_inc_alloc_counter(result, file, line);
    return result;
}

void vo_cipr_free(void* pointer, const char* caller)
{
    vo_log_common_debug(VO_LOG_COMMON_ALLOC, CIPR_ALLOC_TAG, "E:%s ptr %p from %s", "vo_cipr_free", pointer,
                        CIPR_TEXT(caller));
    if (pointer != nullptr)
        vo_cipr_inc_free_counter(pointer);
    std::free(pointer);
}

size_t vo_cipr_pagesize(void)
{
    long const size = sysconf(_SC_PAGESIZE);
    /* sysconf cannot fail for the page size on Linux; keep a sane answer anyway. */
    return size > 0 ? static_cast<size_t>(size) : 4096u;
}

} /* extern "C" */
