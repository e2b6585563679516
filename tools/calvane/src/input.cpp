#include "input.h"

#include <cstdio>

namespace CalvaneTool {

bool is_standard_input(const std::string& path) { return path == "-"; }

std::optional<CalvaneBlob::Bytes> read_standard_input()
{
    CalvaneBlob::Bytes data;
    unsigned char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.insert(data.end(), buffer, buffer + count);
    if (std::ferror(stdin))
        return std::nullopt;
    return data;
}

std::string input_name(const std::string& path) { return is_standard_input(path) ? "standard input" : path; }

} // namespace CalvaneTool
