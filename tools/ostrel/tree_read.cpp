/*
 * Reads child nodes and values out of a config tree, turning a missing or wrongly typed entry into
 * null, empty text or the caller's fallback instead of an error.
 */
#include "tree_read.h"

namespace ostrel_tool {

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;

GraphConfigNode const* asNode(GraphConfigItem const* item)
{
    // A null item, or one whose type tag is not a node, yields null.
    return item && item->type == Ostrel::ITEM_NODE ? dynamic_cast<GraphConfigNode const*>(item) : nullptr;
}

GraphConfigNode const* childNode(GraphConfigNode const& node, uint32 key)
{
    return dynamic_cast<GraphConfigNode const*>(node.getDescendant(key));
}

std::vector<GraphConfigNode const*> childrenUnder(GraphConfigNode const& node, uint32 key)
{
    std::vector<GraphConfigNode const*> children;
    // Walks every entry stored under `key`, skipping entries that are not nodes.
    auto const range = node.items().equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        if (GraphConfigNode const* const child = asNode(it->second))
            children.push_back(child);
    }
    return children;
}

std::string textOf(IGraphConfig const& node, uint32 key)
{
    std::string text;
    return node.getValue(key, text) == OSTREL_OK ? text : std::string();
}

int intOf(IGraphConfig const& node, uint32 key, int fallback)
{
    int value = fallback;
    // On any status other than OSTREL_OK the result is `fallback`, whatever getValue left in
    // `value`.
    return node.getValue(key, value) == OSTREL_OK ? value : fallback;
}

} // namespace ostrel_tool
