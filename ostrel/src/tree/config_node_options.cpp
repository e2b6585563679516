/* GraphConfigNode: attributes created on demand and set from text, free
 * of option lists (the path overrides take). */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include <ostrel/graph_config.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

/* A new attribute of the kind the key's range calls for. */
ostrel_status_t addTypedAttribute(GraphConfigNode& node, uint32 key)
{
    // ItemUID::isInteger decides the kind from the key: int attributes start at 0, string ones
    // empty, and addValue refuses a key already present.
    return ItemUID::isInteger(key) ? node.addValue(key, 0) : node.addValue(key, std::string());
}

/* What a failed addition answers: an attribute already there is a plain
 * failure, lack of memory stays what it is so that callers pass it on. */
ostrel_status_t addFailure(ostrel_status_t status)
{
    // Example: OSTREL_ERR_EXISTS from addValue becomes OSTREL_ERR_GENERAL.
    return status == OSTREL_ERR_NO_MEMORY ? status : OSTREL_ERR_GENERAL;
}

} // namespace

ostrel_status_t GraphConfigNode::createAttribute(ItemUID const& uid, GraphConfigAttribute** out)
try {
    common::Entry const entryScope;
    if (!out) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid argument (nullptr) to create an attribute");
        return OSTREL_ERR_ARGUMENT;
    }
    *out = nullptr;
    std::size_t const n = uid.size();
    GraphConfigNode* current = this;
    std::size_t depth = 0;
    // Follows existing nodes as far as they go; an attribute under a key stops the walk just as a
    // missing key does.
    for (; depth < n; ++depth) {
        GraphConfigNode* child = nullptr;
        if (current->getDescendant(uid[depth], &child) != OSTREL_OK)
            break;
        current = child;
    }
    // Every key named a node, so there is no place for an attribute; an empty uid lands here too
    // and is refused the same way.
    if (depth == n) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: item %s is not an attribute it is an existing node",
                   uid.toString().c_str());
        return OSTREL_ERR_GENERAL;
    }
    uint32 const key = uid.back();
    // One missing node may be created, but never directly under this node. Example: {A,B,C} with A
    // present and B missing gives depth 1 and n 3, so B is made under A holding C; {B,C} with B
    // missing stops at depth 0 and is refused.
    if (depth > 0 && n == depth + 2) {
        // The new node is filled before it is inserted, so a failed attribute leaves the tree
        // unchanged.
        std::unique_ptr<GraphConfigNode> node(new (std::nothrow) GraphConfigNode());
        ostrel_status_t const status = node ? addTypedAttribute(*node, key) : OSTREL_ERR_NO_MEMORY;
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add attribute %s to node", uid.toString().c_str());
            return addFailure(status);
        }
        GraphConfigNode* const created = node.get();
        // insertDescendant owns the node even when it fails, and the only failure left to it here
        // is lack of memory.
        if (current->insertDescendant(node.release(), uid[depth]) != OSTREL_OK)
            return OSTREL_ERR_NO_MEMORY;
        return created->getAttribute(key, out);
    }
    if (n == depth + 1) {
        ostrel_status_t const status = addTypedAttribute(*current, key);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add attribute %s to node", uid.toString().c_str());
            return addFailure(status);
        }
        return current->getAttribute(key, out);
    }
    OSTREL_LOG(VO_LOG_COMMON_WARNING,
               "Warning: Failed to create attribute %s: Too many missing nodes, stopped at depth %lu",
               uid.toString().c_str(), static_cast<unsigned long>(depth));
    return OSTREL_ERR_GENERAL;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

/* Like std::stoi (leading blanks and a sign, stops at the first non-digit)
 * but without exceptions: text without digits or outside int fails. */
bool parseInt(std::string const& text, int& value)
{
    errno = 0;
    char* end = nullptr;
    long const parsed = std::strtol(text.c_str(), &end, 10);
    // Example: "  42abc" gives 42; "abc" fails because nothing was read; "99999999999" fails
    // through ERANGE or the int bounds, whichever the width of long triggers.
    if (end == text.c_str() || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

ostrel_status_t GraphConfigNode::setValueFromStr(ItemUID const& uid, std::string value)
try {
    common::Entry const entryScope;
    if (uid.empty())
        return OSTREL_ERR_ARGUMENT;
    GraphConfigNode* holder = this;
    // The walk accepts a missing last key, so {A,B} with A a node and no B answers A; when every
    // key names a node it answers the last node itself.
    if (uid.size() > 1)
        holder = static_cast<GraphConfigNode*>(getGraphConfigItem(uid));
    if (!holder)
        return OSTREL_ERR_NO_ENTRY;
    uint32 const key = uid.back();
    GraphConfigAttribute* attribute = nullptr;
    if (!holder->hasItem(key)) {
        ostrel_status_t const status = holder->createAttribute(ItemUID({key}), &attribute);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not create attribute");
            return status == OSTREL_ERR_NO_MEMORY ? status : OSTREL_ERR_NO_ENTRY;
        }
    }
    // The status is not checked: the key exists by now, and a node under it gives the shared
    // ITEM_NODE attribute, whose setValue answers OSTREL_ERR_NO_ENTRY.
    holder->getAttribute(key, &attribute);
    if (attribute->type == ITEM_INT_ATTRIBUTE) {
        int number = 0;
        if (!parseInt(value, number))
            return OSTREL_ERR_DATA;
        return attribute->setValue(number);
    }
    return attribute->setValue(value);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
