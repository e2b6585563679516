// The library's messages as `calvane dump` collects and shows them: every
// message is kept to explain what happened to a record; -v also prints the
// errors and warnings on standard error, -vv everything, labelled the way
// `ostrel` labels its library's messages.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace CalvaneTool {

struct LogCapture {
    std::vector<std::string> lines;
    int verbosity = 0; // 1: errors and warnings, 2: everything
    std::FILE* err = stderr;

    static void handler(int level, const char* message, void* user);
    std::vector<std::string> take();
};

// "calvane: [warning] text" for a message of vo_log's `level`.
std::string message_line(int level, const std::string& text);

// The part of a library message after its "calvane: record ... : " prefix.
std::string reason(std::string message);

// The reasons of several messages, joined by "; ".
std::string join_reasons(const std::vector<std::string>& messages);

} // namespace CalvaneTool
