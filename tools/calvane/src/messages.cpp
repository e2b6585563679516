/*
 * Adapts the library's vo_log messages for the dump. LogCapture::handler is handed to the library
 * as a callback, with the LogCapture as its user pointer. It strips trailing newlines, echoes a
 * message to `err` when the verbosity allows, and keeps every message whatever the verbosity,
 * until take hands them over. reason and join_reasons reduce the kept messages to the part that
 * explains a record.
 */
#include "messages.h"

#include <vo_log/vo_log.h>

#include <utility>

namespace CalvaneTool {
namespace {

const char* level_name(int level)
{
    switch (level) {
    case VO_LOG_LEVEL_ERROR: return "error";
    case VO_LOG_LEVEL_WARNING: return "warning";
    case VO_LOG_LEVEL_INFO: return "info";
    case VO_LOG_LEVEL_DEBUG: return "debug";
    default: return "level?";
    }
}

bool echoed(int verbosity, int level)
{
    // Verbosity 0 echoes nothing, 1 only errors and warnings, and 2 or more every level, unknown
    // ones included.
    return verbosity >= 2 || (verbosity == 1 && (level == VO_LOG_LEVEL_ERROR || level == VO_LOG_LEVEL_WARNING));
}

} // namespace

std::string message_line(int level, const std::string& text)
{
    return std::string("calvane: [") + level_name(level) + "] " + text;
}

void LogCapture::handler(int level, const char* message, void* user)
{
    auto* self = static_cast<LogCapture*>(user);
    // A null message is kept as an empty line, so the number of kept lines still matches the
    // number of messages.
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (echoed(self->verbosity, level))
        std::fprintf(self->err, "%s\n", message_line(level, text).c_str());
    self->lines.push_back(text);
}

// Leaves `lines` empty, so each message is handed out once.
std::vector<std::string> LogCapture::take() { return std::exchange(lines, {}); }

// For example, "calvane: record 0x12 (v2): bad size; record not used" loses its suffix and then
// everything up to "): ", giving "bad size"; a message with only the "calvane: " prefix loses
// those 9 characters.
std::string reason(std::string message)
{
    const std::string unused = "; record not used";
    // The suffix is removed only when the message is longer than it, so a message that is just the
    // suffix stays whole.
    if (message.size() > unused.size() && message.compare(message.size() - unused.size(), unused.size(), unused) == 0)
        message.resize(message.size() - unused.size());
    const size_t colon = message.find("): ");
    if (message.rfind("calvane: record", 0) == 0 && colon != std::string::npos)
        return message.substr(colon + 3);
    if (message.rfind("calvane: ", 0) == 0)
        return message.substr(9);
    return message;
}

std::string join_reasons(const std::vector<std::string>& messages)
{
    std::string out;
    for (const std::string& m : messages)
        out += (out.empty() ? "" : "; ") + reason(m);
    return out;
}

} // namespace CalvaneTool
