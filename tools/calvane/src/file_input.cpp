// Reading the tool's input files.
#include "file_input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CalvaneTool {
namespace {

const char kTooLarge[] = "larger than a blob can be (4 GiB)";

// The kind of file a blob can come from; sets cause otherwise.
bool usable_kind(const struct stat& info, std::string& cause)
{
    if (S_ISDIR(info.st_mode)) {
        cause = "is a directory, not a blob";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        // A device or a pipe may never end (/dev/zero) or never answer.
        cause = "not a regular file";
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxBlobSize) {
        cause = kTooLarge;
        return false;
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads to the end of the file, which for some files (those of /proc) is not
// where their size says; never more than a blob can hold.
bool read_all(int fd, uint64_t expected, CalvaneBlob::Bytes& data, std::string& cause)
{
    data.clear();
    data.reserve(static_cast<size_t>(expected));
    return read_bounded(
        fd,
        [&data](const uint8_t* chunk, size_t length, std::string&) {
            data.insert(data.end(), chunk, chunk + length);
            return true;
        },
        cause);
}

} // namespace

bool read_bounded(int fd, const std::function<bool(const uint8_t*, size_t, std::string&)>& sink, std::string& cause)
{
    uint8_t chunk[65536];
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            cause = std::string("read error: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        total += static_cast<uint64_t>(n);
        if (total > kMaxBlobSize) {
            cause = kTooLarge;
            return false;
        }
        if (!sink(chunk, static_cast<size_t>(n), cause))
            return false;
    }
}

bool read_blob_file(const std::string& path, CalvaneBlob::Bytes& data, std::string& cause)
{
    // Looked at before it is opened: opening a device or a pipe can block or
    // have effects of its own.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        cause = errno == ENOENT ? std::string("no such file") : std::string("cannot access: ") + std::strerror(errno);
        return false;
    }
    if (!usable_kind(info, cause))
        return false;
    const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        cause = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // The name may have been pointed elsewhere in between.
    if (fstat(fd.get(), &info) != 0) {
        cause = std::string("read error: ") + std::strerror(errno);
        return false;
    }
    if (!usable_kind(info, cause))
        return false;
    if (!read_all(fd.get(), static_cast<uint64_t>(info.st_size), data, cause))
        return false;
    if (data.empty()) {
        cause = "empty file";
        return false;
    }
    return true;
}

std::string printable_path(const std::string& path)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace CalvaneTool
