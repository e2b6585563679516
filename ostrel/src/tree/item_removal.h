/* Internal: a count of item removals from any node, so that a walk paused
 * between calls can tell whether the position it kept may still be used. */
#ifndef OSTREL_SRC_TREE_ITEM_REMOVAL_H
#define OSTREL_SRC_TREE_ITEM_REMOVAL_H

#include <cstdint>

namespace Ostrel {
namespace tree {

/* Called before items leave a node's container. */
void noteItemRemoval();

/* Removals so far, from every thread. */
std::uint64_t itemRemovals();

} // namespace tree
} // namespace Ostrel

#endif
