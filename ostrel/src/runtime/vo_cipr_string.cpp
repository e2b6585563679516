/* Bounded copy and print helpers: they never write past the destination,
 * and warn when the caller's sizes show that data was cut. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_log_common.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vo_cipr_internal.h"

namespace {

const char kSmallerDestination[] = "%s: destination size is smaller than source size, potential coding error";

} // namespace

extern "C" {

void* vo_cipr_memcopy(void* dst, size_t dst_size, const void* src, size_t src_size)
{
    if (dst_size < src_size)
        vo_log_common_debug(VO_LOG_COMMON_WARNING, CIPR_ALLOC_TAG, kSmallerDestination, "vo_cipr_memcopy");
    size_t const length = std::min(dst_size, src_size);
    /* memmove: overlapping or null arguments must not be undefined behaviour. */
    if (length > 0 && dst != nullptr && src != nullptr)
        std::memmove(dst, src, length);
    return dst;
}

int vo_cipr_snprintf_s(char* buffer, size_t size, size_t count, const char* format, ...)
{
    if (size < count)
        vo_log_common_debug(VO_LOG_COMMON_WARNING, CIPR_STRING_TAG, kSmallerDestination, "vo_cipr_snprintf_s");
    if (format == nullptr)
        return -1;
    /* Without a buffer nothing is written and the result is the length
     * the text would need, as vsnprintf answers for a size of 0. */
    size_t const limit = buffer != nullptr ? std::min(size, count) : 0;
    va_list args;
    va_start(args, format);
    int const result = std::vsnprintf(buffer, limit, format, args);
    va_end(args);
    return result;
}

size_t vo_cipr_strnlen(const char* text, size_t max) { return text != nullptr ? strnlen(text, max) : 0; }

} /* extern "C" */
