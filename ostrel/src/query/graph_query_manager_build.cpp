/* GraphQueryManager: building a result graph from a settings node and the
 * graph descriptor. */
#include <memory>
#include <new>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_query_manager.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"
#include "query/unused_ports.h"

namespace Ostrel {

// Builds a result graph for one settings node. createGraph allocates an empty root and passes it
// to getGraph. getGraph records the settings key in mKey, which the connection logging in this
// class reads later. It then copies the descriptor graph whose id matches the settings id, tags
// that copy with the descriptor's version, and sends each connection element to the static or the
// settings-driven linker. Afterwards it merges the settings in, applies the graph's overrides,
// disables unused ports and, for a sensor source, adds sensor mode data from mSettings. Each step
// returns the first failing status, and the root already in *out keeps whatever was built up to
// that point.
ostrel_status_t GraphQueryManager::createGraph(IGraphConfig* settings, IGraphConfig** out)
try {
    common::Entry const entryScope;
    // Null arguments return before *out is written, so *out keeps whatever the caller put there.
    if (!out || !settings)
        return OSTREL_ERR_ARGUMENT;
    auto* const root = new (std::nothrow) GraphConfigNode();
    /* Handed out first: a conversion error or lack of memory met while
     * building must not lose the root. */
    *out = root;
    if (!root) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error creating GraphConfigNode: No memory");
        return OSTREL_ERR_NO_MEMORY;
    }
    // The cast assumes settings really is a GraphConfigNode, since only its interface type is
    // checked.
    return getGraph(static_cast<GraphConfigNode*>(settings), root);
} catch (std::bad_alloc const&) {
    // A bad_alloc thrown anywhere while building ends up here; *out already holds the partly built
    // root.
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Deleting null is a no-op, so a failed createGraph whose *out is null can still be passed here.
void GraphQueryManager::destroyGraph(IGraphConfig* graph) { delete graph; }

namespace {

/* The descriptor graph whose integer `id` is `id`, or null. */
IGraphConfig* findGraph(IGraphConfig const* descriptor, int id)
{
    IGraphConfig* const graphs = descriptor->getDescendant(OSTREL_KEY_GRAPHS);
    if (!graphs)
        return nullptr;
    NodeIterator it(graphs);
    // Only the first graph with a matching id is returned. Graphs whose id is missing or not an
    // integer are skipped.
    for (IGraphConfig* graph = it.iterateDescendants(); graph; graph = it.iterateDescendants()) {
        int graphId = 0;
        if (graph->getValue(OSTREL_KEY_ID, graphId) == OSTREL_OK && graphId == id)
            return graph;
    }
    return nullptr;
}

} // namespace

ostrel_status_t GraphQueryManager::getGraph(GraphConfigNode* settings, GraphConfigNode* result)
try {
    common::Entry const entryScope;
    if (!settings || !mDescriptor || !result)
        return OSTREL_ERR_ARGUMENT;
    int key = 0;
    ostrel_status_t status = settings->getValue(OSTREL_KEY_KEY, key);
    if (status != OSTREL_OK)
        return status;
    // mKey is updated before the id and graph are checked, so it keeps the new key even if a later
    // step fails.
    mKey = key;
    if ((status = result->addValue(OSTREL_KEY_KEY, key)) != OSTREL_OK)
        return status;
    int id = 0;
    if ((status = settings->getValue(OSTREL_KEY_ID, id)) != OSTREL_OK)
        return status;

    auto* const graph = static_cast<GraphConfigNode*>(findGraph(mDescriptor, id));
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "could not find graph with id %d from graph descriptor", id);
        return OSTREL_ERR_DATA;
    }
    // The copy goes into result and the descriptor graph stays unchanged. The unique_ptr frees the
    // copy on the early return below; ownership passes to result only at the insertDescendant
    // call.
    std::unique_ptr<GraphConfigNode> graphCopy(graph->copy());
    if (!graphCopy) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error creating GraphConfigNode: No memory");
        return OSTREL_ERR_NO_MEMORY;
    }
    std::string version;
    // The status is ignored, so a descriptor without a version still gets the version key added to
    // the copy.
    mDescriptor->getValue(OSTREL_KEY_VERSION, version);
    if (graphCopy->addValue(OSTREL_KEY_VERSION, version) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add GDF version info [%s]to graph", version.c_str());
        return OSTREL_ERR_NO_MEMORY;
    }
    if ((status = result->insertDescendant(graphCopy.release(), OSTREL_KEY_GRAPH)) != OSTREL_OK)
        return status;

    // Connections are read from the descriptor graph, not the copy. Non-node items stored under
    // the same key are skipped.
    auto const connections = graph->items().equal_range(OSTREL_KEY_CONNECTION);
    for (auto it = connections.first; it != connections.second; ++it) {
        if (it->second->type != ITEM_NODE)
            continue;
        auto const* const connection = static_cast<GraphConfigNode const*>(it->second);
        std::string source;
        std::string sink;
        std::string isStatic;
        if ((status = connection->getValue(OSTREL_KEY_SOURCE, source)) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: connection element with no source");
            return status;
        }
        if ((status = connection->getValue(OSTREL_KEY_SINK, sink)) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: connection element with no sink");
            return status;
        }
        // Any static value other than exactly "false" selects the static path; for example, "true"
        // or "0" both count as static. With no static value, the settings-driven path is used.
        if (connection->getValue(OSTREL_KEY_STATIC, isStatic) == OSTREL_OK && isStatic != "false")
            status = getStaticConnectionData(source, sink, result);
        else
            status = getConnectionData(source, sink, settings, result);
        if (status != OSTREL_OK)
            return status;
    }

    status = GraphQueryUtils::addDescendantsFromNode(
        result, settings, OSTREL_MERGE_OVERWRITE | OSTREL_MERGE_PUSH_TO_PEER | OSTREL_MERGE_COPY_MISSING);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add settings to the result graph");
        return status;
    }
    // Overrides are read from the descriptor graph and applied to result.
    if ((status = GraphCameraUtil::processGraphOverrides(*graph, *result)) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to process graph %d overrides", id);
        return status;
    }
    if ((status = query::disableUnusedPorts(result)) != OSTREL_OK)
        return status;
    // The sensor mode step runs last, on the finished result.
    return addSensorMode(result);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphQueryManager::addSensorMode(GraphConfigNode* result)
{
    std::vector<IGraphConfig*> sources;
    // A result with no source node at all is a data error.
    if (GraphCameraUtil::getSourceNode(result, sources) != OSTREL_OK || sources.empty())
        return OSTREL_ERR_DATA;
    /* Only a sensor has modes; a test pattern generator or a buffer source
     * is used as it stands. */
    if (sources.front()->getUid() != OSTREL_KEY_SENSOR)
        return OSTREL_OK;
    auto* const sensor = static_cast<GraphConfigNode*>(sources.front());
    std::string modeId;
    ostrel_status_t status = sensor->getValue(OSTREL_KEY_MODE_ID, modeId);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Sensor lacks mode_id. Failed to set sensor mode.");
        return status;
    }
    // A null mSettings is handled like a settings file without sensor_modes and returns
    // OSTREL_ERR_GENERAL.
    IGraphConfig* const sensorModes = mSettings ? mSettings->getDescendant(OSTREL_KEY_SENSOR_MODES) : nullptr;
    if (!sensorModes) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Settings file is missing sensor_modes");
        return OSTREL_ERR_GENERAL;
    }
    status = addSensorModeData(sensor, static_cast<GraphConfigNode*>(sensorModes), modeId);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Settings file has incorrect sensor mode data");
    return status;
}

} // namespace Ostrel
