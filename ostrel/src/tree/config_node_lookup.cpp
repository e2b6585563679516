/* GraphConfigNode: look-up by key and by ItemUID, values, names, position. */
#include <ostrel/graph_config.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/node_description.h"

namespace Ostrel {

namespace {

/* Shared by both value kinds: the first item under `key` answers. */
template <typename Value> ostrel_status_t readValue(GraphConfigNode const& node, uint32 key, Value& value)
{
    GraphConfigAttribute* attribute = nullptr;
    ostrel_status_t const status = node.getAttribute(key, &attribute);
    if (status != OSTREL_OK)
        return status;
    return attribute->getValue(value);
}

/* With one key the node itself holds the item; with more, the holder is
 * found by the strict walk and asked for the last key. */
template <typename Value> ostrel_status_t readValue(GraphConfigNode const& node, ItemUID const& uid, Value& value)
{
    if (uid.empty())
        return OSTREL_ERR_ARGUMENT;
    if (uid.size() == 1)
        return node.getValue(uid[0], value);
    IGraphConfig const* const holder = node.getDescendant(uid);
    if (!holder)
        return OSTREL_ERR_ARGUMENT;
    return holder->getValue(uid.back(), value);
}

} // namespace

GraphConfigNode::GraphConfigNode() : GraphConfigItem(ITEM_NODE) {}

GraphConfigNode::~GraphConfigNode()
{
    for (auto& entry : mItems)
        delete entry.second;
}

bool GraphConfigNode::hasItem(uint32 key) const { return mItems.find(key) != mItems.end(); }

ostrel_status_t GraphConfigNode::getAttribute(uint32 key, GraphConfigAttribute** out) const
{
    auto const it = mItems.find(key);
    if (it == mItems.end())
        return OSTREL_ERR_GENERAL;
    if (it->second->type == ITEM_NODE) {
        /* A node first under the key is answered like an attribute that
         * holds nothing: tag ITEM_NODE, value operations OSTREL_ERR_NO_ENTRY.
         * Handing out the node itself as an attribute would be a pointer to
         * an object of another type. One per thread: the caller may write
         * to it, and trees on other threads are not its business. */
        static thread_local GraphConfigAttribute nodeStandIn(ITEM_NODE);
        nodeStandIn.type = ITEM_NODE;
        *out = &nodeStandIn;
        return OSTREL_OK;
    }
    *out = static_cast<GraphConfigAttribute*>(it->second);
    return OSTREL_OK;
}

ostrel_status_t GraphConfigNode::getAttribute(ItemUID const& uid, GraphConfigAttribute** out) const
try {
    common::Entry const entryScope;
    if (!out)
        return OSTREL_ERR_DATA;
    *out = nullptr;
    IGraphConfig* const holder = getDescendant(uid);
    if (!holder) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Warning: Failed to get descendant %s for attribute", uid.toString().c_str());
        return OSTREL_ERR_NO_ENTRY;
    }
    if (static_cast<GraphConfigNode*>(holder)->getAttribute(uid.back(), out) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "warning: Failed to get attribute object for %s", uid.toString().c_str());
        return OSTREL_ERR_NO_ENTRY;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphConfigNode::getDescendant(uint32 key, GraphConfigNode** out) const
{
    auto const it = mItems.find(key);
    if (it == mItems.end()) {
        *out = nullptr;
        return OSTREL_ERR_GENERAL;
    }
    if (it->second->type != ITEM_NODE)
        return OSTREL_ERR_ARGUMENT;
    *out = static_cast<GraphConfigNode*>(it->second);
    return OSTREL_OK;
}

IGraphConfig* GraphConfigNode::getDescendant(uint32 key) const
{
    GraphConfigNode* child = nullptr;
    return getDescendant(key, &child) == OSTREL_OK ? child : nullptr;
}

namespace {

/* The walk behind getDescendant(uid) and getGraphConfigItem: a failure at
 * the last key (not the first) answers the node reached so far when
 * `acceptMissing` or when an attribute sits under that key. */
IGraphConfig* walk(GraphConfigNode const* start, ItemUID const& uid, bool acceptMissing)
{
    if (uid.empty())
        return nullptr;
    GraphConfigNode* current = const_cast<GraphConfigNode*>(start);
    for (std::size_t i = 0; i < uid.size(); ++i) {
        GraphConfigNode* child = nullptr;
        if (current->getDescendant(uid[i], &child) == OSTREL_OK) {
            current = child;
            continue;
        }
        bool const last = i > 0 && i + 1 == uid.size();
        return last && (acceptMissing || current->hasItem(uid[i])) ? current : nullptr;
    }
    return current;
}

} // namespace

IGraphConfig* GraphConfigNode::getDescendant(ItemUID const& uid) const { return walk(this, uid, false); }

IGraphConfig* GraphConfigNode::getGraphConfigItem(ItemUID const& uid) const { return walk(this, uid, true); }

uint32 GraphConfigNode::getDescendantCount() const { return static_cast<uint32>(mItems.size()); }

ostrel_status_t GraphConfigNode::getValue(uint32 key, int& value) const { return readValue(*this, key, value); }

ostrel_status_t GraphConfigNode::getValue(ItemUID const& uid, int& value) const { return readValue(*this, uid, value); }

ostrel_status_t GraphConfigNode::getValue(uint32 key, std::string& value) const
try {
    common::Entry const entryScope;
    return readValue(*this, key, value);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphConfigNode::getValue(ItemUID const& uid, std::string& value) const
try {
    common::Entry const entryScope;
    return readValue(*this, uid, value);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

uint32 GraphConfigNode::getUid() const
{
    if (!mAncestor)
        return 0;
    for (auto const& entry : mAncestor->mItems)
        if (entry.second == static_cast<GraphConfigItem const*>(this))
            return entry.first;
    return 0;
}

std::string GraphConfigNode::getName() const
try {
    common::Entry const entryScope;
    if (!mAncestor)
        return "NA";
    for (auto const& entry : mAncestor->mItems)
        if (entry.second == static_cast<GraphConfigItem const*>(this))
            return ItemUID::key2str(entry.first);
    return "NA";
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, std::string());
}

bool GraphConfigNode::isType(uint32 typeKey) const
try {
    common::Entry const entryScope;
    std::string text;
    if (getValue(OSTREL_KEY_TYPE, text) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Trying to find type for %s, but it doesn't have one.",
                   tree::describeNode(this).c_str());
        return false;
    }
    return ItemUID::str2key(text) == typeKey;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

IGraphConfig* GraphConfigNode::getAncestor() const { return mAncestor; }

ostrel_status_t GraphConfigNode::getAncestor(GraphConfigNode** out)
{
    OSTREL_LOG(VO_LOG_COMMON_WARNING, "WARNING: GraphConfigNode implementation of getAncestor is deprecated.");
    if (!out)
        return OSTREL_ERR_ARGUMENT;
    *out = mAncestor;
    return OSTREL_OK;
}

GraphConfigNode* GraphConfigNode::getRootNode() const
{
    GraphConfigNode const* node = this;
    while (node->mAncestor)
        node = node->mAncestor;
    return const_cast<GraphConfigNode*>(node);
}

IGraphConfig* GraphConfigNode::getRoot() const { return getRootNode(); }

} // namespace Ostrel
