/* ostrel graph: builds the result graph of the first settings node that
 * matches, and prints it as a pipeline, as a full tree or as Graphviz. */
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/graph_query_manager.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "cli.h"
#include "commands.h"
#include "graph_dot.h"
#include "graph_inputs.h"
#include "graph_json.h"
#include "imaging_dot.h"
#include "json_output.h"
#include "pipeline_view.h"
#include "port_details.h"
#include "tree_print.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;

// Prints the usage text for -h/--help, before anything else is checked or loaded.
void printGraphHelp()
{
    std::printf("Usage: ostrel graph [-v] [--json] [--descriptor FILE] [--settings FILE]\n"
                "                    [--dot [--imaging] | --tree] PATH=VALUE...\n"
                "\n"
                "Build the result graph of the first settings node that satisfies every\n"
                "criterion (PATH=VALUE as in 'ostrel query') and print it:\n"
                "  (default)  the pipeline: each node with its attributes, its ports (direction,\n"
                "             peers, size, format), kernels (with their resolutions) and other\n"
                "             parts, sources first and then downstream; a source also with the\n"
                "             resolution history its stream starts from;\n"
                "  --tree     every item of the result graph, as 'ostrel dump' prints trees;\n"
                "  --dot      a Graphviz digraph: one cluster per pipeline node with its ports,\n"
                "             one edge per link, disabled ports dashed and grey, source ports\n"
                "             and sinks in shapes of their own, execution contexts by colour.\n"
                "             Draw it with: ostrel graph key=1 --dot | dot -Tpng -o graph.png\n"
                "  --dot --imaging  the imaging graph of each stream as the kernel records\n"
                "             see it: kernels, routing nodes (mux, demux, split) and ports,\n"
                "             disabled kernels grey, each edge labelled with the resolution\n"
                "             history leaving along it.\n"
                "The first lines of the default and --tree prints start with '#' and say\n"
                "which settings node and files were used.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor (default: the bundled sample's)\n"
                "  --settings FILE    graph settings (default: the bundled sample's)\n"
                "  --dot              print Graphviz DOT\n"
                "  --imaging          with --dot, the imaging graphs of the kernel records\n"
                "  --tree             print the whole result tree\n"
                "  --json             print the pipeline as JSON: {\"settings_key\", \"matches\",\n"
                "                     \"descriptor\", \"settings\", \"graph\", \"nodes\", \"links\"};\n"
                "                     with --tree, {..., \"items\"} as 'ostrel dump --json'\n"
                "  -v, --verbose      also print the library's errors and warnings on standard\n"
                "                     error; -vv adds its debug messages\n"
                "  -h, --help         print this help\n"
                "\n"
                "The bundled sample is in %s. A FILE of '-' is read from\n"
                "standard input.\n"
                "\n"
                "Exit status: 0 when the graph was built and printed; 1 when nothing matched,\n"
                "a path names a key no loaded item has, a file could not be loaded, or the\n"
                "construction failed (the library's errors and warnings are printed, then one\n"
                "line with its status); 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* "key=value ..." of the node's own attributes, texts quoted, in container
 * order; `name`, `type` and `peer` are left to the line that names the node. */
std::string attributeList(GraphConfigNode const& node)
{
    // Builds the list by appending entries, putting a space only between them.
    std::string list;
    for (auto const& entry : node) {
        // Skips null entries and child nodes, which are printed as parts, ports or kernels, along
        // with name, type and peer, which the heading line already shows.
        if (!entry.second || entry.second->type == Ostrel::ITEM_NODE || entry.first == OSTREL_KEY_NAME ||
            entry.first == OSTREL_KEY_TYPE || entry.first == OSTREL_KEY_PEER)
            continue;
        std::string value;
        // An item that attributeText cannot render is left out rather than printed empty.
        if (!attributeText(*entry.second, value))
            continue;
        // The key's text comes from key2str and is escaped; the value is used as attributeText
        // gave it.
        list += (list.empty() ? "" : " ") + escapeText(Ostrel::ItemUID::key2str(entry.first), false) + "=" + value;
    }
    return list;
}

// Indents with that many spaces; callers nest by steps of 2.
void printLine(size_t indent, std::string const& text)
{
    std::printf("%s%s\n", std::string(indent, ' ').c_str(), text.c_str());
}

/* "choices for format: A, B" of an option list. */
std::string choicesLine(GraphConfigNode const& options)
{
    // Starts at 0, but when the lookup fails or the attribute is negative the governed key prints
    // as "?".
    int attribute = 0;
    std::string const governed = options.getValue(OSTREL_KEY_ATTRIBUTE, attribute) == OSTREL_OK && attribute >= 0
                                     ? Ostrel::ItemUID::key2str(static_cast<uint32>(attribute))
                                     : "?";
    std::string values;
    // Only child nodes count, each contributing its value text; children "A" and "B" of a format
    // list give "choices for format: A, B".
    for (auto const& entry : options) {
        GraphConfigNode const* const option = asNode(entry.second);
        if (option)
            values += (values.empty() ? "" : ", ") + escapeText(textOf(*option, OSTREL_KEY_VALUE), false);
    }
    return "choices for " + escapeText(governed, false) + ": " + values;
}

/* Child nodes that are neither ports nor kernels (sensor stages and the
 * like), with their attributes; nesting is cut at a depth a person reads. */
void printParts(GraphConfigNode const& node, size_t indent, int depth)
{
    // depth counts from the caller's starting level. From printNode's call at depth 0, children at
    // depths 0 to 3 are printed; anything below a depth-3 child is replaced by one "... (see
    // --tree)" line.
    constexpr int kMaxDepth = 4;
    for (auto const& entry : node) {
        GraphConfigNode const* const child = asNode(entry.second);
        // Ports and kernels are left out here because printPort and printNode's kernel loop
        // already print them.
        if (!child || hasType(*child, "port") || hasType(*child, "kernel"))
            continue;
        // An option list becomes a single choices line and is not descended into.
        if (entry.first == OSTREL_KEY_OPTIONS) {
            printLine(indent, choicesLine(*child));
            continue;
        }
        std::string const attributes = attributeList(*child);
        printLine(indent, escapeText(Ostrel::ItemUID::key2str(entry.first), false) +
                              (attributes.empty() ? "" : ": " + attributes));
        // Recurses with two more spaces of indent while under the limit; at the limit a hint is
        // printed only if the child has anything beneath it.
        if (depth + 1 < kMaxDepth)
            printParts(*child, indent + 2, depth + 1);
        else if (child->getDescendantCount() != 0)
            printLine(indent + 2, "... (see --tree)");
    }
}

/* " -> a, b" for an output, " <- a" for an input; empty without peers. */
std::string peerArrow(int direction, std::vector<std::string> const& peers)
{
    // An empty result keeps a heading without peers free of any arrow.
    if (peers.empty())
        return std::string();
    std::string list;
    for (std::string const& peer : peers)
        list += (list.empty() ? "" : ", ") + escapeText(peer, false);
    // Only direction 1 reads as output; any other value, including the 0 that printNode defaults
    // to, gets "<-". Peers {"b", "c"} with direction 1 give " -> b, c".
    return (direction == 1 ? " -> " : " <- ") + list;
}

void printPort(PipelinePort const& port)
{
    // Uses the same rule: 1 is out, anything else is in.
    std::string flags = port.direction == 1 ? "out" : "in";
    if (!port.enabled)
        flags += ", disabled";
    // The private flag is shown only when the attribute is non-zero; a missing attribute counts as
    // 0.
    if (intOf(*port.node, OSTREL_KEY_PRIVATE, 0) != 0)
        flags += ", private";
    std::string const content = textOf(*port.node, OSTREL_KEY_CONTENT_TYPE);
    // The pixel_data content type is not shown; any other non-empty type is appended.
    if (!content.empty() && content != "pixel_data")
        flags += ", " + escapeText(content, false);
    printLine(2, "port " + escapeText(port.name, false) + ": " + flags + peerArrow(port.direction, port.peers));
    // Detail lines go four spaces deep, under the port's own line.
    for (std::string const& detail : portDetailLines(*port.node))
        printLine(4, escapeText(detail, false));
    // Only entries keyed options become choices lines; other children of the port are not printed
    // here.
    for (auto const& entry : port.node->items()) {
        GraphConfigNode const* const options = asNode(entry.second);
        if (options && entry.first == OSTREL_KEY_OPTIONS)
            printLine(4, choicesLine(*options));
    }
}

/* Where the stream starts for the kernel records: the frame at the source,
 * what is cropped before the pipeline (in the source's pixels) and the
 * frame that arrives. */
std::string sourceHistoryLine(GraphConfigNode const& source)
{
    // Zero-initialised; when the library call fails, the line shows the status text instead of any
    // numbers.
    vo_isp_vorn_resolution_info history{};
    int const status = Ostrel::VornTamsuUtils::sourceGetResolutionHistory(history, source);
    if (status != OSTREL_OK)
        return "resolution history: none (" + statusText(status) + ")";
    vo_rectangle const& crop = history.input_crop;
    // Prints something like "1920x1080, crop left 0 top 0 right 0 bottom 0, arrives as 1920x1080",
    // with the numbers in the order the record holds them.
    return "resolution history: " + std::to_string(history.input_width) + "x" + std::to_string(history.input_height) +
           ", crop left " + std::to_string(crop.left) + " top " + std::to_string(crop.top) + " right " +
           std::to_string(crop.right) + " bottom " + std::to_string(crop.bottom) + ", arrives as " +
           std::to_string(history.output_width) + "x" + std::to_string(history.output_height);
}

void printNode(PipelineNode const& node)
{
    // "name (type)", or "(no type)" when the type is empty, followed by the arrow built from the
    // node's own direction attribute.
    std::string heading =
        escapeText(node.name, false) + " (" + (node.type.empty() ? "no type" : escapeText(node.type, false)) + ")";
    heading += peerArrow(intOf(*node.node, OSTREL_KEY_DIRECTION, 0), node.peers);
    // A blank line before each node keeps the node blocks apart.
    std::printf("\n");
    printLine(0, heading);
    std::string const attributes = attributeList(*node.node);
    if (!attributes.empty())
        printLine(2, attributes);
    // Only nodes of type "source" get a resolution history line.
    if (node.type == "source")
        printLine(2, sourceHistoryLine(*node.node));
    // A node with no ports gets its own detail lines at indent 2 instead of per-port ones.
    if (node.ports.empty()) {
        for (std::string const& detail : portDetailLines(*node.node))
            printLine(2, escapeText(detail, false));
    }
    for (PipelinePort const& port : node.ports)
        printPort(port);
    // Only direct children of type "kernel" are listed, each with its attributes; deeper ones
    // appear through printParts.
    for (auto const& entry : *node.node) {
        GraphConfigNode const* const kernel = asNode(entry.second);
        if (!kernel || !hasType(*kernel, "kernel"))
            continue;
        printLine(2, "kernel " + escapeText(displayName(*kernel), false) + ": " + attributeList(*kernel));
        /* Its resolution elements: what it crops and delivers. */
        printParts(*kernel, 4, 1);
    }
    // Remaining parts come last, after ports and kernels, starting from depth 0.
    printParts(*node.node, 2, 0);
}

/* A buffer size the library wrapped or rounded is printed as it answers,
 * so the prints keep showing what a host gets; the true size goes to
 * standard error, where a script looking for trouble finds it. */
void warnAboutBufferSizes(PipelineView const& view, int settingsKey)
{
    // Nothing is printed when bufferSizeWarning returns an empty string; warnings go to standard
    // error so standard output stays the same with or without them.
    auto const warn = [settingsKey](std::string const& frame, Ostrel::IGraphConfig const& holder) {
        std::string const warning = bufferSizeWarning(frame, portBuffers(holder));
        if (!warning.empty())
            std::fprintf(stderr, "ostrel: warning: settings key %d: %s\n", settingsKey,
                         escapeText(warning, false).c_str());
    };
    // A node without ports is checked as a whole under its own name; otherwise each port is
    // checked, labelled "node:port".
    for (PipelineNode const& node : view.nodes) {
        if (node.ports.empty())
            warn(node.name, *node.node);
        for (PipelinePort const& port : node.ports)
            warn(node.name + ":" + port.name, *port.node);
    }
}

/* The descriptor graph's id, description, version and overrides. */
void printGraphSummary(GraphConfigNode const& root)
{
    // When the graph child is missing or is not a node, the graph line and overrides are skipped
    // and only the root attributes are printed.
    auto const* const graph = dynamic_cast<GraphConfigNode const*>(root.getDescendant(OSTREL_KEY_GRAPH));
    if (graph) {
        // The id prints as -1 when the graph has none.
        std::string line = "graph " + std::to_string(intOf(*graph, OSTREL_KEY_ID, -1));
        std::string const description = textOf(*graph, OSTREL_KEY_DESCRIPTION);
        if (!description.empty())
            line += " \"" + escapeText(description, true) + "\"";
        line += ", version \"" + escapeText(textOf(*graph, OSTREL_KEY_VERSION), true) + "\"";
        printLine(0, line);
        // Every apply entry under the graph, found through the multimap's equal_range, becomes one
        // override line in container order.
        auto const range = graph->items().equal_range(OSTREL_KEY_APPLY);
        for (auto it = range.first; it != range.second; ++it) {
            GraphConfigNode const* const apply = asNode(it->second);
            if (apply)
                printLine(2, "override " + escapeText(textOf(*apply, OSTREL_KEY_TARGET), false) + " = " +
                                 escapeText(textOf(*apply, OSTREL_KEY_VALUE), false));
        }
    }
    std::string const attributes = attributeList(root);
    if (!attributes.empty())
        printLine(2, "root: " + attributes);
}

} // namespace

int runGraph(std::vector<std::string> const& args, CommonOptions const& global)
{
    SearchOptions options;
    std::string error;
    // Accepts --dot, --tree and --imaging on top of the shared search options.
    if (!parseSearchArguments(args, global, kFlagDot | kFlagTree | kFlagImaging, options, error))
        return usageError(error, "ostrel graph");
    if (options.common.help) {
        printGraphHelp();
        return kExitOk;
    }
    if (options.common.version)
        return printVersion();
    // The combinations are checked in this order, and only the first conflict found is reported.
    if ((options.flags & kFlagDot) && (options.flags & kFlagTree))
        return usageError("--dot and --tree exclude each other", "ostrel graph");
    if ((options.flags & kFlagDot) && options.common.json)
        return usageError("--dot and --json exclude each other", "ostrel graph");
    if ((options.flags & kFlagImaging) && !(options.flags & kFlagDot))
        return usageError("--imaging goes with --dot", "ostrel graph");
    std::vector<Criterion> criteria;
    // Criteria are parsed before any file is loaded, so a malformed PATH=VALUE is a usage error
    // (status 2); whether a path's keys exist can only be checked after loading, in
    // resolveCriteria, and fails with status 1.
    if (!parseCriteria(options.criteria, criteria, error))
        return usageError(error, "ostrel graph");
    if (criteria.empty())
        return usageError("no PATH=VALUE given", "ostrel graph");

    LibraryMessages messages(options.common.verbosity);
    GraphInputs inputs;
    if (!loadGraphInputs(options, messages, inputs))
        return kExitFailure;
    if (!resolveCriteria(criteria, error)) {
        std::fprintf(stderr, "ostrel: graph: %s\n", error.c_str());
        return kExitFailure;
    }

    Ostrel::GraphQueryManager manager;
    std::vector<IGraphConfig*> matches;
    /* A graph is built from one settings node, so every criterion counts. */
    if (!searchSettings(inputs, criteria, true, manager, messages, matches))
        return kExitFailure;
    // A failed build, or a result that is not a node, leaves root null and the command exits with
    // status 1.
    ResultGraph graph = buildResultGraph(manager, matches.front(), messages, options.common.verbosity > 0, "graph");
    auto const* root = dynamic_cast<GraphConfigNode const*>(graph.get());
    if (!root)
        return kExitFailure;

    // The imaging graphs come from the kernel generator's output, so this path skips the pipeline
    // view and the buffer-size warnings.
    if (options.flags & kFlagImaging) {
        Ostrel::GraphUtil util;
        std::string const subject =
            "graph: settings key " + std::to_string(intOf(*matches.front(), OSTREL_KEY_KEY, -1));
        if (!runKernelGenerator(util, graph.get(), messages, options.common.verbosity > 0, subject))
            return kExitFailure;
        printImagingDot(util, dotTitle(*root) + " - imaging graphs");
        return kExitOk;
    }
    // Buffer-size warnings accompany the default, --dot and pipeline JSON outputs, but not --tree.
    if (!(options.flags & kFlagTree))
        warnAboutBufferSizes(viewPipeline(*root), intOf(*matches.front(), OSTREL_KEY_KEY, -1));
    if (options.flags & kFlagDot) {
        printDot(viewPipeline(*root), dotTitle(*root));
        return kExitOk;
    }
    // --tree and the pipeline print share one JSON header, which carries the raw paths rather than
    // inputName.
    if (options.common.json) {
        Json const header = {{"settings_key", intOf(*matches.front(), OSTREL_KEY_KEY, -1)},
                             {"matches", matches.size()},
                             {"criteria", criteriaText(criteria)},
                             {"descriptor", inputs.descriptorPath},
                             {"settings", inputs.settingsPath}};
        if (options.flags & kFlagTree)
            printTreeDocumentJson(header, *root);
        else
            printJson(pipelineJson(header, *root));
        return kExitOk;
    }
    // With a single match the line says "the first of 1 match".
    std::printf("# result graph of settings key %d: the first of %zu match%s for '%s'\n",
                intOf(*matches.front(), OSTREL_KEY_KEY, -1), matches.size(), matches.size() == 1 ? "" : "es",
                escapeText(criteriaText(criteria), false).c_str());
    // File names pass through inputName in the text header.
    std::printf("# descriptor %s\n# settings %s\n", escapeText(inputName(inputs.descriptorPath), false).c_str(),
                escapeText(inputName(inputs.settingsPath), false).c_str());
    if (options.flags & kFlagTree) {
        printTree(*root);
        return kExitOk;
    }
    // Prints the graph summary, then each pipeline node as a block, in the order viewPipeline
    // returns them.
    printGraphSummary(*root);
    for (PipelineNode const& node : viewPipeline(*root).nodes)
        printNode(node);
    return kExitOk;
}

} // namespace ostrel_tool
