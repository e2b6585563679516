/*
 * Writes a PipelineView as Graphviz DOT text. printDot emits the graph header, then each pipeline
 * node through printNode (a single box when it has no ports, otherwise a cluster holding one node
 * per port), then one edge per link, then a legend of the contexts seen. One Identifiers object is
 * shared by all these steps, so an endpoint keeps the same quoted id wherever it is referenced and
 * no two ids collide. Nodes are printed before links so that linkEnd finds port ids already
 * registered and adds plaintext nodes only for ends drawn nowhere else. All text goes through
 * dotEscaped.
 */
#include "graph_dot.h"

#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <ostrel/ostrel_keys.h>

#include "port_details.h"
#include "tree_read.h"

namespace ostrel_tool {

using Ostrel::GraphConfigNode;

namespace {

/* Length of the valid UTF-8 sequence at `text[at]`, 0 when it is not one. */
size_t utf8Length(std::string const& text, size_t at)
{
    // Bytes are read as unsigned so that comparisons with 0x80 and above work whatever the
    // signedness of char.
    auto const byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(at);
    size_t length = 0;
    // low and high bound only the second byte; any later continuation byte uses the full 0x80–0xBF
    // range. Leads 0x80–0xC1 and 0xF5–0xFF reach the else branch and give 0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  /* no overlong forms */
        high = lead == 0xED ? 0x9F : 0xBF; /* no surrogates */
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // A 0xF0 lead needs a second byte of at least 0x90, which excludes overlong forms. A 0xF4
        // lead needs one of at most 0x8F, which keeps code points at or below U+10FFFF.
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so no byte past the end is read.
    // Example: "é" is C3 A9; lead C3 gives length 2, and A9 lies in 80..BF, so the result is 2.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

/* The inside of a quoted string, without the quotes. */
std::string dotEscaped(std::string const& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto const c = static_cast<unsigned char>(text[i]);
        // A valid multibyte sequence is copied whole. A bad lead becomes one '?' and the scan
        // advances by one byte, so ASCII that follows it is kept.
        if (c >= 0x80) {
            size_t const length = utf8Length(text, i);
            out += length ? text.substr(i, length) : "?";
            i += length ? length : 1;
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        // Control bytes and DEL become '?', so a tab or newline in a name cannot break the quoted
        // DOT string.
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
        ++i;
    }
    return out;
}

/* Label lines joined by DOT's centred line break. */
std::string label(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += (text.empty() ? "" : "\\n") + dotEscaped(line);
    return "\"" + text + "\"";
}

/* Light fills, one per execution context; nodes outside every context get
 * a neutral grey. */
std::string contextColour(int context)
{
    static const char* const kPalette[] = {"#cfe2f3", "#d9ead3", "#fff2cc", "#f4cccc", "#d9d2e9", "#fce5cd"};
    if (context < 0)
        return "#eeeeee";
    // Contexts wrap modulo the six colours: ctx 7 gets the same fill as ctx 1.
    return kPalette[static_cast<unsigned>(context) % (sizeof kPalette / sizeof kPalette[0])];
}

int readInt(GraphConfigNode const& node, uint32 key, int fallback)
{
    int value = fallback;
    // value starts as the fallback, and any status other than OSTREL_OK also yields the fallback.
    return node.getValue(key, value) == OSTREL_OK ? value : fallback;
}

/* Unique DOT identifiers, made from the endpoint's own text so that the
 * file stays readable. */
class Identifiers {
public:
    // A known non-null endpoint returns its cached id. Null endpoints are never cached, so every
    // call with nullptr makes a fresh id. Uniqueness is checked on the raw text before escaping
    // and quoting: "in" twice gives "in", then "in#2".
    std::string of(GraphConfigNode const* endpoint, std::string const& text)
    {
        auto const known = mByEndpoint.find(endpoint);
        if (endpoint && known != mByEndpoint.end())
            return known->second;
        std::string id = text;
        // insert fails when the text is already taken; suffixes count up from 2 until one is free.
        for (int suffix = 2; !mUsed.insert(id).second; ++suffix)
            id = text + "#" + std::to_string(suffix);
        id = "\"" + dotEscaped(id) + "\"";
        if (endpoint)
            mByEndpoint[endpoint] = id;
        return id;
    }
    // Lets linkEnd tell an endpoint already drawn from one that still needs a node of its own.
    bool has(GraphConfigNode const* endpoint) const { return mByEndpoint.count(endpoint) != 0; }

private:
    // Keyed by pointer identity, not by text; mUsed holds the unescaped texts of every id handed
    // out, legend ids included.
    std::map<GraphConfigNode const*, std::string> mByEndpoint;
    std::set<std::string> mUsed;
};

/* The context a node is drawn in: its own, or for a virtual sink without
 * one the context of the node that feeds it. */
int drawnContext(PipelineNode const& node, PipelineView const& view)
{
    // A node that has a context of its own, or any node that is not a sink, keeps its own context,
    // even when that is -1.
    if (node.execCtx >= 0 || node.type != "sink")
        return node.execCtx;
    for (PipelineLink const& link : view.links) {
        if (link.to != node.node || !link.from)
            continue;
        // The first feeding link whose source port's ancestor has an execution context id decides.
        // Links with no source end are skipped; -1 results when none qualifies.
        auto const* const owner = static_cast<GraphConfigNode const*>(link.from->getAncestor());
        int context = -1;
        if (owner && owner->getValue(OSTREL_KEY_EXEC_CTX_ID, context) == OSTREL_OK)
            return context;
    }
    return -1;
}

/* "source, ctx 0, stream 1" for a cluster or node label. */
std::string kindLine(PipelineNode const& node)
{
    // Example: type "source", ctx 0, stream 1 gives "source, ctx 0, stream 1". An empty type reads
    // "node", and negative values are left out.
    std::string line = node.type.empty() ? "node" : node.type;
    if (node.execCtx >= 0)
        line += ", ctx " + std::to_string(node.execCtx);
    int const stream = readInt(*node.node, OSTREL_KEY_STREAM_ID, -1);
    if (stream >= 0)
        line += ", stream " + std::to_string(stream);
    return line;
}

void printPortNode(std::FILE* out, PipelinePort const& port, bool inSource, std::string const& id)
{
    std::vector<std::string> lines = {port.name + (port.enabled ? "" : " (disabled)")};
    for (std::string const& detail : portDetailLines(*port.node))
        lines.push_back(detail);
    std::string content;
    // Content of "pixel_data" is left off the label; any other content type is shown as its own
    // line.
    if (port.node->getValue(OSTREL_KEY_CONTENT_TYPE, content) == OSTREL_OK && content != "pixel_data")
        lines.push_back(content);
    /* The arrow-tipped shape of a source port takes the default margin out
     * of the text; a wider one keeps the longest line inside it. */
    std::fprintf(out, "    %s [label=%s, shape=%s, style=\"%s\"%s];\n", id.c_str(), label(lines).c_str(),
                 inSource ? "cds, margin=\"0.3,0.1\"" : "box",
                 port.enabled ? "rounded,filled" : "rounded,filled,dashed",
                 port.enabled ? "" : ", color=grey60, fontcolor=grey60");
}

// Records the drawn context for the legend. A portless node is one box: an inverted house shape
// for sinks, dashed otherwise. A node with ports becomes "cluster_<index>"; the index keeps
// cluster names unique even when node names repeat.
void printNode(std::FILE* out, PipelineNode const& node, PipelineView const& view, size_t index, Identifiers& ids,
               std::set<int>& contexts)
{
    int const context = drawnContext(node, view);
    contexts.insert(context);
    std::string const fill = contextColour(context);
    if (node.ports.empty()) {
        std::vector<std::string> lines = {node.name, kindLine(node)};
        for (std::string const& detail : portDetailLines(*node.node))
            lines.push_back(detail);
        bool const sink = node.type == "sink";
        std::fprintf(out, "  %s [label=%s, shape=%s, style=\"%s\", fillcolor=\"%s\"];\n",
                     ids.of(node.node, node.name).c_str(), label(lines).c_str(), sink ? "invhouse" : "box",
                     sink ? "filled" : "filled,dashed", fill.c_str());
        return;
    }
    bool const source = node.type == "source";
    std::fprintf(out, "  subgraph \"cluster_%zu\" {\n", index);
    std::fprintf(out, "    label=%s;\n", label({node.name, kindLine(node)}).c_str());
    std::fprintf(out, "    style=\"%s\"; fillcolor=\"%s\"; color=\"%s\";\n",
                 source ? "filled,rounded,bold" : "filled,rounded", fill.c_str(), source ? "#333333" : "#888888");
    // Port ids come from endpointText and are cached by port, so links that reach the same port
    // reuse the same id.
    for (PipelinePort const& port : node.ports)
        printPortNode(out, port, source, ids.of(port.node, endpointText(*port.node)));
    std::fprintf(out, "  }\n");
}

/* The DOT id of one end of a link; ends drawn nowhere else (a peer text
 * that finds nothing, or a node that is no port) get a node of their own. */
std::string linkEnd(std::FILE* out, GraphConfigNode const* end, std::string const& text, Identifiers& ids)
{
    // An end already drawn reuses its id, and `text` is then ignored.
    if (end && ids.has(end))
        return ids.of(end, text);
    // A missing end gets a "?" prefix and is never cached. Two links to a missing "x" therefore
    // draw two red nodes, "?x" and "?x#2".
    std::string const id = ids.of(end, end ? text : "?" + text);
    if (end)
        std::fprintf(out, "  %s [label=%s, shape=plaintext];\n", id.c_str(), label({text}).c_str());
    else
        std::fprintf(out, "  %s [label=%s, shape=plaintext, fontcolor=red];\n", id.c_str(),
                     label({text, "(not found)"}).c_str());
    return id;
}

// A port without an enabled key reads as 1, so only an explicit 0 counts as disabled.
bool isDisabledPort(GraphConfigNode const* end) { return end && readInt(*end, OSTREL_KEY_ENABLED, 1) == 0; }

void printLegend(std::FILE* out, std::set<int> const& contexts, Identifiers& ids)
{
    std::fprintf(out, "  subgraph \"cluster_legend\" {\n"
                      "    label=\"execution contexts\"; style=dashed; color=grey60;\n");
    // The set iterates in ascending order, so "none" (-1) is listed first.
    for (int const context : contexts) {
        std::string const name = context < 0 ? "none" : "ctx " + std::to_string(context);
        // Legend ids go through the same Identifiers with a null endpoint, so they cannot clash
        // with node or port ids.
        std::fprintf(out, "    %s [label=\"%s\", shape=box, style=filled, fillcolor=\"%s\"];\n",
                     ids.of(nullptr, "legend " + name).c_str(), name.c_str(), contextColour(context).c_str());
    }
    std::fprintf(out, "  }\n");
}

} // namespace

std::string dotTitle(GraphConfigNode const& root)
{
    // With no graph element, the title names only the settings key (-1 when the key is absent).
    std::string title = "settings key " + std::to_string(intOf(root, OSTREL_KEY_KEY, -1));
    auto const* graph = root.getDescendant(OSTREL_KEY_GRAPH);
    if (graph) {
        title = "graph " + std::to_string(intOf(*graph, OSTREL_KEY_ID, -1)) + ", " + title;
        std::string const description = textOf(*graph, OSTREL_KEY_DESCRIPTION);
        if (!description.empty())
            title += ": " + description;
        std::string const version = textOf(*graph, OSTREL_KEY_VERSION);
        if (!version.empty())
            title += " (" + version + ")";
    }
    return title;
}

std::string dotQuoted(std::string const& text) { return "\"" + dotEscaped(text) + "\""; }

// The output order is header, nodes, links, then legend; linkEnd relies on the nodes having been
// printed first.
void printDot(PipelineView const& view, std::string const& title, std::FILE* out)
{
    std::fprintf(out,
                 "digraph \"ostrel\" {\n"
                 "  graph [rankdir=LR, label=%s, labelloc=t, fontname=\"Helvetica\", fontsize=12, nodesep=0.2];\n"
                 "  node [fontname=\"Helvetica\", fontsize=10, fillcolor=white];\n"
                 "  edge [color=\"#444444\"];\n",
                 label({title}).c_str());
    Identifiers ids;
    std::set<int> contexts;
    for (size_t index = 0; index < view.nodes.size(); ++index)
        printNode(out, view.nodes[index], view, index, ids, contexts);
    for (PipelineLink const& link : view.links) {
        std::string const from = linkEnd(out, link.from, link.fromText, ids);
        std::string const to = linkEnd(out, link.to, link.toText, ids);
        std::string style;
        // A missing end takes precedence over a disabled port: that edge is red and dashed.
        if (!link.from || !link.to)
            style = " [style=dashed, color=red]";
        else if (isDisabledPort(link.from) || isDisabledPort(link.to))
            style = " [style=dashed, color=grey60]";
        std::fprintf(out, "  %s -> %s%s;\n", from.c_str(), to.c_str(), style.c_str());
    }
    // contexts is empty only when the view has no nodes, and then no legend is drawn.
    if (!contexts.empty())
        printLegend(out, contexts, ids);
    std::fprintf(out, "}\n");
}

} // namespace ostrel_tool
