/* ostrel dump: prints the tree of graph files, one line per item. */
#include <cstdio>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>

#include "cli.h"
#include "commands.h"
#include "tree_print.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigNode;

void printDumpHelp()
{
    std::printf("Usage: ostrel dump [-v] [FILE...]\n"
                "\n"
                "Load each FILE, a graph descriptor or graph settings document (plain .xml or\n"
                "gzip-compressed .gz), with libostrel and print the tree it becomes: a line\n"
                "'# FILE', then one line per item, indented by two spaces per level.\n"
                "  attribute:  key = \"text\"   or   key = 64 (int)\n"
                "  node:       key [type \"...\", name \"...\"]   (type and name when it has them)\n"
                "Items appear in the order the tree keeps them: by item key, and in document\n"
                "order under one key.\n"
                "\n"
                "Without FILE, dumps the bundled sample: the graph descriptor, then the graph\n"
                "settings, from %s.\n"
                "\n"
                "Options:\n"
                "  -v, --verbose  also print the library's messages on standard error\n"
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
    LoadedGraph const graph = loadGraph(path, messages);
    auto const* root = dynamic_cast<GraphConfigNode const*>(graph.root.get());
    if (!root) {
        reportFailure(path, graph.cause.empty() ? "the loaded tree is not a config node" : graph.cause);
        return false;
    }
    std::printf("%s# %s\n", first ? "" : "\n", escapeText(path, false).c_str());
    printTree(*root);
    return true;
}

} // namespace

int runDump(std::vector<std::string> const& args, CommonOptions const& global)
{
    CommonOptions options = global;
    std::vector<std::string> files;
    std::string error;
    if (!parseArguments(args, options, files, error))
        return usageError(error, "ostrel dump");
    if (options.help) {
        printDumpHelp();
        return kExitOk;
    }

    if (files.empty()) {
        std::string const directory = sampleDirectory(error);
        if (directory.empty()) {
            std::fprintf(stderr, "ostrel: %s\n", error.c_str());
            return kExitFailure;
        }
        for (std::string const& name : sampleFileNames())
            files.push_back(directory + "/" + name);
    }

    LibraryMessages messages(options.verbose);
    bool allLoaded = true;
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
