/* Printable node descriptions used by the library's messages. */
#include <ostrel/graph_camera_util.h>

namespace Ostrel {

ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName, std::string& portName)
{
    ostrel_status_t ownerStatus = OSTREL_OK;
    if (IGraphConfig const* const owner = port.getAncestor())
        ownerStatus = owner->getValue(OSTREL_KEY_NAME, pgName);
    ostrel_status_t const portStatus = port.getValue(OSTREL_KEY_NAME, portName);
    return ownerStatus != OSTREL_OK || portStatus != OSTREL_OK ? OSTREL_ERR_GENERAL : OSTREL_OK;
}

std::string GraphCameraUtil::getFullName(IGraphConfig const& node)
{
    std::string pgName = "NA";
    std::string portName = "NA";
    (void)getPgAndPortNames(node, pgName, portName);
    return pgName + ":" + portName;
}

std::string GraphCameraUtil::print(IGraphConfig const* node)
{
    /* Messages may describe whatever a failed look-up left them with. */
    if (!node)
        return "NULL";
    std::string type = "NODE";
    (void)node->getValue(OSTREL_KEY_TYPE, type);
    switch (ItemUID::str2key(type)) {
    case OSTREL_KEY_DEMUX:
    case OSTREL_KEY_KERNEL:
    case OSTREL_KEY_MUX:
    case OSTREL_KEY_PORT:
        return type + "[" + getFullName(*node) + "]";
    default:
        return type + "[" + node->getName() + "]";
    }
}

} // namespace Ostrel
