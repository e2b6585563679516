/*
 * Holds the command table that dispatch, help and the script listing all read. findCommand does a
 * linear name lookup over kCommands, and printCommandRegistry writes each row as tab-separated
 * fields. kCommandCount is derived from the array's size, so adding a row needs no other change in
 * this file.
 */
#include <cstdio>
#include <string>

#include "commands.h"

namespace ostrel_tool {

// clang-format off
Command const kCommands[] = {
    {"list", "what a graph descriptor and graph settings offer: graphs, nodes, settings", runList,
     Operands::kGraphFiles, "",
     "ostrel list --json [FILE...]"},
    {"check", "build every settings node into a result graph and report what fails", runCheck,
     Operands::kGraphFiles, "--descriptor=FILE --settings=FILE",
     "ostrel check --json [FILE...]"},
    {"dump", "load a graph descriptor or graph settings file and print its tree", runDump,
     Operands::kGraphFiles, "",
     "ostrel dump --json [FILE...]"},
    {"query", "list the graph settings that match PATH=VALUE criteria", runQuery,
     Operands::kCriteria, "--descriptor=FILE --settings=FILE --strict",
     "ostrel query --json PATH=VALUE..."},
    {"graph", "build the result graph of matching settings; print it or its DOT", runGraph,
     Operands::kCriteria, "--descriptor=FILE --settings=FILE --dot --imaging --tree",
     "ostrel graph --json PATH=VALUE..."},
    {"formats", "list the pixel formats, or the stride and buffer size of a frame", runFormats,
     Operands::kFormat, "--width=W --height=H --bpl=B",
     "ostrel formats --json [FORMAT [--width W --height H [--bpl B]]]"},
    {"frame-params", "the sensor frame parameters of a result graph, or of one port", runFrameParams,
     Operands::kCriteria, "--descriptor=FILE --settings=FILE --port=PATH",
     "ostrel frame-params --json [--port PATH] PATH=VALUE..."},
    {"kernels", "the ISP kernel records of a result graph, per stream or program group", runKernels,
     Operands::kCriteria, "--descriptor=FILE --settings=FILE --pg",
     "ostrel kernels --json [--pg] PATH=VALUE..."},
};
// clang-format on

size_t const kCommandCount = sizeof kCommands / sizeof kCommands[0];

// The name must match exactly. With duplicate names the earlier row wins, and an unknown name
// gives null.
Command const* findCommand(std::string const& name)
{
    for (size_t index = 0; index < kCommandCount; ++index) {
        if (name == kCommands[index].name)
            return &kCommands[index];
    }
    return nullptr;
}

void printCommandRegistry()
{
    // Rows are printed in table order, one line each.
    for (size_t index = 0; index < kCommandCount; ++index) {
        Command const& command = kCommands[index];
        // Any operands value other than criteria or format is reported as "files".
        char const* operands = "files";
        if (command.operands == Operands::kCriteria)
            operands = "criteria";
        else if (command.operands == Operands::kFormat)
            operands = "format";
        /* "-" for no options: a shell's read would merge two tabs. */
        std::printf("%s\t%s\t%s\t%s\n", command.name, operands, *command.options ? command.options : "-",
                    command.jsonHeading);
    }
}

} // namespace ostrel_tool
