/* GraphConfigNode: inserting, adding, removing and copying items. */
#include <memory>
#include <new>
#include <utility>

#include <ostrel/graph_config.h>

#include "common/entry.h"
#include "tree/item_removal.h"
#include "tree/value_append.h"

namespace Ostrel {

ostrel_status_t GraphConfigNode::insertDescendant(GraphConfigItem* item, uint32 key)
try {
    common::Entry const entryScope;
    if (!item)
        return OSTREL_ERR_GENERAL;
    /* The node owns the item from here on, also when the container cannot
     * take it: every caller hands it over and forgets it. */
    std::unique_ptr<GraphConfigItem> owned(item);
    /* Inserted after every item already under `key`. Documents and copies
     * mostly add in key order, or many items under one key: with the end
     * as the hint those inserts take constant time instead of a descent
     * through a large node's map. */
    mItems.insert(mItems.end(), ItemMap::value_type(key, item));
    owned.release();
    if (item->type == ITEM_NODE)
        static_cast<GraphConfigNode*>(item)->mAncestor = this;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

/* A new attribute of the overload's kind holding `value` under `key`,
 * after whatever the key holds already. */
template <typename Attribute, typename Value>
ostrel_status_t insertAttribute(GraphConfigNode& node, uint32 key, Value&& value)
{
    std::unique_ptr<Attribute> attribute(new (std::nothrow) Attribute());
    if (!attribute)
        return OSTREL_ERR_NO_MEMORY;
    attribute->value = std::forward<Value>(value);
    return node.insertDescendant(attribute.release(), key);
}

template <typename Attribute, typename Value>
ostrel_status_t addAttribute(GraphConfigNode& node, uint32 key, Value&& value)
{
    if (node.hasItem(key))
        return OSTREL_ERR_EXISTS;
    return insertAttribute<Attribute>(node, key, std::forward<Value>(value));
}

} // namespace

ostrel_status_t GraphConfigNode::addValue(uint32 key, std::string const& value)
try {
    common::Entry const entryScope;
    return addAttribute<GraphConfigStrAttribute>(*this, key, value);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphConfigNode::addValue(uint32 key, int value)
try {
    common::Entry const entryScope;
    return addAttribute<GraphConfigIntAttribute>(*this, key, value);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace tree {

ostrel_status_t appendValue(GraphConfigNode& node, uint32 key, std::string const& value)
{
    return insertAttribute<GraphConfigStrAttribute>(node, key, value);
}

ostrel_status_t addText(GraphConfigNode& node, uint32 key, std::string&& value)
{
    return addAttribute<GraphConfigStrAttribute>(node, key, std::move(value));
}

} // namespace tree

ostrel_status_t GraphConfigNode::removeDescendant(uint32 key)
{
    auto const range = mItems.equal_range(key);
    if (range.first != range.second)
        tree::noteItemRemoval();
    for (auto it = range.first; it != range.second; ++it)
        delete it->second;
    mItems.erase(range.first, range.second);
    return OSTREL_OK;
}

namespace {

GraphConfigItem* copyItem(GraphConfigItem const& item)
{
    switch (item.type) {
    case ITEM_INT_ATTRIBUTE: return static_cast<GraphConfigIntAttribute const&>(item).copy();
    case ITEM_STR_ATTRIBUTE: return static_cast<GraphConfigStrAttribute const&>(item).copy();
    case ITEM_NODE: return static_cast<GraphConfigNode const&>(item).copy();
    default: return nullptr;
    }
}

} // namespace

GraphConfigNode* GraphConfigNode::copy() const
try {
    common::Entry const entryScope;
    std::unique_ptr<GraphConfigNode> twin(new (std::nothrow) GraphConfigNode());
    if (!twin)
        return nullptr;
    for (auto const& item : mItems) {
        GraphConfigItem* const itemCopy = copyItem(*item.second);
        /* The partial copy goes with `twin`, and a copy the container could
         * not take went with insertDescendant. */
        if (!itemCopy || twin->insertDescendant(itemCopy, item.first) != OSTREL_OK)
            return nullptr;
    }
    return twin.release();
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

} // namespace Ostrel
