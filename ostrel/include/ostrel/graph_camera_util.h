/* Questions about the nodes of a graph: node descriptions for messages,
 * ports (peer, direction, execution context, identity, size), kernels and
 * sensors. Every answer is read afresh from the tree; nothing is cached.
 * Messages go to the diagnostics call with the tag "OSTREL[XOS]". */
#ifndef OSTREL_GRAPH_CAMERA_UTIL_H
#define OSTREL_GRAPH_CAMERA_UTIL_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

    /* ---- Execution contexts, subgraph ports, sources, sinks, overrides and
     * number buffers. A subgraph is selected by (key, value, nodeType): the
     * children of the graph of kind nodeType (normally program_group) whose
     * integer `key` (normally exec_ctx_id or stream_id) reads and equals
     * `value`. Output vectors are appended to, never cleared, except by
     * getSubgraphPorts. ---- */

    /* A zeroed little-endian byte array holding `number`: decimal, or
     * hexadecimal after "0x"/"0X" (no length limit); leading zeros are
     * skipped and reading stops at the first character that is not a digit
     * of the base. Decimal values must stay below the largest unsigned 64-bit
     * number. Null for text not starting with a decimal digit (size left
     * alone), for decimal overflow (size written) and when allocation fails.
     * Release the array with releaseBinary only. */
    static void* numString2binary(const std::string& number, unsigned* size);
    /* Frees an array from numString2binary; null is accepted. */
    static void releaseBinary(void* buffer);

    /* Applies every `apply` child of `overrides` (its `target` path and
     * `value` text) to `graph`, creating a missing target attribute. Stops at
     * the first override without target or value, or whose value cannot be
     * set, with that status; earlier overrides stay applied. A value for an
     * integer attribute is converted with std::stoi, whose
     * std::invalid_argument / std::out_of_range pass to the caller. */
    static ostrel_status_t processGraphOverrides(GraphConfigNode& overrides, GraphConfigNode& graph);

    /* Maps each program group's exec_ctx_id to its tuning_mode (-1 when
     * missing). The first mode seen for a context wins; a different one is
     * reported and discarded. Returns the status of the last read. */
    static ostrel_status_t getExecCtxIdsTuningMap(IGraphConfig const& graph, std::map<int, int>& tuningModes);
    /* The links that cross execution contexts, as (from, to) names: an input
     * port fed from another context as (peer path, owner:port); an output
     * edge port wired to a sink as (owner:port, sink path). Pixel-data inputs
     * from a source or hw owner go to `inputs`, pixel-data sink paths to
     * `outputs`. OSTREL_ERR_DATA when a peer has no owner,
     * OSTREL_ERR_ARGUMENT for null or when no connection was found. */
    static ostrel_status_t getExecCtxConnectionPorts(IGraphConfig const* graph,
                                                     std::vector<std::pair<std::string, std::string>>& connections,
                                                     std::vector<std::string>& inputs,
                                                     std::vector<std::string>& outputs);
    /* The enabled source nodes below the graph's root (a missing `enabled`
     * counts as enabled). OSTREL_ERR_ARGUMENT for null or when `sources` stays
     * empty. */
    static ostrel_status_t getSourceNode(IGraphConfig const* graph, std::vector<IGraphConfig*>& sources);
    /* The program groups whose `key` equals `value`; OSTREL_ERR_GENERAL when
     * `pgs` is still empty (a null graph has none). */
    static ostrel_status_t getProgramGroups(uint32 key, int value, IGraphConfig const* graph,
                                            std::vector<IGraphConfig*>& pgs);
    /* The sinks below the graph's root whose `name` contains `name` (every
     * sink for an empty `name`). OSTREL_ERR_ARGUMENT for null,
     * OSTREL_ERR_NO_ENTRY when `sinks` stays empty. */
    static ostrel_status_t graphGetSinksByName(std::string const& name, IGraphConfig const* graph,
                                               std::vector<IGraphConfig*>& sinks);
    /* Replaces `ports` with the subgraph's ports of `direction` whose link
     * leaves the subgraph: no peer, an output to a sink, a peer owned by a
     * node of another kind or of another `key` value. OSTREL_ERR_ARGUMENT
     * when none. */
    static ostrel_status_t getSubgraphPorts(uint32 key, int value, int direction, IGraphConfig const& graph,
                                            std::vector<IGraphConfig*>& ports, uint32 nodeType);
    /* getSubgraphPorts of the input direction. */
    static ostrel_status_t getInputPorts(uint32 key, int value, IGraphConfig const& graph,
                                         std::vector<IGraphConfig*>& ports, uint32 nodeType);
    /* The first input port of the subgraph that has a peer. Without one
     * `*port` is left alone and the last peer look-up's status returned. */
    static ostrel_status_t getInputPort(uint32 key, int value, IGraphConfig const* graph, IGraphConfig** port,
                                        uint32 nodeType);
    /* The output ports of the subgraph (getSubgraphPorts). When it has none,
     * what the graph's sources feed outside it: an unconnected source port,
     * the output ports of a node of another kind that a source feeds, and a
     * source port leading into a subgraph of another `key` value.
     * OSTREL_ERR_ARGUMENT when nothing was found. */
    static ostrel_status_t getOutputPorts(uint32 key, int value, IGraphConfig const& graph,
                                          std::vector<IGraphConfig*>& ports, uint32 nodeType);

    /* ---- Port formats. Each attribute is read from the port and, when the
     * port lacks it, from its peer. A format text is resolved as a format
     * name, then as a four-character code (its first four characters), then
     * as the default YUV420_8_SP; the catalogue (ostrel_formats.h) is
     * initialised on the way. ---- */

    /* Everything needed to allocate the port's buffers. portGetInfo's
     * failure is returned as it is; a disabled port gives OSTREL_OK with only
     * `enabled` and `uid` written. A missing width or height keeps the
     * caller's value, a missing format leaves `fourcc`, `bpl` and `bpp`
     * alone; either then gives OSTREL_ERR_GENERAL unless the port (or its
     * peer) is `private` 1. `bpl` is the format's stride for `width` unless
     * a `bpl` attribute overrides it. Negative width, height or bpl:
     * OSTREL_ERR_GENERAL. No default format: OSTREL_ERR_DATA. The frame size
     * then follows from OstrelFormats::calculateBufferSize of the format
     * with code `fourcc`, `width`, `height` and `bpl`. */
    static ostrel_status_t portGetFormat(IGraphConfig const* port, uint32& enabled, uint32& uid, uint32& width,
                                         uint32& height, uint32& fourcc, uint32& bpl, uint32& bpp);
    /* Name of the format of the port's peer (from the peer, else from the
     * peer's own peer); an unknown name gives YUV420_8_SP (no code is
     * tried). Empty without a peer or without a format on either. */
    static std::string portGetPeerFormat(IGraphConfig const* port);
    /* Writes `format` into the `format` attribute of the port's peer (the
     * port's own is not touched). OSTREL_ERR_DATA without a peer; a peer
     * without a settable `format` (OSTREL_ERR_NO_ENTRY) counts as done;
     * any other refusal is returned. */
    static ostrel_status_t applyFormat(IGraphConfig const* port, std::string const& format);
};

/* Reads the port's name and, when it has an owner, the owner's name.
 * OSTREL_ERR_GENERAL when either read failed. */
OSTREL_EXPORT ostrel_status_t getPgAndPortNames(IGraphConfig const& port, std::string& pgName, std::string& portName);

} // namespace Ostrel

#endif /* OSTREL_GRAPH_CAMERA_UTIL_H */
