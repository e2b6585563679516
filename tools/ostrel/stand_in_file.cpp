/*
 * Gives the library a path it will open for inputs it would not open directly. That path is either
 * a symbolic link with a lower-case .xml or .xml.gz name pointing at the real file, or a copy of
 * standard input streamed into a new file. Both sit in a fresh folder made by mkdtemp under TMPDIR
 * or /tmp, and the destructor removes the link or file and then the folder. The object must
 * therefore outlive every read of path(). Standard input is marked taken for the whole process on
 * the first copy attempt.
 */
#include "stand_in_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel_tool {

namespace {

// Set before any read, so even a failed copy keeps a later call from reading a stream that was
// half consumed.
bool gStandardInputTaken = false;

// Closes the descriptor on every return path of copyStandardInput, including the copy failures.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

/* Writes all of `length` bytes; false on a write error. */
bool writeAll(int fd, char const* data, size_t length)
{
    // A write interrupted by a signal is retried; a zero-byte write counts as failure, so the loop
    // cannot spin forever.
    while (length > 0) {
        ssize_t const written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

StandInFile::~StandInFile()
{
    // The file is removed first because rmdir removes only an empty folder. When only the folder
    // was made (a failed link or open), mPath is empty and just the folder goes.
    if (!mPath.empty())
        unlink(mPath.c_str());
    if (!mFolder.empty())
        rmdir(mFolder.c_str());
}

bool StandInFile::makeFolder(std::string& cause)
{
    char const* const tmp = std::getenv("TMPDIR");
    // An empty TMPDIR is treated as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostrel-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        cause = std::string("cannot make a temporary folder in which to read it: ") + std::strerror(errno);
        return false;
    }
    mFolder = pattern;
    return true;
}

bool StandInFile::linkTo(std::string const& target, bool gzip, std::string& cause)
{
    char resolved[PATH_MAX];
    // The target is made absolute because a relative symbolic link is resolved from the folder
    // that holds it. This also fails early, before any folder is made, when the target cannot be
    // reached.
    if (!realpath(target.c_str(), resolved)) {
        cause = std::string("cannot access: ") + std::strerror(errno);
        return false;
    }
    if (!makeFolder(cause))
        return false;
    std::string const path = mFolder + (gzip ? "/graph.xml.gz" : "/graph.xml");
    if (symlink(resolved, path.c_str()) != 0) {
        cause = std::string("cannot make a temporary link to it: ") + std::strerror(errno);
        return false;
    }
    mPath = path;
    return true;
}

bool StandInFile::copyStandardInput(bool& gzip, std::string& cause)
{
    if (gStandardInputTaken) {
        cause = "already read; standard input can be named once";
        return false;
    }
    gStandardInputTaken = true;
    if (!makeFolder(cause))
        return false;

    /* The kind is told by the first bytes, but the stand-in's name must
     * carry it; so the first chunk is held back until it is known, and the
     * rest goes straight to the file. */
    char buffer[65536];
    size_t held = 0;
    // Reads until at least two bytes are held or the input ends, since a pipe may deliver the
    // first byte alone and the gzip test needs two.
    while (held < 2) {
        ssize_t const count = read(STDIN_FILENO, buffer + held, sizeof buffer - held);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            cause = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (count == 0)
            break;
        held += static_cast<size_t>(count);
    }
    if (held == 0) {
        cause = "empty input";
        return false;
    }
    // The bytes 0x1f 0x8b open a gzip stream; an input of a single byte is treated as plain XML.
    gzip = held >= 2 && static_cast<unsigned char>(buffer[0]) == 0x1f && static_cast<unsigned char>(buffer[1]) == 0x8b;
    std::string const path = mFolder + (gzip ? "/stdin.xml.gz" : "/stdin.xml");
    // O_EXCL fails rather than writing into a name that already exists, and mode 0600 leaves the
    // copy readable only by its owner.
    Descriptor const file{open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
        return false;
    }
    // mPath is set before copying, so the destructor also removes a partly written file.
    mPath = path;
    return copyRest(file.fd, buffer, held, sizeof buffer, cause);
}

bool StandInFile::copyRest(int fd, char* buffer, size_t held, size_t capacity, std::string& cause)
{
    uint64_t total = 0;
    for (;;) {
        // The limit is checked before each chunk is written, so the copy fails once the running
        // total passes kStandardInputLimit, leaving only earlier chunks on disk.
        total += held;
        if (total > kStandardInputLimit) {
            cause = "larger than a graph file may be (" + std::to_string(kStandardInputLimit) + " bytes)";
            return false;
        }
        if (held > 0 && !writeAll(fd, buffer, held)) {
            cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
            return false;
        }
        ssize_t count;
        do
            count = read(STDIN_FILENO, buffer, capacity);
        while (count < 0 && errno == EINTR);
        if (count < 0) {
            cause = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (count == 0)
            return true;
        held = static_cast<size_t>(count);
    }
}

} // namespace ostrel_tool
