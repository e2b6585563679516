/*
 * Shared command-line plumbing for the ostrel subcommands: options are split from operands, usage
 * errors and failures become one line on stderr, and the bundled sample directory is found next to
 * the running executable through /proc/self/exe. Library log messages go through one process-wide
 * sink state: a LibraryMessages object installs collectMessage, which maps a substituted path back
 * to the name the user gave, echoes by verbosity and stores every message. loadGraph ties these
 * parts together: it checks the file or copies standard input, clears messages and sets the path
 * renaming around the parser call, and turns the parser's failure record into a one-line cause.
 * printTable is the common column layout for text output.
 */
#include "cli.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostrel/ostrel_parser.h>
#include <ostrel/vo_log_common.h>

#include "stand_in_file.h"

#ifndef OSTREL_TOOL_DATA_FROM_BIN
#error "OSTREL_TOOL_DATA_FROM_BIN (sample directory relative to the tool) must be defined by the build"
#endif
#ifndef OSTREL_TOOL_VERSION
#error "OSTREL_TOOL_VERSION must be defined by the build"
#endif

namespace ostrel_tool {

// Options and operands may be mixed in any order, and operands keep their relative order; options
// only set flags in `options`, so a repeated flag is harmless.
bool parseArguments(std::vector<std::string> const& args, CommonOptions& options, std::vector<std::string>& operands,
                    std::string& error)
{
    constexpr int kMostVerbose = 2;
    bool optionsEnded = false;
    for (std::string const& arg : args) {
        // A lone "-" has size 1, so it is kept as an operand meaning standard input; after "--"
        // every argument is an operand, even "-v".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-v" || arg == "--verbose") {
            // Each -v adds one level, capped at 2, so "-v -v -v" gives 2, the same as "-vv".
            options.verbosity = std::min(options.verbosity + 1, kMostVerbose);
        } else if (arg == "-vv") {
            options.verbosity = kMostVerbose;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--json") {
            options.json = true;
        } else {
            // Parsing stops at the first unknown option; operands and flags gathered before it
            // stay filled in.
            error = "unknown option '" + escapeText(arg, false) + "'";
            return false;
        }
    }
    return true;
}

int usageError(std::string const& message, std::string const& helpCommand)
{
    std::fprintf(stderr, "ostrel: %s (see '%s --help')\n", message.c_str(), helpCommand.c_str());
    return kExitUsage;
}

void reportFailure(std::string const& subject, std::string const& cause)
{
    // Only the subject is escaped here, since it is usually a user path; callers pass causes whose
    // user-supplied parts are already escaped, as causeOfFailure does.
    std::fprintf(stderr, "ostrel: %s: %s\n", escapeText(subject, false).c_str(), cause.c_str());
}

int printVersion()
{
    std::printf("ostrel %s\n", OSTREL_TOOL_VERSION);
    return kExitOk;
}

std::string inputName(std::string const& path) { return path == "-" ? std::string("standard input") : path; }

namespace {

/* Path of the running executable, empty when the kernel does not say. */
std::string executablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        // readlink neither terminates the text nor reports truncation, so a result that fills the
        // whole buffer is treated as possibly cut and read again with a buffer twice the size:
        // 256, 512, up to 65536 bytes before giving up.
        ssize_t const length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        if (buffer.size() >= 65536)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

std::string directoryOf(std::string const& path)
{
    // Examples: "/usr/bin/ostrel" gives "/usr/bin", "/ostrel" gives "/" and a bare "ostrel" gives
    // ".".
    size_t const slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string expectedSampleDirectory()
{
    std::string const exe = executablePath();
    if (exe.empty())
        return std::string();
    // The relative sample path from the build is appended to the executable's directory; realpath
    // in sampleDirectory later resolves its ".." parts.
    return directoryOf(exe) + "/" + OSTREL_TOOL_DATA_FROM_BIN;
}

} // namespace

std::string sampleDirectory(std::string& error)
{
    std::string const expected = expectedSampleDirectory();
    if (expected.empty()) {
        error = "cannot locate the bundled sample: the path of this program is unknown (/proc/self/exe)";
        return std::string();
    }
    char resolved[PATH_MAX];
    struct stat info;
    // realpath resolves symbolic links and dot segments, and stat then requires the result to be a
    // directory; any of the three failing gives the same message naming the expected path.
    if (!realpath(expected.c_str(), resolved) || stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "cannot find the bundled sample in " + escapeText(expected, false);
        return std::string();
    }
    return resolved;
}

std::string sampleDirectoryHint()
{
    std::string error;
    std::string const found = sampleDirectory(error);
    if (!found.empty())
        return found;
    // Shown only in help texts when the sample cannot be found, so help still prints.
    return "<install prefix>/share/ostrel";
}

std::vector<std::string> const& sampleFileNames()
{
    static std::vector<std::string> const names = {"graph_descriptor.xml", "graph_settings.xml"};
    return names;
}

// A non-empty list is left untouched, so sample files are only used when the user named no file at
// all.
bool useSampleWhenEmpty(std::vector<std::string>& files)
{
    if (!files.empty())
        return true;
    std::string error;
    std::string const directory = sampleDirectory(error);
    if (directory.empty()) {
        std::fprintf(stderr, "ostrel: %s\n", error.c_str());
        return false;
    }
    for (std::string const& name : sampleFileNames())
        files.push_back(directory + "/" + name);
    return true;
}

/* The sink is a plain function, so the collected messages live here. */
namespace {

// The library sink is a plain function pointer without user data, so the state it needs sits in
// this one file-scope object shared by every LibraryMessages instance.
struct SinkState {
    int verbosity = 0;
    std::vector<LibraryMessages::Message> messages;
    std::string standIn; /* path the library reads instead of ... */
    std::string shown;   /* ... the one the user named */
};

SinkState gSink;

// Verbosity 0 echoes nothing, 1 echoes errors and warnings, 2 or more echoes every level;
// collection does not depend on it.
bool echoed(int level)
{
    if (gSink.verbosity >= 2)
        return true;
    return gSink.verbosity == 1 && (level == VO_LOG_COMMON_ERROR || level == VO_LOG_COMMON_WARNING);
}

void replaceAll(std::string& text, std::string const& from, std::string const& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

const char* levelName(int level)
{
    switch (level) {
    case VO_LOG_COMMON_INFO: return "info";
    case VO_LOG_COMMON_DEBUG: return "debug";
    case VO_LOG_COMMON_ALLOC: return "alloc";
    case VO_LOG_COMMON_ENTRY: return "entry";
    case VO_LOG_COMMON_ERROR: return "error";
    case VO_LOG_COMMON_WARNING: return "warning";
    default: return "level?";
    }
}

namespace {

/* Called by the library; must not let anything escape into C code. */
void collectMessage(int level, const char* tag, const char* message)
{
    try {
        // Null tag or text from the library become empty strings so that the entry and later
        // escaping never see a null pointer.
        LibraryMessages::Message entry{level, tag ? tag : "", message ? message : ""};
        // An empty path means no renaming is active; loadGraph sets it only around its parser
        // call.
        if (!gSink.standIn.empty())
            replaceAll(entry.text, gSink.standIn, gSink.shown);
        if (echoed(level))
            std::fprintf(stderr, "%s\n", libraryMessageLine(entry).c_str());
        // Echoing happens before the entry is moved into the list, so the echoed line and the
        // stored message have the same text.
        gSink.messages.push_back(std::move(entry));
    } catch (...) {
        /* Out of memory while collecting: dropping one message is the
         * only safe thing to do here. */
    }
}

} // namespace

/* Messages may carry raw document bytes; the line keeps the terminal sane. */
std::string libraryMessageLine(LibraryMessages::Message const& message)
{
    return std::string("ostrel: [") + levelName(message.level) + "] " + escapeText(message.tag, false) + ": " +
           escapeText(message.text, false);
}

// Earlier messages are dropped and the verbosity replaced, so the newest instance owns the shared
// state.
LibraryMessages::LibraryMessages(int verbosity)
{
    gSink.verbosity = verbosity;
    gSink.messages.clear();
    vo_log_common_set_sink(collectMessage);
}

LibraryMessages::~LibraryMessages()
{
    // The sink is removed before the list is cleared, so no message arrives after the object is
    // gone.
    vo_log_common_set_sink(nullptr);
    gSink.messages.clear();
}

void LibraryMessages::clear() { gSink.messages.clear(); }

void LibraryMessages::renamePath(std::string const& standIn, std::string const& shown)
{
    gSink.standIn = standIn;
    gSink.shown = shown;
}

std::vector<LibraryMessages::Message> const& LibraryMessages::messages() const { return gSink.messages; }

namespace {

std::string baseName(std::string const& path)
{
    size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* The library picks its reader from the text after the last '.', exactly
 * and case-sensitively. The tool also takes ".XML" and ".GZ" in any case
 * (`exact` false: the library needs a stand-in name); refusing other names
 * here gives a clearer message than the library's "not supported" line. */
bool fileKind(std::string const& path, bool& gzip, bool& exact, std::string& cause)
{
    // The extension is taken from the base name, so a dot in a directory name does not count:
    // "graphs.d/file" has no extension.
    std::string const name = baseName(path);
    size_t const dot = name.rfind('.');
    std::string const extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    std::string lower = extension;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "graph.xml" gives exact true and "graph.XML" gives exact false, which makes loadGraph read
    // the file through a path the library accepts.
    if (lower == "xml" || lower == "gz") {
        gzip = lower == "gz";
        exact = lower == extension;
        return true;
    }
    cause =
        "unsupported file type (" +
        (dot == std::string::npos ? std::string("no extension") : "extension '." + escapeText(extension, false) + "'") +
        "; expected .xml or .gz)";
    return false;
}

/* What can be told before the library sees the file: it exists, is a
 * readable regular file with a known extension and is not empty. */
bool checkFile(std::string const& path, bool& gzip, bool& exact, std::string& cause)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // errno is read right after stat, before any other call can change it.
        cause = errno == ENOENT ? std::string("no such file") : std::string("cannot access: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        cause = "is a directory, not a graph file";
        return false;
    }
    // Only regular files pass, which also turns away pipes, sockets and devices.
    if (!S_ISREG(info.st_mode)) {
        /* A pipe or device could block the reader forever. */
        cause = "not a regular file";
        return false;
    }
    if (!fileKind(path, gzip, exact, cause))
        return false;
    // Opening the file tests readability with the caller's permissions; the descriptor is closed
    // at once because the library opens the file itself.
    int const fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        cause = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    close(fd);
    // Size is tested after readability, so an empty file that cannot be opened reports "cannot be
    // read".
    if (info.st_size == 0) {
        cause = "empty file";
        return false;
    }
    return true;
}

/* The parser's own account of a failed load as one cause. The causes the
 * tool tells before loading (no such file, a directory, ...) read the
 * same when the library meets them first. */
std::string causeOfFailure(Ostrel::LoadFailure const& failure)
{
    using Ostrel::LoadFailureKind;
    std::string const reason = escapeText(failure.reason, false);
    switch (failure.kind) {
    case LoadFailureKind::NoFile: return "no such file";
    case LoadFailureKind::NotRegular: return "not a regular file";
    case LoadFailureKind::Unreadable: return "cannot be read: " + reason;
    case LoadFailureKind::Empty: return "empty file";
    case LoadFailureKind::UnsupportedType: return "unsupported file type (" + reason + ")";
    case LoadFailureKind::MalformedXml:
        if (failure.line == 0)
            return "malformed XML: " + reason;
        return "malformed XML: " + reason + " at line " + std::to_string(failure.line) + ", column " +
               std::to_string(failure.column);
    case LoadFailureKind::CorruptGzip: return "corrupt gzip data: " + reason;
    case LoadFailureKind::InflatedSizeLimit:
    case LoadFailureKind::NestingLimit:
    case LoadFailureKind::Allocation: return "rejected by the graph parser: " + reason;
    case LoadFailureKind::EmptyDocument: return "no graph content (nothing below the top element)";
    // None, or a kind not listed, falls through to the generic line below.
    case LoadFailureKind::None: break;
    }
    return "the graph parser returned no tree";
}

} // namespace

LoadedGraph loadGraph(std::string const& path, LibraryMessages& messages)
{
    LoadedGraph result;
    bool gzip = false;
    bool exact = true;
    StandInFile standIn;
    // Standard input is copied into a file first; the copy also decides whether the data is gzip.
    if (path == "-") {
        if (!standIn.copyStandardInput(gzip, result.cause))
            return result;
    } else {
        if (!checkFile(path, gzip, exact, result.cause))
            return result;
        // Only names whose extension differs in case from the exact lower-case one need the link;
        // exact names go to the library unchanged.
        if (!exact && !standIn.linkTo(path, gzip, result.cause))
            return result;
    }
    std::string const libraryPath = standIn.path().empty() ? path : standIn.path();

    // Clearing here makes the collected messages belong to this load alone; the renaming makes
    // them name the user's file, not the path the library actually reads.
    messages.clear();
    messages.renamePath(standIn.path(), inputName(path));
    Ostrel::IGraphConfig* root = nullptr;
    Ostrel::OstrelParser parser;
    parser.parseOstrelXmlFile(libraryPath.c_str(), &root);
    // The unique_ptr takes ownership of the tree the parser returned; a null tree means the load
    // failed and the cause comes from the parser's last failure.
    result.root.reset(root);
    if (!result.root)
        result.cause = causeOfFailure(parser.getLastFailure());
    // Cut integers are copied whether or not the load succeeded.
    result.cutIntegers = parser.getLastCutIntegers();
    // The renaming is ended before standIn is destroyed at return, so later messages are not
    // rewritten.
    messages.renamePath(std::string(), std::string());
    return result;
}

/* Rows of cells, columns padded to their widest cell. */
void printTable(std::vector<std::vector<std::string>> const& rows, size_t indent)
{
    std::vector<size_t> widths;
    for (auto const& row : rows) {
        // Rows may differ in length; widths grows to the longest row, and a short row simply has
        // fewer cells.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (auto const& row : rows) {
        std::string line(indent, ' ');
        for (size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            // The last cell gets no padding, so lines carry no trailing blanks; rows {"ab","c"}
            // and {"x","yz"} print as "ab  c" and "x   yz".
            if (column + 1 < row.size())
                line += std::string(widths[column] - row[column].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
}

} // namespace ostrel_tool
