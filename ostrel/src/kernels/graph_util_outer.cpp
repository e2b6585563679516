/* The outer graph: one node per pipeline node of the result graph, linked
 * by the settings' connections, and the pruning of what feeds no sink. */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

/* "node:port" split at the first colon; a text without one names both. */
struct Endpoint {
    std::string node;
    std::string port;
};

// Splits at the first colon only, so "a:b:c" gives node "a" and port "b:c", and "sensor" gives
// node "sensor" and port "sensor".
Endpoint splitEndpoint(std::string const& text)
{
    std::string::size_type const colon = text.find(':');
    if (colon == std::string::npos)
        return Endpoint{text, text};
    return Endpoint{text.substr(0, colon), text.substr(colon + 1)};
}

// The status of getValue is not checked, so the caller gets whatever getValue left in the string,
// which starts empty.
std::string textOf(IGraphConfig const& node, uint32 key)
{
    std::string text;
    node.getValue(key, text);
    return text;
}

} // namespace

// Reads nodes first, so that each connection can find both of its ends by name. It then links the
// nodes, prunes what feeds no sink, dumps the result and analyses the subgraphs. The first non-OK
// status from any step is returned at once.
ostrel_status_t GraphUtil::analyzeGraphSettings()
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--------- GraphSettings analysis started !!---------------");
    NodeIterator children(root);
    // Every descendant of the root is offered to addGraphNode, which skips nodes without a type or
    // name and graph-typed nodes, returning OK for them.
    for (IGraphConfig* node = children.iterateDescendants(); node; node = children.iterateDescendants()) {
        ostrel_status_t const status = addGraphNode(*node);
        if (status != OSTREL_OK)
            return status;
    }
    // Connections are looked for only under the graph node; without one the settings are rejected.
    IGraphConfig* const graph = root->getDescendant(OSTREL_KEY_GRAPH);
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to locate graph node - Invalid settings");
        return OSTREL_ERR_INTERNAL;
    }
    NodeIterator links(graph);
    for (IGraphConfig* link = links.iterateByUid(OSTREL_KEY_CONNECTION); link;
         link = links.iterateByUid(OSTREL_KEY_CONNECTION)) {
        ostrel_status_t const status = addGraphConnection(*link);
        if (status != OSTREL_OK)
            return status;
        // The connection is kept here even when addGraphConnection skipped it because an endpoint
        // was not in the outer graph.
        connections.push_back(link);
    }
    // Pruning runs before analyzeSubGraphs, so nodes that feed no sink are never analysed.
    ostrel_status_t status = removeUnusedNodes();
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Removal of unused of nodes failed  %d ", status);
        return status;
    }
    dumpOuterGraph();
    status = analyzeSubGraphs(subgraphs);
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Analysis of subgraphs failed  %d ", status);
    else
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--------- GraphSettings analysis succeeded !!---------------");
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// A node with no type or no name is logged and ignored with OSTREL_OK, so one malformed node does
// not fail init. A second node with the same name fails with OSTREL_ERR_DATA.
ostrel_status_t GraphUtil::addGraphNode(IGraphConfig& node)
try {
    common::Entry const entryScope;
    std::string typeText;
    if (node.getValue(OSTREL_KEY_TYPE, typeText) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get type of graph node %s ignoring",
                   GraphCameraUtil::print(&node).c_str());
        GraphCameraUtil::dumpNodeTree(&node, 0);
        return OSTREL_OK;
    }
    uint32 const type = ItemUID::str2key(typeText);
    if (type == OSTREL_KEY_GRAPH)
        return OSTREL_OK;

    // The map holds the shared pointer. Parent and child links hold raw pointers from get(), which
    // stay valid only while the map entry lives.
    std::shared_ptr<GraphNode> outer = std::make_shared<GraphNode>();
    outer->config = &node;
    outer->type = static_cast<int32_t>(type);
    if (node.getValue(OSTREL_KEY_NAME, outer->name) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get name of graph node %s ignoring",
                   GraphCameraUtil::print(&node).c_str());
        return OSTREL_OK;
    }
    // streamId and execCtxId are assigned only when their key reads successfully; otherwise they
    // keep the values GraphNode was built with.
    int value = 0;
    if (node.getValue(OSTREL_KEY_STREAM_ID, value) == OSTREL_OK)
        outer->streamId = value;
    if (node.getValue(OSTREL_KEY_EXEC_CTX_ID, value) == OSTREL_OK)
        outer->execCtxId = value;

    std::string const name = outer->name;
    // emplace never overwrites, so a duplicate name leaves the first node in place and reports
    // failure.
    if (!outerGraph.emplace(name, outer).second) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Graph node %s insertion failed", name.c_str());
        return OSTREL_ERR_DATA;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Node %s of type %s stream-id %d exeCtxId %d added to graph", name.c_str(),
               typeText.c_str(), outer->streamId, outer->execCtxId);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Records each edge on both ends. For "a:out" to "b:in", node a gets child b with port "in", and
// node b gets parent a with port "out". A missing source is logged as a warning; a missing sink is
// skipped silently. Both cases return OSTREL_OK.
ostrel_status_t GraphUtil::addGraphConnection(IGraphConfig& connection)
try {
    common::Entry const entryScope;
    std::string const sourceText = textOf(connection, OSTREL_KEY_SOURCE);
    std::string const sinkText = textOf(connection, OSTREL_KEY_SINK);
    Endpoint const source = splitEndpoint(sourceText);
    Endpoint const sink = splitEndpoint(sinkText);
    auto const from = outerGraph.find(source.node);
    if (from == outerGraph.end()) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING,
                   "Connection %s->%s skipped due to source not FOUND, Partial graph settings in use!",
                   sourceText.c_str(), sinkText.c_str());
        return OSTREL_OK;
    }
    auto const to = outerGraph.find(sink.node);
    if (to == outerGraph.end())
        return OSTREL_OK;
    from->second->children.emplace(to->second.get(), sink.port);
    to->second->parents.emplace(from->second.get(), source.port);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Contract with traverseGraph: it returns OSTREL_OK to continue and OSTREL_ERR_END at a node with
// no parents. A node already flagged visited is not recorded again. A parentless node is recorded
// before the walk is told to stop there.
int GraphUtil::activeNodeVisitor(BaseGraphNode* node, std::vector<std::string>* active)
{
    if (!node || !active)
        return OSTREL_ERR_INTERNAL;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Visiting  node %s ", node->name.c_str());
    if (node->visited) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "node %s already visited, skipping", node->name.c_str());
        return OSTREL_OK;
    }
    active->push_back(node->name);
    if (!node->parents.empty())
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "node %s is last one, stopping", node->name.c_str());
    return OSTREL_ERR_END;
}

// Walks upstream from every sink-typed node, collecting the names reached. Every node not reached
// is erased, together with its links in its neighbours. Example: 10 nodes, 7 of them reached from
// sinks, gives 3 removed.
ostrel_status_t GraphUtil::removeUnusedNodes()
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Removing Unusued Nodes");
    std::vector<std::string> active;
    Visitor visitor = [this, &active](BaseGraphNode* node) { return activeNodeVisitor(node, &active); };
    for (auto const& entry : outerGraph) {
        if (entry.second->type != static_cast<int32_t>(OSTREL_KEY_SINK))
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Starting traversal at node %s ", entry.first.c_str());
        traverseGraph(entry.second.get(), visitor, false);
    }
    // Clears the visited flags left by the sink walks, so that the dump and later walks are not
    // cut short.
    resetGraph();

    // A set gives lookups by name for the erase loop below.
    std::set<std::string> const activeNames(active.begin(), active.end());
    unsigned long const removed = outerGraph.size() - active.size();
    for (auto it = outerGraph.begin(); it != outerGraph.end();) {
        if (activeNames.count(it->first)) {
            ++it;
            continue;
        }
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Node %s not active, removing", it->first.c_str());
        // Neighbours hold raw pointers to this node. They are unlinked before erase drops the
        // map's shared pointer, so no dangling link is left behind.
        GraphNode* const gone = it->second.get();
        for (auto const& parent : gone->parents)
            parent.first->children.erase(gone);
        for (auto const& child : gone->children)
            child.first->parents.erase(gone);
        // erase returns the next iterator, which keeps the loop valid while entries are removed.
        it = outerGraph.erase(it);
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Removed %lu Unusued Nodes - Done!", removed);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Counts the flagged nodes before clearing them. A count short of the graph size is only logged;
// nothing fails.
void GraphUtil::resetGraph()
{
    unsigned visited = 0;
    for (auto const& entry : outerGraph) {
        if (entry.second->visited)
            ++visited;
        entry.second->visited = false;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Visited graph nodes %u/%lu", visited,
               static_cast<unsigned long>(outerGraph.size()));
    if (visited != outerGraph.size())
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Traversal of graph did not reach all nodes %u/%lu", visited,
                   static_cast<unsigned long>(outerGraph.size()));
}

// The cast requires the node to be a GraphNode; only outer-graph nodes are passed in by
// dumpOuterGraph.
int GraphUtil::printOuterNode(BaseGraphNode* node)
{
    GraphNode const* const outer = static_cast<GraphNode const*>(node);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "StreamId %d execCtx %d --> Node[%s]%s ", outer->streamId, outer->execCtxId,
               ItemUID::key2str(static_cast<uint32>(outer->type)), outer->name.c_str());
    return OSTREL_OK;
}

// Walks from each source-type node and logs the traversal status, then clears the visited flags
// for the next user.
void GraphUtil::dumpOuterGraph()
{
    static char const kEquals[] = "=======================================================";
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s", kEquals);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Dumping Outer graph");
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s", kEquals);
    Visitor printer = &GraphUtil::printOuterNode;
    for (auto const& entry : outerGraph) {
        if (entry.second->type != static_cast<int32_t>(OSTREL_KEY_SOURCE))
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "-->START <-- src name: %s", entry.first.c_str());
        int const status = traverseGraph(entry.second.get(), printer, true);
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--> END <-- %d", status);
    }
    resetGraph();
}

} // namespace Ostrel
