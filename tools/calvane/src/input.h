// `-` names standard input, for the blob or the module memory.
#pragma once

#include "blob_builder.h"

#include <optional>
#include <string>

namespace CalvaneTool {

bool is_standard_input(const std::string& path);

// All of standard input; nothing when it cannot be read.
std::optional<CalvaneBlob::Bytes> read_standard_input();

// The path as the dump shows it: "standard input" for "-".
std::string input_name(const std::string& path);

} // namespace CalvaneTool
