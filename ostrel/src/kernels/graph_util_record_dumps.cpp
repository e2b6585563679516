/* Dumps of the generator's records: every subgraph's array, and the
 * imaging graph of one subgraph walked from its input ports. A walk that
 * stops early still clears the visited flags it set, so that the next walk
 * from those nodes is not cut short. */
#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/imaging_index.h"

namespace Ostrel {

namespace {

// Separator lines shared by every dump in this file.
char const kEquals[] = "=======================================================";
char const kHyphens[] = "-------------------------------------------------------";

} // namespace

// Prints each subgraph's record array in the order of the subgraphs map, using the kernelCount
// stored for that subgraph.
void GraphUtil::dumpTamsuStructs()
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Dumping run-kernels for %lu subgraphs of type %s ",
               static_cast<unsigned long>(subgraphs.size()), ItemUID::key2str(groupKey));
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kHyphens);
    for (auto const& entry : subgraphs)
        VornTamsuUtils::dumpKernels(entry.second->runKernels, static_cast<unsigned>(entry.second->kernelCount));
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

// An unknown id is logged and nothing is printed. For each input port, only the first imaging node
// the index gives is walked. A port with no nodes ends the whole dump, but the flags are still
// reset.
void GraphUtil::dumpInnerGraph(int id)
try {
    common::Entry const entryScope;
    auto const found = subgraphs.find(id);
    if (found == subgraphs.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid Subgraph id %d", id);
        return;
    }
    SubGraphInfo& subgraph = *found->second;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Dumping Imaging graph inside subgraph %d of type %s ", id,
               ItemUID::key2str(static_cast<uint32>(subgraph.type)));
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
    Visitor visitor = [](BaseGraphNode* node) { return dumpInnerNodeVisitor(node, IMAGING_ANY); };
    // Built once per call and reused for every input port below.
    kernels::ImagingIndex const index = kernels::indexByConfig(subgraph);
    for (IGraphConfig const* port : subgraph.inputPorts) {
        std::string const described = GraphCameraUtil::print(port);
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Subgraph %s %p", described.c_str(), static_cast<void const*>(port));
        std::vector<ImagingNode*> const& nodes = kernels::nodesOf(index, port);
        if (nodes.empty()) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find input port %s in the Imaging graph- Error",
                       described.c_str());
            // Called with false after a walk stops early and with true after all ports were
            // walked.
            resetInnerGraph(subgraph, false);
            return;
        }
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "-->START <-- %s", described.c_str());
        int const result = traverseGraph(nodes.front(), visitor, true);
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "--> END <-- %d", result);
    }
    resetInnerGraph(subgraph, true);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

// Unlike dumpInnerGraph, this walks every node the index gives for a port and stops at the first
// non-OK traversal result.
void GraphUtil::dumpKernels(int id)
try {
    common::Entry const entryScope;
    auto const found = subgraphs.find(id);
    if (found == subgraphs.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "subgraph id %d not FOUND", id);
        return;
    }
    SubGraphInfo& subgraph = *found->second;
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "FOUND  subgraph id %d [%s] dumping %lu kernels:", id,
               ItemUID::key2str(static_cast<uint32>(subgraph.type)), static_cast<unsigned long>(subgraph.kernelCount));
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", kEquals);
    // The same visitor as in dumpInnerGraph, given IMAGING_KERNEL in place of IMAGING_ANY.
    Visitor visitor = [](BaseGraphNode* node) { return dumpInnerNodeVisitor(node, IMAGING_KERNEL); };
    kernels::ImagingIndex const index = kernels::indexByConfig(subgraph);
    for (IGraphConfig const* port : subgraph.inputPorts) {
        for (ImagingNode* node : kernels::nodesOf(index, port)) {
            int const result = traverseGraph(node, visitor, true);
            if (result != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Inner graph traversal failed %d", result);
                resetInnerGraph(subgraph, false);
                return;
            }
        }
    }
    resetInnerGraph(subgraph, true);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

} // namespace Ostrel
