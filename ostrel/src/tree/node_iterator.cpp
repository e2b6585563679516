/* NodeIterator and the attribute match shared with the cursor searches. */
#include <ostrel/node_iterator.h>

#include "common/log.h"
#include "tree/attribute_match.h"

namespace Ostrel {

template <typename Match> IGraphConfig* NodeIterator::walk(Match const& match)
{
    if (!mNode) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "NodeIterator was constructed with NULL.");
        return nullptr;
    }
    /* Start over from the first position every call, so that items added
     * to the node between calls never leave a dangling cursor. */
    auto const& items = static_cast<GraphConfigNode*>(mNode)->items();
    auto it = items.begin();
    int32_t position = 0;
    for (; it != items.end() && position < mIndex; ++it)
        ++position;
    for (; it != items.end(); ++it, ++position) {
        if (match(it->first, *it->second)) {
            mIndex = position + 1;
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
    return walk([key](uint32 itemKey, GraphConfigItem const& item) {
        return itemKey == key && item.type == ITEM_NODE;
    });
}

IGraphConfig* NodeIterator::iterateNodes(uint32 const& key, std::string const& value)
{
    return walk([&key, &value](uint32, GraphConfigItem const& item) {
        return item.type == ITEM_NODE && attributeMatches(static_cast<GraphConfigNode const&>(item), key, value);
    });
}

IGraphConfig* NodeIterator::iterateByType(uint32 const& typeKey)
{
    if (mTypeText.empty() || mTypeKey != typeKey) {
        mTypeText = ItemUID::key2str(typeKey);
        mTypeKey = typeKey;
    }
    return iterateNodes(OSTREL_KEY_TYPE, mTypeText);
}

IGraphConfig* NodeIterator::reset()
{
    mIndex = 0;
    mTypeKey = 0;
    mTypeText.clear();
    return nullptr;
}

} // namespace Ostrel
