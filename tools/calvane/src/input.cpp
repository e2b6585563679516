#include "input.h"

#include "file_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace CalvaneTool {
namespace {

// A private folder with one file in it, both gone with the object.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!path_.empty())
            unlink(path_.c_str());
        if (!folder_.empty())
            rmdir(folder_.c_str());
    }

    bool create(std::string& cause)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/calvane-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            cause = std::string("cannot make a temporary folder in which to read it: ") + std::strerror(errno);
            return false;
        }
        folder_ = pattern;
        const std::string path = folder_ + "/stdin";
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
            return false;
        }
        path_ = path;
        return true;
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    int fd_ = -1;
};

bool write_all(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Copies standard input to `fd`, stopping once more than a blob can hold
// has come.
bool copy_bounded(int fd, std::string& cause)
{
    uint8_t chunk[65536];
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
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
            cause = "larger than a blob can be (4 GiB)";
            return false;
        }
        if (!write_all(fd, chunk, static_cast<size_t>(n))) {
            cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
            return false;
        }
    }
}

} // namespace

bool is_standard_input(const std::string& path) { return path == "-"; }

bool read_standard_input(CalvaneBlob::Bytes& data, std::string& cause)
{
    TemporaryFile copy;
    if (!copy.create(cause) || !copy_bounded(copy.fd(), cause))
        return false;
    return read_blob_file(copy.path(), data, cause);
}

std::string input_name(const std::string& path) { return is_standard_input(path) ? "standard input" : path; }

} // namespace CalvaneTool
