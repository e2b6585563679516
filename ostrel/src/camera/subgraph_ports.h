/* Internal: the boundary ports of one subgraph found among nodes the caller
 * has already gathered. GraphCameraUtil's own port questions walk the whole
 * graph for each subgraph asked about; a generator asking about every
 * subgraph gathers the members of each once and asks here, with the same
 * answer, order and messages. */
#ifndef OSTREL_SRC_CAMERA_SUBGRAPH_PORTS_H
#define OSTREL_SRC_CAMERA_SUBGRAPH_PORTS_H

#include <vector>

#include <ostrel/graph_config.h>

namespace Ostrel {
namespace camera {

/* The ports of `direction` of `members` (the graph's children of the
 * subgraph's node type whose `key` is `value`, in graph order) that link
 * out of the subgraph; what getSubgraphPorts answers. */
ostrel_status_t subgraphPortsAmong(std::vector<IGraphConfig*> const& members, uint32 key, int value, int direction,
                                   uint32 nodeType, std::vector<IGraphConfig*>& ports);

/* The output ports of the subgraph, or, when it has none, what its
 * `sources` (the graph's children of type source, in graph order) feed
 * across its boundary; what getOutputPorts answers. */
ostrel_status_t outputPortsAmong(std::vector<IGraphConfig*> const& members, std::vector<IGraphConfig*> const& sources,
                                 uint32 key, int value, uint32 nodeType, std::vector<IGraphConfig*>& ports);

} // namespace camera
} // namespace Ostrel

#endif
