/* ostrel dump: prints the tree of graph files, one line per item. */
#include <cstdio>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_keys.h>

#include "cli.h"
#include "commands.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigItem;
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

/* " [type "port", name "port_0"]" for a node that has either text. */
std::string nodeLabel(GraphConfigNode const& node)
{
    std::string label;
    std::string value;
    static uint32 const kLabelKeys[] = {OSTREL_KEY_TYPE, OSTREL_KEY_NAME};
    for (uint32 const key : kLabelKeys) {
        if (node.getValue(key, value) != OSTREL_OK)
            continue;
        label += label.empty() ? " [" : ", ";
        label += std::string(Ostrel::ItemUID::key2str(key)) + " \"" + escapeText(value, true) + "\"";
    }
    return label.empty() ? label : label + "]";
}

/* The text after the indent and the key: a value or a node label. */
std::string itemText(GraphConfigItem& item, GraphConfigNode const* node)
{
    if (node)
        return nodeLabel(*node);
    if (item.type == Ostrel::ITEM_INT_ATTRIBUTE) {
        int value = 0;
        if (item.getValue(value) == OSTREL_OK)
            return " = " + std::to_string(value) + " (int)";
    } else if (item.type == Ostrel::ITEM_STR_ATTRIBUTE) {
        std::string value;
        if (item.getValue(value) == OSTREL_OK)
            return " = \"" + escapeText(value, true) + "\"";
    }
    return " (item of type " + std::to_string(static_cast<int>(item.type)) + ")";
}

/* Depth-first, in container order. The walk keeps its own stack: a
 * hostile document may nest deeper than the call stack would allow. */
void printTree(GraphConfigNode const& root)
{
    struct Frame {
        GraphConfigNode const* node;
        GraphConfigNode::const_iterator next;
    };
    std::vector<Frame> stack{{&root, root.begin()}};
    std::string line;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->end()) {
            stack.pop_back();
            continue;
        }
        auto const key = frame.next->first;
        GraphConfigItem* const item = frame.next->second;
        ++frame.next;
        if (!item)
            continue;
        auto const* child = item->type == Ostrel::ITEM_NODE ? dynamic_cast<GraphConfigNode const*>(item) : nullptr;

        line.assign(2 * (stack.size() - 1), ' ');
        line += escapeText(Ostrel::ItemUID::key2str(key), false);
        line += itemText(*item, child);
        line += '\n';
        std::fputs(line.c_str(), stdout);

        if (child)
            stack.push_back({child, child->begin()}); /* invalidates `frame` */
    }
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
