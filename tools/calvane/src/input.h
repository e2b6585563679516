// `-` names standard input, for the blob or the module memory.
#pragma once

#include "blob_builder.h"

#include <string>

namespace CalvaneTool {

bool is_standard_input(const std::string& path);

// All of standard input, bounded like a file: it is streamed to a private
// temporary file (an endless stream costs disk up to the limit, not memory)
// and read back from there once it ends. On failure returns false and sets
// `cause` to one line: "read error: <reason>", "larger than a blob can be (4
// GiB)", "empty file", or why the temporary file could not be kept.
bool read_standard_input(CalvaneBlob::Bytes& data, std::string& cause);

// The path as the dump shows it: "standard input" for "-".
std::string input_name(const std::string& path);

} // namespace CalvaneTool
