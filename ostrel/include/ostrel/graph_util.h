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
#include <ostrel/ostrel_export.h>
#include <ostrel/ostrel_keys.h>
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

    /* ---- Kernel storage ---- */

    /* Releases every record array, history and resolution-info array, and
     * clears the subgraphs' `runKernels` and the kernel nodes' `runKernel`
     * that pointed into them, so that no query hands out released storage. */
    void deleteTamsuStructs();
    /* One zeroed record per kernel imaging node (key order) of every
     * subgraph with kernels, each with its own history and an array of one
     * resolution info per child for a resolution-changing kernel (one
     * otherwise); one array per program group for getPgTamsuData. Storage
     * already there is released first. OSTREL_ERR_GENERAL, everything
     * released, when a subgraph has more kernel nodes than kernels or a
     * program group's kernels cannot be counted; OSTREL_ERR_NO_MEMORY. */
    ostrel_status_t allocateTamsuData();

    /* ---- Resolution histories and records ---- */

    /* Walks the meta graph downstream from every subgraph fed by no other
     * and fills the records of each subgraph it reaches. The first failing
     * subgraph's status; visited flags are cleared only on success.
     * OSTREL_ERR_DATA when a subgraph holding kernels is reached by no walk
     * (only a cycle of subgraphs feeds it): its records would stay as
     * allocated. */
    ostrel_status_t populateTamsuData();
    /* Meta-graph visitor (`node` is a SubGraphInfo): disables the kernels
     * of disabled terminals, then computes the source history (a subgraph
     * without input ports) or walks the imaging graph from the input ports
     * and fills the records. */
    int resHistoryCalcVisitor(BaseGraphNode* node);
    /* The stream's starting history into `history`, and every imaging node
     * of `subgraph` gets it with its own port size as output size.
     * OSTREL_ERR_INTERNAL without a source node; the calculation's status. */
    ostrel_status_t calculateSourceResHistory(SubGraphInfo& subgraph, vo_isp_vorn_resolution_info& history);
    /* Seeds an input-port node with the history of the port that feeds it
     * from another subgraph. OSTREL_ERR_INTERNAL when that port's node
     * cannot be found. */
    ostrel_status_t getUpstreamResHistory(ImagingNode& node);
    /* Appends, in key order, the unvisited input-port nodes whose port has a
     * peer. Always OSTREL_OK. */
    ostrel_status_t getUnvisitedInputPortsPeers(SubGraphInfo& subgraph, std::vector<ImagingNode*>& nodes);
    /* Imaging-graph visitor (`node` is an ImagingNode): takes the parent
     * history, passes it through a kernel's resolution infos and leaves it
     * on each output. OSTREL_ERR_NOT_READY while an active parent is
     * unvisited; OSTREL_ERR_END for a node of a disabled terminal. */
    int resHistoryINodeVisitor(BaseGraphNode* node);
    /* The largest history arriving from the node's active parents (both
     * dimensions strictly larger replaces the one taken), or its seeded
     * one. Empties the node's outHistories. */
    ostrel_status_t getParentHistory(ImagingNode& node, vo_isp_vorn_resolution_info& history);
    /* The kernel's resolution info per output port text; ports that the
     * settings do not name take the first info given.
     * OSTREL_ERR_ARGUMENT without resolution settings. */
    ostrel_status_t getKernelResolutionInfos(ImagingNode& node);
    /* Copies each kernel node's values, history and resolution infos into
     * its record. OSTREL_ERR_INTERNAL when a kernel has more or fewer infos
     * than records were allocated. */
    ostrel_status_t fillTamsuRunKernels(SubGraphInfo& subgraph);

    /* ---- The records handed out ---- */

    /* The subgraph's own records (kernel_count 0 and a null array when it
     * has none). OSTREL_ERR_DATA, `pg` untouched, for an unknown id. */
    ostrel_status_t getTamsuData(int id, vo_isp_vorn_program_group& pg);
    /* Copies of the records of the program group's kernels, in its kernel
     * order, into its own array (rewritten on every call); the copies
     * point at the subgraph's histories and resolution infos.
     * OSTREL_ERR_ARGUMENT for a program group no subgraph holds;
     * OSTREL_ERR_INTERNAL for a kernel without pal_uuid or name. */
    ostrel_status_t getPgTamsuData(IGraphConfig const* programGroup, vo_isp_vorn_program_group& pg);

    /* ---- Dumps of the records, at error level ---- */
    void dumpTamsuStructs();
    void dumpInnerGraph(int id);
    void dumpKernels(int id);

    /* A walk visitor that dumps one imaging node (`node` is an ImagingNode)
     * when `filter` is IMAGING_ANY or its kind: kind and name, and for a
     * kernel its uuid, enable state and record. 0, or OSTREL_ERR_INTERNAL
     * for a kernel without a record. */
    static int dumpInnerNodeVisitor(BaseGraphNode* node, ImagingNodeType filter);

    IGraphConfig* root = nullptr; /* not owned; set while in use */
    uint32 groupKey = OSTREL_KEY_STREAM_ID;
    vo_isp_vorn_resolution_info sourceHistory{};
    std::map<int, std::shared_ptr<SubGraphInfo>> subgraphs;       /* the meta graph */
    std::map<std::string, std::shared_ptr<GraphNode>> outerGraph; /* by name */
    std::vector<IGraphConfig*> connections;                       /* in graph order */
    std::map<int, KernelInfoMemPool> sgPools;
    std::map<IGraphConfig const*, KernelInfoMemPool> pgPools;
    GdfVersion version = GDF_VERSION_UNSUPPORTED;
    uint32 pgNodeType = OSTREL_KEY_PROGRAM_GROUP;

private:
    /* While populateTamsuData runs: the source text of the first connection
     * into each sink text, so that seeding an input port costs one look-up
     * instead of a pass over every connection. Empty otherwise. */
    std::map<std::string, std::string> upstreamIndex;
    bool upstreamIndexed = false;
};

} // namespace Ostrel

#endif /* OSTREL_GRAPH_UTIL_H */
