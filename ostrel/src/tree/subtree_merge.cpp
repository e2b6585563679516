/* Merging one subtree into another under a choice of policies. */
#include <memory>
#include <string>

#include <ostrel/graph_config.h>

#include "common/log.h"
#include "tree/subtree_merge.h"

namespace Ostrel {
namespace tree {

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
    bool const overwrite = (flags & MERGE_OVERWRITE) && !isProtected(key);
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
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error adding %s: No memory", ItemUID::key2str(key));
        return OSTREL_ERR_NO_MEMORY;
    }
    changed = true;
    return OSTREL_OK;
}

/* The merge proper, over a source that it cannot change while walking it. */
ostrel_status_t mergeItems(GraphConfigNode* to, GraphConfigNode const* from, signed char flags, MergeFinish finish)
{
    for (auto const& entry : from->items()) {
        uint32 const key = entry.first;
        GraphConfigItem* const item = entry.second;
        GraphConfigNode* child = nullptr;
        if (to->getDescendant(key, &child) == OSTREL_OK) {
            /* An attribute of the source under a key where the target holds
             * a node is passed over: there is nothing to merge it into. */
            if ((flags & MERGE_OVERWRITE) && key != OSTREL_KEY_OPTIONS && item->type == ITEM_NODE) {
                ostrel_status_t const status = mergeItems(child, static_cast<GraphConfigNode*>(item), flags, finish);
                if (status != OSTREL_OK)
                    return status;
            }
            continue;
        }
        if (item->type == ITEM_NODE) {
            if (!(flags & MERGE_COPY_MISSING))
                continue;
            GraphConfigNode* const twin = static_cast<GraphConfigNode*>(item)->copy();
            if (!twin) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error creating GraphConfigItem: No memory");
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
        if (changed && (flags & MERGE_APPLY_OPTIONS)) {
            status = GraphConfigNode::handleAttributeOptions(to, key, text);
            if (status != OSTREL_OK && status != OSTREL_ERR_NO_ENTRY)
                return status;
        }
    }
    return finish ? finish(to) : OSTREL_OK;
}

/* Whether either node is the other or lies in its subtree. */
bool nested(GraphConfigNode const& a, GraphConfigNode const& b)
{
    for (IGraphConfig const* node = &a; node; node = node->getAncestor())
        if (node == &b)
            return true;
    for (IGraphConfig const* node = &b; node; node = node->getAncestor())
        if (node == &a)
            return true;
    return false;
}

} // namespace

ostrel_status_t mergeSubtree(GraphConfigNode* to, GraphConfigNode* from, signed char flags, MergeFinish finish)
{
    if (!to || !from)
        return OSTREL_ERR_ARGUMENT;
    /* A node merged into itself already holds all it could receive; walking
     * it while inserting into it would copy the copies without end. */
    if (to == from)
        return OSTREL_OK;
    if (to->getRootNode() != from->getRootNode())
        return mergeItems(to, from, flags, finish);
    /* Without the hook and the option lists a merge writes only into the
     * target's subtree, so a source beside it stays as it was. */
    if (!finish && !(flags & MERGE_APPLY_OPTIONS) && !nested(*to, *from))
        return mergeItems(to, from, flags, finish);
    /* Within one tree the merge (its copies, option lists and the finishing
     * hook) may write into the source it walks: it reads a snapshot instead. */
    std::unique_ptr<GraphConfigNode> const snapshot(from->copy());
    if (!snapshot) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error creating GraphConfigItem: No memory");
        return OSTREL_ERR_NO_MEMORY;
    }
    return mergeItems(to, snapshot.get(), flags, finish);
}

} // namespace tree
} // namespace Ostrel
