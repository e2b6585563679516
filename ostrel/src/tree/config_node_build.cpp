/* GraphConfigNode: inserting, adding, removing and copying items. */
#include <memory>
#include <new>

#include <ostrel/graph_config.h>

namespace Ostrel {

ostrel_status_t GraphConfigNode::insertDescendant(GraphConfigItem* item, uint32 key)
{
    if (!item)
        return OSTREL_ERR_GENERAL;
    /* multimap::insert puts it after every item already under `key`. */
    mItems.insert(ItemMap::value_type(key, item));
    if (item->type == ITEM_NODE)
        static_cast<GraphConfigNode*>(item)->mAncestor = this;
    return OSTREL_OK;
}

namespace {

template <typename Attribute, typename Value>
ostrel_status_t addAttribute(GraphConfigNode& node, uint32 key, Value const& value)
{
    if (node.hasItem(key))
        return OSTREL_ERR_EXISTS;
    std::unique_ptr<Attribute> attribute(new (std::nothrow) Attribute());
    if (!attribute)
        return OSTREL_ERR_NO_MEMORY;
    attribute->value = value;
    return node.insertDescendant(attribute.release(), key);
}

} // namespace

ostrel_status_t GraphConfigNode::addValue(uint32 key, std::string const& value)
{
    return addAttribute<GraphConfigStrAttribute>(*this, key, value);
}

ostrel_status_t GraphConfigNode::addValue(uint32 key, int value)
{
    return addAttribute<GraphConfigIntAttribute>(*this, key, value);
}

ostrel_status_t GraphConfigNode::removeDescendant(uint32 key)
{
    auto const range = mItems.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        delete it->second;
    mItems.erase(range.first, range.second);
    return OSTREL_OK;
}

namespace {

GraphConfigItem* copyItem(GraphConfigItem const& item)
{
    switch (item.type) {
    case ITEM_INT_ATTRIBUTE:
        return static_cast<GraphConfigIntAttribute const&>(item).copy();
    case ITEM_STR_ATTRIBUTE:
        return static_cast<GraphConfigStrAttribute const&>(item).copy();
    case ITEM_NODE:
        return static_cast<GraphConfigNode const&>(item).copy();
    default:
        return nullptr;
    }
}

} // namespace

GraphConfigNode* GraphConfigNode::copy() const
{
    std::unique_ptr<GraphConfigNode> twin(new (std::nothrow) GraphConfigNode());
    if (!twin)
        return nullptr;
    for (auto const& entry : mItems) {
        GraphConfigItem* const item = copyItem(*entry.second);
        if (!item)
            return nullptr; /* the partial copy goes with `twin` */
        twin->insertDescendant(item, entry.first);
    }
    return twin.release();
}

} // namespace Ostrel
