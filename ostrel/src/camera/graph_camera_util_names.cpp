/* Printable node descriptions used by the library's messages: the tree's
 * own, offered to hosts here. */
#include <ostrel/graph_camera_util.h>

#include "common/entry.h"
#include "tree/node_description.h"

namespace Ostrel {

ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName, std::string& portName)
try {
    common::Entry const entryScope;
    // Each function here only forwards to the tree's routine; the try block turns an allocation
    // failure into a returned value instead of an exception reaching the host.
    return tree::ownerAndOwnNames(port, pgName, portName);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

std::string GraphCameraUtil::getFullName(IGraphConfig const& node)
try {
    common::Entry const entryScope;
    return tree::fullName(node);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, std::string());
}

std::string GraphCameraUtil::print(IGraphConfig const* node)
try {
    common::Entry const entryScope;
    // Unlike getFullName, this takes a pointer; what it prints for null is decided by
    // tree::describeNode.
    return tree::describeNode(node);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, std::string());
}

} // namespace Ostrel
