/* A result graph seen as a pipeline: its nodes in the order data flows,
 * their ports, and the links between them. `ostrel graph` prints it as
 * text and as a Graphviz digraph. The view points into the graph, which
 * must outlive it. */
#ifndef OSTREL_TOOL_PIPELINE_VIEW_H
#define OSTREL_TOOL_PIPELINE_VIEW_H

#include <string>
#include <vector>

#include <ostrel/graph_config.h>

#include "tree_read.h"

namespace ostrel_tool {

struct PipelinePort {
    Ostrel::GraphConfigNode const* node = nullptr;
    std::string name;               /* `name`, else the key it is stored under */
    int direction = 0;              /* 1 output; anything else, or none, input */
    bool enabled = true;            /* false when `enabled` is 0 */
    std::vector<std::string> peers; /* every `peer` text, in order */
};

/* A node directly below the root (the copied descriptor graph excepted). */
struct PipelineNode {
    Ostrel::GraphConfigNode const* node = nullptr;
    std::string name;                /* `name`, else the key it is stored under */
    std::string type;                /* `type`, empty when it has none */
    int execCtx = -1;                /* `exec_ctx_id`, -1 when it has none */
    std::vector<PipelinePort> ports; /* children of type port */
    std::vector<std::string> peers;  /* its own `peer` texts (virtual sinks) */
};

/* One link, oriented from the output end. An end that the `peer` text does
 * not find is null, and its text is all there is. */
struct PipelineLink {
    Ostrel::GraphConfigNode const* from = nullptr;
    Ostrel::GraphConfigNode const* to = nullptr;
    std::string fromText;
    std::string toText;
};

struct PipelineView {
    std::vector<PipelineNode> nodes; /* sources first, then downstream, then the rest */
    std::vector<PipelineLink> links; /* each link once, whichever end names it */
};

PipelineView viewPipeline(Ostrel::GraphConfigNode const& root);

/* Every `peer` text of `node`, in order. */
std::vector<std::string> peerTexts(Ostrel::GraphConfigNode const& node);

/* `name` of the node, else the text of the key it is stored under. */
std::string displayName(Ostrel::GraphConfigNode const& node);

/* "owner:port" for a port, the node's name for a node below the root. */
std::string endpointText(Ostrel::GraphConfigNode const& endpoint);

/* True when the `type` text of `node` is `type`. */
bool hasType(Ostrel::IGraphConfig const& node, const char* type);

} // namespace ostrel_tool

#endif
