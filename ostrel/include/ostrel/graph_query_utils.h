/* Tree operations shared by result-graph construction and option lists:
 * merging subtrees under a choice of policies, finding a port's peer,
 * switching nodes off and pruning pixel ports that lead nowhere. */
#ifndef OSTREL_GRAPH_QUERY_UTILS_H
#define OSTREL_GRAPH_QUERY_UTILS_H

#include <ostrel/graph_config.h>

namespace Ostrel {

/* Merge flags for addDescendantsFromNode, combined with OR. */
enum : signed char {
    /* Copy nodes that the target lacks. */
    OSTREL_MERGE_COPY_MISSING = 1,
    /* Run the target's option handling for every attribute set. */
    OSTREL_MERGE_APPLY_OPTIONS = 2,
    /* Afterwards push an output port's content on to its peer. */
    OSTREL_MERGE_PUSH_TO_PEER = 4,
    /* Overwrite attributes and merge into existing child nodes. */
    OSTREL_MERGE_OVERWRITE = 8,
};

class OSTREL_EXPORT GraphQueryUtils {
public:
    /* Merges the items of `from` into `to`. `id`, `direction`, `name`,
     * `peer` and `type` are only ever added, never overwritten. */
    static ostrel_status_t addDescendantsFromNode(GraphConfigNode* to, GraphConfigNode* from, signed char flags);
    /* The node named by the port's first `peer` text ("node" or
     * "node:port", looked up below the root), or null. */
    static GraphConfigNode* getPortPeer(GraphConfigNode* port);
    /* Sets the integer `enabled` of `node` to 0, creating it if missing. */
    static ostrel_status_t disableNode(GraphConfigNode* node);
    /* Switches off pixel ports, directly below the root's children, that
     * have no peer or a disabled one (private ports are kept). */
    static void disableUnusedPorts(GraphConfigNode* root);
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_QUERY_UTILS_H */
