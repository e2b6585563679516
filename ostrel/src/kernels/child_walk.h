/* Internal: the children of one node of a kind, gathered in one pass over
 * the node's container. NodeIterator starts over from the first item on
 * every call, which makes a walk over all children quadratic; the kernel
 * lists walk the graph root, which grows with the pipeline, so they use
 * this instead. The order and the match are NodeIterator::iterateByType's.
 *
 * Only the library's own nodes can be walked: IGraphConfig has no way to
 * list children, and a host may hand over a node of its own class, which
 * has none to give here. */
#ifndef OSTREL_SRC_KERNELS_CHILD_WALK_H
#define OSTREL_SRC_KERNELS_CHILD_WALK_H

#include <vector>

#include <ostrel/graph_config.h>

#include "tree/node_read.h"

namespace Ostrel {
namespace kernels {

inline GraphConfigNode::ItemMap const* itemsOf(IGraphConfig const& node)
{
    auto const* const own = dynamic_cast<GraphConfigNode const*>(&node);
    return own ? &own->items() : nullptr;
}

inline std::vector<IGraphConfig*> childrenOfKind(IGraphConfig const& node, uint32 kind)
{
    std::vector<IGraphConfig*> children;
    GraphConfigNode::ItemMap const* const items = itemsOf(node);
    if (!items)
        return children;
    for (auto const& entry : *items) {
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
    GraphConfigNode::ItemMap const* const items = itemsOf(node);
    if (!items)
        return children;
    auto const range = items->equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->type == ITEM_NODE)
            children.push_back(static_cast<GraphConfigNode*>(it->second));
    return children;
}

} // namespace kernels
} // namespace Ostrel

#endif
