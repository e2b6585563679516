/* Internal: the children of one node of a kind, gathered in one pass over
 * the node's container. NodeIterator starts over from the first item on
 * every call, which makes a walk over all children quadratic; the kernel
 * lists walk the graph root, which grows with the pipeline, so they use
 * this instead. The order and the match are NodeIterator::iterateByType's. */
#ifndef OSTREL_SRC_KERNELS_CHILD_WALK_H
#define OSTREL_SRC_KERNELS_CHILD_WALK_H

#include <vector>

#include <ostrel/graph_config.h>

#include "tree/node_read.h"

namespace Ostrel {
namespace kernels {

inline std::vector<IGraphConfig*> childrenOfKind(IGraphConfig const& node, uint32 kind)
{
    std::vector<IGraphConfig*> children;
    for (auto const& entry : static_cast<GraphConfigNode const&>(node).items()) {
        if (entry.second->type != ITEM_NODE)
            continue;
        auto* const child = static_cast<GraphConfigNode*>(entry.second);
        if (tree::isKind(child, kind))
            children.push_back(child);
    }
    return children;
}

/* The nodes stored under `key`, in container order. */
inline std::vector<IGraphConfig*> childrenUnder(IGraphConfig const& node, uint32 key)
{
    std::vector<IGraphConfig*> children;
    auto const& items = static_cast<GraphConfigNode const&>(node).items();
    auto const range = items.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->type == ITEM_NODE)
            children.push_back(static_cast<GraphConfigNode*>(it->second));
    return children;
}

} // namespace kernels
} // namespace Ostrel

#endif
