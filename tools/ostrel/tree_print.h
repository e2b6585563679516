/* The one-line-per-item tree print shared by `ostrel dump` and
 * `ostrel graph --tree`. */
#ifndef OSTREL_TOOL_TREE_PRINT_H
#define OSTREL_TOOL_TREE_PRINT_H

#include <cstdio>
#include <string>

#include <ostrel/graph_config.h>

namespace ostrel_tool {

/* " [type "port", name "port_0"]" for a node that has either text, else "". */
std::string nodeLabel(Ostrel::GraphConfigNode const& node);

/* `value` of an attribute as the tree print shows it: "text" (escaped and
 * quoted) or the bare integer; empty with false for anything else. */
bool attributeText(Ostrel::GraphConfigItem& item, std::string& text);

/* Prints every item below `root` on `out`, depth first in container
 * order, indented by two spaces per level. */
void printTree(Ostrel::GraphConfigNode const& root, std::FILE* out = stdout);

} // namespace ostrel_tool

#endif
