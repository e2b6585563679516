/* `ostrel graph --dot --imaging`: the imaging graph inside every subgraph
 * of the kernel configuration generator, as a Graphviz digraph. */
#ifndef OSTREL_TOOL_IMAGING_DOT_H
#define OSTREL_TOOL_IMAGING_DOT_H

#include <string>

#include <ostrel/graph_util.h>

namespace ostrel_tool {

/* One cluster per subgraph with its kernels (boxes), routing nodes (mux,
 * demux, split) and ports (ellipses); disabled kernels grey, nodes of a
 * disabled terminal's path dashed; every edge labelled with the resolution
 * history leaving along it. */
void printImagingDot(Ostrel::GraphUtil const& util, std::string const& title);

} // namespace ostrel_tool

#endif
