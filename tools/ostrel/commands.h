/* The subcommands of the ostrel tool. A new one is a function with this
 * signature in its own cmd_<name>.cpp plus one row in main.cpp's table. */
#ifndef OSTREL_TOOL_COMMANDS_H
#define OSTREL_TOOL_COMMANDS_H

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

} // namespace ostrel_tool

#endif
