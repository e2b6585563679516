/* NodeIterator and the attribute match shared with the cursor searches. */
#include <atomic>
#include <iterator>

#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/attribute_match.h"
#include "tree/item_removal.h"

namespace Ostrel {

namespace tree {

namespace {

/* Relaxed: a walk on one thread needs to see only the removals that were
 * made before the host handed it the tree, which the host's own hand-over
 * orders. */
std::atomic<std::uint64_t> gItemRemovals{0};

} // namespace

void noteItemRemoval() { gItemRemovals.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t itemRemovals() { return gItemRemovals.load(std::memory_order_relaxed); }

} // namespace tree

template <typename Match> IGraphConfig* NodeIterator::walk(Match const& match)
{
    if (!mNode) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "NodeIterator was constructed with NULL.");
        return nullptr;
    }
    auto const& items = static_cast<GraphConfigNode*>(mNode)->items();
    auto it = items.begin();
    int32_t position = 0;
    /* Items added to the node between calls move the later ones along and
     * removed ones leave the cursor dangling, so the walk goes on from the
     * cursor only when neither can have happened; else it counts its way
     * from the first position again. */
    if (mIndex > 0 && mCursorSize == items.size() && mCursorRemovals == tree::itemRemovals()) {
        it = std::next(mCursor);
        position = mIndex;
    } else {
        for (; it != items.end() && position < mIndex; ++it)
            ++position;
    }
    for (; it != items.end(); ++it, ++position) {
        if (match(it->first, *it->second)) {
            mIndex = position + 1;
            mCursor = it;
            mCursorSize = items.size();
            mCursorRemovals = tree::itemRemovals();
            return static_cast<GraphConfigNode*>(it->second);
        }
    }
    return reset();
}

IGraphConfig* NodeIterator::iterateDescendants()
{
    return walk([](uint32, GraphConfigItem const& item) { return item.type == ITEM_NODE; });
}

IGraphConfig* NodeIterator::iterateByUid(uint32 const& key)
{
    /* Only nodes are handed out; an attribute under the key is passed over. */
    return walk(
        [key](uint32 itemKey, GraphConfigItem const& item) { return itemKey == key && item.type == ITEM_NODE; });
}

IGraphConfig* NodeIterator::iterateNodes(uint32 const& key, std::string const& value)
try {
    common::Entry const entryScope;
    return walk([&key, &value](uint32, GraphConfigItem const& item) {
        return item.type == ITEM_NODE && attributeMatches(static_cast<GraphConfigNode const&>(item), key, value);
    });
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

IGraphConfig* NodeIterator::iterateByType(uint32 const& typeKey)
try {
    common::Entry const entryScope;
    if (mTypeText.empty() || mTypeKey != typeKey) {
        /* Emptied first: a text that could not be stored must not pass
         * for the new key's next time. */
        mTypeText.clear();
        mTypeText = ItemUID::key2str(typeKey);
        mTypeKey = typeKey;
    }
    return iterateNodes(OSTREL_KEY_TYPE, mTypeText);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

IGraphConfig* NodeIterator::reset()
{
    mIndex = 0;
    mTypeKey = 0;
    mTypeText.clear();
    return nullptr;
}

} // namespace Ostrel
