/* Subtree merging with the push along connected ports (the merge itself is
 * the tree's), peer look-up and switching nodes off. */
#include <string>

#include <ostrel/graph_query_utils.h>

#include "common/entry.h"
#include "tree/node_read.h"
#include "tree/subtree_merge.h"

namespace Ostrel {

static_assert(tree::MERGE_COPY_MISSING == OSTREL_MERGE_COPY_MISSING &&
                  tree::MERGE_APPLY_OPTIONS == OSTREL_MERGE_APPLY_OPTIONS &&
                  tree::MERGE_OVERWRITE == OSTREL_MERGE_OVERWRITE,
              "the tree merges under the public flags' values");
static_assert((OSTREL_MERGE_PUSH_TO_PEER &
               (tree::MERGE_COPY_MISSING | tree::MERGE_APPLY_OPTIONS | tree::MERGE_OVERWRITE)) == 0,
              "the push is the query area's own bit");

namespace {

/* An output port hands what it received on to its peer: a virtual sink
 * takes only what it lacks, anything else is overwritten. */
ostrel_status_t pushToPeer(GraphConfigNode* port)
{
    if (tree::readIntOr(*port, OSTREL_KEY_DIRECTION, 0) != 1)
        return OSTREL_OK;
    GraphConfigNode* const peer = GraphQueryUtils::getPortPeer(port);
    if (!peer)
        return OSTREL_OK;
    signed char const flags =
        tree::textEquals(*peer, OSTREL_KEY_TYPE, "sink") ? OSTREL_MERGE_COPY_MISSING : OSTREL_MERGE_OVERWRITE;
    return GraphQueryUtils::addDescendantsFromNode(peer, port, flags);
}

} // namespace

ostrel_status_t GraphQueryUtils::addDescendantsFromNode(GraphConfigNode* to, GraphConfigNode* from, signed char flags)
try {
    common::Entry const entryScope;
    return tree::mergeSubtree(to, from, flags, (flags & OSTREL_MERGE_PUSH_TO_PEER) ? pushToPeer : nullptr);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

GraphConfigNode* GraphQueryUtils::getPortPeer(GraphConfigNode* port)
try {
    common::Entry const entryScope;
    if (!port)
        return nullptr;
    std::string peerText;
    if (port->getValue(OSTREL_KEY_PEER, peerText) != OSTREL_OK)
        return nullptr;
    GraphConfigNode* const root = port->getRootNode();
    std::size_t const colon = peerText.find(':');
    GraphConfigNode* node = nullptr;
    if (root->getDescendant(ItemUID::str2key(peerText.substr(0, colon)), &node) != OSTREL_OK)
        return nullptr;
    if (colon == std::string::npos)
        return node;
    GraphConfigNode* peerPort = nullptr;
    if (node->getDescendant(ItemUID::str2key(peerText.substr(colon + 1)), &peerPort) != OSTREL_OK)
        return nullptr;
    return peerPort;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

ostrel_status_t GraphQueryUtils::disableNode(GraphConfigNode* node)
try {
    common::Entry const entryScope;
    if (!node)
        return OSTREL_ERR_ARGUMENT;
    if (!node->hasItem(OSTREL_KEY_ENABLED)) {
        ostrel_status_t const status = node->addValue(OSTREL_KEY_ENABLED, 0);
        if (status != OSTREL_OK)
            return status;
    }
    /* The first item under the key, through its own setter: a text
     * attribute stays as it is. */
    GraphConfigAttribute* enabled = nullptr;
    node->getAttribute(OSTREL_KEY_ENABLED, &enabled);
    enabled->setValue(0);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
