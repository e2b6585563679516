/*
 * Reads standard input by streaming it into a file inside a fresh private folder and then reading
 * that file back with read_blob_file, so it gets the same checks a named blob gets: regular file,
 * size bound and non-empty. TemporaryFile owns the folder, the file and its write descriptor, and
 * its destructor removes whichever of them create managed to make. copy_bounded feeds
 * read_bounded's chunks to the file, and read_bounded gives up once more than kMaxBlobSize bytes
 * have come.
 */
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
    // Closes, then unlinks the file, then removes the folder: rmdir only succeeds on an empty
    // folder, and each step is skipped when create never got that far.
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
        // TMPDIR is used only when set and non-empty; mkdtemp replaces the XXXXXX in place, so
        // `pattern` becomes the new folder's name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/calvane-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            cause = std::string("cannot make a temporary folder in which to read it: ") + std::strerror(errno);
            return false;
        }
        folder_ = pattern;
        const std::string path = folder_ + "/stdin";
        // O_EXCL refuses to reuse an existing file, and mode 0600 keeps the copy readable by the
        // owner alone.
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
        // A write of zero bytes counts as failure too, so a device that accepts nothing cannot
        // make this loop spin.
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
    return read_bounded(
        STDIN_FILENO,
        [fd](const uint8_t* chunk, size_t length, std::string& why) {
            if (write_all(fd, chunk, length))
                return true;
            // errno is still the one set by the failed write inside write_all.
            why = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
            return false;
        },
        cause);
}

} // namespace

bool is_standard_input(const std::string& path) { return path == "-"; }

bool read_standard_input(CalvaneBlob::Bytes& data, std::string& cause)
{
    TemporaryFile copy;
    if (!copy.create(cause) || !copy_bounded(copy.fd(), cause))
        return false;
    // The copy is reopened by path for reading, so its size limit and "empty file" check apply to
    // standard input.
    return read_blob_file(copy.path(), data, cause);
}

std::string input_name(const std::string& path) { return is_standard_input(path) ? "standard input" : path; }

} // namespace CalvaneTool
