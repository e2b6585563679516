/* Internal: what the subgraph analysis looks up once per subgraph, gathered
 * in one pass per `init`. Asking the graph itself for each subgraph (its
 * members among all outer nodes, its output ports among all children of
 * the root, its connections among all connections) made the analysis
 * quadratic in the number of subgraphs; with this index each subgraph
 * costs what it holds. Visit order, results and messages stay those of the
 * per-subgraph questions. */
#ifndef OSTREL_SRC_KERNELS_SUBGRAPH_INDEX_H
#define OSTREL_SRC_KERNELS_SUBGRAPH_INDEX_H

#include <map>
#include <string>
#include <vector>

#include <ostrel/graph_util.h>

namespace Ostrel {
namespace kernels {

/* One connection of the graph with its two end texts, read once. */
struct ConnectionEnds {
    IGraphConfig* connection = nullptr;
    std::string source;
    std::string sink;
};

/* The connections in graph order, and the positions of those leaving and
 * entering each node (by the node part of the end text). */
struct ConnectionIndex {
    std::vector<ConnectionEnds> all;
    std::map<std::string, std::vector<size_t>> fromNode;
    std::map<std::string, std::vector<size_t>> intoNode;

    void add(IGraphConfig& connection);
};

/* The node part of a "node:port" text (all of it without a colon). */
inline std::string nodePart(std::string const& text) { return text.substr(0, text.find(':')); }

/* The connections between two imaging nodes of `subgraph`, linked into its
 * imaging graph; `candidates` are positions in `index.all`, ascending, and
 * must include every connection whose source names one of them. */
ostrel_status_t linkInterPgConnections(SubGraphInfo& subgraph, ConnectionIndex const& index,
                                       std::vector<size_t> const& candidates);

/* What collectPgInnerGraph and addImagingLink do, with the program
 * group's name given: a group's getName searches the whole root, so the
 * analysis looks the names up once for all groups. */
ostrel_status_t collectGroupInnerGraph(GraphUtil& util, SubGraphInfo& subgraph, IGraphConfig& pg,
                                       std::string const& pgName);
ostrel_status_t addGroupLink(GraphUtil const& util, SubGraphInfo& subgraph, IGraphConfig& klink, IGraphConfig& pg,
                             std::string const& pgName);

/* The name (getName) of every node child of `node`, from one pass. */
std::map<IGraphConfig const*, std::string> childNames(IGraphConfig const& node);

} // namespace kernels
} // namespace Ostrel

#endif
