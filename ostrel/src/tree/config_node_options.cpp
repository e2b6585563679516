/* GraphConfigNode: attributes created on demand and set from text, free
 * of option lists (the path overrides take). */
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <memory>
#include <new>

#include <ostrel/graph_config.h>

#include "common/log.h"

namespace Ostrel {

namespace {

/* A new attribute of the kind the key's range calls for. */
ostrel_status_t addTypedAttribute(GraphConfigNode& node, uint32 key)
{
    return ItemUID::isInteger(key) ? node.addValue(key, 0) : node.addValue(key, std::string());
}

} // namespace

ostrel_status_t GraphConfigNode::createAttribute(ItemUID const& uid, GraphConfigAttribute** out)
{
    if (!out) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid argument (nullptr) to create an attribute");
        return OSTREL_ERR_ARGUMENT;
    }
    *out = nullptr;
    std::size_t const n = uid.size();
    GraphConfigNode* current = this;
    std::size_t depth = 0;
    for (; depth < n; ++depth) {
        GraphConfigNode* child = nullptr;
        if (current->getDescendant(uid[depth], &child) != OSTREL_OK)
            break;
        current = child;
    }
    if (depth == n) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: item %s is not an attribute it is an existing node", uid.toString().c_str());
        return OSTREL_ERR_GENERAL;
    }
    uint32 const key = uid.back();
    if (depth > 0 && n == depth + 2) {
        std::unique_ptr<GraphConfigNode> node(new (std::nothrow) GraphConfigNode());
        if (!node || addTypedAttribute(*node, key) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add attribute %s to node", uid.toString().c_str());
            return OSTREL_ERR_GENERAL;
        }
        GraphConfigNode* const created = node.release();
        current->insertDescendant(created, uid[depth]);
        return created->getAttribute(key, out);
    }
    if (n == depth + 1) {
        if (addTypedAttribute(*current, key) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add attribute %s to node", uid.toString().c_str());
            return OSTREL_ERR_GENERAL;
        }
        return current->getAttribute(key, out);
    }
    OSTREL_LOG(VO_LOG_COMMON_WARNING, "Warning: Failed to create attribute %s: Too many missing nodes, stopped at depth %lu",
               uid.toString().c_str(), static_cast<unsigned long>(depth));
    return OSTREL_ERR_GENERAL;
}

namespace {

/* Like std::stoi (leading blanks and a sign, stops at the first non-digit)
 * but without exceptions: text without digits or outside int fails. */
bool parseInt(std::string const& text, int& value)
{
    errno = 0;
    char* end = nullptr;
    long const parsed = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

ostrel_status_t GraphConfigNode::setValueFromStr(ItemUID const& uid, std::string value)
{
    if (uid.empty())
        return OSTREL_ERR_ARGUMENT;
    GraphConfigNode* holder = this;
    if (uid.size() > 1)
        holder = static_cast<GraphConfigNode*>(getGraphConfigItem(uid));
    if (!holder)
        return OSTREL_ERR_NO_ENTRY;
    uint32 const key = uid.back();
    GraphConfigAttribute* attribute = nullptr;
    if (!holder->hasItem(key) && holder->createAttribute(ItemUID({key}), &attribute) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not create attribute");
        return OSTREL_ERR_NO_ENTRY;
    }
    holder->getAttribute(key, &attribute);
    if (attribute->type == ITEM_INT_ATTRIBUTE) {
        int number = 0;
        if (!parseInt(value, number))
            return OSTREL_ERR_DATA;
        return attribute->setValue(number);
    }
    return attribute->setValue(value);
}

} // namespace Ostrel
