/* The meta graph: the outer nodes divided into subgraphs by their group
 * id, the ports through which a subgraph is fed by another, and the links
 * between subgraphs. The analysis gathers what it asks per subgraph once
 * (kernels/subgraph_index.h), so that it grows with the graph, not with
 * the graph times the number of subgraphs. */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/node_iterator.h>

#include "camera/subgraph_ports.h"
#include "common/entry.h"
#include "common/log.h"
#include "kernels/child_walk.h"
#include "kernels/subgraph_index.h"

namespace Ostrel {

namespace kernels {

// Keys each item of type ITEM_NODE in the item map that itemsOf gives for node by its address,
// with its key as text. When itemsOf gives no map, the result is empty. analyzeSubGraphs uses it
// to tell which program groups the root holds by name.
std::map<IGraphConfig const*, std::string> childNames(IGraphConfig const& node)
{
    std::map<IGraphConfig const*, std::string> names;
    if (GraphConfigNode::ItemMap const* const items = itemsOf(node))
        for (auto const& entry : *items)
            if (entry.second->type == ITEM_NODE)
                names.emplace(static_cast<GraphConfigNode const*>(entry.second), ItemUID::key2str(entry.first));
    return names;
}

} // namespace kernels

namespace {

using kernels::nodePart;

// Separator line that frames the header of the subgraph dump.
char const kEquals[] = "=======================================================";

/* The input ports of `node` fed from a node of another subgraph: for each
 * such parent, in peer order, the sinks of the connections from it into
 * `node`, in graph order. */
ostrel_status_t crossSubgraphInputs(GraphUtil const& util, GraphNode& node, kernels::ConnectionIndex const& index,
                                    std::vector<IGraphConfig*>& inputPorts)
{
    // Parents whose group id differs from this node's are gathered in the order of node.parents,
    // and that order decides the order of the ports appended below.
    int const id = util.groupIdOf(node);
    std::vector<GraphNode const*> foreign;
    for (auto const& parent : node.parents) {
        GraphNode const* const p = static_cast<GraphNode const*>(parent.first);
        if (util.groupIdOf(*p) == id)
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "found parent %s in different subgraph id %d", p->name.c_str(), p->streamId);
        foreign.push_back(p);
    }
    // Two early exits leave inputPorts untouched: there is no parent from another subgraph, or no
    // indexed connection ends at this node's name.
    if (foreign.empty())
        return OSTREL_OK;
    auto const into = index.intoNode.find(node.name);
    if (into == index.intoNode.end())
        return OSTREL_OK;
    // Parents form the outer loop and connection positions the inner one. A parent linked by two
    // connections therefore adds two ports, and a sink named by two matching connections is
    // appended twice. Ports are appended, so the caller's earlier entries stay.
    for (GraphNode const* p : foreign) {
        for (size_t const position : into->second) {
            kernels::ConnectionEnds const& ends = index.all[position];
            if (nodePart(ends.source) != p->name)
                continue;
            // The sink is looked up from the root by its full id. When it is missing, the ports
            // already appended for this node stay in inputPorts, and the error ends the whole
            // analysis.
            IGraphConfig* const port = util.root->getDescendant(ItemUID(ends.sink));
            if (!port) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find input port %s - impossible", ends.sink.c_str());
                return OSTREL_ERR_INTERNAL;
            }
            inputPorts.push_back(port);
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "found input port %s", GraphCameraUtil::print(port).c_str());
        }
    }
    return OSTREL_OK;
}

/* The positions of the connections that leave a node named in the
 * subgraph's imaging graph, ascending: the only ones that can link two of
 * its imaging nodes. */
std::vector<size_t> connectionsOf(SubGraphInfo const& subgraph, kernels::ConnectionIndex const& index)
{
    // A set, so that several imaging nodes standing for one result-graph node look up its outgoing
    // connections only once.
    std::set<std::string> nodes;
    for (auto const& entry : subgraph.imagingNodes)
        nodes.insert(nodePart(entry.first));
    std::vector<size_t> positions;
    for (std::string const& node : nodes) {
        auto const from = index.fromNode.find(node);
        if (from != index.fromNode.end())
            positions.insert(positions.end(), from->second.begin(), from->second.end());
    }
    // Positions arrive grouped by node name, so they are sorted and made unique to come out
    // ascending. For example, node a with {4, 9} and node b with {2} give {4, 9, 2}, then {2, 4,
    // 9}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace

int GraphUtil::groupIdOf(GraphNode const& node) const
{
    // Any group key other than OSTREL_KEY_STREAM_ID groups by execution context id.
    return groupKey == OSTREL_KEY_STREAM_ID ? node.streamId : node.execCtxId;
}

void GraphUtil::getAvailableSubgraphs(std::set<int>& ids)
{
    // Adds to ids without clearing it, so ids already there are kept and each id is held once.
    for (auto const& entry : outerGraph)
        ids.insert(groupIdOf(*entry.second));
}

ostrel_status_t GraphUtil::getCrossSgInPorts(GraphNode& node, std::vector<IGraphConfig*>& inputPorts)
try {
    common::Entry const entryScope;
    // The index is rebuilt from the member connections on every call, so each node asked about
    // costs a pass over the whole connection list. analyzeSubGraphs builds its own index once
    // instead.
    kernels::ConnectionIndex index;
    for (IGraphConfig* const connection : connections)
        index.add(*connection);
    return crossSubgraphInputs(*this, node, index, inputPorts);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::analyzeSubGraphs(std::map<int, std::shared_ptr<SubGraphInfo>>& result)
try {
    common::Entry const entryScope;
    // Only result is cleared here. A subgraph is added to it only after its analysis finishes, so
    // after an error it holds the ids completed before that error.
    result.clear();
    /* Gathered once: the outer nodes of each subgraph (in outer-graph
     * order), the root's nodes of the program-group type of each group id
     * and its sources (in graph order), and the connections. */
    std::map<int, std::vector<GraphNode*>> outerMembers;
    // Keyed by group id, so subgraphs are built in ascending id order, while each keeps its nodes
    // in outer-graph order.
    for (auto const& entry : outerGraph)
        outerMembers[groupIdOf(*entry.second)].push_back(entry.second.get());
    std::map<int, std::vector<IGraphConfig*>> typedMembers;
    for (IGraphConfig* const member : kernels::childrenOfKind(*root, pgNodeType)) {
        // A root node of the program-group type without an integer group key joins no group, so it
        // is never offered as an output-port candidate.
        int value = 0;
        if (member->getValue(groupKey, value) == OSTREL_OK)
            typedMembers[value].push_back(member);
    }
    std::vector<IGraphConfig*> const sources = kernels::childrenOfKind(*root, OSTREL_KEY_SOURCE);
    kernels::ConnectionIndex index;
    // Without a graph element the index stays empty, so no cross-subgraph input is found. The
    // analysis then stops at the first subgraph's connection step with OSTREL_ERR_DATA, through
    // hasGraph.
    if (IGraphConfig* const graph = root->getDescendant(OSTREL_KEY_GRAPH)) {
        NodeIterator links(graph);
        for (IGraphConfig* connection = links.iterateByUid(OSTREL_KEY_CONNECTION); connection;
             connection = links.iterateByUid(OSTREL_KEY_CONNECTION))
            index.add(*connection);
    }
    std::map<IGraphConfig const*, std::string> const names = kernels::childNames(*root);
    bool const hasGraph = root->getDescendant(OSTREL_KEY_GRAPH) != nullptr;
    // Empty list handed to outputPortsAmong for a group id with no typed member, so that a
    // reference can be passed in both cases.
    std::vector<IGraphConfig*> const none;

    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Found %lu subgraphs of type %s", static_cast<unsigned long>(outerMembers.size()),
               ItemUID::key2str(groupKey));
    for (auto const& members : outerMembers) {
        int const id = members.first;
        std::shared_ptr<SubGraphInfo> subgraph = std::make_shared<SubGraphInfo>();
        subgraph->type = static_cast<int32_t>(groupKey);
        subgraph->id = id;
        for (GraphNode* const member : members.second) {
            GraphNode& node = *member;
            subgraph->nodes.push_back(&node);
            // Each program-group node adds its config, and the subgraph's streamId becomes that of
            // the last such node in outer-graph order.
            if (node.type == static_cast<int32_t>(pgNodeType)) {
                subgraph->programGroups.push_back(node.config);
                subgraph->streamId = node.streamId;
            }
            // Appends to the subgraph's input ports. An error returns at once, before this
            // subgraph reaches result.
            ostrel_status_t const status = crossSubgraphInputs(*this, node, index, subgraph->inputPorts);
            if (status != OSTREL_OK)
                return status;
            // Stored as an integer when the file gave a number, else as text.
            int tuningNumber = 0;
            std::string tuningMode;
            // Each node with a tuning mode overwrites the previous value, so the last one in
            // outer-graph order wins. std::stoi throws std::invalid_argument or std::out_of_range
            // on text that is not a number in range, and only std::bad_alloc is caught here.
            if (node.config && node.config->getValue(OSTREL_KEY_TUNING_MODE, tuningNumber) == OSTREL_OK)
                subgraph->tuningMode = tuningNumber;
            else if (node.config && node.config->getValue(OSTREL_KEY_TUNING_MODE, tuningMode) == OSTREL_OK)
                subgraph->tuningMode = std::stoi(tuningMode);
        }
        // No output port is not an error here: a subgraph may end in a sink.
        auto const typed = typedMembers.find(id);
        // The candidates are the root's typed nodes carrying this group id, together with all of
        // the root's sources.
        camera::outputPortsAmong(typed == typedMembers.end() ? none : typed->second, sources, groupKey, id, pgNodeType,
                                 subgraph->outputPorts);
        // Runs after all of the subgraph's nodes were seen, so every program group of the group is
        // already listed.
        for (IGraphConfig* pg : subgraph->programGroups) {
            if (!pg)
                return OSTREL_ERR_INTERNAL;
            auto const name = names.find(pg);
            // A program group the root holds by name goes through kernels::collectGroupInnerGraph
            // with that name. Any other goes through collectPgInnerGraph.
            ostrel_status_t const status = name != names.end()
                                               ? kernels::collectGroupInnerGraph(*this, *subgraph, *pg, name->second)
                                               : collectPgInnerGraph(*subgraph, *pg);
            if (status != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to collect imaging graph info from %s",
                           GraphCameraUtil::print(pg).c_str());
                return status;
            }
        }
        // Runs once the imaging graph of every program group is in place, and before the source is
        // added or connections are linked.
        ostrel_status_t status = disableDisconnectedKernels(*subgraph);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to disable disconnected filters");
            return status;
        }
        // Only a subgraph that no other subgraph feeds collects the source's imaging graph.
        if (subgraph->inputPorts.empty()) {
            status = collectSourceInnerGraph(*subgraph);
            if (status != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to collect imaging graph info from source");
                return status;
            }
        }
        // Only connections that leave a node named in the imaging graph are passed, in ascending
        // position order.
        status = hasGraph ? kernels::linkInterPgConnections(*subgraph, index, connectionsOf(*subgraph, index))
                          : OSTREL_ERR_DATA;
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add graph connections to imaging graph info %d", id);
            return status;
        }
        result[id] = subgraph;
    }
    // Both calls below work on the member subgraphs, not on result. They run only when every
    // subgraph succeeded.
    dumpSubGraphInfos();
    // A failed link pass is logged and returned, but result stays filled.
    ostrel_status_t const status = collectSubgraphConnections();
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add graph connections to imaging graph info from");
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int GraphUtil::subgraphConnectionVisitor(BaseGraphNode* node)
{
    // A null node answers an error, which interrupts the walk.
    if (!node)
        return OSTREL_ERR_INTERNAL;
    GraphNode const* const outer = static_cast<GraphNode const*>(node);
    int const id = groupIdOf(*outer);
    for (auto const& child : node->children) {
        GraphNode const* const peer = static_cast<GraphNode const*>(child.first);
        // Only children in another group are linked. A child of the same group is passed over
        // here, though the walk still goes on through it.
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
        // Both maps are keyed by the peer's address, so emplace ignores a second crossing
        // connection between the same two subgraphs. Each pair is linked once, named by the peer's
        // id as text.
        from->second->children.emplace(to->second.get(), std::to_string(peerId));
        to->second->parents.emplace(from->second.get(), std::to_string(id));
    }
    // Answers OK even for crossing links it skips, so the walk always continues downstream.
    return OSTREL_OK;
}

ostrel_status_t GraphUtil::collectSubgraphConnections()
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Looking for connections between subgraphs");
    Visitor visitor = [this](BaseGraphNode* node) { return subgraphConnectionVisitor(node); };
    int status = OSTREL_OK;
    // Walks start only at outer nodes of the source type, so a node reached from no source is
    // never visited.
    for (auto const& entry : outerGraph)
        if (entry.second->type == static_cast<int32_t>(OSTREL_KEY_SOURCE))
            status = traverseGraph(entry.second.get(), visitor, true);
    // Called only after every walk. traverseGraph sets visited marks without clearing them, so a
    // node already reached from one source is not visited again from another.
    resetGraph();
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Connections between subgraphs analysis completed!!");
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

void GraphUtil::resetMetaGraph()
{
    // Counts the subgraph nodes a meta-graph walk marked and clears every mark. A shortfall is
    // only logged, since nothing is returned.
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
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "* %s ", GraphCameraUtil::print(pg).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Input Ports %lu ", static_cast<unsigned long>(sg.inputPorts.size()));
        for (IGraphConfig const* port : sg.inputPorts)
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "* [Input] %s ", GraphCameraUtil::print(port).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Output Ports %lu ", static_cast<unsigned long>(sg.outputPorts.size()));
        for (IGraphConfig const* port : sg.outputPorts)
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "* [Output]: %s ", GraphCameraUtil::print(port).c_str());
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "<--- subgraph id %d Info END", sg.id);
    }
}

} // namespace Ostrel
