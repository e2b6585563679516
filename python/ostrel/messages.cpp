/*
 * Routes the library's log output to the calling thread's innermost MessageScope, so an exception
 * can carry what one call logged. installMessageSink registers sink with the library. Scopes nest
 * through a thread-local pointer, and an inner scope hands its messages outward when it ends. The
 * echo mask, shared by all threads, picks the levels that are also printed to standard error.
 */
#include "messages.h"

#include <atomic>
#include <cstdio>

#include <ostrel/vo_log_common.h>

namespace ostrel_python {
namespace {

thread_local MessageScope* tCurrent = nullptr;
std::atomic<int> gEchoMask{0};

char const* levelName(int level)
{
    switch (level) {
    case VO_LOG_COMMON_ERROR: return "error";
    case VO_LOG_COMMON_WARNING: return "warning";
    case VO_LOG_COMMON_INFO: return "info";
    case VO_LOG_COMMON_DEBUG: return "debug";
    case VO_LOG_COMMON_ALLOC: return "alloc";
    case VO_LOG_COMMON_ENTRY: return "entry";
    default: return "message";
    }
}

/* Runs on whichever thread logged, without the GIL: it touches only that
 * thread's scope and standard error. */
void sink(int level, char const* tag, char const* message)
{
    int const echo = gEchoMask.load(std::memory_order_relaxed);
    // Errors and warnings are always collected; any other level is kept only when its bit is in
    // the echo mask.
    bool const kept = (level & (VO_LOG_COMMON_ERROR | VO_LOG_COMMON_WARNING)) != 0 || (echo & level) != 0;
    if (!kept)
        return;
    std::string line = std::string("[") + levelName(level) + "] " + (tag ? tag : "") + ": " + (message ? message : "");
    // Trailing newlines are dropped so each message is one line, both in the list and in the echo.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (echo & level)
        std::fprintf(stderr, "ostrel: %s\n", line.c_str());
    if (tCurrent) {
        try {
            tCurrent->add(std::move(line));
        } catch (...) {
            /* A message lost for lack of memory must not take the call down. */
        }
    }
}

} // namespace

void installMessageSink() { vo_log_common_set_sink(&sink); }

// Each scope remembers the one it replaces, and its destructor restores it, so scopes must end in
// the reverse order of their creation, as locals do.
MessageScope::MessageScope() : mOuter(tCurrent) { tCurrent = this; }

MessageScope::~MessageScope()
{
    tCurrent = mOuter;
    if (mOuter)
        for (std::string& message : mMessages)
            mOuter->add(std::move(message));
}

void setEchoMask(int mask) { gEchoMask.store(mask, std::memory_order_relaxed); }
int echoMask() { return gEchoMask.load(std::memory_order_relaxed); }

} // namespace ostrel_python
