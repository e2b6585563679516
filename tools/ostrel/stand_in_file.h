/* The library opens a graph file by its exact rule: a path ending in ".xml"
 * or ".gz". The tool also reads standard input and upper-case extensions;
 * it hands the library a stand-in path for those. */
#ifndef OSTREL_TOOL_STAND_IN_FILE_H
#define OSTREL_TOOL_STAND_IN_FILE_H

#include <string>

namespace ostrel_tool {

/* A stand-in in a private temporary folder, removed with the object. */
class StandInFile {
public:
    StandInFile() = default;
    ~StandInFile();
    StandInFile(StandInFile const&) = delete;
    StandInFile& operator=(StandInFile const&) = delete;

    /* A symbolic link to `target` named with the lower-case extension. */
    bool linkTo(std::string const& target, bool gzip, std::string& cause);
    /* A copy of all of standard input; `gzip` tells from its first bytes
     * whether it is compressed. Standard input can be read once. */
    bool copyStandardInput(bool& gzip, std::string& cause);

    std::string const& path() const { return mPath; }

private:
    bool makeFolder(std::string& cause);

    std::string mFolder;
    std::string mPath;
};

} // namespace ostrel_tool

#endif
