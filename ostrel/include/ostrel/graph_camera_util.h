/* Questions about the nodes of a graph. This header holds the node
 * descriptions that messages use; the port, format and execution-context
 * queries join the same class. */
#ifndef OSTREL_GRAPH_CAMERA_UTIL_H
#define OSTREL_GRAPH_CAMERA_UTIL_H

#include <string>

#include <ostrel/graph_config.h>

namespace Ostrel {

class OSTREL_EXPORT GraphCameraUtil {
public:
    /* "owner:port", each part "NA" when it cannot be read. */
    static std::string getFullName(IGraphConfig const& node);
    /* The node kind and its name, as in port[isa:output]. */
    static std::string print(IGraphConfig const* node);
};

/* Reads the port's name and, when it has an owner, the owner's name.
 * OSTREL_ERR_GENERAL when either read failed. */
OSTREL_EXPORT ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName,
                                                std::string& portName);

} // namespace Ostrel

#endif /* OSTREL_GRAPH_CAMERA_UTIL_H */
