/* Internal: the imaging nodes of a subgraph by the result-graph node they
 * stand for, in key order, so that finding the nodes of each input port is
 * one look-up instead of a pass over the whole imaging graph per port. */
#ifndef OSTREL_SRC_KERNELS_IMAGING_INDEX_H
#define OSTREL_SRC_KERNELS_IMAGING_INDEX_H

#include <map>
#include <vector>

#include <ostrel/kernel_graph_nodes.h>

namespace Ostrel {
namespace kernels {

typedef std::map<IGraphConfig const*, std::vector<ImagingNode*>> ImagingIndex;

inline ImagingIndex indexByConfig(SubGraphInfo const& subgraph)
{
    ImagingIndex index;
    for (auto const& entry : subgraph.imagingNodes)
        if (entry.second->config)
            index[entry.second->config].push_back(entry.second.get());
    return index;
}

/* The nodes standing for `config`, in key order; empty when there are none. */
inline std::vector<ImagingNode*> const& nodesOf(ImagingIndex const& index, IGraphConfig const* config)
{
    static std::vector<ImagingNode*> const none;
    auto const found = index.find(config);
    return found == index.end() ? none : found->second;
}

} // namespace kernels
} // namespace Ostrel

#endif
