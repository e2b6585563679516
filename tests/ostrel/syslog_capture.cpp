/* Stand-ins for the C library's syslog functions; see syslog_capture.h. */
#include "syslog_capture.h"

#include <cstdarg>
#include <cstdio>
#include <syslog.h>

#include <ostrel/ostrel_keys.h>

// Default visibility exports these definitions, so the library's syslog calls bind to them, and
// "used" keeps the compiler from discarding them.
#define TEST_INTERPOSE extern "C" __attribute__((visibility("default"), used))

namespace {

SyslogOpen gOpen = {0, nullptr, -1, -1, 0};
int gCloseCalls = 0;

// A function-local static is built on first call, so lines logged before the test program's
// statics exist are still kept.
std::vector<SyslogLine>& lines()
{
    static std::vector<SyslogLine> store;
    return store;
}

void record(int priority, const char* format, va_list args)
{
    // Longer messages are cut to 4095 characters, and a formatting error records an empty line.
    char text[4096];
    if (std::vsnprintf(text, sizeof text, format, args) < 0)
        text[0] = '\0';
    lines().push_back({priority, text});
}

} // namespace

SyslogOpen syslogOpenRecord() { return gOpen; }

int syslogCloseCount() { return gCloseCalls; }

std::vector<SyslogLine> const& syslogLines() { return lines(); }

void clearSyslogLines() { lines().clear(); }

TEST_INTERPOSE void openlog(const char* ident, int option, int facility)
{
    ++gOpen.calls;
    gOpen.ident = ident;
    gOpen.option = option;
    gOpen.facility = facility;
    // Shows whether the key map was already filled when the library opened its log.
    gOpen.keysKnown = ostrel_key_map.size();
}

TEST_INTERPOSE void closelog(void) { ++gCloseCalls; }

TEST_INTERPOSE void vsyslog(int priority, const char* format, va_list args) { record(priority, format, args); }

/* The name the library's call has when it is built with _FORTIFY_SOURCE. */
TEST_INTERPOSE void __vsyslog_chk(int priority, int /*flag*/, const char* format, va_list args)
{
    record(priority, format, args);
}
