/*
 * Builds the JSON of `ostrel graph --json` from a loaded result graph. pipelineJson asks
 * viewPipeline for the nodes, ports and links. It turns each node into an object with its
 * attributes, ports, kernels and nested parts, and each port carries its buffer layout from
 * portBuffers and its option lists. The graph summary and root attributes come first.
 * printTreeDocumentJson instead prints the header and then streams the whole tree through
 * printTreeJson, so the tree never becomes one Json value. In both, the header's own members stay
 * first, because ordered_json keeps insertion order.
 */
#include "graph_json.h"

#include <cstdio>
#include <string>

#include <ostrel/ostrel_keys.h>

#include "pipeline_view.h"
#include "port_details.h"

namespace ostrel_tool {

using Ostrel::GraphConfigNode;

namespace {

/* Nesting of a node's other parts (sensor stages and the like) that the
 * JSON follows, as the text print does; --tree has everything. */
constexpr int kMaxPartDepth = 4;

// Null rather than 0 when the key is missing or the library does not return OSTREL_OK, so a reader
// can tell an absent value from a zero one.
Json intOrNull(GraphConfigNode const& node, uint32 key)
{
    int value = 0;
    return node.getValue(key, value) == OSTREL_OK ? Json(value) : Json(nullptr);
}

// Null when the text cannot be read; a present but empty text stays "".
Json textOrNull(GraphConfigNode const& node, uint32 key)
{
    std::string value;
    return node.getValue(key, value) == OSTREL_OK ? Json(value) : Json(nullptr);
}

/* The node's own attributes by key text, `name`, `type` and `peer` left to
 * their own fields; an attribute held twice under one key shows the first. */
Json attributesJson(GraphConfigNode const& node)
{
    Json attributes = Json::object();
    for (auto const& entry : node) {
        // Null entries and child nodes are skipped: children show up as ports, kernels or parts
        // instead.
        if (!entry.second || entry.second->type == Ostrel::ITEM_NODE || entry.first == OSTREL_KEY_NAME ||
            entry.first == OSTREL_KEY_TYPE || entry.first == OSTREL_KEY_PEER)
            continue;
        // The numeric item key goes back to its key text, which becomes the JSON member name.
        std::string const key = Ostrel::ItemUID::key2str(entry.first);
        if (!attributes.contains(key))
            attributes[key] = attributeJson(*entry.second);
    }
    return attributes;
}

/* {"format": ["A", "B"]} of the option lists a node holds. */
Json choicesJson(GraphConfigNode const& node)
{
    Json choices = Json::object();
    // A node may hold several option lists, all under OSTREL_KEY_OPTIONS, so every entry of that
    // key is visited.
    auto const range = node.items().equal_range(OSTREL_KEY_OPTIONS);
    for (auto it = range.first; it != range.second; ++it) {
        GraphConfigNode const* const options = asNode(it->second);
        int attribute = -1;
        // The list's attribute value is itself an item key. A list without a readable,
        // non-negative one is skipped, since it has no name to file its values under.
        if (!options || options->getValue(OSTREL_KEY_ATTRIBUTE, attribute) != OSTREL_OK || attribute < 0)
            continue;
        // Assigning a fresh array means that a second list for the same attribute replaces the
        // first one's values.
        Json& values = choices[Ostrel::ItemUID::key2str(static_cast<uint32>(attribute))] = Json::array();
        // Each child node is one option, pushed in list order; entries that are not nodes, such as
        // the attribute itself, are ignored.
        for (auto const& entry : *options) {
            if (GraphConfigNode const* const option = asNode(entry.second))
                values.push_back(textOf(*option, OSTREL_KEY_VALUE));
        }
    }
    return choices;
}

// Width, height and bpp are null when the port lacks them, and an empty format is null. "buffer"
// stays null until portBuffers could resolve the allocation.
Json buffersJson(GraphConfigNode const& port, std::string const& frame)
{
    PortBuffers const buffers = portBuffers(port);
    Json allocation = nullptr;
    if (buffers.resolved) {
        Json tiles = Json::array();
        for (PortBuffers::TileStatus const& tile : buffers.tileStatus)
            tiles.push_back({{"plane", tile.plane}, {"offset", tile.offset}, {"size", tile.size}});
        Json warnings = Json::array();
        // An empty warning means there is nothing to report, so the array stays empty rather than
        // holding "".
        std::string const warning = bufferSizeWarning(frame, buffers);
        if (!warning.empty())
            warnings.push_back(warning);
        allocation = {{"format", buffers.resolvedFormat},
                      {"stride", buffers.stride},
                      {"frame_size", buffers.frameSize},
                      {"tile_status", std::move(tiles)},
                      {"warnings", std::move(warnings)}};
    }
    return {{"width", buffers.hasWidth ? Json(buffers.width) : Json(nullptr)},
            {"height", buffers.hasHeight ? Json(buffers.height) : Json(nullptr)},
            {"format", buffers.format.empty() ? Json(nullptr) : Json(buffers.format)},
            {"bpp", buffers.hasBpp ? Json(buffers.bpp) : Json(nullptr)},
            {"buffer", std::move(allocation)}};
}

Json portJson(std::string const& nodeName, PipelinePort const& port)
{
    // Direction 1 is "out" and any other value "in". "private" is true for any nonzero value and
    // false when the attribute is absent (default 0).
    Json json = {{"name", port.name},
                 {"direction", port.direction == 1 ? "out" : "in"},
                 {"enabled", port.enabled},
                 {"private", intOf(*port.node, OSTREL_KEY_PRIVATE, 0) != 0},
                 {"content_type", textOrNull(*port.node, OSTREL_KEY_CONTENT_TYPE)},
                 {"peers", port.peers}};
    // update merges width, height, format, bpp and buffer after the port's own fields. The
    // warning's frame name is the node name, a colon, then the port name.
    json.update(buffersJson(*port.node, nodeName + ":" + port.name));
    json["choices"] = choicesJson(*port.node);
    return json;
}

/* Child nodes that are neither ports nor kernels nor option lists. */
Json partsJson(GraphConfigNode const& node, int depth)
{
    // Depth starts at 0 for a node's direct parts. With kMaxPartDepth 4, a part at depth 3 gets no
    // "parts" member at all, not an empty one, so at most four levels appear.
    Json parts = Json::array();
    for (auto const& entry : node) {
        GraphConfigNode const* const child = asNode(entry.second);
        // Ports and kernels are recognised by their type, option lists by the key they sit under.
        if (!child || hasType(*child, "port") || hasType(*child, "kernel") || entry.first == OSTREL_KEY_OPTIONS)
            continue;
        Json part = {{"key", Ostrel::ItemUID::key2str(entry.first)}, {"attributes", attributesJson(*child)}};
        if (depth + 1 < kMaxPartDepth)
            part["parts"] = partsJson(*child, depth + 1);
        parts.push_back(std::move(part));
    }
    return parts;
}

// Kernels are the node's child nodes of type "kernel", in item order, named by displayName.
Json nodeJson(PipelineNode const& node)
{
    Json ports = Json::array();
    for (PipelinePort const& port : node.ports)
        ports.push_back(portJson(node.name, port));
    Json kernels = Json::array();
    for (auto const& entry : *node.node) {
        GraphConfigNode const* const kernel = asNode(entry.second);
        if (kernel && hasType(*kernel, "kernel"))
            kernels.push_back({{"name", displayName(*kernel)}, {"attributes", attributesJson(*kernel)}});
    }
    Json json = {{"name", node.name},
                 {"type", node.type.empty() ? Json(nullptr) : Json(node.type)},
                 {"exec_ctx_id", intOrNull(*node.node, OSTREL_KEY_EXEC_CTX_ID)},
                 {"stream_id", intOrNull(*node.node, OSTREL_KEY_STREAM_ID)},
                 {"attributes", attributesJson(*node.node)},
                 {"peers", node.peers},
                 {"ports", std::move(ports)},
                 {"kernels", std::move(kernels)},
                 {"parts", partsJson(*node.node, 0)}};
    /* A virtual sink has no ports; what it receives is its own. */
    json["buffers"] = node.ports.empty() ? buffersJson(*node.node, node.name) : Json(nullptr);
    return json;
}

Json graphSummaryJson(GraphConfigNode const& root)
{
    // A root without a graph element, or whose graph item is not a node, yields "graph": null.
    auto const* const graph = dynamic_cast<GraphConfigNode const*>(root.getDescendant(OSTREL_KEY_GRAPH));
    if (!graph)
        return nullptr;
    Json overrides = Json::array();
    // Every apply element becomes one override, with its target and value texts, in file order.
    auto const range = graph->items().equal_range(OSTREL_KEY_APPLY);
    for (auto it = range.first; it != range.second; ++it) {
        if (GraphConfigNode const* const apply = asNode(it->second))
            overrides.push_back(
                {{"target", textOf(*apply, OSTREL_KEY_TARGET)}, {"value", textOf(*apply, OSTREL_KEY_VALUE)}});
    }
    return {{"id", intOrNull(*graph, OSTREL_KEY_ID)},
            {"description", textOrNull(*graph, OSTREL_KEY_DESCRIPTION)},
            {"version", textOrNull(*graph, OSTREL_KEY_VERSION)},
            {"overrides", std::move(overrides)}};
}

} // namespace

// The header is copied first, so its members lead the document, followed by graph, root, nodes and
// links in that order.
Json pipelineJson(Json const& header, GraphConfigNode const& root)
{
    PipelineView const view = viewPipeline(root);
    Json document = header;
    document["graph"] = graphSummaryJson(root);
    document["root"] = attributesJson(root);
    Json& nodes = document["nodes"] = Json::array();
    for (PipelineNode const& node : view.nodes)
        nodes.push_back(nodeJson(node));
    Json& links = document["links"] = Json::array();
    for (PipelineLink const& link : view.links)
        links.push_back({{"from", link.fromText}, {"to", link.toText}, {"found", link.from && link.to}});
    return document;
}

void printTreeDocumentJson(Json const& header, GraphConfigNode const& root)
{
    // Dumped with the same two-space indent and UTF-8 replacement as printJson, so the streamed
    // document matches the built ones.
    std::string text = header.dump(2, ' ', false, Json::error_handler_t::replace);
    /* Reopen the header object to stream the tree as its last member. */
    text.erase(text.find_last_of('}'));
    // For example `{\n  "settings": 3\n}` becomes `{\n  "settings": 3`, ready for ",\n  \"items\":
    // ". An empty header "{}" leaves "{", which is why no comma is written then.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::fputs(text.c_str(), stdout);
    std::fputs(header.empty() ? "\n  \"items\": " : ",\n  \"items\": ", stdout);
    // Indent 4 puts the items two columns inside the "items" member at column 2; printTreeJson
    // closes its array at column 2.
    printTreeJson(root, 4);
    std::fputs("\n}\n", stdout);
}

} // namespace ostrel_tool
