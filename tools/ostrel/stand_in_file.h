/* The library opens a graph file by its exact rule: a path ending in ".xml"
 * or ".gz". The tool also reads standard input and upper-case extensions;
 * it hands the library a stand-in path for those. */
#ifndef OSTREL_TOOL_STAND_IN_FILE_H
#define OSTREL_TOOL_STAND_IN_FILE_H

#include <cstdint>
#include <string>

#include <ostrel/ostrel_parser.h>

namespace ostrel_tool {

/* A file on disk is bounded by its size; standard input is not. It gets the
 * bound the library sets on what a compressed graph file may inflate to, so
 * nothing the tool would read from a file is refused from a pipe. */
constexpr uint64_t kStandardInputLimit = Ostrel::OstrelParser::DEFAULT_INFLATED_SIZE_LIMIT;

/* A stand-in in a private temporary folder, removed with the object. */
class StandInFile {
public:
    StandInFile() = default;
    ~StandInFile();
    StandInFile(StandInFile const&) = delete;
    StandInFile& operator=(StandInFile const&) = delete;

    /* A symbolic link to `target` named with the lower-case extension. */
    bool linkTo(std::string const& target, bool gzip, std::string& cause);
    /* A copy of all of standard input, streamed to the stand-in so that an
     * endless stream costs no memory; refused past kStandardInputLimit.
     * `gzip` tells from its first bytes whether it is compressed. Standard
     * input can be read once. */
    bool copyStandardInput(bool& gzip, std::string& cause);

    std::string const& path() const { return mPath; }

private:
    bool makeFolder(std::string& cause);
    /* Writes the `held` bytes in `buffer`, then the rest of standard input
     * through the same buffer, into `fd`. */
    bool copyRest(int fd, char* buffer, size_t held, size_t capacity, std::string& cause);

    std::string mFolder;
    std::string mPath;
};

} // namespace ostrel_tool

#endif
