/* GraphConfigNode: the setValue family, which accepts only values that an
 * option list of the node allows, and the option handling behind it. */
#include <string>

#include <ostrel/graph_config.h>
#include <ostrel/node_iterator.h>

#include "common/log.h"
#include "tree/node_description.h"
#include "tree/subtree_merge.h"

namespace Ostrel {

namespace {

/* An option's `value` text lists one value or several separated by ','.
 * Every piece that ends at a ',' counts (empty ones too); the piece after
 * the last ',' counts only when it is not empty. */
bool optionAllows(std::string const& listed, std::string const& value)
{
    if (listed.find(',') == std::string::npos)
        return listed == value;
    std::size_t start = 0;
    for (std::size_t comma = listed.find(','); comma != std::string::npos; comma = listed.find(',', start)) {
        if (listed.compare(start, comma - start, value) == 0)
            return true;
        start = comma + 1;
    }
    return start < listed.size() && listed.compare(start, std::string::npos, value) == 0;
}

/* Applies the matching option of one `options` node; OSTREL_ERR_END when
 * none of its options allows `value`. */
ostrel_status_t applyOption(GraphConfigNode* node, IGraphConfig* options, std::string const& value)
{
    NodeIterator it(options);
    for (IGraphConfig* option = it.iterateDescendants(); option; option = it.iterateDescendants()) {
        std::string listed;
        option->getValue(OSTREL_KEY_VALUE, listed);
        if (!optionAllows(listed, value))
            continue;
        IGraphConfig* const apply = option->getDescendant(OSTREL_KEY_APPLY);
        if (!apply) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Found option for %s, but no apply node. Skipping.", value.c_str());
            return OSTREL_ERR_NOT_IMPLEMENTED;
        }
        ostrel_status_t const status = tree::mergeSubtree(node->getRootNode(), static_cast<GraphConfigNode*>(apply),
                                                          tree::MERGE_OVERWRITE | tree::MERGE_COPY_MISSING, nullptr);
        if (status != OSTREL_OK)
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to apply option attributes");
        return status;
    }
    return OSTREL_ERR_END;
}

/* Key form of setValue, shared by both value kinds. */
template <typename Value>
ostrel_status_t setOptionValue(GraphConfigNode* node, uint32 key, Value const& value, ItemType kind,
                               std::string const& text, int refusedLevel)
{
    GraphConfigAttribute* attribute = nullptr;
    if (node->getAttribute(key, &attribute) != OSTREL_OK)
        return OSTREL_ERR_NO_ENTRY;
    if (attribute->type != kind) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Attribute is of wrong type");
        return OSTREL_ERR_ARGUMENT;
    }
    ostrel_status_t const status = GraphConfigNode::handleAttributeOptions(node, key, text);
    if (status != OSTREL_OK && status != OSTREL_ERR_NOT_IMPLEMENTED) {
        OSTREL_LOG(refusedLevel, "setValue() restricted to attributes that have predefined options");
        return status;
    }
    return attribute->setValue(value);
}

/* Path form: one key is this node's own; more are resolved to a holder. */
template <typename Value> ostrel_status_t setPathValue(GraphConfigNode* node, ItemUID const& uid, Value const& value)
{
    if (uid.empty())
        return OSTREL_ERR_NO_ENTRY;
    if (uid.size() == 1)
        return node->setValue(uid[0], value);
    IGraphConfig* const holder = node->getDescendant(uid);
    if (!holder)
        return OSTREL_ERR_NO_ENTRY;
    return holder->setValue(uid.back(), value);
}

} // namespace

ostrel_status_t GraphConfigNode::handleAttributeOptions(GraphConfigNode* node, uint32 key, std::string const& value)
{
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    NodeIterator it(node);
    for (IGraphConfig* child = it.iterateDescendants(); child; child = it.iterateDescendants()) {
        if (child->getUid() != OSTREL_KEY_OPTIONS)
            continue;
        int governed = 0;
        if (child->getValue(OSTREL_KEY_ATTRIBUTE, governed) != OSTREL_OK || static_cast<uint32>(governed) != key)
            continue;
        ostrel_status_t const status = applyOption(node, child, value);
        if (status != OSTREL_ERR_END)
            return status;
    }
    OSTREL_LOG(VO_LOG_COMMON_WARNING, "Trying to apply value but no options list available for %s.",
               tree::describeNode(node).c_str());
    return OSTREL_ERR_NO_ENTRY;
}

ostrel_status_t GraphConfigNode::setValue(uint32 key, int value)
{
    return setOptionValue(this, key, value, ITEM_INT_ATTRIBUTE, std::to_string(value), VO_LOG_COMMON_DEBUG);
}

ostrel_status_t GraphConfigNode::setValue(uint32 key, std::string const& value)
{
    return setOptionValue(this, key, value, ITEM_STR_ATTRIBUTE, value, VO_LOG_COMMON_ERROR);
}

ostrel_status_t GraphConfigNode::setValue(ItemUID const& uid, int value) { return setPathValue(this, uid, value); }

ostrel_status_t GraphConfigNode::setValue(ItemUID const& uid, std::string const& value)
{
    return setPathValue(this, uid, value);
}

} // namespace Ostrel
