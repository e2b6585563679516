/* Small readers of config trees shared by the commands: a child as a node,
 * the children under one key, a value with a fallback. */
#ifndef OSTREL_TOOL_TREE_READ_H
#define OSTREL_TOOL_TREE_READ_H

#include <string>
#include <vector>

#include <ostrel/graph_config.h>

namespace ostrel_tool {

/* The item as a node, null when it is none. */
Ostrel::GraphConfigNode const* asNode(Ostrel::GraphConfigItem const* item);

/* The child node stored under `key` (the first one), null without. */
Ostrel::GraphConfigNode const* childNode(Ostrel::GraphConfigNode const& node, uint32 key);

/* Every child node stored under `key`, in document order. */
std::vector<Ostrel::GraphConfigNode const*> childrenUnder(Ostrel::GraphConfigNode const& node, uint32 key);

/* The text or integer under `key`; empty text or `fallback` without. */
std::string textOf(Ostrel::IGraphConfig const& node, uint32 key);
int intOf(Ostrel::IGraphConfig const& node, uint32 key, int fallback);

} // namespace ostrel_tool

#endif
