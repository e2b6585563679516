/* Disabling the kernels of an imaging graph that can no longer receive or
 * deliver data: those cut off by the graph itself, and those that only
 * feed, or only come from, a disabled terminal port. */
#include <string>
#include <vector>

#include <ostrel/graph_util.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

// Disables the kernels of one subgraph's imaging graph by walking it with traverseGraph and a
// visitor that sets each reached kernel's kernelValues.enable to VO_ISP_KERNEL_DISABLED.
// disableDisconnectedKernels walks down from parentless nodes and up from childless ones.
// disableKernelsToDisabledTerminals walks up from disabled output ports, then down from disabled
// input ports, and tags what it reaches with IMAGING_FLAG_DISABLED_PATH. A visitor returns
// OSTREL_ERR_END to stop at a node; isWalkError does not count that as a failure, and any other
// non-OK status aborts the pass. The walks leave visited flags behind, and resetInnerGraph clears
// them and, when asked, reports active nodes that no walk reached.
bool isWalkError(int status) { return status != OSTREL_OK && status != OSTREL_ERR_END; }

/* A port whose `enabled` reads as 0. */
bool isDisabledTerminal(ImagingNode const& node, ImagingNodeType kind)
{
    // Starts at 1 so that a port with no config, or whose value cannot be read, counts as enabled;
    // only a successful read of 0 makes it a disabled terminal.
    int enabled = 1;
    return node.type == kind && node.config && node.config->getValue(OSTREL_KEY_ENABLED, enabled) == OSTREL_OK &&
           enabled == 0;
}

} // namespace

// The downstream walk stops at output ports and passes through non-kernel nodes. The upstream walk
// stops at splits and input ports, and also stops at a kernel that has more than one child. Each
// kernel the walk passes through is switched off.
int GraphUtil::kernelDisconectedVisitor(BaseGraphNode* base, bool downstream)
{
    if (!base)
        return OSTREL_ERR_INTERNAL;
    // Every walk here starts at an ImagingNode of one subgraph, so each node passed in is read as
    // one.
    ImagingNode& node = *static_cast<ImagingNode*>(base);
    if (downstream) {
        if (node.type == IMAGING_OUTPUT_PORT)
            return OSTREL_ERR_END;
        if (node.type != IMAGING_KERNEL)
            return OSTREL_OK;
        // Stopping at a kernel that is already disabled keeps a later walk over the same stretch
        // from repeating it.
        if (node.kernelValues.enable == VO_ISP_KERNEL_DISABLED)
            return OSTREL_ERR_END;
        node.kernelValues.enable = VO_ISP_KERNEL_DISABLED;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disable disconnected kernel -> %s ", node.name.c_str());
        return OSTREL_OK;
    }
    if (node.type == IMAGING_SPLIT || node.type == IMAGING_INPUT_PORT)
        return OSTREL_ERR_END;
    if (node.type != IMAGING_KERNEL)
        return OSTREL_OK;
    // A kernel with another output still delivers data through it.
    if (node.kernelValues.enable == VO_ISP_KERNEL_DISABLED || node.children.size() > 1)
        return OSTREL_ERR_END;
    node.kernelValues.enable = VO_ISP_KERNEL_DISABLED;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disable disconnected kernel <- %s ", node.name.c_str());
    return OSTREL_OK;
}

ostrel_status_t GraphUtil::disableDisconnectedKernels(SubGraphInfo& subgraph)
try {
    common::Entry const entryScope;
    // For graphs at or below GDF_VERSION_ZELU6, this pass does nothing and every kernel keeps its
    // configured enable value.
    if (version <= GDF_VERSION_ZELU6)
        return OSTREL_OK;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Starting to disable disconnected kernels!");
    Visitor down = [this](BaseGraphNode* node) { return kernelDisconectedVisitor(node, true); };
    Visitor up = [this](BaseGraphNode* node) { return kernelDisconectedVisitor(node, false); };
    bool walked = false;
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode* const node = entry.second.get();
        // Node types that come after IMAGING_SPLIT in ImagingNodeType are never used as walk
        // starts.
        if (node->type > IMAGING_SPLIT)
            continue;
        int status = OSTREL_OK;
        // A node without parents receives nothing, so everything below it, up to an output port or
        // a kernel that is already off, is disabled.
        if (node->parents.empty()) {
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disabling downstream kernels from disconnected node  %s",
                       node->name.c_str());
            walked = true;
            status = traverseGraph(node, down, true);
        }
        // A node with neither parents nor children gets both walks. The upstream walk runs only if
        // the downstream walk did not fail.
        if (!isWalkError(status) && node->children.empty()) {
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disabling upstream kernels from disconnected node  %s",
                       node->name.c_str());
            walked = true;
            status = traverseGraph(node, up, false);
        }
        if (isWalkError(status)) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "subgraph %d inner graph traversal stopped with error %d", subgraph.id,
                       status);
            // The reset reports here, so the log names the active nodes left unreached before the
            // error status is returned.
            resetInnerGraph(subgraph, true);
            return status;
        }
    }
    // Visited flags exist only after a walk, so the reset is skipped when no start node qualified.
    if (walked)
        resetInnerGraph(subgraph, false);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Finished to disable disconnected kernels!");
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Each visited node is tagged as being on a disabled path. The tag is removed again where the node
// still serves another path, or where the walk must wait. Downstream, peers are the node's
// parents; upstream, they are its children. For example, a kernel with two children met on an
// upstream walk keeps its enable value, loses the tag, and ends that branch.
int GraphUtil::kernelDisableVisitor(BaseGraphNode* base, bool downstream)
{
    if (!base)
        return OSTREL_ERR_INTERNAL;
    ImagingNode& node = *static_cast<ImagingNode*>(base);
    node.flags |= IMAGING_FLAG_DISABLED_PATH;
    std::size_t peers = 0;
    if (downstream) {
        if (node.type == IMAGING_OUTPUT_PORT)
            return node.children.empty() ? OSTREL_ERR_END : OSTREL_OK;
        peers = node.parents.size();
    } else {
        if (node.type == IMAGING_SPLIT) {
            // Only when every branch is done may the walk go on above the split.
            for (auto const& child : node.children) {
                // Visited flags stay set across all walks of one pass, so a later walk up a second
                // branch can see what the first branch reached. For example, take a split with
                // branches A and B, walked up from A: B is unvisited, so the split answers not
                // ready and is untagged. A walk up from B then sees A visited and continues above
                // the split.
                if (!child.first->visited) {
                    node.flags &= ~IMAGING_FLAG_DISABLED_PATH;
                    return OSTREL_ERR_NOT_READY;
                }
            }
            return OSTREL_OK;
        }
        peers = node.children.size();
    }
    if (node.type != IMAGING_KERNEL)
        return OSTREL_OK;
    if (peers > 1) {
        // It still serves another path.
        node.flags &= ~IMAGING_FLAG_DISABLED_PATH;
        return OSTREL_ERR_END;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "kernel %s disabled", node.name.c_str());
    node.kernelValues.enable = VO_ISP_KERNEL_DISABLED;
    return OSTREL_OK;
}

ostrel_status_t GraphUtil::disableKernelsToDisabledTerminals(SubGraphInfo& subgraph)
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableKernelsToDisabledTerminals stream id %d has %ld output ports to check",
               subgraph.streamId, static_cast<long>(subgraph.outputPorts.size()));
    // The output-port pass runs first and walks upstream. The input-port pass runs second and
    // walks downstream.
    struct Pass {
        ImagingNodeType kind;
        bool downstream;
        char const* message;
    } const passes[] = {{IMAGING_OUTPUT_PORT, false, "disabling kernels to port %s "},
                        {IMAGING_INPUT_PORT, true, "disabling kernels from port %s "}};
    bool walked = false;
    for (Pass const& pass : passes) {
        if (pass.downstream) {
            // Only visited flags are cleared between passes, so downstream walks can pass through
            // nodes the first pass reached. The disabled-path tags survive.
            if (walked)
                resetInnerGraph(subgraph, false);
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "disableKernelsToDisabledTerminals - Processing input ports");
        }
        // The lambda holds a reference to the current pass, which stays alive for the whole inner
        // loop that uses it.
        Visitor visitor = [this, &pass](BaseGraphNode* node) { return kernelDisableVisitor(node, pass.downstream); };
        for (auto const& entry : subgraph.imagingNodes) {
            ImagingNode* const node = entry.second.get();
            if (!isDisabledTerminal(*node, pass.kind))
                continue;
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, pass.message, node->name.c_str());
            walked = true;
            int const status = traverseGraph(node, visitor, pass.downstream);
            if (isWalkError(status)) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "subgraph %d inner graph traversal stopped with error %d", subgraph.id,
                           status);
                resetInnerGraph(subgraph, true);
                return status;
            }
        }
    }
    if (walked)
        resetInnerGraph(subgraph, false);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Clears every node's visited flag. It counts visited nodes and active nodes: a node is active
// when it is untagged and is either not a kernel or has an enable value below
// VO_ISP_KERNEL_DISABLED. The reached count includes inactive nodes too. When asked to report and
// reached is below active, for example 3/5, it warns and names each active node that was not
// visited.
void GraphUtil::resetInnerGraph(SubGraphInfo& subgraph, bool report)
{
    unsigned reached = 0;
    unsigned active = 0;
    std::vector<std::string> missed;
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode& node = *entry.second;
        bool const wasVisited = node.visited;
        node.visited = false;
        if (wasVisited)
            ++reached;
        bool const onDisabledPath = (node.flags & IMAGING_FLAG_DISABLED_PATH) != 0;
        bool const isActive =
            !onDisabledPath && (node.type != IMAGING_KERNEL || node.kernelValues.enable < VO_ISP_KERNEL_DISABLED);
        if (isActive) {
            ++active;
            if (!wasVisited)
                missed.push_back(node.name);
        }
    }
    if (reached < active && report) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Traversal of inner graph %d did not reach all ACTIVE nodes %u/%u",
                   subgraph.id, reached, active);
        for (std::string const& name : missed)
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "Imaging Node %s not reached", name.c_str());
    }
}

} // namespace Ostrel
