/* Questions about the nodes of a graph: node descriptions for messages,
 * ports (peer, direction, execution context, identity, size), kernels and
 * sensors. Every answer is read afresh from the tree; nothing is cached.
 * Messages go to the diagnostics call with the tag "OSTREL[XOS]". */
#ifndef OSTREL_GRAPH_CAMERA_UTIL_H
#define OSTREL_GRAPH_CAMERA_UTIL_H

#include <set>
#include <string>

#include <ostrel/graph_config.h>

namespace Ostrel {

class OSTREL_EXPORT GraphCameraUtil {
public:
    /* What the host needs to know to allocate a port's buffers. */
    struct PortDescriptor {
        std::string name;   /* the port's `name` */
        std::string pgName; /* the owner's `name` */
        int direction = 0;  /* 0 input, 1 output */
        int enabled = 0;
        uint32 uid = 0; /* the port code of portGetFourCCInfo */
        int width = 0;
        int height = 0;
        std::string format;
    };

    /* Room of every kernel metadata array: the four words of a kernel record. */
    static constexpr unsigned KERNEL_METADATA_COUNT = 4;

    /* "owner:port", each part "NA" when it cannot be read. */
    static std::string getFullName(IGraphConfig const& node);
    /* The node kind and its name, as in port[isa:output]. */
    static std::string print(IGraphConfig const* node);

    /* Ports and their owners. A port's owner is its ancestor; a `sink` node
     * stands for a port of its own and carries its own context ids. */

    /* The first child of type port whose `id` equals `id`; null when none. */
    static IGraphConfig* nodeGetPortById(IGraphConfig const* node, int id);
    /* `direction`: 0 input, 1 output; a missing one counts as input. */
    static int portGetDirection(IGraphConfig const* port);
    /* Adds the `exec_ctx_id` of every program-group child to `ids`. Returns
     * the status of the last read, so a last group without the id reports
     * that failure although the other ids were collected. */
    static ostrel_status_t getExecCtxIds(IGraphConfig const& node, std::set<int>& ids);
    /* The integer `key` of a sink node itself, or of a port's owner; -1 when
     * any step fails. */
    static int portGetKey(IGraphConfig const* port, uint32 key);
    /* portGetKey of `exec_ctx_id`. */
    static int portGetExecCtxId(IGraphConfig const* port);
    /* portGetKey of `stream_id`; a negative answer is logged. */
    static int portGetStreamId(IGraphConfig const* port);
    /* `content_type`, "pixel_data" when the port has none (or is null). */
    static std::string portGetContentType(IGraphConfig const* port);
    /* The port named by the port's `peer` path, looked up from the root.
     * OSTREL_ERR_NO_ENTRY without a message for a disabled or private port;
     * OSTREL_ERR_INTERNAL without a root; OSTREL_ERR_ARGUMENT for a null
     * argument, a missing `peer` or a path that finds nothing. */
    static ostrel_status_t portGetPeer(IGraphConfig const* port, IGraphConfig** peer);
    /* Identity codes: ownerCode = (pg_id << 16) | tag, where the tag is "AS"
     * for a simulated owner, "EX" for a gpu subsystem, else "G0";
     * portCode = ownerCode + id. Without an owner `pg_id` the owner code is
     * 0 and the port code the bare id. OSTREL_ERR_ARGUMENT without a port,
     * an `id` or an owner; the outputs are then left alone. */
    static ostrel_status_t portGetFourCCInfo(IGraphConfig const* port, uint32& ownerCode, uint32& portCode);
    /* Fills `desc`; for a disabled port only the identity fields. Size and
     * format missing on the port are taken from its peer. OSTREL_ERR_DATA
     * on any failure, with fields read so far left written. */
    static ostrel_status_t portGetDescriptor(IGraphConfig const* port, PortDescriptor& desc);
    /* True for a node of type sink; false for null. */
    static bool portIsVirtual(IGraphConfig const* port);
    /* True when the port's connection leaves its execution context: towards
     * a sink, a peer in another context, or into the context from a source
     * or hw owner. False whenever the answer cannot be worked out. */
    static bool isEdgePort(IGraphConfig const* port);
    /* `enabled` (from the peer when the port lacks it, else 1) and the port
     * code. OSTREL_ERR_GENERAL for a negative enabled value,
     * OSTREL_ERR_ARGUMENT for null, OSTREL_ERR_NO_ENTRY without a code. */
    static ostrel_status_t portGetInfo(IGraphConfig const* port, uint32& enabled, uint32& uid);

    /* Nodes, kernels and sensors. Null nodes give OSTREL_ERR_ARGUMENT. */

    /* Reads each requested value (null pointers are skipped) in the order of
     * the arguments; the first missing one is logged and gives
     * OSTREL_ERR_NO_ENTRY, the values read before it stay written. */
    static ostrel_status_t getDimensions(IGraphConfig const* node, int* width, int* height, int* left, int* top,
                                         int* right, int* bottom);
    /* `h_factor` then `v_factor`; the first failing read's status. */
    static ostrel_status_t sensorGetBinningFactor(IGraphConfig const* node, int& h, int& v);
    /* `num_factor` then `denom_factor`; the first failing read's status. */
    static ostrel_status_t sensorGetScalingFactor(IGraphConfig const* node, int& num, int& denom);
    /* Number of children of type kernel. */
    static ostrel_status_t getKernelCountInPg(IGraphConfig const* pg, uint32& count);
    /* The values of a kernel, each only into a non-null pointer: metadata
     * (the comma-separated `metadata` list, when present), rcb (0 when
     * missing), branch point (0), enabled (1), pal uuid and kernel id (a
     * missing one is logged and its status returned), sink port (-1).
     * The metadata pieces are converted with std::stoi, which throws
     * std::invalid_argument for a piece without a leading number (an empty
     * piece or list included) and std::out_of_range beyond 32 bits; the
     * exception passes to the caller with nothing written. A list of more
     * than KERNEL_METADATA_COUNT values is refused with OSTREL_ERR_DATA,
     * nothing written, since no kernel record could carry it. */
    static ostrel_status_t kernelGetValues(IGraphConfig const* kernel, int* palUuid, int* kernelId, uint32* metadata,
                                           int* enabled, int* rcb, int* branchPoint, int* sinkPort);
    /* `sensor_type` of the graph's first source; "NONE" and
     * OSTREL_ERR_NO_ENTRY when there is no source or no type. */
    static ostrel_status_t sensorGetType(IGraphConfig const* node, std::string& sensorType);
    /* Logs the subtree below `node`, indented from `depth`. */
    static void dumpNodeTree(IGraphConfig const* node, int depth);
};

/* Reads the port's name and, when it has an owner, the owner's name.
 * OSTREL_ERR_GENERAL when either read failed. */
OSTREL_EXPORT ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName,
                                                std::string& portName);

} // namespace Ostrel

#endif /* OSTREL_GRAPH_CAMERA_UTIL_H */
