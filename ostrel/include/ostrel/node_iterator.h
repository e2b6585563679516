/* Walks the direct children of one node by tag, key, type or attribute
 * value. The iterator counts positions, so it stays valid when the node
 * changes between calls; it goes on from where it stopped only while no
 * item has been added to the node or removed from any node since. */
#ifndef OSTREL_NODE_ITERATOR_H
#define OSTREL_NODE_ITERATOR_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <ostrel/graph_config.h>

namespace Ostrel {

class OSTREL_EXPORT NodeIterator {
public:
    explicit NodeIterator(IGraphConfig* node) : mNode(node) {}

    /* Each walking call returns the next match or, at the end, resets the
     * iterator and returns null. */
    IGraphConfig* iterateDescendants();
    IGraphConfig* iterateByUid(uint32 const& key);
    IGraphConfig* iterateNodes(uint32 const& key, std::string const& value);
    IGraphConfig* iterateByType(uint32 const& type);
    /* Back to the first position; returns null. */
    IGraphConfig* reset();

private:
    template <typename Match> IGraphConfig* walk(Match const& match);

    int32_t mIndex = 0;
    IGraphConfig* mNode;
    uint32 mTypeKey = 0;
    std::string mTypeText;
    /* The last match, at position mIndex - 1, and what the node's size and
     * the count of removals were then. */
    GraphConfigNode::const_iterator mCursor{};
    std::size_t mCursorSize = 0;
    std::uint64_t mCursorRemovals = 0;
};

} // namespace Ostrel

#endif /* OSTREL_NODE_ITERATOR_H */
