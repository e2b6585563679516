/* The resolution history of every imaging node, computed subgraph by
 * subgraph from the sources downstream, and the records filled from it.
 *
 * Each walk visits a node once (visited flags are cleared only when a
 * subgraph is done), and looking up the nodes of a port or the connection
 * into it goes through an index built once, so the cost grows with the
 * size of the graph, not with the product of its ports and nodes. */
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/imaging_index.h"

namespace Ostrel {

namespace {

// Fills each imaging node's resolution history and copies it into the kernel run records.
// populateTamsuData walks the meta graph of subgraphs downstream from every subgraph without input
// ports, and resHistoryCalcVisitor handles one subgraph per visit. A source subgraph takes its
// history from its source config. Any other subgraph seeds its input ports from the subgraph
// upstream through getUpstreamResHistory, then walks its imaging graph with
// resHistoryINodeVisitor. That visitor pulls the parents' histories through getParentHistory and
// stores one outgoing history per output port in outHistories for the children to read. Because
// outHistories holds both the seeds and the results, getParentHistory clears it after reading. A
// node is visited only after all of its untagged parents.
std::string nodePart(std::string const& text) { return text.substr(0, text.find(':')); }

// OSTREL_ERR_END ends a walk normally; any status other than it and OSTREL_OK is a failure.
bool isWalkError(int status) { return status != OSTREL_OK && status != OSTREL_ERR_END; }

ImagingNode& imagingOf(BaseGraphNode* node) { return *static_cast<ImagingNode*>(node); }

// The tag set by kernelDisableVisitor; nodes carrying it take no part in history calculation.
bool isMarked(ImagingNode const& node) { return (node.flags & IMAGING_FLAG_DISABLED_PATH) != 0; }

/* Size changes of a resolution-changing kernel without resolution
 * settings: none, whatever arrives leaves. */
vo_isp_vorn_resolution_info passThrough(vo_isp_vorn_resolution_info const& arriving)
{
    // Value-initialised, so every crop is zero and input equals output. For example, a 1920x1080
    // arrival gives 1920x1080 in and out, which passes the consistency check in
    // resHistoryINodeVisitor.
    vo_isp_vorn_resolution_info info{};
    info.input_width = info.output_width = arriving.output_width;
    info.input_height = info.output_height = arriving.output_height;
    return info;
}

/* The index of populateTamsuData lives for one call. */
class UpstreamIndexScope {
public:
    // The destructor runs on every exit from populateTamsuData, including early returns and
    // bad_alloc. After it runs, getUpstreamResHistory falls back to scanning the connections.
    UpstreamIndexScope(std::map<std::string, std::string>& index, bool& indexed) : mIndex(index), mIndexed(indexed) {}
    ~UpstreamIndexScope()
    {
        mIndex.clear();
        mIndexed = false;
    }
    UpstreamIndexScope(UpstreamIndexScope const&) = delete;
    UpstreamIndexScope& operator=(UpstreamIndexScope const&) = delete;

private:
    std::map<std::string, std::string>& mIndex;
    bool& mIndexed;
};

std::string textOf(IGraphConfig const& node, uint32 key)
{
    std::string text;
    // If the key cannot be read, the result stays empty.
    node.getValue(key, text);
    return text;
}

/* The first subgraph, in id order, that holds kernels and that no walk of
 * the meta graph has visited; null when every one was reached. */
SubGraphInfo const* firstUnreachedWithKernels(std::map<int, std::shared_ptr<SubGraphInfo>> const& subgraphs)
{
    // std::map iterates in ascending id order, so the lowest unreached id is reported.
    for (auto const& entry : subgraphs)
        if (!entry.second->visited && entry.second->kernelCount > 0)
            return entry.second.get();
    return nullptr;
}

} // namespace

ostrel_status_t GraphUtil::populateTamsuData()
try {
    common::Entry const entryScope;
    UpstreamIndexScope const indexScope(upstreamIndex, upstreamIndexed);
    // The index maps each sink text to its source text. A later connection with the same sink is
    // ignored by emplace.
    for (IGraphConfig const* connection : connections)
        upstreamIndex.emplace(textOf(*connection, OSTREL_KEY_SINK), textOf(*connection, OSTREL_KEY_SOURCE));
    upstreamIndexed = true;

    Visitor visitor = [this](BaseGraphNode* node) { return resHistoryCalcVisitor(node); };
    for (auto const& entry : subgraphs) {
        if (!entry.second->inputPorts.empty())
            continue;
        // At the meta level, any status but OSTREL_OK, including OSTREL_ERR_END, stops the whole
        // calculation.
        int const status = traverseGraph(entry.second.get(), visitor, true);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Traversal of subgraphs failed on subgraph %d", entry.first);
            return status;
        }
    }
    /* Every walk starts at a subgraph that takes no input; a subgraph that
     * only a cycle of subgraphs feeds (a sink given the stream id of the
     * stage that feeds the processing) is never reached, and its records
     * would go out unfilled as if they were configured. */
    SubGraphInfo const* const unreached = firstUnreachedWithKernels(subgraphs);
    // The unreached subgraph is found before the reset, because the reset clears the visited flags
    // it reads. The reset then runs on both the success and the failure path.
    resetMetaGraph();
    if (unreached) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR,
                   "Subgraph %d is not reached from any subgraph without input ports, its %lu kernel records "
                   "cannot be filled",
                   unreached->id, static_cast<unsigned long>(unreached->kernelCount));
        return OSTREL_ERR_DATA;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Resolution History calculation succeeded !!");
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int GraphUtil::resHistoryCalcVisitor(BaseGraphNode* base)
try {
    common::Entry const entryScope;
    if (!base)
        return OSTREL_ERR_INTERNAL;
    SubGraphInfo& subgraph = *static_cast<SubGraphInfo*>(base);
    // Disabling runs first, so the history walks below can skip tagged nodes.
    ostrel_status_t status = disableKernelsToDisabledTerminals(subgraph);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Disablement of kernels in subgraph %d failed[%d]", subgraph.id, status);
        return status;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "---- Starting Res-history graph traversal for subgraph %d ----",
               subgraph.streamId);
    // A subgraph without input ports is a source: the sourceHistory member is filled, and every
    // node starts from it.
    if (subgraph.inputPorts.empty())
        return calculateSourceResHistory(subgraph, sourceHistory);

    Visitor visitor = [this](BaseGraphNode* node) { return resHistoryINodeVisitor(node); };
    // Results that are not errors, such as OSTREL_ERR_END, count as success.
    auto walkFrom = [&](ImagingNode* start) {
        int const result = traverseGraph(start, visitor, true);
        if (isWalkError(result))
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "subgraph %d inner graph traversal stopped with error %d", subgraph.id,
                       result);
        return isWalkError(result) ? result : OSTREL_OK;
    };
    auto seed = [&](ImagingNode& node) {
        if (getUpstreamResHistory(node) == OSTREL_OK)
            return true;
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get res history for input port %s", node.name.c_str());
        return false;
    };

    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "-- Starting graph traversal from main input ports --");
    // The index maps each port config to its imaging nodes, so each input port is found without
    // scanning all nodes.
    kernels::ImagingIndex const index = kernels::indexByConfig(subgraph);
    for (IGraphConfig const* port : subgraph.inputPorts) {
        // Every node of the port is seeded before the walk starts, which begins at the last one.
        std::vector<ImagingNode*> const& nodes = kernels::nodesOf(index, port);
        for (ImagingNode* node : nodes)
            if (!seed(*node))
                return OSTREL_ERR_INTERNAL;
        // Checked after the seeding loop, which does nothing for an empty list.
        if (nodes.empty()) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find input port %s in the Imaging graph- Error",
                       GraphCameraUtil::print(port).c_str());
            return OSTREL_ERR_INTERNAL;
        }
        int const result = walkFrom(nodes.back());
        if (result != OSTREL_OK)
            return result;
    }

    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "-- Starting graph traversal from secondary input ports -- ");
    std::vector<ImagingNode*> secondary;
    // The secondary ports are those the main walks left unvisited and that carry a peer value. All
    // of them are seeded before any is walked.
    getUnvisitedInputPortsPeers(subgraph, secondary);
    for (ImagingNode* node : secondary)
        if (!seed(*node))
            return OSTREL_ERR_INTERNAL;
    for (ImagingNode* node : secondary) {
        int const result = walkFrom(node);
        if (result != OSTREL_OK)
            return result;
    }

    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "---- Res-history graph traversal for subgraph %d done! ----", subgraph.streamId);
    // The reset reports unreached active nodes and clears the visited flags before the records are
    // filled.
    resetInnerGraph(subgraph, true);
    return fillTamsuRunKernels(subgraph);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Appends to nodes without clearing it. Only unvisited input ports whose config yields a peer
// value are added.
ostrel_status_t GraphUtil::getUnvisitedInputPortsPeers(SubGraphInfo& subgraph, std::vector<ImagingNode*>& nodes)
try {
    common::Entry const entryScope;
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode* const node = entry.second.get();
        std::string peer;
        if (node->type == IMAGING_INPUT_PORT && !node->visited && node->config &&
            node->config->getValue(OSTREL_KEY_PEER, peer) == OSTREL_OK)
            nodes.push_back(node);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::calculateSourceResHistory(SubGraphInfo& subgraph, vo_isp_vorn_resolution_info& history)
try {
    common::Entry const entryScope;
    GraphNode const* source = nullptr;
    for (GraphNode const* node : subgraph.nodes) {
        // The source is the first non-null node whose type equals OSTREL_KEY_SOURCE cast to
        // int32_t.
        if (node && node->type == static_cast<int32_t>(OSTREL_KEY_SOURCE)) {
            source = node;
            break;
        }
    }
    if (!source || !source->config) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find source node in subgraph %d", subgraph.id);
        return OSTREL_ERR_INTERNAL;
    }
    ostrel_status_t const status = VornTamsuUtils::sourceGetResolutionHistory(history, *source->config);
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get source resolution history");
        return status;
    }
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode& node = *entry.second;
        // Each node starts from the source's history. Its output size is then replaced by its own
        // dimensions when those can be read.
        node.resHistory = history;
        // A failed read keeps what it did not reach of the source's values.
        if (GraphCameraUtil::getDimensions(node.config, &node.resHistory.output_width, &node.resHistory.output_height,
                                           nullptr, nullptr, nullptr, nullptr) != OSTREL_OK)
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "Failed to get dimensions for port %s using default resolution history",
                       node.name.c_str());
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::getUpstreamResHistory(ImagingNode& node)
try {
    common::Entry const entryScope;
    std::string upstream;
    if (upstreamIndexed) {
        // The map's value is the connection source as "node:port"; no match leaves upstream empty.
        auto const found = upstreamIndex.find(node.name);
        if (found != upstreamIndex.end())
            upstream = found->second;
    } else {
        for (IGraphConfig const* connection : connections) {
            if (textOf(*connection, OSTREL_KEY_SINK) == node.name) {
                upstream = textOf(*connection, OSTREL_KEY_SOURCE);
                break;
            }
        }
    }
    // The node part leads to the outer graph node, which gives the owning subgraph. The full text
    // then names the inner node there.
    auto const outer = outerGraph.find(nodePart(upstream));
    if (outer == outerGraph.end())
        return OSTREL_ERR_INTERNAL;
    auto const subgraph = subgraphs.find(groupIdOf(*outer->second));
    if (subgraph == subgraphs.end())
        return OSTREL_ERR_INTERNAL;
    auto const inner = subgraph->second->imagingNodes.find(upstream);
    if (inner == subgraph->second->imagingNodes.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find inner node %s in subgraph %d- Error", upstream.c_str(),
                   subgraph->first);
        return OSTREL_ERR_INTERNAL;
    }
    ImagingNode& from = *inner->second;
    // The port's own dimensions are written straight into its stored history, so a later lookup
    // finds them already set.
    if (!from.visited && (from.flags & IMAGING_FLAG_PRIVATE_LINK)) {
        /* A port of the same program group whose history is not known yet:
         * the history starts again at that port's own frame. */
        vo_isp_vorn_resolution_info& h = from.resHistory;
        if (GraphCameraUtil::getDimensions(from.config, &h.output_width, &h.output_height, nullptr, nullptr, nullptr,
                                           nullptr) != OSTREL_OK)
            OSTREL_LOG(VO_LOG_COMMON_WARNING,
                       "Failed to get dimensions for private port %s using default resolution history",
                       from.name.c_str());
        h.input_width = h.output_width;
        h.input_height = h.output_height;
    }
    // Keyed by the node's own name: a private-link input port reads exactly this key in
    // getParentHistory, and a parentless node reads its first entry.
    node.outHistories[node.name] = from.resHistory;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int GraphUtil::resHistoryINodeVisitor(BaseGraphNode* base)
try {
    common::Entry const entryScope;
    if (!base)
        return OSTREL_ERR_INTERNAL;
    ImagingNode& node = imagingOf(base);
    char const* const name = node.name.c_str();
    vo_isp_vorn_resolution_info& history = node.resHistory;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--- Visiting node %s ---", name);
    // Nodes on a disabled path end this branch of the walk; their children get no history from
    // them.
    if (isMarked(node)) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--- Res history Visit of node %s  SKIPPED node disabled ---", name);
        return OSTREL_ERR_END;
    }
    ostrel_status_t const status = getParentHistory(node, history);
    // Passed through so the walk can come back once the other parents are done.
    if (status == OSTREL_ERR_NOT_READY) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--- Res history node %s  SKIPPED, will try again later ---", name);
        return OSTREL_ERR_NOT_READY;
    }
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find parent history for node %s", name);
        return status;
    }
    // Every output starts with the incoming history. A kernel with resolution infos then
    // overwrites the ports those infos name.
    for (auto const& child : node.children)
        node.outHistories[child.second] = history;

    if (node.type != IMAGING_KERNEL) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Resolution history: %s", VornTamsuUtils::resInfoToStr(history));
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--- Res history Visit of node %s  DONE ---", name);
        return OSTREL_OK;
    }
    // A kernel with resolution settings uses them. An RCB-flagged kernel without settings gets a
    // pass-through info per output.
    if (VornTamsuUtils::kernelHasResolutions(node.config)) {
        if (getKernelResolutionInfos(node) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Retrieval of resolution info for RCB kernel %s Failed", name);
            return OSTREL_ERR_INTERNAL;
        }
    } else if (node.flags & IMAGING_FLAG_RCB) {
        for (auto const& child : node.children)
            node.resInfos[child.second] = passThrough(history);
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "node %s has %ld resinfo(s)", name, static_cast<long>(node.resInfos.size()));
    for (auto const& info : node.resInfos)
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "[%s]: %s", info.first.c_str(), VornTamsuUtils::resInfoToStr(info.second));

    if (!node.resInfos.empty()) {
        // Zero output dimensions are rejected before any info is compared.
        if (history.output_width == 0 || history.output_height == 0) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Resolution history output width or height is 0");
            return OSTREL_ERR_INTERNAL;
        }
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "RCB node %s history", name);
        for (auto const& info : node.resInfos) {
            vo_isp_vorn_resolution_info const& r = info.second;
            // For example, a history output of 1920x1080 matches an info input of 1920x1080, while
            // an info input of 1280x720 returns an internal error.
            if (history.output_width != r.input_width || history.output_height != r.input_height) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR,
                           "Consistency error in kernel %s, res info input(%dx%d) is different than res history "
                           "output(%dx%d)- check your settings!",
                           name, r.input_width, r.input_height, history.output_width, history.output_height);
                return OSTREL_ERR_INTERNAL;
            }
            vo_isp_vorn_resolution_info leaving = history;
            // The size passed on is the output size minus the output crops. For example, 1920x1080
            // with left 8, right 8, top 4 and bottom 4 gives 1904x1072.
            VornTamsuUtils::passHistoryThroughKernel(leaving, r.input_crop,
                                                     r.output_width - r.output_crop.left - r.output_crop.right,
                                                     r.output_height - r.output_crop.top - r.output_crop.bottom);
            node.outHistories[info.first] = leaving;
            OSTREL_LOG(VO_LOG_COMMON_DEBUG, "[%s]: %s", info.first.c_str(), VornTamsuUtils::resInfoToStr(leaving));
        }
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "--- Res history Visit of node %s  DONE ---", name);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// There are three cases: a parentless node reads its seed; a private-link input port reads the
// entry under its own name; any other node reads from all its untagged parents.
ostrel_status_t GraphUtil::getParentHistory(ImagingNode& node, vo_isp_vorn_resolution_info& history)
try {
    common::Entry const entryScope;
    char const* const name = node.name.c_str();
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Getting parent history for node %s", name);
    vo_isp_vorn_resolution_info found{};
    if (node.parents.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "node %s has no parent, looking inside", name);
        if (node.outHistories.empty()) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Node %s with no parents has not been seeded with initial reshistory- BUG",
                       name);
            return OSTREL_ERR_INTERNAL;
        }
        // This takes the entry with the smallest key, std::map's first.
        found = node.outHistories.begin()->second;
    } else if (node.type == IMAGING_INPUT_PORT && (node.flags & IMAGING_FLAG_PRIVATE_LINK)) {
        auto const seeded = node.outHistories.find(node.name);
        // With no seed under its own name, the history stays all zero.
        if (seeded != node.outHistories.end())
            found = seeded->second;
    } else {
        for (auto const& parent : node.parents) {
            ImagingNode const& p = imagingOf(parent.first);
            // Tagged parents are never visited, so only untagged ones are waited for.
            if (!p.visited && !isMarked(p)) {
                OSTREL_LOG(VO_LOG_COMMON_DEBUG,
                           "Node %s not ready to be visited, not all active parents have been visited yet ex: %s", name,
                           p.name.c_str());
                return OSTREL_ERR_NOT_READY;
            }
        }
        for (auto const& parent : node.parents) {
            ImagingNode const& p = imagingOf(parent.first);
            if (isMarked(p))
                continue;
            auto const self = p.children.find(&node);
            if (self == p.children.end()) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR,
                           "Node %s could not find itself in the list of children of its parent- BUG", name);
                return OSTREL_ERR_INTERNAL;
            }
            auto const leaving = p.outHistories.find(self->second);
            if (leaving == p.outHistories.end()) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the res history for  parent output port %s ",
                           self->second.c_str());
                return OSTREL_ERR_INTERNAL;
            }
            // Larger in one dimension only does not displace the frame already taken.
            if (leaving->second.output_width > found.output_width &&
                leaving->second.output_height > found.output_height)
                found = leaving->second;
        }
    }
    history = found;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Parent history for node %s found: %s", name,
               VornTamsuUtils::resInfoToStr(history));
    // Clearing leaves outHistories empty for this node's own outgoing entries, written by the
    // visitor.
    node.outHistories.clear();
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::getKernelResolutionInfos(ImagingNode& node)
try {
    common::Entry const entryScope;
    std::map<std::string, vo_isp_vorn_resolution_info> given;
    if (VornTamsuUtils::kernelGetResolutions(node.config, given) != OSTREL_OK)
        return OSTREL_ERR_ARGUMENT;
    char const* const name = node.name.c_str();
    vo_isp_vorn_resolution_info fallback{};
    // When the counts differ, the fallback is the info with the smallest output id.
    if (node.children.size() != given.size()) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Node %s settings have %ld res info but node has %ld children", name,
                   static_cast<long>(given.size()), static_cast<long>(node.children.size()));
        fallback = given.begin()->second;
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Node %s ports without settings will default to res-info %s", name,
                   VornTamsuUtils::resInfoToStr(fallback));
    }
    if (node.children.size() == 1) {
        // A single child takes the first info whatever its output id.
        node.resInfos[node.children.begin()->second] = given.begin()->second;
        return OSTREL_OK;
    }
    for (auto const& child : node.children) {
        std::string const& port = child.second;
        auto const info = given.find(port);
        if (info != given.end()) {
            // With several children, each child's port text is looked up among the output ids.
            node.resInfos[port] = info->second;
            continue;
        }
        OSTREL_LOG(VO_LOG_COMMON_WARNING,
                   "Node %s settings have no output id that matches output port %s defaulting %s", name, port.c_str(),
                   VornTamsuUtils::resInfoToStr(fallback));
        node.resInfos[port] = fallback;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::fillTamsuRunKernels(SubGraphInfo& subgraph)
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Filling TAMSU run_kernels for subgraph %d", subgraph.streamId);
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode const& node = *entry.second;
        if (node.type != IMAGING_KERNEL)
            continue;
        vo_isp_vorn_run_kernels* const record = node.runKernel;
        // The record and its history buffer must be allocated beforehand; this only fills them.
        if (!record || !record->resolution_history) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Kernel %s has no record to fill - BUG", node.name.c_str());
            return OSTREL_ERR_INTERNAL;
        }
        record->stream_id = node.kernelValues.stream_id;
        record->kernel_uuid = node.kernelValues.kernel_uuid;
        record->enable = node.kernelValues.enable;
        record->bpp_info = node.kernelValues.bpp_info;
        *record->resolution_history = node.resHistory;
        if (node.resInfos.empty()) {
            record->resolution_info = nullptr;
        } else if (node.resInfos.size() != record->resolution_info_count || !record->resolution_info) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR,
                       "Calculated number of res Infos (%ld) for kernel %s does not match allocated(%u) - BUG",
                       static_cast<long>(node.resInfos.size()), node.name.c_str(), record->resolution_info_count);
            return OSTREL_ERR_INTERNAL;
        } else {
            uint32_t i = 0;
            for (auto const& info : node.resInfos)
                record->resolution_info[i++] = info.second;
        }
        for (int i = 0; i < VO_ISP_KERNEL_METADATA_COUNT; ++i)
            record->metadata[i] = node.kernelValues.metadata[i];
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
