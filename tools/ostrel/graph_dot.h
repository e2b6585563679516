/* `ostrel graph --dot`: a result graph as a Graphviz digraph. */
#ifndef OSTREL_TOOL_GRAPH_DOT_H
#define OSTREL_TOOL_GRAPH_DOT_H

#include <cstdio>
#include <string>

#include "pipeline_view.h"

namespace ostrel_tool {

/* Prints `view` on `out`: one cluster per pipeline node holding its ports,
 * one edge per link, disabled ports dashed and grey, sources and sinks in
 * shapes of their own, and the fill colour telling the execution context.
 * `title` becomes the graph's label. */
void printDot(PipelineView const& view, std::string const& title, std::FILE* out = stdout);

/* "graph 0, settings key 3: description (version)", the drawing's title. */
std::string dotTitle(Ostrel::GraphConfigNode const& root);

/* `text` as a DOT quoted string: quotes and backslashes escaped, control
 * bytes and bytes that are not UTF-8 replaced, so that any graph text
 * gives a file dot accepts. */
std::string dotQuoted(std::string const& text);

} // namespace ostrel_tool

#endif
