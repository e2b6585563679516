/* The syslog path. It does not filter by level: a host that routes
 * messages here wants them all, and syslog has its own filters. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_css_log.h>
#include <ostrel/vo_log_common.h>

#include <cstddef>
#include <cstring>
#include <sys/syscall.h>
#include <syslog.h>
#include <unistd.h>

#include "runtime/init_priority.h"
#include "vo_cipr_internal.h"

namespace {

constexpr char kIdent[] = "libvocss";
constexpr int kOpenOptions = LOG_PID | LOG_CONS | LOG_NDELAY;
static_assert(kOpenOptions == 11 && LOG_USER == 8, "hosts filter on these syslog values");

/* The caller's format is embedded in ours, so the whole line is cut here. */
constexpr std::size_t kFormatSize = 1024;
constexpr std::size_t kTagSize = 256;

int priorityOf(int level)
{
    switch (level) {
    case VO_LOG_COMMON_ERROR: return LOG_ERR;
    case VO_LOG_COMMON_WARNING: return LOG_WARNING;
    default: return LOG_DEBUG;
    }
}

/* The tag becomes part of a format: a '%' in it would be read as a
 * conversion and consume the caller's arguments. */
void escapeTag(char* out, std::size_t size, const char* tag)
{
    std::size_t n = 0;
    for (const char* p = tag; *p != '\0' && n + 1 < size; ++p) {
        if (*p == '%') {
            if (n + 2 >= size)
                break;
            out[n++] = '%';
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

/* A cut format may end inside a conversion ("%", "%l"); vsyslog must never
 * see half a conversion, so it goes. */
void dropPartialConversion(char* format)
{
    static const char kInsideConversion[] = "#0- +'123456789.*$hlLqjzt";
    std::size_t i = 0;
    while (format[i] != '\0') {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (format[j] != '\0' && std::strchr(kInsideConversion, format[j]) != nullptr)
            ++j;
        if (format[j] == '\0') {
            format[i] = '\0';
            return;
        }
        i = j + 1;
    }
}

} // namespace

extern "C" {

void vo_css_vdebug(int level, const char* tag, const char* format, va_list args)
{
    if (format == nullptr)
        return;
    char safeTag[kTagSize];
    escapeTag(safeTag, sizeof safeTag, CIPR_TEXT(tag));
    char line[kFormatSize];
    long const threadId = static_cast<long>(syscall(SYS_gettid));
    int const length = vo_cipr_snprintf_s(line, sizeof line, sizeof line, "[%ld]:%s:%s", threadId, safeTag, format);
    if (length < 0)
        return;
    if (static_cast<std::size_t>(length) >= sizeof line)
        dropPartialConversion(line);
    vsyslog(priorityOf(level), line, args);
}

void vo_css_debug(int level, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vo_css_vdebug(level, tag, format, args);
    va_end(args);
}

void start_logging(void)
{
    openlog(kIdent, kOpenOptions, LOG_USER);
    vo_log_set_debug_level();
}

void end_logging(void) { closelog(); }

} /* extern "C" */

namespace {

/* Last of the load-time initialisers: the settings it logs and the tables
 * a host may touch from its own syslog hooks are complete by then. The
 * priority goes on functions of our own, since GCC drops it from a
 * function that a header declared without it. */
__attribute__((constructor(OSTREL_INIT_LOGGING))) void startLoggingAtLoad() { start_logging(); }

__attribute__((destructor(OSTREL_INIT_LOGGING))) void endLoggingAtUnload() { end_logging(); }

} // namespace
