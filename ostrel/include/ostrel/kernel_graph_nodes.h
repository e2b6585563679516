/* The node structures of the subgraph-based kernel configuration generator
 * (GraphUtil): the outer graph of pipeline nodes, the meta graph of
 * subgraphs and, inside each subgraph, the imaging graph of kernels,
 * routing nodes and ports.
 *
 * Nodes are held through shared pointers by the maps that own them; the
 * peer maps hold plain pointers to nodes owned elsewhere. They are keyed by
 * node identity (address), so a walk visits peers in address order. No
 * structure here has virtual functions: a walk knows which level it is on
 * and casts BaseGraphNode to the matching type. */
#ifndef OSTREL_KERNEL_GRAPH_NODES_H
#define OSTREL_KERNEL_GRAPH_NODES_H

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_export.h>
#include <ostrel/vo_isp_kernel_records.h>

namespace Ostrel {

/* The kind of an imaging-graph node. */
enum ImagingNodeType : int32_t {
    IMAGING_KERNEL = 0, /* a kernel; owns a run-kernel record */
    IMAGING_MUX = 1,    /* one active input */
    IMAGING_DEMUX = 2,  /* one active output */
    IMAGING_SPLIT = 3,
    IMAGING_INPUT_PORT = 4,  /* a program-group port where data enters */
    IMAGING_OUTPUT_PORT = 5, /* a port where data leaves */
    IMAGING_ANY = 6,         /* a new node; as a dump filter, every kind */
};

/* Bits of ImagingNode.flags. */
enum : uint32 {
    IMAGING_FLAG_RCB = 1u << 0,           /* a resolution-changing kernel (rcb non-zero) */
    IMAGING_FLAG_PRIVATE_LINK = 1u << 1,  /* an end of a link between two ports of one program group */
    IMAGING_FLAG_DISABLED_PATH = 1u << 2, /* marked by the walk from a disabled terminal */
};

/* What every node of the three levels has. */
struct BaseGraphNode {
    std::string name;
    IGraphConfig* config = nullptr;                 /* the result-graph node, not owned; null for a subgraph */
    bool visited = false;                           /* set by a walk, cleared by the resets */
    std::map<BaseGraphNode*, std::string> parents;  /* upstream neighbours with a port text */
    std::map<BaseGraphNode*, std::string> children; /* downstream neighbours with a port text */
    /* GraphNode: the item key of its `type` text; ImagingNode: an
     * ImagingNodeType; SubGraphInfo: the group key. */
    int32_t type = 0;
};

/* A node of the outer graph: one pipeline node of the result graph. */
struct GraphNode : BaseGraphNode {
    int32_t streamId = -1;  /* -1 without `stream_id` */
    int32_t execCtxId = -1; /* -1 without `exec_ctx_id` */
};

/* A node of the imaging graph inside one subgraph. */
struct ImagingNode : BaseGraphNode {
    ImagingNode() { type = IMAGING_ANY; }

    uint32 flags = 0; /* IMAGING_FLAG_* */
    /* The kernel's resolution info per output-port text. */
    std::map<std::string, vo_isp_vorn_resolution_info> resInfos;
    /* The history leaving each output; also seeds input ports. */
    std::map<std::string, vo_isp_vorn_resolution_info> outHistories;
    vo_isp_vorn_resolution_info resHistory{}; /* the history at the node's input */
    /* The kernel's own stream_id, kernel_uuid, enable, metadata and
     * bpp_info; its pointers are never used. */
    vo_isp_vorn_run_kernels kernelValues{};
    /* The kernel's record in its subgraph's array; null until allocated. */
    vo_isp_vorn_run_kernels* runKernel = nullptr;
    int32_t activePath = -1; /* active_input of a mux, active_output of a demux */
};

/* One subgraph: the outer nodes that share one group id. Its name stays
 * empty and its config null; its peers are other subgraphs, with the
 * peer's id as decimal text. */
struct SubGraphInfo : BaseGraphNode {
    int32_t id = 0;        /* the group id */
    int32_t streamId = -1; /* the stream_id of its program groups */
    int32_t tuningMode = 0;
    std::vector<GraphNode*> nodes;
    std::vector<IGraphConfig*> programGroups;
    std::vector<IGraphConfig*> inputPorts; /* ports fed from another subgraph */
    std::vector<IGraphConfig*> outputPorts;
    uint64_t kernelCount = 0;
    vo_isp_vorn_run_kernels* runKernels = nullptr; /* the subgraph's kernel array */
    std::map<std::string, std::shared_ptr<ImagingNode>> imagingNodes;
};

/* The storage handed out for one subgraph or one program group. */
struct KernelInfoMemPool {
    vo_isp_vorn_run_kernels* kernels = nullptr; /* an array of `count` records */
    uint64_t count = 0;
    std::vector<vo_isp_vorn_resolution_info*> histories;     /* one record each */
    std::vector<vo_isp_vorn_resolution_info*> resInfoArrays; /* one array each */
};

/* One `klink` of a program group: from srcNode:srcPort to dstNode:dstPort.
 * An empty port part means the node part names a port of the program group
 * itself. */
struct OSTREL_EXPORT KernelLink {
    KernelLink() = default;
    KernelLink(std::string fromNode, std::string fromPort, std::string toNode, std::string toPort)
        : srcNode(std::move(fromNode)), srcPort(std::move(fromPort)), dstNode(std::move(toNode)),
          dstPort(std::move(toPort))
    {
    }
    /* From a `klink` node's `source` and `destination` texts. */
    explicit KernelLink(IGraphConfig const& klink);

    std::string srcNode;
    std::string srcPort;
    std::string dstNode;
    std::string dstPort;

    /* "srcNode:srcPort->dstNode:dstPort" */
    std::string toStr() const;
};

} // namespace Ostrel

#endif /* OSTREL_KERNEL_GRAPH_NODES_H */
