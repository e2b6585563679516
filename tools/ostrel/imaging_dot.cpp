/* The imaging graphs as DOT: what the record stage walked, with the
 * history it computed on each edge. */
#include "imaging_dot.h"

#include <cstdio>
#include <map>
#include <vector>

#include "graph_dot.h"

namespace ostrel_tool {

namespace {

/* Lines joined by DOT's centred line break, inside one quoted string. */
std::string lines(std::vector<std::string> const& texts)
{
    // dotQuoted escapes each text and its outer quotes are stripped, so the escapes survive inside
    // one shared pair. Example: {"a", "b"} gives "a\nb". An empty list gives "".
    std::string joined;
    for (std::string const& text : texts) {
        std::string const quoted = dotQuoted(text);
        joined += (joined.empty() ? "" : "\\n") + quoted.substr(1, quoted.size() - 2);
    }
    return "\"" + joined + "\"";
}

char const* shapeOf(int kind)
{
    switch (kind) {
    case Ostrel::IMAGING_KERNEL: return "box";
    case Ostrel::IMAGING_MUX: return "trapezium";
    case Ostrel::IMAGING_DEMUX: return "invtrapezium";
    case Ostrel::IMAGING_SPLIT: return "diamond";
    // Ports and any kind not listed fall back to an ellipse.
    default: return "ellipse";
    }
}

char const* kindText(int kind)
{
    switch (kind) {
    case Ostrel::IMAGING_MUX: return "mux";
    case Ostrel::IMAGING_DEMUX: return "demux";
    case Ostrel::IMAGING_SPLIT: return "split";
    case Ostrel::IMAGING_INPUT_PORT: return "input port";
    case Ostrel::IMAGING_OUTPUT_PORT: return "output port";
    // Kernels and unknown kinds get an empty line.
    default: return "";
    }
}

// Example: 1920x1080 cropped (0, 0, 0, 0) -> 960x540, the source size and crop followed by the
// size leaving the node.
std::string historyText(vo_isp_vorn_resolution_info const& h)
{
    return std::to_string(h.input_width) + "x" + std::to_string(h.input_height) + " cropped (" +
           std::to_string(h.input_crop.left) + ", " + std::to_string(h.input_crop.top) + ", " +
           std::to_string(h.input_crop.right) + ", " + std::to_string(h.input_crop.bottom) + ") -> " +
           std::to_string(h.output_width) + "x" + std::to_string(h.output_height);
}

void printNode(Ostrel::ImagingNode const& node, std::string const& key, std::string const& id)
{
    std::vector<std::string> text{key};
    std::string style = "filled";
    std::string fill = "white";
    std::string font = "black";
    // Kernels show their uuid and turn grey when disabled. Other nodes show their kind and, when
    // it is not negative, the active path.
    if (node.type == Ostrel::IMAGING_KERNEL) {
        text.push_back("uuid " + std::to_string(node.kernelValues.kernel_uuid));
        if (node.kernelValues.enable == VO_ISP_KERNEL_DISABLED) {
            fill = "grey85";
            font = "grey40";
            text.push_back("disabled");
        }
    } else {
        text.push_back(kindText(node.type));
        if (node.activePath >= 0)
            text.push_back("active " + std::to_string(node.activePath));
    }
    // The dashed style is added on top of any kind, so a disabled kernel on a disabled path is
    // both grey and dashed.
    if (node.flags & Ostrel::IMAGING_FLAG_DISABLED_PATH)
        style += ",dashed";
    std::printf("    %s [shape=%s, style=\"%s\", fillcolor=%s, fontcolor=%s, label=%s];\n", id.c_str(),
                shapeOf(node.type), style.c_str(), fill.c_str(), font.c_str(), lines(text).c_str());
}

} // namespace

void printImagingDot(Ostrel::GraphUtil const& util, std::string const& title)
{
    std::printf("digraph \"ostrel_imaging\" {\n"
                "  graph [rankdir=LR, label=%s, labelloc=t, fontname=\"Helvetica\", fontsize=12, nodesep=0.2];\n"
                "  node [fontname=\"Helvetica\", fontsize=10];\n"
                "  edge [color=\"#444444\", fontname=\"Helvetica\", fontsize=8];\n",
                lines({title}).c_str());
    // Each imaging node gets a short DOT id (n0, n1, ...) in print order across all subgraphs, so
    // edges can join nodes in different clusters.
    std::map<Ostrel::BaseGraphNode const*, std::string> ids;
    for (auto const& sg : util.subgraphs) {
        std::printf(
            "  subgraph \"cluster_%d\" {\n    label=%s;\n", sg.first,
            lines({"stream " + std::to_string(sg.first) + ": " + std::to_string(sg.second->kernelCount) + " kernels"})
                .c_str());
        for (auto const& entry : sg.second->imagingNodes) {
            // Taking ids.size() before the insertion numbers the nodes consecutively from 0.
            std::string const id = "n" + std::to_string(ids.size());
            ids[entry.second.get()] = id;
            printNode(*entry.second, entry.first, id);
        }
        std::printf("  }\n");
    }
    // A second pass, because an edge may point at a node printed in a later cluster, and every id
    // must exist before edges are written.
    for (auto const& sg : util.subgraphs) {
        for (auto const& entry : sg.second->imagingNodes) {
            Ostrel::ImagingNode const& node = *entry.second;
            for (auto const& child : node.children) {
                auto const to = ids.find(child.first);
                // Children that no cluster printed are left out rather than drawn as unnamed
                // nodes.
                if (to == ids.end())
                    continue;
                // The child's entry value keys the history leaving along that edge. Without one,
                // the label is an empty string.
                auto const leaving = node.outHistories.find(child.second);
                std::string const label =
                    leaving == node.outHistories.end() ? std::string() : historyText(leaving->second);
                std::printf("  %s -> %s [label=%s];\n", ids[&node].c_str(), to->second.c_str(), lines({label}).c_str());
            }
        }
    }
    std::printf("}\n");
}

} // namespace ostrel_tool
