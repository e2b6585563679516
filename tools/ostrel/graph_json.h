/* `ostrel graph --json`: the result graph as the pipeline view sees it,
 * in the shape the README documents, or its whole tree with --tree. */
#ifndef OSTREL_TOOL_GRAPH_JSON_H
#define OSTREL_TOOL_GRAPH_JSON_H

#include <ostrel/graph_config.h>

#include "json_output.h"

namespace ostrel_tool {

/* `header` (which settings, which files) followed by "graph", "root",
 * "nodes" and "links". */
Json pipelineJson(Json const& header, Ostrel::GraphConfigNode const& root);

/* `header` followed by "items", the whole tree as `ostrel dump --json`
 * prints one file. */
void printTreeDocumentJson(Json const& header, Ostrel::GraphConfigNode const& root);

} // namespace ostrel_tool

#endif
