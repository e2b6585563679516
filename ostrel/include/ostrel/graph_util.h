/* GraphUtil: the kernel configuration generator that divides a result
 * graph into subgraphs and builds an imaging graph inside each (see
 * kernel_graph_nodes.h for its node structures). Messages go to the
 * diagnostics call with the tag "OSTREL[XOS]". */
#ifndef OSTREL_GRAPH_UTIL_H
#define OSTREL_GRAPH_UTIL_H

#include <ostrel/kernel_graph_nodes.h>
#include <ostrel/ostrel_export.h>

namespace Ostrel {

class OSTREL_EXPORT GraphUtil {
public:
    /* A walk visitor that dumps one imaging node (`node` is an ImagingNode)
     * when `filter` is IMAGING_ANY or its kind: kind and name, and for a
     * kernel its uuid, enable state and record. 0, or OSTREL_ERR_INTERNAL
     * for a kernel without a record. */
    static int dumpInnerNodeVisitor(BaseGraphNode* node, ImagingNodeType filter);
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_UTIL_H */
