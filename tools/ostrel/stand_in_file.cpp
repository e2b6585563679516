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

bool gStandardInputTaken = false;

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
    if (!mPath.empty())
        unlink(mPath.c_str());
    if (!mFolder.empty())
        rmdir(mFolder.c_str());
}

bool StandInFile::makeFolder(std::string& cause)
{
    char const* const tmp = std::getenv("TMPDIR");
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

    /* Everything is read before the kind is known; graph files are small. */
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t const count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            cause = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (count == 0)
            break;
        data.append(buffer, static_cast<size_t>(count));
    }
    if (data.empty()) {
        cause = "empty input";
        return false;
    }
    gzip =
        data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f && static_cast<unsigned char>(data[1]) == 0x8b;
    std::string const path = mFolder + (gzip ? "/stdin.xml.gz" : "/stdin.xml");
    Descriptor const file{open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
        return false;
    }
    mPath = path;
    if (!writeAll(file.fd, data.data(), data.size())) {
        cause = std::string("cannot keep a temporary copy of it: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace ostrel_tool
