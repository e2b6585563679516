/* GraphUtil: the kernel configuration generator that divides a result
 * graph into subgraphs and builds an imaging graph inside each (see
 * kernel_graph_nodes.h for its node structures). Messages go to the
 * diagnostics call with the tag "OSTREL[XOS]".
 *
 * Three levels of graph come from one result graph: the outer graph (one
 * node per pipeline node, linked by the settings' connections), the meta
 * graph (one node per subgraph: the outer nodes sharing one group id) and
 * the imaging graph inside each subgraph. */
#ifndef OSTREL_GRAPH_UTIL_H
#define OSTREL_GRAPH_UTIL_H

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/isp_utils.h>
#include <ostrel/kernel_graph_nodes.h>
#include <ostrel/ostrel_keys.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_types.h>

namespace Ostrel {

class OSTREL_EXPORT GraphUtil {
public:
    /* A walk visitor: 0 goes on through the node, OSTREL_ERR_END stops at
     * it, OSTREL_ERR_NOT_READY leaves it unvisited for a later path; any
     * other value is an error that ends the walk. */
    typedef std::function<int(BaseGraphNode*)> Visitor;

    GraphUtil();
    ~GraphUtil();
    GraphUtil(GraphUtil const&) = delete;
    GraphUtil& operator=(GraphUtil const&) = delete;

    /* Builds the outer graph, the subgraphs and the kernel records from
     * `root`, grouped by `groupKey` (stream_id or exec_ctx_id). A second
     * call discards what the first built. */
    ostrel_status_t init(unsigned groupKey, IGraphConfig const* root, GdfVersion version);

    /* ---- The outer graph ---- */
    ostrel_status_t analyzeGraphSettings();
    ostrel_status_t addGraphNode(IGraphConfig& node);
    ostrel_status_t addGraphConnection(IGraphConfig& connection);

    /* Depth-first from `start`, peers in map order, through children when
     * `downstream`, else through parents. Visited flags stay set until the
     * matching reset. Walks with an explicit stack, so a chain of any length
     * is safe. */
    int traverseGraph(BaseGraphNode* start, Visitor& visitor, bool downstream);

    /* ---- Pruning: what feeds no sink goes ---- */
    int activeNodeVisitor(BaseGraphNode* node, std::vector<std::string>* active);
    ostrel_status_t removeUnusedNodes();
    void resetGraph();

    /* ---- Subgraphs ---- */
    int groupIdOf(GraphNode const& node) const;
    void getAvailableSubgraphs(std::set<int>& ids);
    ostrel_status_t analyzeSubGraphs(std::map<int, std::shared_ptr<SubGraphInfo>>& subgraphs);
    ostrel_status_t getCrossSgInPorts(GraphNode& node, std::vector<IGraphConfig*>& inputPorts);
    ostrel_status_t collectSubgraphConnections();
    int subgraphConnectionVisitor(BaseGraphNode* node);
    void resetMetaGraph();

    /* ---- Dumps ---- */
    void dumpOuterGraph();
    void dumpSubGraphInfos();
    static int printOuterNode(BaseGraphNode* node);

    /* ---- Imaging graphs inside one subgraph ---- */
    ostrel_status_t collectPgInnerGraph(SubGraphInfo& subgraph, IGraphConfig& programGroup);
    ostrel_status_t addImagingNode(SubGraphInfo& subgraph, IGraphConfig& kernel, std::string pgName);
    ostrel_status_t addRoutingNode(SubGraphInfo& subgraph, IGraphConfig& node, ImagingNodeType type,
                                   std::string pgName);
    /* A program-group port named by several kernel links keeps the node
     * its first link made, so that every link shares one node. */
    ostrel_status_t addImagingLink(SubGraphInfo& subgraph, IGraphConfig& klink, IGraphConfig& programGroup);
    ostrel_status_t collectSourceInnerGraph(SubGraphInfo& subgraph);
    ostrel_status_t collectInterPgConnections(SubGraphInfo& subgraph);

    /* ---- Disabling kernels that can no longer receive or deliver data ---- */
    ostrel_status_t disableDisconnectedKernels(SubGraphInfo& subgraph);
    int kernelDisconectedVisitor(BaseGraphNode* node, bool downstream);
    ostrel_status_t disableKernelsToDisabledTerminals(SubGraphInfo& subgraph);
    int kernelDisableVisitor(BaseGraphNode* node, bool downstream);
    void resetInnerGraph(SubGraphInfo& subgraph, bool report);

    /* ---- Kernel storage and records ---- */
    void deleteTamsuStructs();
    ostrel_status_t allocateTamsuData();
    ostrel_status_t populateTamsuData();
    /* The records of one subgraph, of one program group, and their dump. */
    ostrel_status_t getTamsuData(int id, vo_isp_vorn_program_group& pg);
    ostrel_status_t getPgTamsuData(IGraphConfig const* programGroup, vo_isp_vorn_program_group& pg);
    void dumpKernels(int id);

    /* A walk visitor that dumps one imaging node (`node` is an ImagingNode)
     * when `filter` is IMAGING_ANY or its kind: kind and name, and for a
     * kernel its uuid, enable state and record. 0, or OSTREL_ERR_INTERNAL
     * for a kernel without a record. */
    static int dumpInnerNodeVisitor(BaseGraphNode* node, ImagingNodeType filter);

    IGraphConfig* root = nullptr; /* not owned; set while in use */
    uint32 groupKey = OSTREL_KEY_STREAM_ID;
    vo_isp_vorn_resolution_info sourceHistory{};
    std::map<int, std::shared_ptr<SubGraphInfo>> subgraphs;     /* the meta graph */
    std::map<std::string, std::shared_ptr<GraphNode>> outerGraph; /* by name */
    std::vector<IGraphConfig*> connections;                     /* in graph order */
    std::map<int, KernelInfoMemPool> sgPools;
    std::map<IGraphConfig const*, KernelInfoMemPool> pgPools;
    GdfVersion version = GDF_VERSION_UNSUPPORTED;
    uint32 pgNodeType = OSTREL_KEY_PROGRAM_GROUP;
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_UTIL_H */
