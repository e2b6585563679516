/* The test program defines the syslog functions itself (syslog_capture.cpp):
 * libostrel's calls bind to these definitions instead of the C library's,
 * so tests see what the library sends to syslog and the machine's real
 * log stays untouched. */
#ifndef OSTREL_TESTS_SYSLOG_CAPTURE_H
#define OSTREL_TESTS_SYSLOG_CAPTURE_H

#include <cstddef>
#include <string>
#include <vector>

struct SyslogLine {
    int priority;
    std::string text; /* formatted */
};

/* What openlog was last given. Recorded from the library's load on, before
 * any static object of the test program exists, hence plain data. */
struct SyslogOpen {
    int calls;
    const char* ident;
    int option;
    int facility;
    std::size_t keysKnown; /* size of the key map when openlog ran */
};

SyslogOpen syslogOpenRecord();
int syslogCloseCount();
/* Lines sent since the last clearSyslogLines. */
std::vector<SyslogLine> const& syslogLines();
void clearSyslogLines();

#endif
