/* Internal: merging one subtree into another, the core that option lists
 * (here in the tree) and result-graph construction (in the query area)
 * share. The query area adds the push along connected ports through the
 * hook, so the tree needs nothing from above. */
#ifndef OSTREL_SRC_TREE_SUBTREE_MERGE_H
#define OSTREL_SRC_TREE_SUBTREE_MERGE_H

#include <ostrel/graph_config.h>

namespace Ostrel {
namespace tree {

/* The merge policies the tree knows, with the values of the public merge
 * flags; other bits are the caller's and are ignored here. */
constexpr signed char MERGE_COPY_MISSING = 1;
constexpr signed char MERGE_APPLY_OPTIONS = 2;
constexpr signed char MERGE_OVERWRITE = 8;

/* Called for every target node once its items are merged, deepest first;
 * a non-zero status ends the merge with that status. */
typedef ostrel_status_t (*MergeFinish)(GraphConfigNode* merged);

/* Merges the items of `from` into `to` under `flags`; `finish` may be null.
 * `id`, `direction`, `name`, `peer` and `type` are only ever added. */
ostrel_status_t mergeSubtree(GraphConfigNode* to, GraphConfigNode* from, signed char flags, MergeFinish finish);

} // namespace tree
} // namespace Ostrel

#endif
