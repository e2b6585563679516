/* The diagnostics call. Without a sink every message is dropped before any
 * formatting, so the many trace calls of the library cost almost nothing
 * in a host that does not listen. */
#include <ostrel/vo_log_common.h>

#include <atomic>
#include <cstdio>

#include "runtime/log_listening.h"

namespace {

/* Hosts serialise their calls, but the sink may be swapped from another
 * thread than the one logging; an atomic keeps that read well defined. */
std::atomic<vo_log_common_sink_t> gSink{nullptr};

} // namespace

bool Ostrel::runtime::logListening() { return gSink.load(std::memory_order_acquire) != nullptr; }

extern "C" {

void vo_log_common_set_sink(vo_log_common_sink_t sink) { gSink.store(sink, std::memory_order_release); }

void vo_log_common_vdebug(int level, const char* tag, const char* format, va_list args)
{
    vo_log_common_sink_t const sink = gSink.load(std::memory_order_acquire);
    if (sink == nullptr || format == nullptr)
        return;

    /* vsnprintf never writes past the buffer and always terminates it, so
     * an over-long message is cut to the buffer. */
    char message[VO_LOG_COMMON_MAX_MESSAGE];
    message[0] = '\0';
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    message[sizeof message - 1] = '\0';
    sink(level, tag != nullptr ? tag : "", message);
}

void vo_log_common_debug(int level, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vo_log_common_vdebug(level, tag, format, args);
    va_end(args);
}

} /* extern "C" */
