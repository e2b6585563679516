/* GraphQueryManager: linking the ports of a connection in the result graph. */
#include <ostrel/graph_query_manager.h>

#include "common/entry.h"
#include "common/log.h"
#include "tree/value_append.h"

namespace Ostrel {

namespace {

/* A connection end "node" or "node:port"; a missing part is key 0. */
struct Endpoint {
    // Links the two ends of a connection inside the result graph. Both linkers parse "node" or
    // "node:port" texts into Endpoint keys, copy the descriptor nodes for both ends into result
    // via copyNodeToResult, resolve ports with findEnd and record peers with link. The
    // settings-driven path also drops connections whose nodes are not in settings, stops after
    // copying a disabled source port, and lets a source's peer value redirect a port-less sink. A
    // port-less sink must be a node of type "sink". It gets direction 0 and inherits from its
    // source node either a stream id (settings path) or an exec context and content type (static
    // path).
    explicit Endpoint(std::string const& text)
    {
        ItemUID const uid(text);
        // Only the first two parts are used. "isp:out" gives both keys, while a bare "isp" leaves
        // port 0, which findEnd treats as the node itself.
        node = uid.size() > 0 ? uid[0] : 0;
        port = uid.size() > 1 ? uid[1] : 0;
    }
    uint32 node;
    uint32 port;
};

/* The node itself for port key 0, else its port node (null when missing,
 * with the message). */
GraphConfigNode* findEnd(IGraphConfig* node, uint32 portKey)
{
    // Port key 0 means the connection attaches to the whole node, as it does for a virtual sink.
    if (portKey == 0)
        return static_cast<GraphConfigNode*>(node);
    IGraphConfig* const port = node->getDescendant(portKey);
    if (!port)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node(%s) has no port named '%s'", node->getName().c_str(),
                   ItemUID::key2str(portKey));
    return static_cast<GraphConfigNode*>(port);
}

/* The descriptor's `nodes`, or null with the message. */
IGraphConfig* descriptorNodes(IGraphConfig const* descriptor)
{
    IGraphConfig* const nodes = descriptor->getDescendant(OSTREL_KEY_NODES);
    if (!nodes)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error, graph_descriptor does not have a 'nodes' node");
    return nodes;
}

/* copyNodeToResult for one end ("src" or "dst"), with the message. */
IGraphConfig* copyEnd(GraphQueryManager& manager, IGraphConfig* nodes, uint32 key, GraphConfigNode* result,
                      const char* end)
{
    // The node returned here, not the descriptor node, is the one the ends are resolved on, so
    // peers are written into result.
    IGraphConfig* const node = manager.copyNodeToResult(nodes, key, result);
    if (!node)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to copy %s node(%s) from descriptor to settings", end,
                   ItemUID::key2str(key));
    return node;
}

/* Links both ends; a port connected more than once holds several peers,
 * so the source end always gets one more and the sink end one more when it
 * has one already. */
ostrel_status_t link(GraphConfigNode* sourceEnd, GraphConfigNode* sinkEnd, std::string const& peerText,
                     std::string const& sourceText)
{
    std::string existing;
    // An existing peer on the source end is only logged; the new peer is appended in every case.
    if (sourceEnd->getValue(OSTREL_KEY_PEER, existing) == OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Node(%s) port '%s' already connected once to '%s'",
                   sourceEnd->getAncestor() ? sourceEnd->getAncestor()->getName().c_str() : "NA",
                   sourceEnd->getName().c_str(), existing.c_str());
    ostrel_status_t const status = tree::appendValue(*sourceEnd, OSTREL_KEY_PEER, peerText);
    if (status != OSTREL_OK)
        return status;

    // A sink end that already has a peer gets the source appended; otherwise the peer value is
    // created by addValue.
    if (sinkEnd->getValue(OSTREL_KEY_PEER, existing) == OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Node(%s) port '%s' already connected once to '%s' adding new peer",
                   sinkEnd->getAncestor() ? sinkEnd->getAncestor()->getName().c_str() : "NA",
                   sinkEnd->getName().c_str(), existing.c_str());
        return tree::appendValue(*sinkEnd, OSTREL_KEY_PEER, sourceText);
    }
    return sinkEnd->addValue(OSTREL_KEY_PEER, sourceText);
}

} // namespace

ostrel_status_t GraphQueryManager::getConnectionData(std::string const& source, std::string const& sink,
                                                     GraphConfigNode* settings, GraphConfigNode* result)
try {
    common::Entry const entryScope;
    // This starts as the sink text and is replaced if the settings redirect a port-less sink.
    std::string peerText = sink;
    if (!result || !settings || !mDescriptor)
        return OSTREL_ERR_ARGUMENT;
    IGraphConfig* const nodes = descriptorNodes(mDescriptor);
    if (!nodes)
        return OSTREL_ERR_GENERAL;
    Endpoint const src(source);
    Endpoint dst(sink);

    // A source node that is not in settings is not an error. The connection is dropped with
    // OSTREL_OK and nothing is copied into result.
    IGraphConfig* settingsSource = settings->getDescendant(src.node);
    if (!settingsSource) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "WARNING: Node(%s) not found from settings(%d), ignoring connection.",
                   ItemUID::key2str(src.node), mKey);
        return OSTREL_OK;
    }
    if (src.port != 0) {
        settingsSource = settingsSource->getDescendant(src.port);
        if (!settingsSource) {
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "WARNING: Node(%s) port %s not found from settings(%d).",
                       ItemUID::key2str(src.node), ItemUID::key2str(src.port), mKey);
            return OSTREL_OK;
        }
    }
    // The source node is copied before the enabled check, so a disabled source port still appears
    // in result, just without peers.
    IGraphConfig* const sourceNode = copyEnd(*this, nodes, src.node, result, "src");
    if (!sourceNode)
        return OSTREL_ERR_GENERAL;
    int enabled = 1;
    // Only an explicit enabled value of 0 disables the source; a missing value keeps the default
    // of 1.
    if (settingsSource->getValue(OSTREL_KEY_ENABLED, enabled) == OSTREL_OK && enabled == 0) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Source port %s disabled, skip destination and peer processing",
                   ItemUID::key2str(src.port));
        return OSTREL_OK;
    }
    // Redirection applies only to a port-less sink. For example, sink "out" with a settings peer
    // "alt" makes dst.node the key of "alt", and the source end's peer text becomes "alt".
    if (dst.port == 0) {
        std::string redirected;
        if (settingsSource->getValue(OSTREL_KEY_PEER, redirected) == OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Overriding destination node %s with %s", sink.c_str(), redirected.c_str());
            dst.node = ItemUID::str2key(redirected);
            peerText = redirected;
        } else {
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Using default connection %s", sink.c_str());
        }
    }
    // A sink node, original or redirected, that is not in settings also drops the connection with
    // OSTREL_OK. The source node has already been copied into result.
    if (!settings->getDescendant(dst.node)) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Skipping port %s:%s for not being active in settings.",
                   ItemUID::key2str(src.node), ItemUID::key2str(src.port));
        return OSTREL_OK;
    }
    IGraphConfig* const sinkNode = copyEnd(*this, nodes, dst.node, result, "dst");
    if (!sinkNode)
        return OSTREL_ERR_GENERAL;

    GraphConfigNode* sourceEnd = nullptr;
    GraphConfigNode* sinkEnd = nullptr;
    ostrel_status_t status = OSTREL_OK;
    if (dst.port == 0) {
        auto* const virtualSink = static_cast<GraphConfigNode*>(sinkNode);
        if ((status = virtualSink->addValue(OSTREL_KEY_DIRECTION, 0)) != OSTREL_OK)
            return status;
        if (!(sourceEnd = findEnd(sourceNode, src.port)))
            return OSTREL_ERR_GENERAL;
        std::string type;
        if ((status = virtualSink->getValue(OSTREL_KEY_TYPE, type)) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "No type for connected peer node");
            return status;
        }
        if (type != "sink") {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "sink connection attribute without port '%s' not pointing to virtual sink",
                       type.c_str());
            return OSTREL_ERR_GENERAL;
        }
        int streamId = 0;
        // A stream_id already on the sink is kept. Otherwise it is taken from the source node
        // itself, not from its port, and a source without one fails the connection.
        if (virtualSink->getValue(OSTREL_KEY_STREAM_ID, streamId) != OSTREL_OK) {
            if ((status = sourceNode->getValue(OSTREL_KEY_STREAM_ID, streamId)) != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "No stream_id set for connected peer");
                return status;
            }
            if ((status = virtualSink->addValue(OSTREL_KEY_STREAM_ID, streamId)) != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to add stream ID to sink peer");
                return status;
            }
        }
        sinkEnd = virtualSink;
    } else {
        // Both named ports must exist on the copied nodes; the first one missing logs and fails.
        if (!(sourceEnd = findEnd(sourceNode, src.port)) || !(sinkEnd = findEnd(sinkNode, dst.port)))
            return OSTREL_ERR_GENERAL;
    }
    // The source end records the peer text (possibly redirected), and the sink end records the
    // original source text.
    return link(sourceEnd, sinkEnd, peerText, source);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Unlike the settings-driven path, this neither consults settings nor skips connections; both
// nodes are always copied.
ostrel_status_t GraphQueryManager::getStaticConnectionData(std::string const& source, std::string const& sink,
                                                           GraphConfigNode* result)
try {
    common::Entry const entryScope;
    if (!result || !mDescriptor)
        return OSTREL_ERR_ARGUMENT;
    IGraphConfig* const nodes = descriptorNodes(mDescriptor);
    if (!nodes)
        return OSTREL_ERR_GENERAL;
    Endpoint const src(source);
    Endpoint const dst(sink);
    IGraphConfig* const sourceNode = copyEnd(*this, nodes, src.node, result, "src");
    if (!sourceNode)
        return OSTREL_ERR_GENERAL;
    IGraphConfig* const sinkNode = copyEnd(*this, nodes, dst.node, result, "dst");
    if (!sinkNode)
        return OSTREL_ERR_GENERAL;
    GraphConfigNode* sourceEnd = nullptr;
    GraphConfigNode* sinkEnd = nullptr;
    if (dst.port == 0) {
        auto* const virtualSink = static_cast<GraphConfigNode*>(sinkNode);
        ostrel_status_t const status = virtualSink->addValue(OSTREL_KEY_DIRECTION, 0);
        if (status != OSTREL_OK)
            return status;
        // The source port is only checked here, because the sink is linked to the whole source
        // node's end.
        if (!(sourceEnd = findEnd(sourceNode, src.port)))
            return OSTREL_ERR_GENERAL;
        /* A source may lack either; the sink then simply has none. Lack
         * of memory, though, would leave it without one silently. */
        if (propagateIntAttribute(sourceNode, virtualSink, OSTREL_KEY_EXEC_CTX_ID) == OSTREL_ERR_NO_MEMORY ||
            propagateStrAttribute(sourceNode, virtualSink, OSTREL_KEY_CONTENT_TYPE) == OSTREL_ERR_NO_MEMORY)
            return OSTREL_ERR_NO_MEMORY;
        sinkEnd = virtualSink;
    } else if (!(sourceEnd = findEnd(sourceNode, src.port)) || !(sinkEnd = findEnd(sinkNode, dst.port))) {
        return OSTREL_ERR_GENERAL;
    }
    // The peer text is the sink exactly as written, since nothing can redirect it here.
    return link(sourceEnd, sinkEnd, sink, source);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

/* The status of reading `from`, unless the value could not be written for
 * lack of memory. */
template <typename Value> ostrel_status_t propagate(IGraphConfig* from, IGraphConfig* to, uint32 key, Value value)
{
    if (!from || !to)
        return OSTREL_ERR_ARGUMENT;
    // `value` is a local buffer of the wanted type that getValue fills in. A read failure is
    // returned as-is and nothing is written.
    ostrel_status_t const status = from->getValue(key, value);
    if (status != OSTREL_OK)
        return status;
    auto* const target = static_cast<GraphConfigNode*>(to);
    /* Only where an option list allows it; refusals are not errors. */
    ostrel_status_t const written = target->hasItem(key) ? to->setValue(key, value) : target->addValue(key, value);
    // A refused write that is not out-of-memory still returns the read status, usually OSTREL_OK.
    return written == OSTREL_ERR_NO_MEMORY ? written : status;
}

} // namespace

ostrel_status_t GraphQueryManager::propagateIntAttribute(IGraphConfig* from, IGraphConfig* to, uint32 key)
try {
    common::Entry const entryScope;
    // The literal 0 selects the int instantiation of propagate.
    return propagate(from, to, key, 0);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphQueryManager::propagateStrAttribute(IGraphConfig* from, IGraphConfig* to, uint32 key)
try {
    common::Entry const entryScope;
    // An empty std::string selects the string instantiation of propagate.
    return propagate(from, to, key, std::string());
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
