// Reading the tool's input files, with a cause a person can act on when that
// is not possible.
#pragma once

#include "blob_builder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace CalvaneTool {

// A blob's size is a 32-bit field: 4 GiB less one byte at most.
constexpr uint64_t kMaxBlobSize = UINT32_MAX;

// Reads the whole regular file at path into data. On failure returns false
// and sets cause: "no such file", "is a directory, not a blob", "not a
// regular file", "cannot be read: <reason>", "read error: <reason>", "larger
// than a blob can be (4 GiB)", "empty file" or "cannot access: <reason>".
bool read_blob_file(const std::string& path, CalvaneBlob::Bytes& data, std::string& cause);

// Reads fd to its end in chunks handed to sink (false from it stops the
// read; it sets cause), refusing more than kMaxBlobSize bytes in all. On
// failure returns false and sets cause: "read error: <reason>", "larger than
// a blob can be (4 GiB)" or the sink's cause.
bool read_bounded(int fd, const std::function<bool(const uint8_t*, size_t, std::string&)>& sink, std::string& cause);

// The path as it can be shown on one line: control characters escaped.
std::string printable_path(const std::string& path);

} // namespace CalvaneTool
