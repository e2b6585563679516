/* What every subcommand of the ostrel tool shares: argument splitting, exit
 * codes, the bundled sample, the library's messages, and loading a graph
 * file with one clear cause when it cannot be loaded. */
#ifndef OSTREL_TOOL_CLI_H
#define OSTREL_TOOL_CLI_H

#include <memory>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_parser.h>

#include "text_escape.h"

namespace ostrel_tool {

/* Exit statuses of every command, documented in the help texts. */
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1, /* an input could not be handled */
    kExitUsage = 2,   /* bad command line */
};

/* Options every command understands, before or after the command name;
 * a command's own options go on top. */
struct CommonOptions {
    int verbosity = 0; /* -v: the library's errors and warnings; -vv: everything */
    bool help = false;
    bool version = false;
    bool json = false; /* --json: one JSON document on stdout */
};

/* Splits `args` into common options and operands ("--" ends the options;
 * a lone "-" is an operand, standard input). Returns false with `error`
 * set on an unknown option. */
bool parseArguments(std::vector<std::string> const& args, CommonOptions& options, std::vector<std::string>& operands,
                    std::string& error);

/* Prints "ostrel: <message>" and a pointer to the help on stderr. */
int usageError(std::string const& message, std::string const& helpCommand);

/* Prints the one line that explains why `subject` failed. */
void reportFailure(std::string const& subject, std::string const& cause);

/* Prints "ostrel VERSION" on stdout; returns kExitOk. */
int printVersion();

/* The path as messages and headers show it: "standard input" for "-". */
std::string inputName(std::string const& path);

/* Directory of the bundled sample, found relative to this executable;
 * empty with `error` set when it is not there. */
std::string sampleDirectory(std::string& error);
/* The sample directory as it is expected to be, for help texts. */
std::string sampleDirectoryHint();
/* Sample files in the order the commands use them: descriptor, settings. */
std::vector<std::string> const& sampleFileNames();
/* Fills an empty `files` with the bundled sample's paths. False, after
 * printing why, when the sample is not there. */
bool useSampleWhenEmpty(std::vector<std::string>& files);

/* While alive, the library's messages are collected and, by verbosity,
 * echoed to stderr: errors and warnings from 1, everything (debug detail,
 * allocation traces) from 2. One instance per process. */
class LibraryMessages {
public:
    struct Message {
        int level;
        std::string tag;
        std::string text;
    };

    explicit LibraryMessages(int verbosity);
    ~LibraryMessages();
    LibraryMessages(LibraryMessages const&) = delete;
    LibraryMessages& operator=(LibraryMessages const&) = delete;

    /* Forgets what was collected so far. */
    void clear();
    /* While a file is read through a stand-in path (standard input, an
     * upper-case extension), messages name the file the user gave. Empty
     * `stand_in` ends it. */
    void renamePath(std::string const& standIn, std::string const& shown);
    std::vector<Message> const& messages() const;
};

/* "error", "warning", "debug", ... for a level bit. */
const char* levelName(int level);

/* "ostrel: [error] TAG: text", the way verbose mode echoes a message. */
std::string libraryMessageLine(LibraryMessages::Message const& message);

/* A loaded tree, or why there is none; and the integer attributes the
 * load cut to 32 bits, which the tree alone cannot tell. */
struct LoadedGraph {
    std::unique_ptr<Ostrel::IGraphConfig> root;
    std::string cause;
    Ostrel::CutIntegers cutIntegers;
};

/* Checks `path` and loads it with the library's parser. "-" reads
 * standard input (plain or gzip-compressed XML, told apart by its first
 * bytes; once per process); ".XML" and ".GZ" in any case are accepted.
 * Every refusal and failure comes back as a cause fit for one line. */
LoadedGraph loadGraph(std::string const& path, LibraryMessages& messages);

/* Prints rows of cells on stdout, each column padded to its widest cell
 * plus two blanks, every line indented by `indent`. */
void printTable(std::vector<std::vector<std::string>> const& rows, size_t indent = 0);

} // namespace ostrel_tool

#endif
