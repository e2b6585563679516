/* ostrel dump: prints the tree of graph files, one line per item. */
#include <cstdio>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>

#include "cli.h"
#include "commands.h"
#include "json_output.h"
#include "tree_print.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigNode;

// Prints the usage text on standard output; its one %s placeholder is filled with the string from
// sampleDirectoryHint.
void printDumpHelp()
{
    std::printf("Usage: ostrel dump [-v] [--json] [FILE...]\n"
                "\n"
                "Load each FILE, a graph descriptor or graph settings document (plain .xml or\n"
                "gzip-compressed .gz, the extension in any case; '-' reads standard input),\n"
                "with libostrel and print the tree it becomes: a line '# FILE', then one line\n"
                "per item, indented by two spaces per level.\n"
                "  attribute:  key = \"text\"   or   key = 64 (int)\n"
                "  node:       key [type \"...\", name \"...\"]   (type and name when it has them)\n"
                "Items appear in the order the tree keeps them: by item key, and in document\n"
                "order under one key.\n"
                "\n"
                "Without FILE, dumps the bundled sample: the graph descriptor, then the graph\n"
                "settings, from %s.\n"
                "\n"
                "Options:\n"
                "  --json         print {\"files\": [{\"path\", \"items\"} or {\"path\", \"error\"}]}\n"
                "                 instead; an item is {\"key\", \"value\"} or {\"key\", \"items\"}\n"
                "  -v, --verbose  also print the library's errors and warnings on standard\n"
                "                 error; -vv adds its debug messages and allocation traces\n"
                "  -h, --help     print this help\n"
                "\n"
                "Exit status: 0 when every file was dumped; 1 when a file could not be loaded\n"
                "(one line on standard error names it and the cause; the other files are\n"
                "still dumped); 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* Loads and prints one file; false when it could not be loaded. */
bool dumpFile(std::string const& path, LibraryMessages& messages, bool first)
{
    // A load that yields no tree and a load whose root is not a GraphConfigNode both leave root
    // null, so both land in the failure branch below.
    LoadedGraph const graph = loadGraph(path, messages);
    auto const* root = dynamic_cast<GraphConfigNode const*>(graph.root.get());
    if (!root) {
        // An empty cause means the load itself produced a tree, but of another node type, so that
        // mismatch is what gets reported.
        reportFailure(inputName(path), graph.cause.empty() ? "the loaded tree is not a config node" : graph.cause);
        return false;
    }
    // The blank line goes before every header except the first printed one, so the trees of
    // several files are separated and the output never opens with an empty line.
    std::printf("%s# %s\n", first ? "" : "\n", escapeText(inputName(path), false).c_str());
    printTree(*root);
    return true;
}

/* One element of the "files" array; the failure line still goes to stderr. */
bool dumpFileJson(std::string const& path, LibraryMessages& messages, bool first)
{
    LoadedGraph const graph = loadGraph(path, messages);
    auto const* root = dynamic_cast<GraphConfigNode const*>(graph.root.get());
    // Every element after the first is preceded by a comma. The object stays open so that both
    // branches below can add their member and close it. The path is written as given here, while
    // the stderr line uses inputName.
    std::printf("%s\n    {\"path\": %s, ", first ? "" : ",", jsonString(path).c_str());
    if (!root) {
        std::string const cause = graph.cause.empty() ? "the loaded tree is not a config node" : graph.cause;
        reportFailure(inputName(path), cause);
        std::printf("\"error\": %s}", jsonString(cause).c_str());
        return false;
    }
    std::fputs("\"items\": ", stdout);
    printTreeJson(*root, 6);
    std::fputs("}", stdout);
    return true;
}

} // namespace

// Parses this command's arguments, answers help and version first, falls back to the bundled
// sample when no file is named, then dumps each file in the order given.
int runDump(std::vector<std::string> const& args, CommonOptions const& global)
{
    // The copy lets options given after the command add to the global ones without changing the
    // caller's set.
    CommonOptions options = global;
    std::vector<std::string> files;
    std::string error;
    if (!parseArguments(args, options, files, error))
        return usageError(error, "ostrel dump");
    if (options.help) {
        printDumpHelp();
        return kExitOk;
    }
    if (options.version)
        return printVersion();

    // Fills an empty file list with the sample files; if it cannot, the command ends with status 1
    // before anything is printed.
    if (!useSampleWhenEmpty(files))
        return kExitFailure;

    // A single messages object, built from the verbosity, serves every file that is loaded.
    LibraryMessages messages(options.verbosity);
    bool allLoaded = true;
    if (options.json) {
        std::fputs("{\n  \"files\": [", stdout);
        for (size_t index = 0; index < files.size(); ++index)
            allLoaded = dumpFileJson(files[index], messages, index == 0) && allLoaded;
        // The array and the object are closed even when files failed, so the output stays one
        // complete JSON document.
        std::fputs("\n  ]\n}\n", stdout);
        return allLoaded ? kExitOk : kExitFailure;
    }
    // Only a successful dump clears first. If the first file fails and the second loads, the
    // second header gets no blank line before it.
    bool first = true;
    for (std::string const& file : files) {
        if (dumpFile(file, messages, first))
            first = false;
        else
            allLoaded = false;
    }
    return allLoaded ? kExitOk : kExitFailure;
}

} // namespace ostrel_tool
