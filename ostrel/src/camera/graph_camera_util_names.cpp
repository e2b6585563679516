/* Printable node descriptions used by the library's messages: the tree's
 * own, offered to hosts here. */
#include <ostrel/graph_camera_util.h>

#include "tree/node_description.h"

namespace Ostrel {

ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName, std::string& portName)
{
    return tree::ownerAndOwnNames(port, pgName, portName);
}

std::string GraphCameraUtil::getFullName(IGraphConfig const& node) { return tree::fullName(node); }

std::string GraphCameraUtil::print(IGraphConfig const* node) { return tree::describeNode(node); }

} // namespace Ostrel
