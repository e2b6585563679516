/* Subtree merging, peer look-up and switching nodes off. */
#include <memory>
#include <string>

#include <ostrel/graph_query_utils.h>

#include "camera/camera_read.h"
#include "tree/tree_log.h"

namespace Ostrel {

namespace {

/* Keys that identify or connect an item: a merge only adds them. */
bool isProtected(uint32 key)
{
    return key == OSTREL_KEY_ID || key == OSTREL_KEY_DIRECTION || key == OSTREL_KEY_NAME || key == OSTREL_KEY_PEER ||
           key == OSTREL_KEY_TYPE;
}

/* Merges one attribute of the source into `to`; sets `text` to the value
 * as text and `changed` when something was added or overwritten. */
ostrel_status_t mergeAttribute(GraphConfigNode& to, uint32 key, GraphConfigItem& source, signed char flags,
                               std::string& text, bool& changed)
{
    changed = false;
    bool const isInt = source.type == ITEM_INT_ATTRIBUTE;
    int number = 0;
    if (isInt) {
        source.getValue(number);
        text = std::to_string(number);
    } else {
        source.getValue(text);
    }
    bool const overwrite = (flags & OSTREL_MERGE_OVERWRITE) && !isProtected(key);
    if (overwrite && to.hasItem(key)) {
        GraphConfigAttribute* existing = nullptr;
        to.getAttribute(key, &existing);
        /* The attribute's own setter: a kind mismatch leaves it alone. */
        changed = (isInt ? existing->setValue(number) : existing->setValue(text)) == OSTREL_OK;
        return OSTREL_OK;
    }
    if (to.hasItem(key))
        return OSTREL_OK;
    if ((isInt ? to.addValue(key, number) : to.addValue(key, text)) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_ERROR, "Error adding %s: No memory", ItemUID::key2str(key));
        return OSTREL_ERR_NO_MEMORY;
    }
    changed = true;
    return OSTREL_OK;
}

/* An output port hands what it received on to its peer: a virtual sink
 * takes only what it lacks, anything else is overwritten. */
ostrel_status_t pushToPeer(GraphConfigNode* port)
{
    if (camera::readIntOr(*port, OSTREL_KEY_DIRECTION, 0) != 1)
        return OSTREL_OK;
    GraphConfigNode* const peer = GraphQueryUtils::getPortPeer(port);
    if (!peer)
        return OSTREL_OK;
    signed char const flags =
        camera::textEquals(*peer, OSTREL_KEY_TYPE, "sink") ? OSTREL_MERGE_COPY_MISSING : OSTREL_MERGE_OVERWRITE;
    return GraphQueryUtils::addDescendantsFromNode(peer, port, flags);
}

/* The merge proper, over a source that it cannot change while walking it. */
ostrel_status_t mergeItems(GraphConfigNode* to, GraphConfigNode const* from, signed char flags)
{
    for (auto const& entry : from->items()) {
        uint32 const key = entry.first;
        GraphConfigItem* const item = entry.second;
        GraphConfigNode* child = nullptr;
        if (to->getDescendant(key, &child) == OSTREL_OK) {
            /* An attribute of the source under a key where the target holds
             * a node is passed over: there is nothing to merge it into. */
            if ((flags & OSTREL_MERGE_OVERWRITE) && key != OSTREL_KEY_OPTIONS && item->type == ITEM_NODE) {
                ostrel_status_t const status = mergeItems(child, static_cast<GraphConfigNode*>(item), flags);
                if (status != OSTREL_OK)
                    return status;
            }
            continue;
        }
        if (item->type == ITEM_NODE) {
            if (!(flags & OSTREL_MERGE_COPY_MISSING))
                continue;
            GraphConfigNode* const twin = static_cast<GraphConfigNode*>(item)->copy();
            if (!twin) {
                OSTREL_LOG(VO_LOG_ERROR, "Error creating GraphConfigItem: No memory");
                return OSTREL_ERR_NO_MEMORY;
            }
            to->insertDescendant(twin, key);
            continue;
        }
        if (item->type != ITEM_INT_ATTRIBUTE && item->type != ITEM_STR_ATTRIBUTE)
            continue;
        std::string text;
        bool changed = false;
        ostrel_status_t status = mergeAttribute(*to, key, *item, flags, text, changed);
        if (status != OSTREL_OK)
            return status;
        if (changed && (flags & OSTREL_MERGE_APPLY_OPTIONS)) {
            status = GraphConfigNode::handleAttributeOptions(to, key, text);
            if (status != OSTREL_OK && status != OSTREL_ERR_NO_ENTRY)
                return status;
        }
    }
    if (flags & OSTREL_MERGE_PUSH_TO_PEER)
        return pushToPeer(to);
    return OSTREL_OK;
}

} // namespace

ostrel_status_t GraphQueryUtils::addDescendantsFromNode(GraphConfigNode* to, GraphConfigNode* from, signed char flags)
{
    if (!to || !from)
        return OSTREL_ERR_ARGUMENT;
    /* A node merged into itself already holds all it could receive; walking
     * it while inserting into it would copy the copies without end. */
    if (to == from)
        return OSTREL_OK;
    if (to->getRootNode() != from->getRootNode())
        return mergeItems(to, from, flags);
    /* Within one tree the merge (its copies, option lists and peer pushes)
     * may write into the source it walks: it reads a snapshot instead. */
    std::unique_ptr<GraphConfigNode> const snapshot(from->copy());
    if (!snapshot) {
        OSTREL_LOG(VO_LOG_ERROR, "Error creating GraphConfigItem: No memory");
        return OSTREL_ERR_NO_MEMORY;
    }
    return mergeItems(to, snapshot.get(), flags);
}

GraphConfigNode* GraphQueryUtils::getPortPeer(GraphConfigNode* port)
{
    if (!port)
        return nullptr;
    std::string peerText;
    if (port->getValue(OSTREL_KEY_PEER, peerText) != OSTREL_OK)
        return nullptr;
    GraphConfigNode* const root = port->getRootNode();
    std::size_t const colon = peerText.find(':');
    GraphConfigNode* node = nullptr;
    if (root->getDescendant(ItemUID::str2key(peerText.substr(0, colon)), &node) != OSTREL_OK)
        return nullptr;
    if (colon == std::string::npos)
        return node;
    GraphConfigNode* peerPort = nullptr;
    if (node->getDescendant(ItemUID::str2key(peerText.substr(colon + 1)), &peerPort) != OSTREL_OK)
        return nullptr;
    return peerPort;
}

ostrel_status_t GraphQueryUtils::disableNode(GraphConfigNode* node)
{
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    if (!node->hasItem(OSTREL_KEY_ENABLED))
        node->insertDescendant(new GraphConfigIntAttribute(), OSTREL_KEY_ENABLED);
    GraphConfigAttribute* enabled = nullptr;
    node->getAttribute(OSTREL_KEY_ENABLED, &enabled);
    enabled->setValue(0);
    return OSTREL_OK;
}

} // namespace Ostrel
