/* The subcommands of the ostrel tool and the one list that names them. A
 * new command is a function with the CommandFunction signature in its own
 * cmd_<name>.cpp plus one row of kCommands (command_registry.cpp): the
 * dispatch, the help's command list, the man page's sections, the bash
 * completion and the check of docs/json.md are all made from that row. */
#ifndef OSTREL_TOOL_COMMANDS_H
#define OSTREL_TOOL_COMMANDS_H

#include <cstddef>
#include <string>
#include <vector>

#include "cli.h"

namespace ostrel_tool {

/* `args` are the words after the command name; `global` holds the common
 * options given before it. Returns the process exit status. */
using CommandFunction = int (*)(std::vector<std::string> const& args, CommonOptions const& global);

int runList(std::vector<std::string> const& args, CommonOptions const& global);
int runCheck(std::vector<std::string> const& args, CommonOptions const& global);
int runDump(std::vector<std::string> const& args, CommonOptions const& global);
int runQuery(std::vector<std::string> const& args, CommonOptions const& global);
int runGraph(std::vector<std::string> const& args, CommonOptions const& global);
int runFormats(std::vector<std::string> const& args, CommonOptions const& global);
int runFrameParams(std::vector<std::string> const& args, CommonOptions const& global);
int runKernels(std::vector<std::string> const& args, CommonOptions const& global);

/* What the words after a command's options are, for completion. */
enum class Operands {
    kGraphFiles, /* graph descriptor and settings files */
    kCriteria,   /* PATH=VALUE criteria (FILE words too) */
    kFormat,     /* a format of the catalogue */
};

struct Command {
    char const* name;
    char const* summary; /* one line for the help's command list */
    CommandFunction run; /* also prints the command's --help */
    Operands operands;
    /* The command's own options, blank-separated; one that takes a value
     * is written "--option=KIND", KIND being FILE (a graph file) or
     * another word (nothing to complete). The common options (-v, --json,
     * --help, --version) are every command's and not listed. */
    char const* options;
    /* The heading of the command's section in docs/json.md, without the
     * "## " and the backquotes. */
    char const* jsonHeading;
};

extern Command const kCommands[];
extern size_t const kCommandCount;

/* The row named `name`, or null. */
Command const* findCommand(std::string const& name);

/* Prints one line per command for scripts (`ostrel --commands`: the
 * completion, the man page, the docs check): name, operands ("files",
 * "criteria" or "format"), options ("-" for none), JSON heading,
 * tab-separated. */
void printCommandRegistry();

} // namespace ostrel_tool

#endif
