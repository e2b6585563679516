/* ostrel list: what graph files offer, one row per graph, node type,
 * settings node and sensor mode, without the whole tree. */
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_keys.h>

#include "cli.h"
#include "commands.h"
#include "graph_inputs.h"
#include "json_output.h"
#include "pipeline_view.h"
#include "tree_read.h"

namespace ostrel_tool {
namespace {

using Ostrel::GraphConfigNode;

// Implements the list subcommand: runList parses options, substitutes the bundled sample when no
// file is named, and passes each path to listFile. listFile loads the tree, classifies it as a
// graph descriptor or graph settings, and then either appends one JSON object to an array shared
// across files or prints text tables. Descriptor rows come from graphRows and descriptorNodes,
// which feed both printDescriptor and descriptorJson. Settings rows come from the settings
// children and sensorModes, which feed printSettings and settingsJson. The cell helpers turn an
// unreadable value into "-" in text and null in JSON, so the two outputs report the same gaps.
void printListHelp()
{
    // The single %s is filled from sampleDirectoryHint, so adding another conversion to this text
    // would need another argument.
    std::printf("Usage: ostrel list [-v] [--json] [FILE...]\n"
                "\n"
                "Show what each FILE offers, told apart by its content:\n"
                "  a graph descriptor: its graphs (id, name or description, version, the\n"
                "    number of nodes its connections use and of connections), then its\n"
                "    nodes by type (a node built from a base node says which), in the order\n"
                "    the tree keeps them (stock names first, then as first met in the file);\n"
                "  graph settings: one row per settings node in file order (key, graph id,\n"
                "    sensor mode, size, fps, description), then the sensor modes.\n"
                "Without FILE, lists the bundled sample: the graph descriptor, then the\n"
                "graph settings, from %s. A FILE of '-' is read from\n"
                "standard input.\n"
                "\n"
                "Options:\n"
                "  --json         print {\"files\": [...]} instead, one object per FILE with\n"
                "                 \"path\" and \"kind\", or \"path\" and \"error\"\n"
                "  -v, --verbose  also print the library's errors and warnings on standard\n"
                "                 error; -vv adds its debug messages\n"
                "  -h, --help     print this help\n"
                "\n"
                "Exit status: 0 when every file was listed; 1 when a file could not be loaded\n"
                "or is neither kind (one line on standard error; the others are still\n"
                "listed); 2 on a usage error.\n",
                sampleDirectoryHint().c_str());
}

// Any status other than OSTREL_OK yields "-". sizeCell relies on that exact text to detect a
// missing side.
std::string intCell(GraphConfigNode const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? std::to_string(value) : "-";
}

// This is the JSON twin of intCell, with null where the text says "-", so a missing number never
// shows up as 0.
Json intJson(GraphConfigNode const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? Json(value) : Json(nullptr);
}

/* A text, or an integer's decimal text, or nothing. */
Json valueJson(GraphConfigNode const& node, uint32 key)
{
    // The integer read is tried first, so a numeric attribute comes back as its decimal text, for
    // example mode_id 2 becomes "2". textCell and the version heading then treat it like any other
    // text.
    int number = 0;
    if (node.getValue(key, number) == OSTREL_OK)
        return std::to_string(number);
    std::string text;
    return node.getValue(key, text) == OSTREL_OK ? Json(text) : Json(nullptr);
}

// Only a JSON string is shown; null from valueJson or sensorModeOf becomes "-".
std::string textCell(Json const& value)
{
    return value.is_string() ? escapeText(value.get<std::string>(), false) : "-";
}

/* "4208x3120", with '?' for a missing side, or "-" for neither. */
std::string sizeCell(GraphConfigNode const& node)
{
    // Example: width 4208 with no height gives "4208" and "-", which become "4208x?". Both missing
    // gives a plain "-".
    std::string const width = intCell(node, OSTREL_KEY_WIDTH);
    std::string const height = intCell(node, OSTREL_KEY_HEIGHT);
    if (width == "-" && height == "-")
        return "-";
    return (width == "-" ? "?" : width) + "x" + (height == "-" ? "?" : height);
}

/* --- Graph descriptor. --------------------------------------------------- */

struct GraphRow {
    // Kept as Json rather than int so that an id that cannot be read stays null instead of
    // printing as 0.
    Json id;
    std::string name;    /* `name`, else `description` */
    std::string version; /* its own, else the descriptor's */
    size_t nodes = 0;    /* distinct nodes its connections name */
    size_t connections = 0;
};

// Counts each connection child. Node count is the number of distinct node names in the sources and
// sinks, where each endpoint is cut at its first ':'.
GraphRow graphRow(GraphConfigNode const& graph, std::string const& descriptorVersion)
{
    GraphRow row;
    row.id = intJson(graph, OSTREL_KEY_ID);
    row.name = textOf(graph, OSTREL_KEY_NAME);
    // An empty name falls back to the description, so the column still has text for unnamed
    // graphs.
    if (row.name.empty())
        row.name = textOf(graph, OSTREL_KEY_DESCRIPTION);
    row.version = textOf(graph, OSTREL_KEY_VERSION);
    // The descriptor's top-level version is passed in by graphRows and is used only when this
    // graph has none of its own.
    if (row.version.empty())
        row.version = descriptorVersion;
    std::set<std::string> nodes;
    for (GraphConfigNode const* connection : childrenUnder(graph, OSTREL_KEY_CONNECTION)) {
        ++row.connections;
        // Example: source "isys:out" and sink "isys:in" both reduce to "isys" and count once. An
        // endpoint without ':' is kept whole because find returns npos.
        for (uint32 const end : {OSTREL_KEY_SOURCE, OSTREL_KEY_SINK}) {
            std::string const text = textOf(*connection, end);
            if (!text.empty())
                nodes.insert(text.substr(0, text.find(':')));
        }
    }
    row.nodes = nodes.size();
    return row;
}

struct NodeRow {
    std::string name;
    std::string type; /* its own; for a node built from a base node, the base's base_type */
    std::string base; /* the base node it is built from, empty when none */
    size_t ports = 0;
    size_t kernels = 0;
};

// Walks the nodes element in the tree's own iteration order and skips entries that asNode does not
// accept as nodes.
std::vector<NodeRow> nodeRows(GraphConfigNode const& nodes)
{
    std::vector<NodeRow> rows;
    for (auto const& entry : nodes) {
        GraphConfigNode const* const node = asNode(entry.second);
        if (!node)
            continue;
        NodeRow row;
        row.name = displayName(*node);
        row.type = textOf(*node, OSTREL_KEY_TYPE);
        row.base = textOf(*node, OSTREL_KEY_BASE_NODE);
        GraphConfigNode const* const base =
            row.base.empty() ? nullptr : childNode(nodes, Ostrel::ItemUID::str2key(row.base));
        if (row.type.empty() && base)
            row.type = textOf(*base, OSTREL_KEY_BASE_TYPE);
        /* A derived node's ports and kernels are its base node's. */
        GraphConfigNode const& parts = base && row.base != row.name ? *base : *node;
        for (auto const& part : parts) {
            GraphConfigNode const* const child = asNode(part.second);
            // Each direct child adds at most one to ports or kernels, depending on hasType;
            // children of other types are not counted.
            row.ports += child && hasType(*child, "port") ? 1 : 0;
            row.kernels += child && hasType(*child, "kernel") ? 1 : 0;
        }
        rows.push_back(row);
    }
    return rows;
}

/* Types in the order they first appear, each with its nodes in file order. */
std::vector<std::pair<std::string, std::vector<NodeRow const*>>> byType(std::vector<NodeRow> const& rows)
{
    std::vector<std::pair<std::string, std::vector<NodeRow const*>>> groups;
    for (NodeRow const& row : rows) {
        // Rows with no type share one "(no type)" group, so none are dropped from the table.
        std::string const type = row.type.empty() ? "(no type)" : row.type;
        auto group = groups.begin();
        while (group != groups.end() && group->first != type)
            ++group;
        if (group == groups.end())
            group = groups.insert(groups.end(), {type, {}});
        group->second.push_back(&row);
    }
    return groups;
}

// Reads the descriptor version once for all graphs. With no graphs element, the result is an empty
// list and only the header is printed.
std::vector<GraphRow> graphRows(GraphConfigNode const& root)
{
    std::vector<GraphRow> rows;
    std::string const version = textOf(root, OSTREL_KEY_VERSION);
    if (GraphConfigNode const* const graphs = childNode(root, OSTREL_KEY_GRAPHS)) {
        for (GraphConfigNode const* graph : childrenUnder(*graphs, OSTREL_KEY_GRAPH))
            rows.push_back(graphRow(*graph, version));
    }
    return rows;
}

// A descriptor without a nodes element yields no rows rather than failing.
std::vector<NodeRow> descriptorNodes(GraphConfigNode const& root)
{
    GraphConfigNode const* const nodes = childNode(root, OSTREL_KEY_NODES);
    return nodes ? nodeRows(*nodes) : std::vector<NodeRow>();
}

void printDescriptor(GraphConfigNode const& root)
{
    std::vector<std::vector<std::string>> rows = {{"id", "name", "version", "nodes", "connections"}};
    for (GraphRow const& graph : graphRows(root))
        rows.push_back({graph.id.is_null() ? "-" : std::to_string(graph.id.get<int>()), escapeText(graph.name, false),
                        escapeText(graph.version, false), std::to_string(graph.nodes),
                        std::to_string(graph.connections)});
    std::printf("graphs\n");
    printTable(rows, 2);

    // Held in a named vector because byType stores pointers into it, and they must stay valid
    // while the names are joined below.
    std::vector<NodeRow> const nodes = descriptorNodes(root);
    rows = {{"type", "nodes"}};
    for (auto const& group : byType(nodes)) {
        std::string names;
        for (NodeRow const* node : group.second)
            names += (names.empty() ? "" : ", ") + escapeText(node->name, false) +
                     (node->base.empty() ? "" : " (from " + escapeText(node->base, false) + ")");
        rows.push_back({escapeText(group.first, false), names});
    }
    std::printf("nodes by type\n");
    printTable(rows, 2);
}

// Mirrors the text tables, except that a missing type or base_node is null. Name and version stay
// strings even when empty.
Json descriptorJson(GraphConfigNode const& root)
{
    Json graphs = Json::array();
    for (GraphRow const& graph : graphRows(root)) {
        graphs.push_back({{"id", graph.id},
                          {"name", graph.name},
                          {"version", graph.version},
                          {"nodes", graph.nodes},
                          {"connections", graph.connections}});
    }
    Json nodes = Json::array();
    for (NodeRow const& node : descriptorNodes(root))
        nodes.push_back({{"name", node.name},
                         {"type", node.type.empty() ? Json(nullptr) : Json(node.type)},
                         {"base_node", node.base.empty() ? Json(nullptr) : Json(node.base)},
                         {"ports", node.ports},
                         {"kernels", node.kernels}});
    return {{"graphs", std::move(graphs)}, {"nodes", std::move(nodes)}};
}

/* --- Graph settings. ----------------------------------------------------- */

/* The sensor mode a settings node picks: its sensor's `mode_id`. */
Json sensorModeOf(GraphConfigNode const& settings)
{
    // Settings without a sensor child give null, which shows as "-".
    GraphConfigNode const* const sensor = childNode(settings, OSTREL_KEY_SENSOR);
    return sensor ? valueJson(*sensor, OSTREL_KEY_MODE_ID) : Json(nullptr);
}

// Takes every node child of the sensor modes element, whatever its key, in tree order. Non-node
// entries are skipped.
std::vector<GraphConfigNode const*> sensorModes(GraphConfigNode const& root)
{
    std::vector<GraphConfigNode const*> modes;
    if (GraphConfigNode const* const holder = childNode(root, OSTREL_KEY_SENSOR_MODES)) {
        for (auto const& entry : *holder) {
            if (GraphConfigNode const* const mode = asNode(entry.second))
                modes.push_back(mode);
        }
    }
    return modes;
}

void printSettings(GraphConfigNode const& root)
{
    std::vector<std::vector<std::string>> rows = {{"key", "id", "sensor mode", "size", "fps", "description"}};
    // Each settings child becomes one row in file order; a missing field shows "-" in its cell.
    for (GraphConfigNode const* settings : childrenUnder(root, OSTREL_KEY_SETTINGS))
        rows.push_back({intCell(*settings, OSTREL_KEY_KEY), intCell(*settings, OSTREL_KEY_ID),
                        textCell(sensorModeOf(*settings)), sizeCell(*settings), intCell(*settings, OSTREL_KEY_FPS),
                        escapeText(textOf(*settings, OSTREL_KEY_DESCRIPTION), false)});
    std::printf("settings\n");
    printTable(rows, 2);

    std::vector<GraphConfigNode const*> const modes = sensorModes(root);
    // Unlike the JSON, which always has a sensor_modes array, the text omits the whole section
    // when there are no modes.
    if (modes.empty())
        return;
    rows = {{"name", "size", "fps"}};
    for (GraphConfigNode const* mode : modes)
        rows.push_back({textCell(valueJson(*mode, OSTREL_KEY_NAME)), sizeCell(*mode), intCell(*mode, OSTREL_KEY_FPS)});
    std::printf("sensor modes\n");
    printTable(rows, 2);
}

// The description goes through valueJson, so an integer description becomes its decimal text here
// too.
Json settingsJson(GraphConfigNode const& root)
{
    Json settingsRows = Json::array();
    for (GraphConfigNode const* settings : childrenUnder(root, OSTREL_KEY_SETTINGS))
        settingsRows.push_back({{"key", intJson(*settings, OSTREL_KEY_KEY)},
                                {"id", intJson(*settings, OSTREL_KEY_ID)},
                                {"description", valueJson(*settings, OSTREL_KEY_DESCRIPTION)},
                                {"sensor_mode", sensorModeOf(*settings)},
                                {"width", intJson(*settings, OSTREL_KEY_WIDTH)},
                                {"height", intJson(*settings, OSTREL_KEY_HEIGHT)},
                                {"fps", intJson(*settings, OSTREL_KEY_FPS)}});
    Json modes = Json::array();
    for (GraphConfigNode const* mode : sensorModes(root))
        modes.push_back({{"name", valueJson(*mode, OSTREL_KEY_NAME)},
                         {"width", intJson(*mode, OSTREL_KEY_WIDTH)},
                         {"height", intJson(*mode, OSTREL_KEY_HEIGHT)},
                         {"fps", intJson(*mode, OSTREL_KEY_FPS)}});
    return {{"settings", std::move(settingsRows)}, {"sensor_modes", std::move(modes)}};
}

/* Lists one file; false when it could not be loaded or is neither kind. */
bool listFile(std::string const& path, LibraryMessages& messages, bool json, Json& files, bool first)
{
    LoadedGraph const graph = loadGraph(path, messages);
    // The dynamic_cast yields null when the loaded root is not a config node, and that case is
    // handled as a failure just below.
    auto const* root = dynamic_cast<GraphConfigNode const*>(graph.root.get());
    std::string cause = graph.cause;
    GraphKind const kind = root ? graphKind(*root) : GraphKind::kNeither;
    // A tree that loads but has neither shape gets a specific cause in place of the loader's.
    if (root && kind == GraphKind::kNeither)
        cause = "neither a graph descriptor (no 'graphs' or 'nodes') nor graph settings (no 'settings' element)";
    if (!root || kind == GraphKind::kNeither) {
        reportFailure(inputName(path), cause.empty() ? "the loaded tree is not a config node" : cause);
        // The error object is appended in text mode too. runList prints the array only under
        // --json.
        files.push_back({{"path", path}, {"error", cause}});
        return false;
    }
    bool const descriptor = kind == GraphKind::kDescriptor;
    // An integer version comes out as text, so the heading quotes it like any other version.
    Json const version = valueJson(*root, OSTREL_KEY_VERSION);
    if (json) {
        Json file = {{"path", path}, {"kind", descriptor ? "descriptor" : "settings"}, {"version", version}};
        // update merges the kind-specific keys (graphs and nodes, or settings and sensor_modes)
        // next to path, kind and version.
        file.update(descriptor ? descriptorJson(*root) : settingsJson(*root));
        files.push_back(std::move(file));
        return true;
    }
    // Puts a blank line before every heading except the first listed file. A failed file leaves
    // first unchanged, so no leading blank line appears.
    std::printf("%s# %s %s, version %s\n", first ? "" : "\n", descriptor ? "graph descriptor" : "graph settings",
                escapeText(inputName(path), false).c_str(),
                version.is_string() ? ("\"" + escapeText(version.get<std::string>(), true) + "\"").c_str() : "-");
    if (descriptor)
        printDescriptor(*root);
    else
        printSettings(*root);
    return true;
}

} // namespace

int runList(std::vector<std::string> const& args, CommonOptions const& global)
{
    // Copied so that the command's own flags can be added without changing the caller's options.
    CommonOptions options = global;
    std::vector<std::string> files;
    std::string error;
    if (!parseArguments(args, options, files, error))
        return usageError(error, "ostrel list");
    if (options.help) {
        printListHelp();
        return kExitOk;
    }
    if (options.version)
        return printVersion();
    // When no FILE is given, the bundled sample paths are filled in. If that fails, the command
    // stops before anything is listed.
    if (!useSampleWhenEmpty(files))
        return kExitFailure;

    LibraryMessages messages(options.verbosity);
    Json listed = Json::array();
    bool allListed = true;
    bool first = true;
    // Keeps going after a failed file, so one bad file does not hide the others. The final status
    // reflects any failure.
    for (std::string const& file : files) {
        if (listFile(file, messages, options.json, listed, first))
            first = false;
        else
            allListed = false;
    }
    if (options.json)
        printJson({{"files", std::move(listed)}});
    // Returns 1 if any file failed, even though the JSON still lists every file.
    return allListed ? kExitOk : kExitFailure;
}

} // namespace ostrel_tool
