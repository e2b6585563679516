/* Internal: how messages name a node, the kind followed by its name in
 * square brackets (port[isa:output]). The tree describes its own nodes;
 * the public GraphCameraUtil::print and its helpers forward here. */
#ifndef OSTREL_SRC_TREE_NODE_DESCRIPTION_H
#define OSTREL_SRC_TREE_NODE_DESCRIPTION_H

#include <string>

#include <ostrel/graph_config.h>

namespace Ostrel {
namespace tree {

/* The `name` texts of the node's owner and of the node itself; either may
 * be left as it was, and then the result is OSTREL_ERR_GENERAL. */
ostrel_status_t ownerAndOwnNames(IGraphConfig const& node, std::string& ownerName, std::string& ownName);

/* "owner:node" from those names, "NA" standing in for a missing one. */
std::string fullName(IGraphConfig const& node);

/* The node's description for messages; "NULL" for no node. */
std::string describeNode(IGraphConfig const* node);

} // namespace tree
} // namespace Ostrel

#endif
