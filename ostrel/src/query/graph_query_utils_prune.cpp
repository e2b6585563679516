/* Switching off the pixel ports of a result graph that lead nowhere. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/node_iterator.h>

#include "common/log.h"
#include "tree/node_read.h"

namespace Ostrel {

namespace {

using tree::readIntOr;

void prunePort(GraphConfigNode* port)
{
    if (GraphCameraUtil::portGetContentType(port) != "pixel_data")
        return;
    /* A private port is kept; one whose `enabled` reads 0 is off already. */
    if (readIntOr(*port, OSTREL_KEY_PRIVATE, 0) != 0 || readIntOr(*port, OSTREL_KEY_ENABLED, 1) == 0)
        return;
    IGraphConfig* peer = nullptr;
    if (GraphCameraUtil::portGetPeer(port, &peer) != OSTREL_OK || !peer) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "port %s has no peer, disabling it.", port->getName().c_str());
        GraphQueryUtils::disableNode(port);
    } else if (readIntOr(*peer, OSTREL_KEY_ENABLED, 1) == 0) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "peer disabled, disabling port %s", port->getName().c_str());
        GraphQueryUtils::disableNode(port);
    }
}

} // namespace

void GraphQueryUtils::disableUnusedPorts(GraphConfigNode* root)
{
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableUnusedPorts");
    if (root) {
        /* Only two levels: the nodes under the root and their ports. */
        NodeIterator nodes(root);
        for (IGraphConfig* node = nodes.iterateDescendants(); node; node = nodes.iterateDescendants()) {
            NodeIterator ports(node);
            for (IGraphConfig* port = ports.iterateByType(OSTREL_KEY_PORT); port;
                 port = ports.iterateByType(OSTREL_KEY_PORT))
                prunePort(static_cast<GraphConfigNode*>(port));
        }
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableUnusedPorts done!");
}

} // namespace Ostrel
