/* Port queries: peers, directions, execution contexts, identity codes and
 * the descriptor the host sizes buffers from. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/node_iterator.h>

#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

/* Two-character owner tags of the identity code, first character high. */
constexpr uint32 TAG_SIMULATION = 0x4153; /* "AS" */
constexpr uint32 TAG_GPU = 0x4558;        /* "EX" */
constexpr uint32 TAG_GRAPH = 0x4730;      /* "G0" */

// Picks the low 16-bit tag from the owner's attributes. Simulation is tested before subsystem, so
// an owner marked both simulation true and subsystem gpu gets the simulation tag, and any other
// owner gets the graph tag.
uint32 ownerTag(IGraphConfig const& owner)
{
    if (tree::textEquals(owner, OSTREL_KEY_SIMULATION, "true"))
        return TAG_SIMULATION;
    if (tree::textEquals(owner, OSTREL_KEY_SUBSYSTEM, "gpu"))
        return TAG_GPU;
    return TAG_GRAPH;
}

} // namespace

// Returns the first port-type node, in the read-only walk's order below `node`, whose id reads as
// `id`. Ports without a readable id are passed over, and null means no match or a null node.
IGraphConfig* GraphCameraUtil::nodeGetPortById(IGraphConfig const* node, int id)
{
    if (!node) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't get port. Node is NULL");
        return nullptr;
    }
    NodeIterator it = tree::readOnlyWalk(*node);
    while (IGraphConfig* const port = it.iterateByType(OSTREL_KEY_PORT)) {
        int portId = 0;
        if (port->getValue(OSTREL_KEY_ID, portId) == OSTREL_OK && portId == id)
            return port;
    }
    return nullptr;
}

// 0 is both the input direction and the answer for a null port or a missing direction, so callers
// cannot tell the two apart.
int GraphCameraUtil::portGetDirection(IGraphConfig const* port)
{
    int direction = 0;
    if (!port || port->getValue(OSTREL_KEY_DIRECTION, direction) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to retrieve port direction, default to input");
        return 0;
    }
    return direction;
}

// Adds to `ids` without clearing it, so repeated ids and ids already present collapse in the set.
// The returned status is only that of the last program group read: one lacking an exec-ctx id at
// the end makes the call fail although earlier ids were inserted, and a node with no program
// groups answers OSTREL_OK.
ostrel_status_t GraphCameraUtil::getExecCtxIds(IGraphConfig const& node, std::set<int>& ids)
{
    ostrel_status_t status = OSTREL_OK;
    NodeIterator it = tree::readOnlyWalk(node);
    while (IGraphConfig const* const pg = it.iterateByType(OSTREL_KEY_PROGRAM_GROUP)) {
        int id = -1;
        status = pg->getValue(OSTREL_KEY_EXEC_CTX_ID, id);
        if (status == OSTREL_OK)
            ids.insert(id);
    }
    return status;
}

// -1 answers every failure, including a holder that lacks `key`, so a stored -1 looks the same as
// an absent value.
int GraphCameraUtil::portGetKey(IGraphConfig const* port, uint32 key)
{
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid Node, cannot get the port execCtx id");
        return -1;
    }
    std::string type;
    if (port->getValue(OSTREL_KEY_TYPE, type) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get Node Type");
        return -1;
    }
    /* A sink is its own port and owner at once. */
    IGraphConfig const* const holder = ItemUID::str2key(type) == OSTREL_KEY_SINK ? port : port->getAncestor();
    if (!holder) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get port's ancestor");
        return -1;
    }
    return tree::readIntOr(*holder, key, -1);
}

int GraphCameraUtil::portGetExecCtxId(IGraphConfig const* port)
{
    return portGetKey(port, OSTREL_KEY_EXEC_CTX_ID);
}

// Same lookup as portGetExecCtxId with the stream-id key, plus an error log whenever the result is
// negative.
int GraphCameraUtil::portGetStreamId(IGraphConfig const* port)
{
    int const streamId = portGetKey(port, OSTREL_KEY_STREAM_ID);
    if (streamId < 0)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get %s for port %s", "stream_id", print(port).c_str());
    return streamId;
}

std::string GraphCameraUtil::portGetContentType(IGraphConfig const* port)
{
    std::string contentType = "pixel_data";
    if (port)
        (void)port->getValue(OSTREL_KEY_CONTENT_TYPE, contentType);
    return contentType;
}

// Checks run in a fixed order: arguments first, then disabled or private (OSTREL_ERR_NO_ENTRY
// without a log, which isEdgePort relies on), then root, peer path and lookup. `*peer` is written
// only on success.
ostrel_status_t GraphCameraUtil::portGetPeer(IGraphConfig const* port, IGraphConfig** peer)
{
    if (!port || !peer) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid Node, cannot get the peer port");
        return OSTREL_ERR_ARGUMENT;
    }
    /* Disabled and private ports are not connected to anything. */
    int isPrivate = 0;
    // A missing enabled attribute counts as 1 and a missing private attribute as not private, so
    // only explicit values cut the port off.
    if (tree::readIntOr(*port, OSTREL_KEY_ENABLED, 1) == 0 ||
        (port->getValue(OSTREL_KEY_PRIVATE, isPrivate) == OSTREL_OK && isPrivate != 0))
        return OSTREL_ERR_NO_ENTRY;

    IGraphConfig const* const root = port->getRoot();
    if (!root) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get root");
        return OSTREL_ERR_INTERNAL;
    }
    std::string peerPath;
    if (port->getValue(OSTREL_KEY_PEER, peerPath) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Couldn't find peer value for %s", print(port).c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    // The peer path is resolved from the graph's root, not relative to the port.
    IGraphConfig* const found = root->getDescendantByString(peerPath);
    if (!found) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find peer by name %s", peerPath.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    *peer = found;
    return OSTREL_OK;
}

ostrel_status_t GraphCameraUtil::portGetFourCCInfo(IGraphConfig const* port, uint32& ownerCode, uint32& portCode)
{
    if (!port)
        return OSTREL_ERR_ARGUMENT;
    int id = 0;
    if (port->getValue(OSTREL_KEY_ID, id) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get port(%s) id", print(port).c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const owner = port->getAncestor();
    if (!owner) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get port ancestor");
        return OSTREL_ERR_ARGUMENT;
    }
    /* Unsigned arithmetic throughout: hostile ids may be negative or large,
     * and the codes are plain 32-bit patterns that wrap. */
    int pgId = 0;
    uint32 owner32 = 0;
    if (owner->getValue(OSTREL_KEY_PG_ID, pgId) == OSTREL_OK)
        owner32 = (static_cast<uint32>(pgId) << 16) | ownerTag(*owner);
    ownerCode = owner32;
    portCode = owner32 + static_cast<uint32>(id);
    return OSTREL_OK;
}

ostrel_status_t GraphCameraUtil::portGetDescriptor(IGraphConfig const* port, PortDescriptor& desc)
{
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid port, cannot get its descriptor");
        return OSTREL_ERR_DATA;
    }
    // enabled defaults to 1 when the port lacks it. On any failure below, the descriptor is left
    // partly filled and the specific status is replaced by OSTREL_ERR_DATA.
    desc.enabled = tree::readIntOr(*port, OSTREL_KEY_ENABLED, 1);
    if (!port->getAncestor()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get ancestor");
        return OSTREL_ERR_DATA;
    }
    if (getPgAndPortNames(*port, desc.pgName, desc.name) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get port(%s) and ancestor(%s)", desc.name.c_str(),
                   desc.pgName.c_str());
        return OSTREL_ERR_DATA;
    }
    if (port->getValue(OSTREL_KEY_DIRECTION, desc.direction) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get port direction");
        return OSTREL_ERR_DATA;
    }
    uint32 ownerCode = 0;
    if (portGetFourCCInfo(port, ownerCode, desc.uid) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get port uid");
        return OSTREL_ERR_DATA;
    }
    // A disabled port returns with names, direction and uid set, but width, height and format are
    // untouched and not even reset to 0.
    if (desc.enabled == 0)
        return OSTREL_OK;

    desc.width = 0;
    desc.height = 0;
    /* A port without a size of its own takes size and format from its peer. */
    IGraphConfig const* source = port;
    if (port->getValue(OSTREL_KEY_WIDTH, desc.width) != OSTREL_OK) {
        IGraphConfig* peer = nullptr;
        if (portGetPeer(port, &peer) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find peer port - Fix your graph");
            return OSTREL_ERR_DATA;
        }
        if (peer->getValue(OSTREL_KEY_WIDTH, desc.width) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find port portDescriptor info: width (from peer)");
            return OSTREL_ERR_DATA;
        }
        source = peer;
    }
    // Height and format come from the same node that supplied the width, so a port with its own
    // width but no height fails instead of falling back to its peer.
    if (source->getValue(OSTREL_KEY_HEIGHT, desc.height) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find port portDescriptor info: height");
        return OSTREL_ERR_DATA;
    }
    if (source->getValue(OSTREL_KEY_FORMAT, desc.format) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find format for port %s", desc.name.c_str());
        return OSTREL_ERR_DATA;
    }
    return OSTREL_OK;
}

// True only for sink type; a null port or an unreadable type answers false.
bool GraphCameraUtil::portIsVirtual(IGraphConfig const* port)
{
    if (!port)
        return false;
    std::string type;
    if (port->getValue(OSTREL_KEY_TYPE, type) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to retrieve port(%s) type, default to input", print(port).c_str());
        return false;
    }
    return ItemUID::str2key(type) == OSTREL_KEY_SINK;
}

// Decides whether the port crosses a context boundary by comparing its owner's context (exec-ctx
// id, else stream id) with the peer owner's. For example, an output port in context 2 whose peer's
// owner is in context 2 is not an edge; in context 3 it is. A sink peer leaves peerCtx at -1,
// which never equals the port's non-negative ctx.
bool GraphCameraUtil::isEdgePort(IGraphConfig const* port)
{
    int const direction = portGetDirection(port);
    IGraphConfig* peer = nullptr;
    ostrel_status_t const status = portGetPeer(port, &peer);
    if (status != OSTREL_OK) {
        /* Disabled and private ports simply have no peer. */
        if (status != OSTREL_ERR_NO_ENTRY)
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to create fourcc info for source port");
        return false;
    }
    // Falling back to the stream id logs an error when the owner has neither id, and a port with
    // neither is never an edge.
    int ctx = portGetExecCtxId(port);
    if (ctx < 0)
        ctx = portGetStreamId(port);
    if (ctx < 0)
        return false;

    bool const peerIsVirtual = portIsVirtual(peer);
    int peerCtx = -1;
    std::string peerType;
    if (!peerIsVirtual) {
        IGraphConfig const* const owner = peer->getAncestor();
        if (!owner) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get peer's ancestor");
            return false;
        }
        // The stream id is read only when the exec-ctx id is absent, matching the order used on
        // the port's side.
        if (owner->getValue(OSTREL_KEY_EXEC_CTX_ID, peerCtx) != OSTREL_OK &&
            owner->getValue(OSTREL_KEY_STREAM_ID, peerCtx) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get stream ID of peer PG %s", print(owner).c_str());
            return false;
        }
        (void)owner->getValue(OSTREL_KEY_TYPE, peerType);
    }
    // A nonzero direction is an output, 0 being portGetDirection's input default. An output is an
    // edge when it feeds a sink or another context.
    if (direction != 0)
        return peerIsVirtual || peerCtx != ctx;
    /* Data entering a context from a source or hw block starts the context. */
    if (peerCtx != ctx)
        return true;
    // Reached only for an input in the same context as its peer: it is an edge only when the
    // peer's owner is a hw or source node. A sink peer's empty type never gets here, because its
    // -1 context already differs.
    uint32 const peerKind = ItemUID::str2key(peerType);
    return peerKind == OSTREL_KEY_HW || peerKind == OSTREL_KEY_SOURCE;
}

// enabled comes from the port, else from its peer, else stays 1, and peer lookup failures are
// silent. The owner code is computed and discarded, and any uid failure is reported as
// OSTREL_ERR_NO_ENTRY.
ostrel_status_t GraphCameraUtil::portGetInfo(IGraphConfig const* port, uint32& enabled, uint32& uid)
{
    if (!port) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid parameter, could not get port format");
        return OSTREL_ERR_ARGUMENT;
    }
    OSTREL_LOG(VO_LOG_COMMON_INFO, "Getting port info for %s", print(port).c_str());
    /* Failed reads leave `value` alone, so 1 remains when neither side has it. */
    int value = 1;
    if (port->getValue(OSTREL_KEY_ENABLED, value) != OSTREL_OK) {
        IGraphConfig* peer = nullptr;
        if (portGetPeer(port, &peer) == OSTREL_OK && peer->getValue(OSTREL_KEY_ENABLED, value) == OSTREL_OK)
            OSTREL_LOG(VO_LOG_COMMON_INFO, "Using the peer's attribute value");
    }
    // Negative enabled values are rejected before the cast to uint32, which would otherwise turn
    // -1 into 4294967295.
    if (value < 0)
        return OSTREL_ERR_GENERAL;
    enabled = static_cast<uint32>(value);

    uint32 ownerCode = 0;
    if (portGetFourCCInfo(port, ownerCode, uid) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not get port uid");
        return OSTREL_ERR_NO_ENTRY;
    }
    return OSTREL_OK;
}

} // namespace Ostrel
