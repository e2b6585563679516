/* Node descriptions for the library's messages. */
#include "tree/node_description.h"

namespace Ostrel {
namespace tree {

// Both names are read even when the first read fails, and either failure makes the result
// OSTREL_ERR_GENERAL. A node without an ancestor counts as success and leaves ownerName untouched.
ostrel_status_t ownerAndOwnNames(IGraphConfig const& node, std::string& ownerName, std::string& ownName)
{
    ostrel_status_t ownerStatus = OSTREL_OK;
    if (IGraphConfig const* const owner = node.getAncestor())
        ownerStatus = owner->getValue(OSTREL_KEY_NAME, ownerName);
    ostrel_status_t const ownStatus = node.getValue(OSTREL_KEY_NAME, ownName);
    return ownerStatus != OSTREL_OK || ownStatus != OSTREL_OK ? OSTREL_ERR_GENERAL : OSTREL_OK;
}

std::string fullName(IGraphConfig const& node)
{
    // These defaults remain wherever a name could not be read, so a node with no owner gives "NA:"
    // followed by its own name.
    std::string ownerName = "NA";
    std::string ownName = "NA";
    (void)ownerAndOwnNames(node, ownerName, ownName);
    return ownerName + ":" + ownName;
}

std::string describeNode(IGraphConfig const* node)
{
    /* Messages may describe whatever a failed look-up left them with. */
    if (!node)
        return "NULL";
    std::string type = "NODE";
    (void)node->getValue(OSTREL_KEY_TYPE, type);
    // Demultiplexers, kernels, multiplexers and ports are named with their owner, e.g. a port
    // named output under a node named isa gives the type text followed by "[isa:output]". Every
    // other kind uses getName() alone.
    switch (ItemUID::str2key(type)) {
    case OSTREL_KEY_DEMUX:
    case OSTREL_KEY_KERNEL:
    case OSTREL_KEY_MUX:
    case OSTREL_KEY_PORT: return type + "[" + fullName(*node) + "]";
    default: return type + "[" + node->getName() + "]";
    }
}

} // namespace tree
} // namespace Ostrel
