/* ostrel: the command-line face of libostrel. main() only finds the
 * subcommand in the command list; each one parses its own arguments. */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"

namespace {

using namespace ostrel_tool;

void printHelp()
{
    std::printf("Usage: ostrel [-v | -vv] [--json] COMMAND [ARGUMENTS...]\n"
                "  or:  ostrel --help | --version\n"
                "\n"
                "Inspect camera pipeline graph files (graph descriptors and graph settings,\n"
                "XML or gzip-compressed XML) with libostrel.\n"
                "\n"
                "Commands:\n");
    for (size_t index = 0; index < kCommandCount; ++index)
        std::printf("  %-12s %s\n", kCommands[index].name, kCommands[index].summary);
    std::printf("\n"
                "Options (before or after the command):\n"
                "  -v, --verbose  print the library's errors and warnings on standard error;\n"
                "                 -vv also its debug messages and allocation traces\n"
                "  --json         print one JSON document instead of text (see the README)\n"
                "  -h, --help     print this help\n"
                "  --version      print the version\n"

                "\n"
                "Run 'ostrel COMMAND --help' for what a command takes. Without a file, the\n"
                "commands use the bundled sample in %s. A FILE of '-' is read\n"
                "from standard input.\n"
                "\n"
                "Exit status: 0 on success, 1 when an input could not be handled (one line on\n"
                "standard error names it and the cause), 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> const args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));

    /* For the scripts made from the command list (completion, man page,
     * docs check), not for people; so the help leaves it out. */
    if (args.size() == 1 && args[0] == "--commands") {
        printCommandRegistry();
        return kExitOk;
    }

    /* Common options may come before the command; the first word that is
     * not an option names the command. */
    CommonOptions global;
    size_t index = 0;
    for (; index < args.size(); ++index) {
        std::string const& arg = args[index];
        if (arg.size() < 2 || arg[0] != '-')
            break;
        std::vector<std::string> operands;
        std::string error;
        if (!parseArguments({arg}, global, operands, error))
            return usageError(error, "ostrel");
        if (global.version)
            return printVersion();
    }

    if (index == args.size()) {
        if (global.help) {
            printHelp();
            return kExitOk;
        }
        return usageError("no command given", "ostrel");
    }

    Command const* command = findCommand(args[index]);
    if (!command)
        return usageError("unknown command '" + escapeText(args[index], false) + "'", "ostrel");

    std::vector<std::string> const rest(args.begin() + static_cast<std::ptrdiff_t>(index) + 1, args.end());
    int status = kExitFailure;
    try {
        status = command->run(rest, global);
    } catch (std::exception const& error) {
        /* Out of memory, or a JSON text the writer refused: no half-told story. */
        std::fflush(stdout);
        reportFailure(command->name, std::string("internal error: ") + error.what());
        return kExitFailure;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        reportFailure("standard output", "write error");
        return kExitFailure;
    }
    return status;
}
