/* What `ostrel graph` says about one port (or virtual sink) below its
 * name, in the text print and in the DOT labels alike. */
#ifndef OSTREL_TOOL_PORT_DETAILS_H
#define OSTREL_TOOL_PORT_DETAILS_H

#include <string>
#include <vector>

#include <ostrel/graph_config.h>

namespace ostrel_tool {

/* One line per fact about the port's buffers, plain text (not escaped),
 * none when the port holds none of them. A new kind of detail (such as the
 * resolved format with its stride and buffer size) is one more line here,
 * and both prints show it. */
std::vector<std::string> portDetailLines(Ostrel::IGraphConfig const& port);

} // namespace ostrel_tool

#endif
