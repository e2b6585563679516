/* Execution contexts and subgraphs: where data crosses from one context to
 * another, the active sources and sinks, the program groups of a context or
 * stream and the tuning mode of every context. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/node_iterator.h>

#include "camera/subgraph_ports.h"
#include "common/entry.h"
#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

/* Whether `node` belongs to the subgraph selected by (key, value); a node
 * whose `key` cannot be read belongs to none. */
bool inSubgraph(IGraphConfig const& node, uint32 key, int value)
{
    // The && short-circuits, so when the read fails the starting 0 is never compared; otherwise a
    // node lacking `key` would join the subgraph whose value is 0.
    int id = 0;
    return node.getValue(key, id) == OSTREL_OK && id == value;
}

/* The peer of `port`, or null when it has none. */
IGraphConfig* peerOf(IGraphConfig const* port, ostrel_status_t* status = nullptr)
{
    // The status is passed out whatever it is, so getInputPort can return why the last port had no
    // peer; the peer itself is handed back only on OSTREL_OK, so a pointer left behind by a failed
    // look-up is never used.
    IGraphConfig* peer = nullptr;
    ostrel_status_t const result = GraphCameraUtil::portGetPeer(port, &peer);
    if (status)
        *status = result;
    return result == OSTREL_OK ? peer : nullptr;
}

/* Records the crossing of one port of a group in context `ctx`.
 * OSTREL_ERR_DATA when an input's peer has no owner, else OSTREL_OK. */
ostrel_status_t addConnection(IGraphConfig const& port, int ctx,
                              std::vector<std::pair<std::string, std::string>>& connections,
                              std::vector<std::string>& inputs, std::vector<std::string>& outputs)
{
    std::string peerText;
    (void)port.getValue(OSTREL_KEY_PEER, peerText);
    IGraphConfig const* const peer = peerOf(&port);
    // A port without a peer is not an error here; it is skipped with OSTREL_OK so the scan of the
    // remaining ports goes on.
    if (!peer) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s: no peer", "getExecCtxConnectionPorts");
        return OSTREL_OK;
    }
    bool const edge = GraphCameraUtil::isEdgePort(&port);
    bool const pixelData = GraphCameraUtil::portGetContentType(&port) == "pixel_data";
    std::string const fullName = GraphCameraUtil::getFullName(port);

    // Direction 0 is an input and 1 an output, as getInputPorts and getSubgraphPorts use them; any
    // other direction records nothing.
    int const direction = GraphCameraUtil::portGetDirection(&port);
    if (direction == 0) {
        IGraphConfig const* const peerOwner = peer->getAncestor();
        // An input whose peer has no owner ends the whole scan with OSTREL_ERR_DATA, and entries
        // added before it stay in the vectors.
        if (!peerOwner) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "ancestor of %s is null", GraphCameraUtil::print(peer).c_str());
            return OSTREL_ERR_DATA;
        }
        int peerCtx = -1;
        if (peerOwner->getValue(OSTREL_KEY_EXEC_CTX_ID, peerCtx) != OSTREL_OK) {
            // Reset after a failed read so the comparison below sees -1. A group without a context
            // also gets -1 from its caller, so an input from an owner without a context into such
            // a group is not a crossing: -1 == -1 records nothing.
            peerCtx = -1;
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "No Execution Contex for ancestor of %s",
                       GraphCameraUtil::print(peer).c_str());
        }
        if (peerCtx != ctx) {
            // Pairs run from the upstream side to the downstream side: here (peer text, this
            // port), and in the output branch (this port, peer text).
            connections.emplace_back(peerText, fullName);
            // Only pixel data arriving from a source or hardware node is listed as a context
            // input; other crossings are recorded as pairs only.
            if (pixelData && (tree::isKind(peerOwner, OSTREL_KEY_SOURCE) || tree::isKind(peerOwner, OSTREL_KEY_HW)))
                inputs.push_back(peerText);
        }
    } else if (direction == 1 && edge && tree::isKind(peer, OSTREL_KEY_SINK)) {
        // Output crossings need no context comparison: an edge port feeding a sink always counts,
        // and that port's pixel data is listed as an output.
        connections.emplace_back(fullName, peerText);
        if (pixelData)
            outputs.push_back(peerText);
    }
    return OSTREL_OK;
}

/* Whether the subgraph port `port` of `direction` links out of the
 * subgraph (key, value, nodeType) and so belongs to its boundary. */
bool leavesSubgraph(IGraphConfig const& port, int direction, uint32 key, int value, uint32 nodeType)
{
    std::string const portName = port.getName();
    IGraphConfig const* const peer = peerOf(&port);
    if (!peer) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s: no peer found for port %s", "getSubgraphPorts", portName.c_str());
        // A port without a peer has no link inside the subgraph, so it is treated as part of the
        // boundary.
        return true;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s: peer for %s is %s", "getSubgraphPorts", portName.c_str(),
               peer->getName().c_str());
    // An output feeding a sink leaves the subgraph whatever the sink's own attributes say.
    if (direction == 1 && tree::isKind(peer, OSTREL_KEY_SINK))
        return true;

    IGraphConfig const* const peerOwner = peer->getAncestor();
    // A peer owned by a node of another type is outside the subgraph, whatever its (key) value.
    if (!tree::isKind(peerOwner, nodeType))
        return true;
    int peerValue = 0;
    if (peerOwner->getValue(key, peerValue) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "%s: no %s for peer %s", "getSubgraphPorts", ItemUID::key2str(key),
                   GraphCameraUtil::print(peer).c_str());
        // A peer owner of the right type but without `key` is treated as inside the subgraph, so
        // this port is not a boundary port.
        return false;
    }
    return peerValue != value;
}

/* What one source port contributes to the outputs of a subgraph that has
 * no output ports of its own. */
void addSourceOutputs(IGraphConfig* sourcePort, uint32 key, int value, uint32 nodeType,
                      std::vector<IGraphConfig*>& ports)
{
    std::string const portName = sourcePort->getName();
    IGraphConfig const* const peer = peerOf(sourcePort);
    if (!peer) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Source port %s has no peer found. Added to list of subgraph output ports",
                   portName.c_str());
        // A source port with no peer is itself taken as an output of the subgraph.
        ports.push_back(sourcePort);
        return;
    }
    IGraphConfig const* const peerOwner = peer->getAncestor();
    if (!peerOwner)
        return;
    if (!tree::isKind(peerOwner, nodeType)) {
        // When the source feeds a node of another type, every output-direction port of that node
        // is added instead of the source port.
        NodeIterator it = tree::readOnlyWalk(*peerOwner);
        while (IGraphConfig* const ownerPort = it.iterateByType(OSTREL_KEY_PORT))
            if (GraphCameraUtil::portGetDirection(ownerPort) == 1)
                ports.push_back(ownerPort);
        return;
    }
    int ownerValue = 0;
    if (peerOwner->getValue(key, ownerValue) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "PG %s does not have stream id or exec ctx- FIX it!",
                   peerOwner->getName().c_str());
        return;
    }
    // A source feeding a member of this very subgraph adds nothing; only a link into another
    // subgraph (value differs) adds the source port.
    if (ownerValue == value)
        return;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Source port %s crosses Subgraph boundary (%d)->(%d)", portName.c_str(), value,
               ownerValue);
    ports.push_back(sourcePort);
}

} // namespace

// First mode seen for a context wins. For example, groups (ctx 2, mode 1) then (ctx 2, mode 3)
// leave {2: 1} and log a warning; a repeat of the same mode changes nothing. The map is not
// cleared, so entries the caller put there take part in the check.
ostrel_status_t GraphCameraUtil::getExecCtxIdsTuningMap(IGraphConfig const& graph, std::map<int, int>& tuningModes)
try {
    common::Entry const entryScope;
    ostrel_status_t status = OSTREL_OK;
    NodeIterator it = tree::readOnlyWalk(graph);
    while (IGraphConfig const* const pg = it.iterateByType(OSTREL_KEY_PROGRAM_GROUP)) {
        int ctx = -1;
        status = pg->getValue(OSTREL_KEY_EXEC_CTX_ID, ctx);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Failed to get exec ctx ID");
            // A group without a context id is left out of the map entirely.
            continue;
        }
        int mode = -1;
        status = pg->getValue(OSTREL_KEY_TUNING_MODE, mode);
        if (status != OSTREL_OK) {
            // A group without a tuning mode is recorded with -1, and -1 is then compared like any
            // other mode.
            mode = -1;
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Failed to get tuning mode");
        }
        auto const known = tuningModes.find(ctx);
        if (known != tuningModes.end() && known->second != mode) {
            OSTREL_LOG(VO_LOG_COMMON_WARNING,
                       "Mismatch in tuning mode (%d vs %d) for same execution Context %d!!!"
                       "                            Discard current tuning Mode",
                       known->second, mode, ctx);
            continue;
        }
        tuningModes.insert({ctx, mode});
    }
    // This is the status of the last read made, i.e. for the last group visited; an empty graph
    // returns OSTREL_OK.
    return status;
} catch (std::bad_alloc const&) {
    // An allocation failure during the walk or while growing the map is caught here, so it never
    // leaves as an exception.
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t
GraphCameraUtil::getExecCtxConnectionPorts(IGraphConfig const* graph,
                                           std::vector<std::pair<std::string, std::string>>& connections,
                                           std::vector<std::string>& inputs, std::vector<std::string>& outputs)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "NULL pointer given");
        return OSTREL_ERR_ARGUMENT;
    }
    NodeIterator groups = tree::readOnlyWalk(*graph);
    while (IGraphConfig const* const pg = groups.iterateByType(OSTREL_KEY_PROGRAM_GROUP)) {
        // A group without a context gets -1, so its ports compare against -1.
        int const ctx = tree::readIntOr(*pg, OSTREL_KEY_EXEC_CTX_ID, -1);
        NodeIterator ports = tree::readOnlyWalk(*pg);
        while (IGraphConfig const* const port = ports.iterateByType(OSTREL_KEY_PORT)) {
            ostrel_status_t const status = addConnection(*port, ctx, connections, inputs, outputs);
            // The first failing port ends the scan; the three vectors keep what was added up to
            // then.
            if (status != OSTREL_OK)
                return status;
        }
    }
    // The vectors are not cleared, so pairs the caller passed in also count towards this non-empty
    // check.
    return connections.empty() ? OSTREL_ERR_ARGUMENT : OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::getSourceNode(IGraphConfig const* graph, std::vector<IGraphConfig*>& sources)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Null pointer given");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const root = graph->getRoot();
    // Walking from the root finds every source in the tree, whichever node the caller passed.
    NodeIterator it = tree::readOnlyWalk(root ? *root : *graph);
    while (IGraphConfig* const source = it.iterateByType(OSTREL_KEY_SOURCE))
        if (tree::readIntOr(*source, OSTREL_KEY_ENABLED, 1) != 0)
            sources.push_back(source);
    if (sources.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: No active sources. Check that node with type source exists");
        return OSTREL_ERR_ARGUMENT;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Found %lu active sources from the descriptor.",
               static_cast<unsigned long>(sources.size()));
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::getProgramGroups(uint32 key, int value, IGraphConfig const* graph,
                                                  std::vector<IGraphConfig*>& pgs)
try {
    common::Entry const entryScope;
    // A null graph is not rejected separately: it finds no groups and so ends in
    // OSTREL_ERR_GENERAL, unless the caller's vector already had entries.
    if (graph) {
        NodeIterator it = tree::readOnlyWalk(*graph);
        while (IGraphConfig* const pg = it.iterateByType(OSTREL_KEY_PROGRAM_GROUP))
            if (inSubgraph(*pg, key, value))
                pgs.push_back(pg);
    }
    if (pgs.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find any PG's for %s id %d BUG(check graph config file)",
                   ItemUID::key2str(key), value);
        return OSTREL_ERR_GENERAL;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::graphGetSinksByName(std::string const& name, IGraphConfig const* graph,
                                                     std::vector<IGraphConfig*>& sinks)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "given graph config handle is null");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const root = graph->getRoot();
    NodeIterator it = tree::readOnlyWalk(root ? *root : *graph);
    while (IGraphConfig* const sink = it.iterateByType(OSTREL_KEY_SINK)) {
        std::string sinkName;
        // An empty name matches every sink. Otherwise the match is by substring, so "main" selects
        // a sink named "main_out"; a sink whose name cannot be read is matched only by the empty
        // name.
        if (name.empty() ||
            (sink->getValue(OSTREL_KEY_NAME, sinkName) == OSTREL_OK && sinkName.find(name) != std::string::npos))
            sinks.push_back(sink);
    }
    if (sinks.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find any sinks -check graph config file");
        return OSTREL_ERR_NO_ENTRY;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace camera {

ostrel_status_t subgraphPortsAmong(std::vector<IGraphConfig*> const& members, uint32 key, int value, int direction,
                                   uint32 nodeType, std::vector<IGraphConfig*>& ports)
{
    // Unlike the other collectors, this clears `ports` first, so the result holds only this call's
    // boundary ports.
    ports.clear();
    for (IGraphConfig const* const member : members) {
        NodeIterator memberPorts = tree::readOnlyWalk(*member);
        while (IGraphConfig* const port = memberPorts.iterateByType(OSTREL_KEY_PORT))
            if (GraphCameraUtil::portGetDirection(port) == direction &&
                leavesSubgraph(*port, direction, key, value, nodeType))
                ports.push_back(port);
    }
    // No boundary port in the given direction gives OSTREL_ERR_ARGUMENT.
    return ports.empty() ? OSTREL_ERR_ARGUMENT : OSTREL_OK;
}

ostrel_status_t outputPortsAmong(std::vector<IGraphConfig*> const& members, std::vector<IGraphConfig*> const& sources,
                                 uint32 key, int value, uint32 nodeType, std::vector<IGraphConfig*>& ports)
{
    // The source fallback runs only when the members have no boundary outputs; subgraphPortsAmong
    // has already cleared `ports`, so the fallback starts from an empty list.
    if (subgraphPortsAmong(members, key, value, 1, nodeType, ports) == OSTREL_OK)
        return OSTREL_OK;
    for (IGraphConfig const* const source : sources) {
        NodeIterator sourcePorts = tree::readOnlyWalk(*source);
        while (IGraphConfig* const sourcePort = sourcePorts.iterateByType(OSTREL_KEY_PORT))
            addSourceOutputs(sourcePort, key, value, nodeType, ports);
    }
    return ports.empty() ? OSTREL_ERR_ARGUMENT : OSTREL_OK;
}

} // namespace camera

namespace {

/* The graph's children of `type`, and of those only the members of the
 * subgraph (key, value) when `key` is non-zero, in graph order. */
std::vector<IGraphConfig*> childrenOfType(IGraphConfig const& graph, uint32 type, uint32 key = 0, int value = 0)
{
    std::vector<IGraphConfig*> children;
    NodeIterator it = tree::readOnlyWalk(graph);
    while (IGraphConfig* const child = it.iterateByType(type))
        if (key == 0 || inSubgraph(*child, key, value))
            children.push_back(child);
    return children;
}

} // namespace

ostrel_status_t GraphCameraUtil::getSubgraphPorts(uint32 key, int value, int direction, IGraphConfig const& graph,
                                                  std::vector<IGraphConfig*>& ports, uint32 nodeType)
try {
    common::Entry const entryScope;
    // The members are the graph's nodes of `nodeType` that carry (key, value); their ports of
    // `direction` that leave the subgraph form the result.
    return camera::subgraphPortsAmong(childrenOfType(graph, nodeType, key, value), key, value, direction, nodeType,
                                      ports);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::getInputPorts(uint32 key, int value, IGraphConfig const& graph,
                                               std::vector<IGraphConfig*>& ports, uint32 nodeType)
try {
    common::Entry const entryScope;
    return getSubgraphPorts(key, value, 0, graph, ports, nodeType);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::getInputPort(uint32 key, int value, IGraphConfig const* graph, IGraphConfig** port,
                                              uint32 nodeType)
try {
    common::Entry const entryScope;
    if (!graph || !port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "NULL pointer given");
        return OSTREL_ERR_ARGUMENT;
    }
    std::vector<IGraphConfig*> inputs;
    // An empty input list already ends here with OSTREL_ERR_ARGUMENT.
    ostrel_status_t status = getInputPorts(key, value, *graph, inputs, nodeType);
    if (status != OSTREL_OK)
        return status;
    // The first input that has a peer wins; `status` is overwritten by every look-up, so when none
    // has a peer the last look-up's failure is returned and `*port` is left untouched.
    for (IGraphConfig* const input : inputs) {
        if (peerOf(input, &status)) {
            *port = input;
            return OSTREL_OK;
        }
    }
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphCameraUtil::getOutputPorts(uint32 key, int value, IGraphConfig const& graph,
                                                std::vector<IGraphConfig*>& ports, uint32 nodeType)
try {
    common::Entry const entryScope;
    return camera::outputPortsAmong(childrenOfType(graph, nodeType, key, value),
                                    childrenOfType(graph, OSTREL_KEY_SOURCE), key, value, nodeType, ports);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
