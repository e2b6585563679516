/* Switching off the pixel ports of a result graph that lead nowhere. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_query_utils.h>
#include <ostrel/node_iterator.h>

#include "tree/tree_log.h"

namespace Ostrel {

namespace {

/* True when the integer under `key` can be read and equals `expected`. */
bool intIs(IGraphConfig const* node, uint32 key, int expected)
{
    int value = 0;
    return node->getValue(key, value) == OSTREL_OK && value == expected;
}

void prunePort(GraphConfigNode* port)
{
    if (GraphCameraUtil::portGetContentType(port) != "pixel_data")
        return;
    int isPrivate = 0;
    if (port->getValue(OSTREL_KEY_PRIVATE, isPrivate) == OSTREL_OK && isPrivate != 0)
        return;
    if (intIs(port, OSTREL_KEY_ENABLED, 0))
        return;
    IGraphConfig* peer = nullptr;
    if (GraphCameraUtil::portGetPeer(port, &peer) != OSTREL_OK || !peer) {
        OSTREL_LOG(VO_LOG_WARNING, "port %s has no peer, disabling it.", port->getName().c_str());
        GraphQueryUtils::disableNode(port);
    } else if (intIs(peer, OSTREL_KEY_ENABLED, 0)) {
        OSTREL_LOG(VO_LOG_WARNING, "peer disabled, disabling port %s", port->getName().c_str());
        GraphQueryUtils::disableNode(port);
    }
}

} // namespace

void GraphQueryUtils::disableUnusedPorts(GraphConfigNode* root)
{
    OSTREL_LOG(VO_LOG_DEBUG, "disableUnusedPorts");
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
    OSTREL_LOG(VO_LOG_DEBUG, "disableUnusedPorts done!");
}

} // namespace Ostrel
