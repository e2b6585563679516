/* The meta graph: the outer nodes divided into subgraphs by their group
 * id, the ports through which a subgraph is fed by another, and the links
 * between subgraphs. */
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

/* The node part of a "node:port" text. */
std::string nodePart(std::string const& text) { return text.substr(0, text.find(':')); }

char const kEquals[] = "=======================================================";

} // namespace

int GraphUtil::groupIdOf(GraphNode const& node) const
{
    return groupKey == OSTREL_KEY_STREAM_ID ? node.streamId : node.execCtxId;
}

void GraphUtil::getAvailableSubgraphs(std::set<int>& ids)
{
    for (auto const& entry : outerGraph)
        ids.insert(groupIdOf(*entry.second));
}

ostrel_status_t GraphUtil::getCrossSgInPorts(GraphNode& node, std::vector<IGraphConfig*>& inputPorts)
try {
    common::Entry const entryScope;
    int const id = groupIdOf(node);
    std::vector<GraphNode const*> foreign;
    for (auto const& parent : node.parents) {
        GraphNode const* const p = static_cast<GraphNode const*>(parent.first);
        if (groupIdOf(*p) == id)
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "found parent %s in different subgraph id %d", p->name.c_str(), p->streamId);
        foreign.push_back(p);
    }
    for (GraphNode const* p : foreign) {
        for (IGraphConfig const* connection : connections) {
            std::string sourceText;
            std::string sinkText;
            connection->getValue(OSTREL_KEY_SOURCE, sourceText);
            connection->getValue(OSTREL_KEY_SINK, sinkText);
            if (nodePart(sourceText) != p->name || nodePart(sinkText) != node.name)
                continue;
            IGraphConfig* const port = root->getDescendant(ItemUID(sinkText));
            if (!port) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find input port %s - impossible", sinkText.c_str());
                return OSTREL_ERR_INTERNAL;
            }
            inputPorts.push_back(port);
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "found input port %s", GraphCameraUtil::print(port).c_str());
        }
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::analyzeSubGraphs(std::map<int, std::shared_ptr<SubGraphInfo>>& result)
try {
    common::Entry const entryScope;
    result.clear();
    std::set<int> ids;
    getAvailableSubgraphs(ids);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Found %lu subgraphs of type %s", static_cast<unsigned long>(ids.size()),
               ItemUID::key2str(groupKey));
    for (int const id : ids) {
        std::shared_ptr<SubGraphInfo> subgraph = std::make_shared<SubGraphInfo>();
        subgraph->type = static_cast<int32_t>(groupKey);
        subgraph->id = id;
        for (auto const& entry : outerGraph) {
            GraphNode& node = *entry.second;
            if (groupIdOf(node) != id)
                continue;
            subgraph->nodes.push_back(&node);
            if (node.type == static_cast<int32_t>(pgNodeType)) {
                subgraph->programGroups.push_back(node.config);
                subgraph->streamId = node.streamId;
            }
            ostrel_status_t const status = getCrossSgInPorts(node, subgraph->inputPorts);
            if (status != OSTREL_OK)
                return status;
            // Stored as an integer when the file gave a number, else as text.
            int tuningNumber = 0;
            std::string tuningMode;
            if (node.config && node.config->getValue(OSTREL_KEY_TUNING_MODE, tuningNumber) == OSTREL_OK)
                subgraph->tuningMode = tuningNumber;
            else if (node.config && node.config->getValue(OSTREL_KEY_TUNING_MODE, tuningMode) == OSTREL_OK)
                subgraph->tuningMode = std::stoi(tuningMode);
        }
        // No output port is not an error here: a subgraph may end in a sink.
        GraphCameraUtil::getOutputPorts(groupKey, id, *root, subgraph->outputPorts, pgNodeType);
        for (IGraphConfig* pg : subgraph->programGroups) {
            if (!pg)
                return OSTREL_ERR_INTERNAL;
            ostrel_status_t const status = collectPgInnerGraph(*subgraph, *pg);
            if (status != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to collect imaging graph info from %s",
                           GraphCameraUtil::print(pg).c_str());
                return status;
            }
        }
        ostrel_status_t status = disableDisconnectedKernels(*subgraph);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to disable disconnected filters");
            return status;
        }
        if (subgraph->inputPorts.empty()) {
            status = collectSourceInnerGraph(*subgraph);
            if (status != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to collect imaging graph info from source");
                return status;
            }
        }
        status = collectInterPgConnections(*subgraph);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add graph connections to imaging graph info %d", id);
            return status;
        }
        result[id] = subgraph;
    }
    dumpSubGraphInfos();
    ostrel_status_t const status = collectSubgraphConnections();
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add graph connections to imaging graph info from");
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int GraphUtil::subgraphConnectionVisitor(BaseGraphNode* node)
{
    if (!node)
        return OSTREL_ERR_INTERNAL;
    GraphNode const* const outer = static_cast<GraphNode const*>(node);
    int const id = groupIdOf(*outer);
    for (auto const& child : node->children) {
        GraphNode const* const peer = static_cast<GraphNode const*>(child.first);
        int const peerId = groupIdOf(*peer);
        if (peerId == id)
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Connection %s (%d)-->%s(%d) crosses subgraphs", outer->name.c_str(), id,
                   peer->name.c_str(), peerId);
        auto const from = subgraphs.find(id);
        auto const to = subgraphs.find(peerId);
        // A subgraph whose analysis failed is not in the meta graph.
        if (from == subgraphs.end() || to == subgraphs.end())
            continue;
        from->second->children.emplace(to->second.get(), std::to_string(peerId));
        to->second->parents.emplace(from->second.get(), std::to_string(id));
    }
    return OSTREL_OK;
}

ostrel_status_t GraphUtil::collectSubgraphConnections()
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Looking for connections between subgraphs");
    Visitor visitor = [this](BaseGraphNode* node) { return subgraphConnectionVisitor(node); };
    int status = OSTREL_OK;
    for (auto const& entry : outerGraph)
        if (entry.second->type == static_cast<int32_t>(OSTREL_KEY_SOURCE))
            status = traverseGraph(entry.second.get(), visitor, true);
    resetGraph();
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Connections between subgraphs analysis completed!!");
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

void GraphUtil::resetMetaGraph()
{
    unsigned visited = 0;
    for (auto const& entry : subgraphs) {
        if (entry.second->visited)
            ++visited;
        entry.second->visited = false;
    }
    if (visited != subgraphs.size())
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Traversal of meta graph did not reach all nodes %u/%lu", visited,
                   static_cast<unsigned long>(subgraphs.size()));
}

void GraphUtil::dumpSubGraphInfos()
{
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s", kEquals);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "FOUND %lu subgraphs of type %s ", static_cast<unsigned long>(subgraphs.size()),
               ItemUID::key2str(groupKey));
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s", kEquals);
    for (auto const& entry : subgraphs) {
        SubGraphInfo const& sg = *entry.second;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "----> subgraph id %d Info START", sg.id);
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "KernelCount %lu, Tuning Mode %d ", static_cast<unsigned long>(sg.kernelCount),
                   sg.tuningMode);
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "PG Count %lu ", static_cast<unsigned long>(sg.programGroups.size()));
        for (IGraphConfig const* pg : sg.programGroups)
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "* %s ", GraphCameraUtil::print(pg).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Input Ports %lu ", static_cast<unsigned long>(sg.inputPorts.size()));
        for (IGraphConfig const* port : sg.inputPorts)
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "* [Input] %s ", GraphCameraUtil::print(port).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Output Ports %lu ", static_cast<unsigned long>(sg.outputPorts.size()));
        for (IGraphConfig const* port : sg.outputPorts)
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "* [Output]: %s ", GraphCameraUtil::print(port).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "<--- subgraph id %d Info END", sg.id);
    }
}

} // namespace Ostrel
