/* GraphQueryManager: the pipeline nodes of a result graph, copied from the
 * descriptor or built from their base nodes, and sensor-mode data. */
#include <memory>

#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

// Two merges go into the sensor node, and both overwrite what it holds. The first brings in the
// items of the sensor-modes node itself. The second brings in the one mode whose name equals
// modeId, and also copies the items the sensor lacks. When no mode matches, ERR_DATA comes back
// but the first merge stays applied.
ostrel_status_t GraphQueryManager::addSensorModeData(GraphConfigNode* sensor, GraphConfigNode* sensorModes,
                                                     std::string const& modeId)
try {
    common::Entry const entryScope;
    if (!sensor || !sensorModes)
        return OSTREL_ERR_ARGUMENT;
    ostrel_status_t const status = GraphQueryUtils::addDescendantsFromNode(sensor, sensorModes, OSTREL_MERGE_OVERWRITE);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "couldn't add settings from sensor modes node");
        return status;
    }
    // Descendants are walked in iterator order and the first one named modeId wins; a mode without
    // a readable name is passed over.
    NodeIterator it(sensorModes);
    for (IGraphConfig* mode = it.iterateDescendants(); mode; mode = it.iterateDescendants()) {
        std::string name;
        if (mode->getValue(OSTREL_KEY_NAME, name) == OSTREL_OK && name == modeId)
            return GraphQueryUtils::addDescendantsFromNode(sensor, static_cast<GraphConfigNode*>(mode),
                                                           OSTREL_MERGE_OVERWRITE | OSTREL_MERGE_COPY_MISSING);
    }
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Sensor Mode %s not in the list of available modes", modeId.c_str());
    return OSTREL_ERR_DATA;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// True when the node carries a base-node value, which is then written to baseName; any other
// status from getValue reads as having no base.
bool GraphQueryManager::nodeHasBaseNode(IGraphConfig& node, std::string& baseName)
try {
    common::Entry const entryScope;
    return node.getValue(OSTREL_KEY_BASE_NODE, baseName) == OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

// Builds a new node for derived from the template named baseName. The first base-node item under
// nodes with that name is copied, then turned into derived by changeBaseNodeIntoNode. The caller
// owns the returned node; nullptr comes back on null input, an unknown base or any failed step.
IGraphConfig* GraphQueryManager::constructNodeFromBase(IGraphConfig* derived, std::string& baseName,
                                                       IGraphConfig* nodes)
try {
    common::Entry const entryScope;
    if (!derived || !nodes)
        return nullptr;
    IGraphConfig* base = nullptr;
    NodeIterator it(nodes);
    for (IGraphConfig* candidate = it.iterateByType(OSTREL_KEY_BASE_NODE); candidate;
         candidate = it.iterateByType(OSTREL_KEY_BASE_NODE)) {
        std::string name;
        if (candidate->getValue(OSTREL_KEY_NAME, name) == OSTREL_OK && name == baseName) {
            base = candidate;
            break;
        }
    }
    std::string const derivedName = derived->getName();
    if (!base) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find base node %s for node %s", baseName.c_str(),
                   derivedName.c_str());
        return nullptr;
    }
    // The unique_ptr frees the copy on each failing return below, and release at the end hands it
    // to the caller.
    std::unique_ptr<GraphConfigNode> node(static_cast<GraphConfigNode*>(base)->copy());
    if (!node) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to copy base node %s to create node %s", baseName.c_str(),
                   derivedName.c_str());
        return nullptr;
    }
    if (node->changeBaseNodeIntoNode(*static_cast<GraphConfigNode*>(derived)) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to change base node %s into node %s", baseName.c_str(),
                   derivedName.c_str());
        return nullptr;
    }
    return node.release();
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

// Looks key up among the descriptor's nodes and puts a copy of it under the same key in result,
// building it from its base node when it names one. A node already present in result is returned
// as it is, so two calls for one key insert only once.
IGraphConfig* GraphQueryManager::copyNodeToResult(IGraphConfig* nodes, uint32 key, GraphConfigNode* result)
try {
    common::Entry const entryScope;
    IGraphConfig* const described = nodes ? nodes->getDescendant(key) : nullptr;
    if (!described) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node(%s) not found from descriptor", ItemUID::key2str(key));
        return nullptr;
    }
    if (IGraphConfig* const present = result->getDescendant(key))
        return present;
    std::string baseName;
    GraphConfigNode* node = nullptr;
    if (nodeHasBaseNode(*described, baseName)) {
        node = static_cast<GraphConfigNode*>(constructNodeFromBase(described, baseName, nodes));
        if (!node) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node(%s) could not be built from base node %s", ItemUID::key2str(key),
                       baseName.c_str());
            return nullptr;
        }
    } else {
        node = static_cast<GraphConfigNode*>(described)->copy();
        if (!node)
            return nullptr;
    }
    if (result->insertDescendant(node, key) != OSTREL_OK)
        return nullptr;
    // Looked up again so that the caller gets the node as result holds it after the insert.
    return result->getDescendant(key);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

} // namespace Ostrel
