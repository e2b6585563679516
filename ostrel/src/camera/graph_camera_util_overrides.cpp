/* Graph overrides: the `apply` elements of a descriptor graph node, each
 * setting one attribute of the result graph to a fixed value. */
#include <string>

#include <ostrel/graph_camera_util.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

/* The attribute named by `target` in `graph`, created when it is absent.
 * Null (with the skip warning) when it can be neither found nor made;
 * `status` is then OSTREL_ERR_NO_MEMORY when making it failed for lack of
 * memory, which is not a reason to skip. */
GraphConfigAttribute* overrideTarget(GraphConfigNode& graph, ItemUID const& target, ostrel_status_t& status)
{
    GraphConfigAttribute* attribute = nullptr;
    status = graph.getAttribute(target, &attribute);
    if (status == OSTREL_ERR_NO_ENTRY) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Adding the missing attribute %s required in graph override.",
                   target.toString().c_str());
        status = graph.createAttribute(target, &attribute);
    }
    if (status != OSTREL_OK || !attribute) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Warning: Couldn't to get attribute %s for override. Skipping.",
                   target.toString().c_str());
        return nullptr;
    }
    return attribute;
}

/* Stores `value` in the attribute, converted for an integer attribute.
 * std::stoi's conversion errors pass to the caller: a malformed number must
 * never be taken for an applied override. */
ostrel_status_t setOverride(GraphConfigAttribute& attribute, std::string const& value)
{
    if (attribute.type == ITEM_INT_ATTRIBUTE)
        return attribute.setValue(std::stoi(value));
    return attribute.setValue(value);
}

/* Applies one `apply` node; OSTREL_OK also when its target is skipped. */
ostrel_status_t applyOverride(IGraphConfig const& apply, GraphConfigNode& graph)
{
    std::string targetText;
    ostrel_status_t status = apply.getValue(OSTREL_KEY_TARGET, targetText);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: override tag with no attribute target node");
        return status;
    }
    ItemUID const target(targetText);

    std::string value;
    status = apply.getValue(OSTREL_KEY_VALUE, value);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: override tag with no attribute value");
        return status;
    }

    GraphConfigAttribute* const attribute = overrideTarget(graph, target, status);
    if (!attribute)
        return status == OSTREL_ERR_NO_MEMORY ? status : OSTREL_OK;

    status = setOverride(*attribute, value);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Failed to set override of attribute %s to %s",
                   target.toString().c_str(), value.c_str());
    return status;
}

} // namespace

ostrel_status_t GraphCameraUtil::processGraphOverrides(GraphConfigNode& overrides, GraphConfigNode& graph)
try {
    common::Entry const entryScope;
    auto const range = overrides.items().equal_range(OSTREL_KEY_APPLY);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->type != ITEM_NODE)
            continue;
        ostrel_status_t const status = applyOverride(*static_cast<GraphConfigNode const*>(it->second), graph);
        if (status != OSTREL_OK)
            return status;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
