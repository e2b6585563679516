/* GraphConfigNode: path-text look-up, cursor searches and the dumps. */
#include <string>

#include <ostrel/graph_config.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/attribute_match.h"

namespace Ostrel {

// Building the ItemUID splits the text at each ':' into keys. If that split runs out of memory,
// the ItemUID names no item, so the look-up answers null.
IGraphConfig* GraphConfigNode::getDescendantByString(std::string const& path) const
try {
    common::Entry const entryScope;
    return getDescendant(ItemUID(path));
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

ostrel_status_t GraphConfigNode::getDescendantByString(std::string const& path, GraphConfigNode** out) const
try {
    common::Entry const entryScope;
    IGraphConfig* const found = getDescendant(ItemUID(path));
    // Answers OSTREL_ERR_ARGUMENT both when nothing has the path and when out is null, leaving
    // *out untouched. The look-up still runs when out is null.
    if (!found || !out)
        return OSTREL_ERR_ARGUMENT;
    *out = static_cast<GraphConfigNode*>(found);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// The caller's iterator is advanced in place and also returned. It first steps off its current
// item, then skips every child that is neither a string nor an integer attribute, and ends at
// mItems.end() when none follows. Example: children [node, str attribute] with it on the node
// stops on the attribute.
GraphConfigNode::const_iterator GraphConfigNode::getNextAttribute(const_iterator& it) const
{
    if (it != mItems.end())
        ++it;
    while (it != mItems.end() && it->second->type != ITEM_STR_ATTRIBUTE && it->second->type != ITEM_INT_ATTRIBUTE)
        ++it;
    return it;
}

namespace {

// Scans only this node's direct children, from where it stands, and considers only items of type
// node. Items that fail attributeMatches are passed over, so repeated calls with one iterator list
// every match in turn.
template <typename Value>
ostrel_status_t cursorSearch(GraphConfigNode const& node, uint32 key, Value const& value,
                             GraphConfigNode::const_iterator& it, GraphConfigNode** out)
{
    OSTREL_LOG(VO_LOG_COMMON_WARNING, "WARNING: deprecated funtion getDescendant(). Use NodeIterator instead");
    for (; it != node.end(); ++it) {
        GraphConfigItem* const item = it->second;
        if (item->type == ITEM_NODE && attributeMatches(*static_cast<GraphConfigNode*>(item), key, value)) {
            if (out)
                *out = static_cast<GraphConfigNode*>(item);
            // Moved past the match so that the next call with the same iterator does not find it
            // again.
            ++it;
            return OSTREL_OK;
        }
    }
    // No match: it is left at node.end(), so further calls answer OSTREL_ERR_END at once.
    return OSTREL_ERR_END;
}

} // namespace

ostrel_status_t GraphConfigNode::getDescendant(uint32 key, std::string const& value, const_iterator& it,
                                               GraphConfigNode** out) const
try {
    common::Entry const entryScope;
    return cursorSearch(*this, key, value, it, out);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphConfigNode::getDescendant(uint32 key, int value, const_iterator& it, GraphConfigNode** out) const
{
    return cursorSearch(*this, key, value, it, out);
}

// Logs the tree depth first at error level, recursing into each child node one level deeper. A
// null node logs nothing.
void GraphConfigNode::dumpNodeTree(GraphConfigNode const* node, int depth)
try {
    common::Entry const entryScope;
    if (!node)
        return;
    std::string indent;
    // Two spaces per level: depth 2 indents by four.
    for (int i = 0; i < depth; ++i)
        indent += "  ";
    for (auto const& entry : node->items()) {
        uint32 const key = entry.first;
        GraphConfigItem* const item = entry.second;
        switch (item->type) {
        case ITEM_INT_ATTRIBUTE:
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s'%s'(%d) int [Attr] '%d'", indent.c_str(), ItemUID::key2str(key),
                       static_cast<int>(key), static_cast<GraphConfigIntAttribute*>(item)->value);
            break;
        // Unlike the other cases, the numeric key is not printed here.
        case ITEM_STR_ATTRIBUTE:
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s'%s' str [Attr] '%s'", indent.c_str(), ItemUID::key2str(key),
                       static_cast<GraphConfigStrAttribute*>(item)->value.c_str());
            break;
        case ITEM_NODE:
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s'%s'(%d) [Node]", indent.c_str(), ItemUID::key2str(key),
                       static_cast<int>(key));
            dumpNodeTree(static_cast<GraphConfigNode*>(item), depth + 1);
            break;
        default: OSTREL_LOG(VO_LOG_COMMON_ERROR, "type?"); break;
        }
    }
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

namespace {

const char* typeText(ItemType type)
{
    switch (type) {
    case ITEM_NA: return "NA";
    case ITEM_STR_ATTRIBUTE: return "STRING";
    case ITEM_INT_ATTRIBUTE: return "INT";
    // ITEM_NODE and every type not listed above answer " NODE".
    default: return " NODE";
    }
}

} // namespace

void GraphConfigNode::dumpNode() const
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node %p type: %s ancestor %p map size %lu", static_cast<void const*>(this),
               typeText(type), static_cast<void const*>(mAncestor), static_cast<unsigned long>(mItems.size()));
    // The descendant count is logged only for nodes, not for attributes.
    if (type == ITEM_NODE)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node number of descendants : %u", getDescendantCount());
}

} // namespace Ostrel
