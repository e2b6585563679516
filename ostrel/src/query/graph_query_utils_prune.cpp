/* Switching off the pixel ports of a result graph that lead nowhere. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"
#include "query/unused_ports.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

using tree::readIntOr;

ostrel_status_t prunePort(GraphConfigNode* port)
{
    if (GraphCameraUtil::portGetContentType(port) != "pixel_data")
        return OSTREL_OK;
    /* A private port is kept; one whose `enabled` reads 0 is off already. */
    if (readIntOr(*port, OSTREL_KEY_PRIVATE, 0) != 0 || readIntOr(*port, OSTREL_KEY_ENABLED, 1) == 0)
        return OSTREL_OK;
    IGraphConfig* peer = nullptr;
    if (GraphCameraUtil::portGetPeer(port, &peer) != OSTREL_OK || !peer) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "port %s has no peer, disabling it.", port->getName().c_str());
        return GraphQueryUtils::disableNode(port);
    }
    if (readIntOr(*peer, OSTREL_KEY_ENABLED, 1) == 0) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "peer disabled, disabling port %s", port->getName().c_str());
        return GraphQueryUtils::disableNode(port);
    }
    return OSTREL_OK;
}

} // namespace

namespace query {

ostrel_status_t disableUnusedPorts(GraphConfigNode* root)
{
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableUnusedPorts");
    if (root) {
        /* Only two levels: the nodes under the root and their ports. */
        NodeIterator nodes(root);
        for (IGraphConfig* node = nodes.iterateDescendants(); node; node = nodes.iterateDescendants()) {
            NodeIterator ports(node);
            for (IGraphConfig* port = ports.iterateByType(OSTREL_KEY_PORT); port;
                 port = ports.iterateByType(OSTREL_KEY_PORT)) {
                ostrel_status_t const status = prunePort(static_cast<GraphConfigNode*>(port));
                if (status != OSTREL_OK)
                    return status;
            }
        }
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableUnusedPorts done!");
    return OSTREL_OK;
}

} // namespace query

void GraphQueryUtils::disableUnusedPorts(GraphConfigNode* root)
try {
    common::Entry const entryScope;
    /* Only lack of memory can stop the walk; the host has no status to
     * receive, so the message is all it gets. */
    if (query::disableUnusedPorts(root) == OSTREL_ERR_NO_MEMORY)
        common::logNoMemory(__func__);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

} // namespace Ostrel
