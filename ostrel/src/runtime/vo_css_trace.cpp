/* Trace markers for the kernel's trace buffer, so that a system trace
 * shows where the host spends its time in this library. */
#include <ostrel/vo_cipr.h>
#include <ostrel/vo_css_log.h>
#include <ostrel/vo_css_trace.h>
#include <ostrel/vo_log_common.h>

#include <algorithm>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "vo_cipr_internal.h"

namespace {

constexpr char kMarkerFile[] = "/sys/kernel/debug/tracing/trace_marker";
constexpr std::size_t kMarkerSize = 1024;

pthread_once_t gTraceOnce = PTHREAD_ONCE_INIT;

/* Close-on-exec: the marker file is ours, not the host's children's. */
void vo_trace_init_once()
{
    int const fd = open(kMarkerFile, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    vo_trace_marker_fd = fd;
    vo_trace_enabled_tags = 1;
    vo_trace_is_ready = 1;
}

/* Tracing off, or none of these tags enabled: nothing is written. */
bool traced(uint64_t tags)
{
    if (g_vo_trace_level == 0)
        return false;
    if (!vo_trace_is_ready)
        vo_trace_setup();
    return (tags & vo_trace_enabled_tags) != 0;
}

void writeMarker(const char* marker, std::size_t length)
{
    if (write(vo_trace_marker_fd, marker, length) != static_cast<ssize_t>(length))
        vo_log_common_debug(VO_LOG_COMMON_ERROR, VO_LOG_TAG, "write error!");
}

} // namespace

extern "C" {

int vo_trace_marker_fd = -1;
uint64_t vo_trace_enabled_tags = UINT64_C(1) << 63;
int vo_trace_is_ready = 0;

void vo_trace_setup(void) { pthread_once(&gTraceOnce, vo_trace_init_once); }

void vo_css_trace_begin(uint64_t tags, const char* name)
{
    if (!traced(tags))
        return;
    char marker[kMarkerSize];
    int const length = vo_cipr_snprintf_s(marker, sizeof marker, sizeof marker, "B|%d|%s", static_cast<int>(getpid()),
                                          CIPR_TEXT(name));
    if (length < 0) {
        vo_log_common_debug(VO_LOG_COMMON_ERROR, VO_LOG_TAG, "snprintf error!");
        return;
    }
    /* A name too long for the buffer is written cut, never past it. */
    writeMarker(marker, std::min(static_cast<std::size_t>(length), sizeof marker - 1));
}

void vo_css_trace_end(uint64_t tags)
{
    if (traced(tags))
        writeMarker("E", 1);
}

} /* extern "C" */
