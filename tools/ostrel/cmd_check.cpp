/* ostrel check: the lint a graph author runs before committing. Every
 * settings node is built into a result graph with the library; what fails
 * is one line each. The descriptor is also searched for what would only
 * fail once some settings node reaches it. */
#include <cstdio>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_query_manager.h>
#include <ostrel/ostrel_formats.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/vo_log_common.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "check_lint.h"
#include "cli.h"
#include "commands.h"
#include "graph_inputs.h"
#include "json_output.h"
#include "pipeline_view.h"
#include "tree_read.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;

// The sample directory is put in the help text so users see where the files come from when they
// name none.
void printCheckHelp()
{
    std::printf("Usage: ostrel check [-v] [--json] [--descriptor FILE] [--settings FILE] [FILE...]\n"
                "\n"
                "Build every settings node of the graph settings into a result graph with\n"
                "the graph descriptor, in file order, and print one line per failure: the\n"
                "settings key, the library's status and its errors and warnings. Then, as\n"
                "warnings, what the descriptor and settings hold that no build may have\n"
                "reached yet:\n"
                "  - integer attributes whose number does not fit 32 bits, with the line\n"
                "    and the value the tree holds instead;\n"
                "  - settings nodes whose id names no graph of the descriptor;\n"
                "  - connections whose source or sink names no node, or no port of it;\n"
                "  - ports, option lists and settings whose format is not in the catalogue.\n"
                "And, for each result graph built, what the library answers with status OK\n"
                "that cannot be right, with the exact value beside the one given:\n"
                "  - sensor frame parameters cut to their 16- and 8-bit fields, or a\n"
                "    scaling term of 0;\n"
                "  - frame buffer sizes smaller than the image needs (odd 4:2:0 heights,\n"
                "    compressed chroma rows and strides rounded down, rows wider than the\n"
                "    stride, sizes past 32 bits);\n"
                "  - port identity codes whose pg_id or port id passes 16 bits, or that\n"
                "    two ports share;\n"
                "  - kernel records that fail for the graph (what 'ostrel kernels' asks).\n"
                "The last line counts: 'N settings, M built, K failed'.\n"
                "\n"
                "Each FILE is taken as a graph descriptor or graph settings by its content;\n"
                "what neither a FILE nor an option names is the bundled sample's, in\n"
                "%s. A FILE of '-' is read from standard input.\n"
                "\n"
                "Options:\n"
                "  --descriptor FILE  graph descriptor\n"
                "  --settings FILE    graph settings\n"
                "  --json             print {\"descriptor\", \"settings\", \"settings_count\", \"built\",\n"
                "                     \"failed\", \"results\", \"warnings\"} instead\n"
                "  -v, --verbose      also print the library's errors and warnings on standard\n"
                "                     error as they come; -vv adds its debug messages\n"
                "  -h, --help         print this help\n"
                "\n"
                "Exit status: 0 when every settings node was built (warnings do not count);\n"
                "1 when one failed or a file could not be loaded; 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

/* The outcome of building one settings node. */
struct BuildResult {
    // Also the prefix of the failure line and the subject of this build's warnings.
    std::string subject; /* "settings key 3" */
    // Meaningful only when hasKey is true; the JSON report prints null otherwise, and the same
    // holds for id and hasId.
    int key = -1;
    bool hasKey = false;
    int id = -1;
    bool hasId = false;
    // True only when nothing was thrown, the status is OK and a graph came back.
    bool built = false;
    // Stays OSTREL_OK when createGraph throws, so every reader checks `exception` before `status`.
    int status = OSTREL_OK;
    std::string exception;                          /* a value that is not a number */
    std::vector<LibraryMessages::Message> problems; /* errors and warnings while building */
    std::vector<LintFinding> findings;              /* what the built graph answers wrongly */
};

/* One finding outside the builds; it does not change the exit status. */
struct Warning {
    std::string kind;    /* "integer_cut", "unserved_settings", "connection_end", "unknown_format", or a finding's */
    std::string subject; /* what it is about */
    std::string text;
};

/* The kernel records a host asks for right after building: a graph that
 * builds but whose records fail stops a camera when it configures its
 * streams. */
void checkKernelRecords(IGraphConfig const& graph, BuildResult const& result, std::vector<LintFinding>& findings)
{
    Ostrel::VornTamsuUtils tamsu(true);
    std::string failure;
    try {
        // A status other than OK and an exception thrown while reading the graph both end up as
        // one kernel_records finding; nothing is added when the records succeed.
        ostrel_status_t const status = tamsu.initTamsuUtils(&graph);
        if (status != OSTREL_OK)
            failure = statusText(status);
    } catch (std::exception const& error) {
        failure = "a value is not a number (" + escapeText(error.what(), false) + ")";
    }
    if (failure.empty())
        return;
    std::string text = "the kernel records fail: " + failure;
    // The hint points to the kernels command only when the settings node has a key it can name.
    if (result.hasKey)
        text += "; 'ostrel -v kernels key=" + std::to_string(result.key) + "' shows the library's account";
    findings.push_back({"kernel_records", text});
}

BuildResult build(Ostrel::GraphQueryManager& manager, GraphConfigNode& settings, size_t position,
                  LibraryMessages& messages)
{
    BuildResult result;
    // A missing key or id leaves the -1 defaults and the has-flags false; the subject then falls
    // back to the 1-based position, e.g. "settings #2 (no key)".
    result.hasKey = settings.getValue(OSTREL_KEY_KEY, result.key) == OSTREL_OK;
    result.hasId = settings.getValue(OSTREL_KEY_ID, result.id) == OSTREL_OK;
    result.subject = result.hasKey ? "settings key " + std::to_string(result.key)
                                   : "settings #" + std::to_string(position) + " (no key)";
    // Cleared before building so that `problems` holds only this build's messages; lintResultGraph
    // clears the same list again, which is why `problems` is copied out first.
    messages.clear();
    IGraphConfig* raw = nullptr;
    try {
        result.status = manager.createGraph(&settings, &raw);
    } catch (std::exception const& error) {
        /* A malformed number in an override or a kernel list. */
        result.exception = error.what();
    }
    ResultGraph const graph(raw);
    // A null graph counts as not built even when the status is OK.
    result.built = result.exception.empty() && result.status == OSTREL_OK && graph;
    for (LibraryMessages::Message const& message : messages.messages()) {
        // Only errors and warnings are kept; debug, info, entry and allocation messages are
        // dropped from the report.
        if (message.level == VO_LOG_COMMON_ERROR || message.level == VO_LOG_COMMON_WARNING)
            result.problems.push_back(message);
    }
    // Lint and kernel-record checks run only on a graph that was built, since they read its
    // answers.
    if (result.built) {
        result.findings = lintResultGraph(*graph, messages);
        checkKernelRecords(*graph, result, result.findings);
    }
    return result;
}

// Example: "settings key 3: failed, <status text>: [error] ...; [warning] ...", with the list part
// left out when the library said nothing.
std::string failureLine(BuildResult const& result)
{
    std::string line = result.subject + ": failed, ";
    if (!result.exception.empty())
        line += "a value is not a number (" + escapeText(result.exception, false) + ")";
    else
        line += statusText(result.status);
    std::string said;
    for (LibraryMessages::Message const& message : result.problems)
        said += std::string(said.empty() ? "" : "; ") + "[" + levelName(message.level) + "] " +
                escapeText(message.text, false);
    return said.empty() ? line : line + ": " + said;
}

/* --- What no build may have reached. -------------------------------------- */

std::set<int> graphIds(GraphConfigNode const& descriptor)
{
    // Graphs without an integer id are left out of the set, so no settings node can count as
    // served by them.
    std::set<int> ids;
    if (GraphConfigNode const* const graphs = childNode(descriptor, OSTREL_KEY_GRAPHS)) {
        for (GraphConfigNode const* graph : childrenUnder(*graphs, OSTREL_KEY_GRAPH)) {
            int id = 0;
            if (graph->getValue(OSTREL_KEY_ID, id) == OSTREL_OK)
                ids.insert(id);
        }
    }
    return ids;
}

void checkServed(std::vector<BuildResult> const& results, std::set<int> const& ids, std::vector<Warning>& warnings)
{
    // Every settings node is compared, built or not, so a built node whose id names no graph still
    // gets a warning.
    for (BuildResult const& result : results) {
        if (!result.hasId)
            warnings.push_back({"unserved_settings", result.subject, "has no integer id, so no graph serves it"});
        else if (ids.count(result.id) == 0)
            warnings.push_back({"unserved_settings", result.subject,
                                "id " + std::to_string(result.id) + " names no graph of the descriptor"});
    }
}

/* Integer attributes whose number the load cut to 32 bits: the tree holds
 * only the cut value, so the parser's account is the one source. */
void checkCutIntegers(std::string const& path, LoadedGraph const& graph, std::vector<Warning>& warnings)
{
    std::string const subject = escapeText(inputName(path), false);
    for (Ostrel::CutInteger const& cut : graph.cutIntegers.kept) {
        std::string value = escapeText(cut.text, false);
        // The kept text may be only the start of the number; when its full length is larger, "..."
        // and the byte count are added.
        if (cut.textLength > cut.text.size())
            value += "... (" + std::to_string(cut.textLength) + " bytes)";
        std::string const where = cut.line != 0 ? "line " + std::to_string(cut.line) + ": " : "";
        warnings.push_back({"integer_cut", subject,
                            where + "<" + escapeText(cut.element, false) + "> " + escapeText(cut.attribute, false) +
                                "=\"" + value + "\" does not fit 32 bits: stored as " + std::to_string(cut.stored)});
    }
    // Attributes beyond those kept in detail are reported as one summary warning with their count.
    if (graph.cutIntegers.notKept != 0)
        warnings.push_back({"integer_cut", subject,
                            std::to_string(graph.cutIntegers.notKept) + " more integer attributes do not fit 32 bits"});
}

/* The port `port` of the descriptor node `node`, looked up in its base
 * node when it is built from one; the text says what is missing. */
bool endExists(GraphConfigNode const& nodes, std::string const& end, std::string& missing)
{
    // An end is "node" or "node:port", split at the first colon: "isa:out" names node "isa" and
    // port "out", while "isa" alone passes once the node exists.
    size_t const colon = end.find(':');
    std::string const nodeName = end.substr(0, colon);
    GraphConfigNode const* const node = childNode(nodes, Ostrel::ItemUID::str2key(nodeName));
    // An empty name, or one whose key is 0, counts as missing even if some child sits under that
    // key.
    if (nodeName.empty() || !node || Ostrel::ItemUID::str2key(nodeName) == 0) {
        missing = "no node '" + escapeText(nodeName, false) + "'";
        return false;
    }
    if (colon == std::string::npos)
        return true;
    std::string const portName = end.substr(colon + 1);
    uint32 const portKey = Ostrel::ItemUID::str2key(portName);
    // The port is searched in the node and then in the node its base_node text names, one level
    // only; a base that is not found adds nothing.
    std::string const baseName = textOf(*node, OSTREL_KEY_BASE_NODE);
    GraphConfigNode const* const base =
        baseName.empty() ? nullptr : childNode(nodes, Ostrel::ItemUID::str2key(baseName));
    bool const found = portKey != 0 && (childNode(*node, portKey) || (base && childNode(*base, portKey)));
    if (!found)
        missing = "node '" + escapeText(nodeName, false) + "' has no port '" + escapeText(portName, false) + "'";
    return found;
}

void checkConnections(GraphConfigNode const& descriptor, std::vector<Warning>& warnings)
{
    GraphConfigNode const* const graphs = childNode(descriptor, OSTREL_KEY_GRAPHS);
    GraphConfigNode const* const nodes = childNode(descriptor, OSTREL_KEY_NODES);
    // Without graphs there are no connections to check; without nodes each end is still reported,
    // with the text set just below.
    if (!graphs)
        return;
    for (GraphConfigNode const* graph : childrenUnder(*graphs, OSTREL_KEY_GRAPH)) {
        // A graph without an integer id is shown as "graph -1".
        std::string const subject = "graph " + std::to_string(intOf(*graph, OSTREL_KEY_ID, -1));
        for (GraphConfigNode const* connection : childrenUnder(*graph, OSTREL_KEY_CONNECTION)) {
            std::string const source = textOf(*connection, OSTREL_KEY_SOURCE);
            std::string const sink = textOf(*connection, OSTREL_KEY_SINK);
            std::string const label = "connection " + escapeText(source, false) + " -> " + escapeText(sink, false);
            // Source and sink are checked separately, so one connection can give two warnings.
            for (std::string const& end : {source, sink}) {
                std::string missing = "the descriptor has no 'nodes'";
                if (!nodes || !endExists(*nodes, end, missing))
                    warnings.push_back({"connection_end", subject, label + ": " + missing});
            }
        }
    }
}

bool knownFormat(std::string const& name)
{
    Ostrel::vo_format_t format;
    // Depends on the catalogue that runCheck fills before any check runs; an unfilled catalogue
    // would make every name unknown.
    return Ostrel::OstrelFormats::getFormatByName(name, format) == OSTREL_OK;
}

/* Every `format` text below `node` and every value of a format option
 * list, with the path that leads to it; the walk keeps its own stack. */
void checkFormats(GraphConfigNode const& top, std::string const& subject, std::vector<Warning>& warnings)
{
    struct Frame {
        GraphConfigNode const* node;
        std::string path;
    };
    std::vector<Frame> stack{{&top, ""}};
    while (!stack.empty()) {
        // The frame is copied before pop_back, which would otherwise leave a dangling reference.
        Frame const frame = stack.back();
        stack.pop_back();
        std::string format;
        // Any node that carries a format text is checked, whatever it is called.
        if (frame.node->getValue(OSTREL_KEY_FORMAT, format) == OSTREL_OK && !knownFormat(format))
            warnings.push_back(
                {"unknown_format", subject,
                 (frame.path.empty() ? "" : frame.path + ": ") + "unknown format '" + escapeText(format, false) + "'"});
        int attribute = -1;
        // A format option list is an `options` node whose attribute is the format key; only then
        // are the `value` texts of its children checked as format names.
        bool const formatOptions = frame.node->getUid() == OSTREL_KEY_OPTIONS &&
                                   frame.node->getValue(OSTREL_KEY_ATTRIBUTE, attribute) == OSTREL_OK &&
                                   attribute == static_cast<int>(OSTREL_KEY_FORMAT);
        std::vector<Frame> children;
        for (auto const& entry : *frame.node) {
            GraphConfigNode const* const child = asNode(entry.second);
            if (!child)
                continue;
            std::string const value = textOf(*child, OSTREL_KEY_VALUE);
            if (formatOptions && !value.empty() && !knownFormat(value))
                warnings.push_back(
                    {"unknown_format", subject,
                     frame.path + ": format option '" + escapeText(value, false) + "' is not in the catalogue"});
            std::string const name = escapeText(Ostrel::ItemUID::key2str(entry.first), false);
            /* An option's `apply` tree names nodes, not ports: its formats
             * are checked under the path that leads to it all the same. */
            children.push_back({child, frame.path.empty() ? name : frame.path + ":" + name});
        }
        /* Reversed onto the stack, so that findings come in file order. */
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void checkDescriptorFormats(GraphConfigNode const& descriptor, std::vector<Warning>& warnings)
{
    GraphConfigNode const* const nodes = childNode(descriptor, OSTREL_KEY_NODES);
    if (!nodes)
        return;
    for (auto const& entry : *nodes) {
        // Each descriptor node is walked with its own subject, so findings say which node holds
        // the bad format.
        if (GraphConfigNode const* const node = asNode(entry.second))
            checkFormats(*node, "node " + escapeText(displayName(*node), false), warnings);
    }
}

/* --- Output. -------------------------------------------------------------- */

void printReport(GraphInputs const& inputs, std::vector<BuildResult> const& results,
                 std::vector<Warning> const& warnings, size_t built)
{
    // The header names both inputs the way users gave them, with "-" shown as "standard input".
    std::printf("# descriptor %s\n# settings %s\n", escapeText(inputName(inputs.descriptorPath), false).c_str(),
                escapeText(inputName(inputs.settingsPath), false).c_str());
    for (BuildResult const& result : results) {
        // Only failed builds get a line; successful ones appear only in the final count.
        if (!result.built)
            std::printf("%s\n", failureLine(result).c_str());
    }
    for (Warning const& warning : warnings)
        std::printf("warning: %s: %s\n", warning.subject.c_str(), warning.text.c_str());
    // Failed is total minus built, so the three numbers always add up.
    std::printf("%zu settings, %zu built, %zu failed\n", results.size(), built, results.size() - built);
}

void printReportJson(GraphInputs const& inputs, std::vector<BuildResult> const& results,
                     std::vector<Warning> const& warnings, size_t built)
{
    Json resultsJson = Json::array();
    for (BuildResult const& result : results) {
        Json messages = Json::array();
        for (LibraryMessages::Message const& message : result.problems)
            messages.push_back(messageJson(message));
        // When createGraph threw, status and status_code are null and exception holds the text;
        // otherwise exception is null.
        bool const threw = !result.exception.empty();
        resultsJson.push_back({{"key", result.hasKey ? Json(result.key) : Json(nullptr)},
                               {"id", result.hasId ? Json(result.id) : Json(nullptr)},
                               {"built", result.built},
                               {"status", threw ? Json(nullptr) : Json(statusName(result.status))},
                               {"status_code", threw ? Json(nullptr) : Json(result.status)},
                               {"exception", threw ? Json(result.exception) : Json(nullptr)},
                               {"messages", std::move(messages)}});
    }
    Json warningsJson = Json::array();
    for (Warning const& warning : warnings)
        warningsJson.push_back({{"kind", warning.kind}, {"subject", warning.subject}, {"text", warning.text}});
    // The JSON keeps the raw paths, "-" included, not the display names used in text output.
    printJson({{"descriptor", inputs.descriptorPath},
               {"settings", inputs.settingsPath},
               {"settings_count", results.size()},
               {"built", built},
               {"failed", results.size() - built},
               {"results", std::move(resultsJson)},
               {"warnings", std::move(warningsJson)}});
}

} // namespace

// Help and version are answered before any file is loaded; after loading, every settings node is
// built in file order and the descriptor-wide checks run after all builds.
int runCheck(std::vector<std::string> const& args, CommonOptions const& global)
{
    SearchOptions options;
    std::string error;
    if (!parseSearchArguments(args, global, 0, options, error))
        return usageError(error, "ostrel check");
    if (options.common.help) {
        printCheckHelp();
        return kExitOk;
    }
    if (options.common.version)
        return printVersion();
    // The FILE operands land in `criteria`; loadGraphPair tells descriptor from settings by
    // content, so more than two cannot be placed.
    if (options.criteria.size() > 2)
        return usageError("at most two FILEs: a graph descriptor and graph settings", "ostrel check");

    // Collection starts before loading and lasts until return, so load and build messages are both
    // caught.
    LibraryMessages messages(options.common.verbosity);
    GraphInputs inputs;
    if (!loadGraphPair(options, options.criteria, messages, inputs))
        return kExitFailure;
    // The format catalogue must be filled before builds and before the format checks that call
    // knownFormat.
    Ostrel::OstrelFormats::initOstrelFormats();

    Ostrel::GraphQueryManager manager;
    manager.setGraphDescriptor(inputs.descriptor.root.get());
    manager.setGraphSettings(inputs.settings.root.get());
    auto* const settingsRoot = dynamic_cast<GraphConfigNode*>(inputs.settings.root.get());
    auto const* const descriptor = dynamic_cast<GraphConfigNode const*>(inputs.descriptor.root.get());
    // The walks below need both roots as config nodes; any other tree ends the command with one
    // failure line.
    if (!settingsRoot || !descriptor) {
        reportFailure("check", "the loaded trees are not config nodes");
        return kExitFailure;
    }

    std::vector<BuildResult> results;
    std::vector<Warning> warnings;
    size_t built = 0;
    // Cut-integer warnings go in first, ahead of the per-settings and descriptor warnings.
    checkCutIntegers(inputs.descriptorPath, inputs.descriptor, warnings);
    checkCutIntegers(inputs.settingsPath, inputs.settings, warnings);
    auto const range = settingsRoot->items().equal_range(OSTREL_KEY_SETTINGS);
    for (auto it = range.first; it != range.second; ++it) {
        // Only node items under the settings key are built; other items are skipped and not
        // counted.
        auto* const settings =
            it->second && it->second->type == Ostrel::ITEM_NODE ? dynamic_cast<GraphConfigNode*>(it->second) : nullptr;
        if (!settings)
            continue;
        // The position passed is the count of settings nodes handled so far plus one, so skipped
        // items leave no gaps.
        results.push_back(build(manager, *settings, results.size() + 1, messages));
        built += results.back().built ? 1 : 0;
        checkFormats(*settings, results.back().subject, warnings);
        // Findings from a built graph are copied as warnings under the build's subject; they never
        // count as failures.
        for (LintFinding const& finding : results.back().findings)
            warnings.push_back({finding.kind, results.back().subject, finding.text});
    }
    // The descriptor-wide checks run last, so their warnings follow those of each settings node.
    checkServed(results, graphIds(*descriptor), warnings);
    checkConnections(*descriptor, warnings);
    checkDescriptorFormats(*descriptor, warnings);

    if (options.common.json)
        printReportJson(inputs, results, warnings, built);
    else
        printReport(inputs, results, warnings, built);
    // With no settings nodes, 0 equals 0 and the exit status is kExitOk; any failed build gives
    // kExitFailure.
    return built == results.size() ? kExitOk : kExitFailure;
}

} // namespace ostrel_tool
