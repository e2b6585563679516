/* Internal: does a child node hold `value` under `key`? Shared by the
 * iterator and the deprecated cursor searches. */
#ifndef OSTREL_SRC_TREE_ATTRIBUTE_MATCH_H
#define OSTREL_SRC_TREE_ATTRIBUTE_MATCH_H

#include <ostrel/graph_config.h>

namespace Ostrel {

/* Items under `key` are tried in order; the first one of the wrong kind
 * ends the search without a match. */
template <typename Value> bool attributeMatches(GraphConfigNode const& node, uint32 key, Value const& value)
{
    auto const range = node.items().equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        Value held{};
        if (it->second->getValue(held) != OSTREL_OK)
            return false;
        if (held == value)
            return true;
    }
    return false;
}

} // namespace Ostrel

#endif
