/* Internal: small node readers for every area above the tree, so that every
 * query applies a default or compares a text the same way. */
#ifndef OSTREL_SRC_TREE_NODE_READ_H
#define OSTREL_SRC_TREE_NODE_READ_H

#include <string>

#include <ostrel/graph_config.h>
#include <ostrel/node_iterator.h>

#include "tree/key_interning.h"

namespace Ostrel {
namespace tree {

/* The integer under `key`, or `fallback` when none can be read. */
inline int readIntOr(IGraphConfig const& node, uint32 key, int fallback)
{
    int value = fallback;
    return node.getValue(key, value) == OSTREL_OK ? value : fallback;
}

/* True when the text under `key` exists and equals `expected`. */
inline bool textEquals(IGraphConfig const& node, uint32 key, char const* expected)
{
    std::string text;
    return node.getValue(key, text) == OSTREL_OK && text == expected;
}

/* True when the node's `type` text names `kind`, compared the way
 * NodeIterator::iterateByType compares; false for null and without a
 * `type`, and unlike IGraphConfig::isType it logs nothing. */
inline bool isKind(IGraphConfig const* node, uint32 kind)
{
    std::string type;
    return node && node->getValue(OSTREL_KEY_TYPE, type) == OSTREL_OK && isKeyText(kind, type);
}

/* An iterator over the children of a node the caller only reads. The
 * iterator's interface is not const, but walking never changes the node. */
inline NodeIterator readOnlyWalk(IGraphConfig const& node) { return NodeIterator(const_cast<IGraphConfig*>(&node)); }

} // namespace tree
} // namespace Ostrel

#endif
