/* The kernel lists per execution context: program groups grouped into
 * contexts, contexts chained along the streams that feed pixel-data sinks,
 * and each context's records filled kernel by kernel, the resolution
 * history carried from the context upstream of it.
 *
 * The program groups of every stream are gathered once per generation
 * (streamPgs), so that finding a context's kernels or its input port does
 * not walk the whole graph again for each context. The public entry points
 * gather them afresh on every call: the host may ask after a generation of
 * another graph, or after GraphUtil took this one, and must get what the
 * graph says now. */
#include <set>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/vo_cipr.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/child_walk.h"
#include "kernels/kernel_index.h"

namespace Ostrel {

namespace kernels {

// Shared by fillKernelRecords and kernelIdSanityCheck, so an id that is out of range, repeated or
// missing gives one message and OSTREL_ERR_DATA.
ostrel_status_t badKernelIds()
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: Bad kernel id(s). Kernel ids need to run from 0 to n. Check the GDF.");
    return OSTREL_ERR_DATA;
}

} // namespace kernels

namespace {

// Turns portGetPeer's status into a pointer, so a failed lookup and an unconnected port both come
// back as nullptr and callers test only the pointer.
IGraphConfig* peerOf(IGraphConfig const* port)
{
    IGraphConfig* peer = nullptr;
    if (GraphCameraUtil::portGetPeer(port, &peer) != OSTREL_OK)
        return nullptr;
    return peer;
}

/* Whether an input port of context `ctx` is fed from outside it: from a
 * node that is not a program group, or from a program group of another
 * stream. A feeding program group without stream_id counts as inside. */
bool fedFromOutside(IGraphConfig const& peer, int ctx)
{
    // The ancestor of the peer is the node that holds the feeding port. For context 2, a feeding
    // group with stream_id 2 is inside and one with stream_id 1 is outside.
    IGraphConfig const* const owner = peer.getAncestor();
    if (!tree::isKind(owner, OSTREL_KEY_PROGRAM_GROUP))
        return true;
    int ownerStream = 0;
    if (owner->getValue(OSTREL_KEY_STREAM_ID, ownerStream) != OSTREL_OK)
        return false;
    return ownerStream != ctx;
}

/* The first enabled source below the root, as getSourceNode finds them. */
IGraphConfig* firstActiveSource(IGraphConfig const& root)
{
    // An enabled attribute that is absent reads as 1, so a source without one counts as active;
    // the first one in container order wins.
    for (IGraphConfig* const source : kernels::childrenOfKind(root, OSTREL_KEY_SOURCE))
        if (tree::readIntOr(*source, OSTREL_KEY_ENABLED, 1) != 0)
            return source;
    return nullptr;
}

// Uses find rather than operator[], so looking at an index with no stored info, such as j - 1 in
// the disable walk, adds nothing to the map and yields a value-initialised KernelInfo.
KernelInfo infoAt(std::map<int, KernelInfo> const& infos, int index)
{
    auto const found = infos.find(index);
    return found == infos.end() ? KernelInfo{} : found->second;
}

} // namespace

// Rebuilds streamPgs from the root's program groups, in container order within each stream. A
// group without stream_id is not reported here: only the first is remembered, and
// populateIndexedContext fails on it. Needs a non-null root.
ostrel_status_t VornTamsuUtils::indexProgramGroups()
{
    // Every entry point gathers afresh, so the old lists must go; without this, groups of an
    // earlier graph would stay under their stream ids.
    streamPgs.clear();
    missingStreamPg = nullptr;
    for (IGraphConfig* const pg : kernels::childrenOfKind(*root, OSTREL_KEY_PROGRAM_GROUP)) {
        int streamId = 0;
        if (pg->getValue(OSTREL_KEY_STREAM_ID, streamId) != OSTREL_OK) {
            if (!missingStreamPg)
                missingStreamPg = pg;
            continue;
        }
        streamPgs[streamId].push_back(pg);
    }
    return OSTREL_OK;
}

/* What GraphCameraUtil::getInputPort answers for the program groups of
 * stream `ctx`, from the gathered groups. */
IGraphConfig* VornTamsuUtils::contextInputPort(int ctx)
{
    // A stream with no program group has no input port, so its context has nothing upstream.
    auto const found = streamPgs.find(ctx);
    if (found == streamPgs.end())
        return nullptr;
    for (IGraphConfig const* const pg : found->second) {
        for (IGraphConfig* const port : kernels::childrenOfKind(*pg, OSTREL_KEY_PORT)) {
            // Only ports whose direction is 0 are looked at; the first one fed from outside wins,
            // in group order and then port order.
            if (GraphCameraUtil::portGetDirection(port) != 0)
                continue;
            IGraphConfig const* const peer = peerOf(port);
            if (peer && fedFromOutside(*peer, ctx))
                return port;
        }
    }
    return nullptr;
}

// Public form: re-gathers the groups, then answers from them. Gives -1 when there is no root, no
// outside-fed input, no peer, or a feeding owner without stream_id, and -1 when memory runs out.
int VornTamsuUtils::getUpstreamStreamId(int ctx, IGraphConfig** port)
try {
    common::Entry const entryScope;
    if (!root)
        return -1;
    indexProgramGroups();
    return indexedUpstreamStreamId(ctx, port);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, -1);
}

// Needs streamPgs to be current. `*port` gets the upstream output port (the peer), not the
// context's own input, and only when a peer is found. If context 3's input is fed by a port of a
// group with stream_id 1, it returns 1 with that port.
int VornTamsuUtils::indexedUpstreamStreamId(int ctx, IGraphConfig** port)
{
    IGraphConfig const* const input = contextInputPort(ctx);
    IGraphConfig* const peer = input ? peerOf(input) : nullptr;
    if (!peer)
        return -1;
    if (port)
        *port = peer;
    IGraphConfig const* const owner = peer->getAncestor();
    return owner ? tree::readIntOr(*owner, OSTREL_KEY_STREAM_ID, -1) : -1;
}

// Builds one chain per pixel-data sink context: the sink's context first, then each context
// upstream of it in turn. On an error return, `chains` keeps the chains built before it.
ostrel_status_t VornTamsuUtils::getStreamChains(StreamChainMap& chains)
try {
    common::Entry const entryScope;
    chains.clear();
    if (!root)
        return OSTREL_ERR_INTERNAL;
    indexProgramGroups();
    std::set<int> seen;
    for (IGraphConfig* const sink : kernels::childrenOfKind(*root, OSTREL_KEY_SINK)) {
        // Sinks carrying any other content type are not followed.
        if (GraphCameraUtil::portGetContentType(sink) != "pixel_data")
            continue;
        int const id = GraphCameraUtil::portGetStreamId(sink);
        // One sink without a stream id fails the whole walk, not just its own chain.
        if (id < 0) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Sink node lacks exec ctx id attribute - fix your config");
            return OSTREL_ERR_GENERAL;
        }
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "%s is connected to exec-ctx-id %d", GraphCameraUtil::print(sink).c_str(),
                         id);
        // A second pixel-data sink of a context already chained adds nothing.
        if (chains.count(id))
            continue;
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Generating stream chain for exec-ctx-id %d", id);
        // `seen` is shared by all chains, so a chain stops at the first context an earlier chain
        // already holds. With sinks in contexts 2 and 3 both fed from 1, and 1 fed from 0: chain 2
        // is 2, 1, 0 and chain 3 is 3, 1.
        seen.insert(id);
        IGraphConfig* const peer = peerOf(sink);
        if (!peer) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to find peer port for %s", GraphCameraUtil::print(sink).c_str());
            return OSTREL_ERR_INTERNAL;
        }
        // The first link pairs the sink's context with the sink's peer, the output port inside
        // that context which feeds the sink.
        StreamChain chain{{id, peer}};
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Trying to find upstream contexts from %d", id);
        /* Each step either ends the chain or reaches a context not seen
         * before, so a chain is no longer than the number of contexts. */
        for (int current = id;;) {
            IGraphConfig* port = nullptr;
            int const ctx = indexedUpstreamStreamId(current, &port);
            if (ctx < 0)
                break;
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Found ctx-id %d, with output %s", ctx,
                             GraphCameraUtil::print(port).c_str());
            // The upstream context is appended before the repeat test, so a chain ends on the
            // shared context, giving generateKernelListsForExecCtxs the port that reaches it.
            chain.emplace_back(ctx, port);
            if (!seen.insert(ctx).second)
                break;
            current = ctx;
        }
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Adding to stream-chain[%d] the following items:", id);
        for (size_t i = 0; i < chain.size(); ++i)
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "stream-chain[%lu]: ctx %d - %s", static_cast<unsigned long>(i),
                             chain[i].first, GraphCameraUtil::print(chain[i].second).c_str());
        // Keyed by the sink's context id, which is what the check above looks up.
        chains[id] = std::move(chain);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Sets the member inputHistory for `ctx`: the history stored for the port that feeds its input if
// there is one, else the source's resolution history. A context without an outside-fed input
// always starts from the source. `source` must not be null.
ostrel_status_t VornTamsuUtils::contextInputHistory(int ctx, IGraphConfig* chainPort, IGraphConfig* source,
                                                    PortHistoryMap& portHistories)
{
    IGraphConfig const* const input = contextInputPort(ctx);
    if (input) {
        IGraphConfig* const peer = peerOf(input);
        if (!peer) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "No input peer for stream %d", ctx);
            return OSTREL_ERR_GENERAL;
        }
        // Found only when an upstream context has already been filled, which the upstream-first
        // order of generateKernelListsForExecCtxs ensures.
        auto const stored = portHistories.find(peer);
        if (stored != portHistories.end()) {
            inputHistory = stored->second;
            return OSTREL_OK;
        }
        if (sourceGetResolutionHistory(inputHistory, *source) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "No kernel history or source in stream %d", ctx);
            return OSTREL_ERR_GENERAL;
        }
    } else if (sourceGetResolutionHistory(inputHistory, *source) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "No Input port or source in stream %d", ctx);
        return OSTREL_ERR_GENERAL;
    }
    // Stored under the chain link's port, so the next context downstream finds a history at its
    // input even when no kernel here names that port as its sink; populateIndexedContext replaces
    // the entry if a kernel does.
    portHistories[chainPort] = inputHistory;
    return OSTREL_OK;
}

// Counts kernels per context, creates the record structures, then fills each context once,
// upstream contexts before the ones they feed, so each finds its input history already stored.
ostrel_status_t VornTamsuUtils::generateKernelListsForExecCtxs()
try {
    common::Entry const entryScope;
    if (!root)
        return OSTREL_ERR_INTERNAL;
    StreamChainMap chains;
    ostrel_status_t status = getStreamChains(chains);
    if (status != OSTREL_OK)
        return status;

    /* A hardware node (a CSI receiver) upstream of the first program group
     * takes the chain walk into context 0, so context 0 must exist even
     * when no program group belongs to it: it gets one record, which stays
     * a trailing bypass record. */
    if (!kernels::childrenOfKind(*root, OSTREL_KEY_HW).empty() && !execCtxKernels.count(0))
        execCtxKernels[0].count = 1;
    /* Program groups are counted by the grouping attribute. */
    uint32 const groupKey = groupByStreamId ? OSTREL_KEY_STREAM_ID : OSTREL_KEY_EXEC_CTX_ID;
    // Counts are summed per id, so two groups with the same id and 3 and 4 kernels give 7. A group
    // with no kernels adds no map entry but still gets its per-group structures.
    for (IGraphConfig* const pg : kernels::childrenOfKind(*root, OSTREL_KEY_PROGRAM_GROUP)) {
        int id = 0;
        status = pg->getValue(groupKey, id);
        if (status != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Couldn't get stream id or exec ctx id for pg %s", pg->getName().c_str());
            return status;
        }
        unsigned const kernelCount = static_cast<unsigned>(kernels::childrenOfKind(*pg, OSTREL_KEY_KERNEL).size());
        if (kernelCount > 0)
            execCtxKernels[id].count += kernelCount;
        status = createPerPgKernelListStructures(pg, kernelCount);
        if (status != OSTREL_OK)
            return status;
    }
    // Any failure of the overall structures is reported as out of memory.
    if (createKernelListStructures() != OSTREL_OK) {
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Cannot allocate memory for kernel structures.");
        return OSTREL_ERR_NO_MEMORY;
    }
    // Chosen once; every context without a stored upstream history starts from this source.
    IGraphConfig* const source = firstActiveSource(*root);
    if (!source) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ERROR: No active sources. Check that node with type source exists");
        return OSTREL_ERR_DATA;
    }

    PortHistoryMap portHistories;
    std::set<int> done;
    for (auto const& entry : chains) {
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Handling stream-chain ctx %d", entry.first);
        // A chain lists the sink's context first, so walking it backwards starts from the furthest
        // upstream context.
        for (auto link = entry.second.rbegin(); link != entry.second.rend(); ++link) {
            int const ctx = link->first;
            OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Handling stream port ctx-%d - %s", ctx,
                             GraphCameraUtil::print(link->second).c_str());
            // Chains that share upstream contexts would otherwise fill them twice, overwriting
            // their records and stored histories.
            if (done.count(ctx))
                continue;
            status = contextInputHistory(ctx, link->second, source, portHistories);
            if (status != OSTREL_OK)
                return status;
            // A context reached by a chain but given no kernel count is an error; context 0 is
            // spared this when a hardware node is present.
            auto const group = execCtxKernels.find(ctx);
            if (group == execCtxKernels.end()) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the exec ctx %d in the run kernels map", ctx);
                return OSTREL_ERR_ARGUMENT;
            }
            // getStreamChains has just gathered the groups, so the indexed form is called and the
            // graph is not walked again.
            if (populateIndexedContext(ctx, group->second.kernels, execCtxIndex[ctx], portHistories) != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Creating kernel list for exec ctx id %d failed", ctx);
                return OSTREL_ERR_INTERNAL;
            }
            done.insert(ctx);
        }
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Ids 0 to count - 1 sum to count * (count - 1) / 2: for 4 kernels, 0 + 1 + 2 + 3 = 6 = 4 * 3 / 2.
// Zero kernels expect a sum of 0.
ostrel_status_t VornTamsuUtils::kernelIdSanityCheck(unsigned idSum, unsigned count)
{
    /* The sum is taken in the width the caller summed in: a valid group of
     * 92,682 kernels or more wraps, and must wrap here the same way. */
    uint64_t const expected = count == 0 ? 0 : static_cast<uint64_t>(count) * (count - 1) / 2;
    if (idSum != static_cast<unsigned>(expected))
        return kernels::badKernelIds();
    return OSTREL_OK;
}

// Resolves the kernel's sink port id to a port of its program group. A port whose enabled
// attribute is absent or not 0 stays enabled; a disabled one queues `index` for the backward
// disable walk in populateIndexedContext.
ostrel_status_t VornTamsuUtils::handleSinkPort(KernelInfo& info, IGraphConfig const* programGroup,
                                               std::vector<int>& disabledKernels, int index)
try {
    common::Entry const entryScope;
    // Set even when the port is disabled, so the kernel's history is still stored under that port
    // later.
    info.sinkPortNode = GraphCameraUtil::nodeGetPortById(programGroup, info.sinkPort);
    if (!info.sinkPortNode) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Kernel sink port id %d invalid", info.sinkPort);
        return OSTREL_ERR_ARGUMENT;
    }
    int enabled = 1;
    if (info.sinkPortNode->getValue(OSTREL_KEY_ENABLED, enabled) == OSTREL_OK && enabled == 0) {
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Found disabled terminal %d, going to disable its kernels.",
                         info.sinkPort);
        disabledKernels.push_back(index);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// For a program group other than the first of its context, takes the history stored for the port
// feeding its input. A missing entry only warns, and `history` keeps the value carried from the
// previous group.
ostrel_status_t VornTamsuUtils::getResHistoryForIntermediatePg(IGraphConfig const* programGroup,
                                                               vo_isp_vorn_resolution_info& history,
                                                               PortHistoryMap& portHistories)
try {
    common::Entry const entryScope;
    IGraphConfig const* const input = programGroup->getDescendant(OSTREL_KEY_INPUT);
    if (!input) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "PG node %s: no '%s' port", GraphCameraUtil::print(programGroup).c_str(),
                   "input");
        return OSTREL_ERR_GENERAL;
    }
    IGraphConfig* const peer = peerOf(input);
    if (!peer) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Intermediate PG connection disabled ?");
        return OSTREL_ERR_GENERAL;
    }
    auto const stored = portHistories.find(peer);
    if (stored != portHistories.end())
        history = stored->second;
    else
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "No res history for stream input (%s:%s)!",
                   GraphCameraUtil::print(peer->getAncestor()).c_str(), GraphCameraUtil::print(peer).c_str());
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Every config whose uuid matches is applied in list order, and each one overwrites only the
// fields its flags mark valid, so later matches win field by field.
void VornTamsuUtils::applyKernelConfigs(std::vector<KernelConfigContainer> const& configs,
                                        vo_isp_vorn_run_kernels& kernel)
{
    for (KernelConfigContainer const& config : configs) {
        if (config.kernel_uuid != kernel.kernel_uuid)
            continue;
        if (config.flags & KERNEL_CONFIG_ENABLE_VALID)
            kernel.enable = static_cast<int32_t>(config.enable);
        if (config.flags & KERNEL_CONFIG_BPP_VALID) {
            kernel.bpp_info.input_bpp = static_cast<int32_t>(config.bpp_info.input_bpp);
            kernel.bpp_info.output_bpp = static_cast<int32_t>(config.bpp_info.output_bpp);
        }
        if (config.flags & KERNEL_CONFIG_METADATA_VALID)
            vo_cipr_memcopy(kernel.metadata, sizeof kernel.metadata, config.metadata, sizeof config.metadata);
    }
}

namespace {

/* What one kernel node says, read before any record is written. */
struct KernelRead {
    IGraphConfig* node = nullptr;
    KernelInfo info;
    int uuid = 0;
    int id = 0;
    // Default 1 matches the enabled default used for sources and sink ports.
    int enabled = 1;
    uint32 metadata[VO_ISP_KERNEL_METADATA_COUNT] = {0, 0, 0, 0};
};

/* A group's records are [offset, offset + count) of its context: ids that
 * are not exactly 0 ... count - 1, each once, would land in another group's
 * records or leave some of their own unwritten. The id sum cannot see a
 * repeat that another id balances (1, 1, 1), so each id is checked. */
bool idsRunFromZero(std::vector<KernelRead> const& reads)
{
    // For 3 kernels, ids 2, 0, 1 pass; ids 0, 3, 1 fail because 3 is out of range; ids 0, 0, 2
    // fail on the second 0.
    std::vector<bool> taken(reads.size(), false);
    for (KernelRead const& read : reads) {
        if (read.id < 0 || static_cast<size_t>(read.id) >= reads.size() || taken[static_cast<size_t>(read.id)])
            return false;
        taken[static_cast<size_t>(read.id)] = true;
    }
    return true;
}

} // namespace

/* Reads the kernels of one program group into the records at `offset`
 * and on. Nothing is written until every id of the group is known good. */
ostrel_status_t VornTamsuUtils::fillKernelRecords(IGraphConfig* pg, int streamId, vo_isp_vorn_run_kernels* kernels,
                                                  unsigned poolIndex, unsigned offset, std::map<int, KernelInfo>& infos,
                                                  std::vector<int>& disabledKernels, unsigned& count)
{
    ResolutionMemPool& pool = resolutionPools[poolIndex];
    // The pool's history count is the number of records the context has, and it bounds every write
    // below.
    uint64_t const records = pool.histories.size();
    // Reset first, so a failing return reports no records written.
    count = 0;
    std::vector<KernelRead> reads;
    for (IGraphConfig* const kernel : kernels::childrenOfKind(*pg, OSTREL_KEY_KERNEL)) {
        KernelRead read;
        read.node = kernel;
        KernelInfo& info = read.info;
        if (kernelGetValues(kernel, &read.uuid, &read.id, read.metadata, &read.enabled, &info.rcb, &info.branchPoint,
                            &info.sinkPort, &info.restorePoint) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to fetch kernel values '%s'", kernel->getName().c_str());
            return OSTREL_ERR_ARGUMENT;
        }
        std::string sourcePath;
        // The source attribute is optional; a path that names no node leaves sourceNode null, and
        // the size override in populateIndexedContext is then skipped.
        if (kernel->getValue(OSTREL_KEY_SOURCE, sourcePath) == OSTREL_OK)
            info.sourceNode = root->getDescendantByString(sourcePath);
        reads.push_back(read);
    }
    // Summed in 64 bits, so offset plus count cannot wrap. With offset 5, 3 kernels and 7 records,
    // 8 > 7 fails before any record is touched.
    if (offset + static_cast<uint64_t>(reads.size()) > records || !idsRunFromZero(reads))
        return kernels::badKernelIds();

    unsigned idSum = 0;
    for (KernelRead& read : reads) {
        KernelInfo& info = read.info;
        IGraphConfig* const kernel = read.node;
        // Records are placed by id, not by read order, so the id decides the kernel's slot in the
        // context.
        int const index = static_cast<int>(offset) + read.id;
        idSum += static_cast<unsigned>(read.id);
        // A negative sink port means the kernel feeds no terminal.
        if (info.sinkPort >= 0) {
            ostrel_status_t const status = handleSinkPort(info, pg, disabledKernels, index);
            if (status != OSTREL_OK)
                return status;
        }
        // Keyed by the index within the whole context, which the disable walk and the per-record
        // pass read by that index.
        infos[index] = info;
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG,
                         "storing info for '%s': id: %d, rcb %d, branch-point %d sink-id 0x%x restore-point %d",
                         GraphCameraUtil::print(kernel).c_str(), index, info.rcb, info.branchPoint,
                         static_cast<unsigned>(info.sinkPort), info.restorePoint);
        vo_isp_vorn_run_kernels& record = kernels[index];
        // Cleared first; a kernel without resolutions keeps null here unless
        // populateIndexedContext gives it a pass-through info for rcb 1.
        record.resolution_info = nullptr;
        if (kernelHasResolutions(kernel)) {
            record.resolution_info = pool.resInfos[static_cast<size_t>(index)];
            if (kernelGetResolutions(kernel, record.resolution_info) != OSTREL_OK)
                return OSTREL_ERR_ARGUMENT;
        }
        kernelGetBppInfo(*kernel, record);
        record.enable = read.enabled;
        record.stream_id = streamId;
        record.kernel_uuid = static_cast<uint32>(read.uuid);
        vo_cipr_memcopy(record.metadata, sizeof record.metadata, read.metadata, sizeof read.metadata);
        ++count;
    }
    OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "PG: %s got %d kernels", GraphCameraUtil::print(pg).c_str(),
                     static_cast<int>(count));
    return kernelIdSanityCheck(idSum, count);
}

// Public form: gathers the groups when a root exists, then fills. With no root, the filling step
// rejects the call.
ostrel_status_t VornTamsuUtils::populateKernelArray(int ctx, vo_isp_vorn_run_kernels* kernels, unsigned poolIndex,
                                                    PortHistoryMap& portHistories)
try {
    common::Entry const entryScope;
    if (root)
        indexProgramGroups();
    return populateIndexedContext(ctx, kernels, poolIndex, portHistories);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t VornTamsuUtils::populateIndexedContext(int ctx, vo_isp_vorn_run_kernels* kernels, unsigned poolIndex,
                                                       PortHistoryMap& portHistories)
try {
    // poolIndex is checked here, which is what lets fillKernelRecords index resolutionPools
    // without a check.
    if (!root || !kernels || poolIndex >= resolutionPools.size()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the exec ctx %d in the run kernels map", ctx);
        return OSTREL_ERR_ARGUMENT;
    }
    OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Enter %s for ctx %d, index %d", "populateKernelArray", ctx,
                     static_cast<int>(poolIndex));
    dumpResHistory(inputHistory, "inputHistory");
    dumpPortResHistoryMap(portHistories);
    // A single group anywhere in the graph without stream_id fails every context, not only the one
    // it would belong to.
    if (missingStreamPg) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get stream id from node %s",
                   GraphCameraUtil::print(missingStreamPg).c_str());
        return OSTREL_ERR_GENERAL;
    }
    ResolutionMemPool& pool = resolutionPools[poolIndex];
    // Starts from the history contextInputHistory set for this context; a direct call via
    // populateKernelArray uses whatever inputHistory holds.
    vo_isp_vorn_resolution_info history = inputHistory;
    unsigned offset = 0;
    bool first = true;
    std::map<int, KernelInfo> infos;
    std::vector<int> disabledKernels;
    // operator[] adds an empty list for an unknown context, which then gets no kernels and only
    // bypass records.
    std::vector<IGraphConfig*> const& pgs = streamPgs[ctx];
    for (IGraphConfig* const pg : pgs) {
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Handling PG: %s", pg->getName().c_str());
        unsigned count = 0;
        ostrel_status_t status = fillKernelRecords(pg, ctx, kernels, poolIndex, offset, infos, disabledKernels, count);
        if (status != OSTREL_OK)
            return status;
        std::vector<KernelConfigContainer> configs;
        if (ispUtils) {
            int const configStatus = ispUtils->getKernelConfigurations(configs);
            if (configStatus != OSTREL_OK)
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Getting kernel configurations failed(%d)", configStatus);
        }
        // The first group, even one with no kernels, keeps the context's input history; each later
        // group that has kernels takes the history at its own input.
        if (!first && count != 0) {
            status = getResHistoryForIntermediatePg(pg, history, portHistories);
            if (status != OSTREL_OK)
                return status;
        }
        std::map<int, vo_isp_vorn_resolution_info> branchHistories;
        // Rebuilt for every group because the list keeps growing across groups, and the walk may
        // reach records of earlier groups.
        std::set<int> const disabled(disabledKernels.begin(), disabledKernels.end());
        for (unsigned i = offset; i < offset + count; ++i) {
            KernelInfo const info = infoAt(infos, static_cast<int>(i));
            vo_isp_vorn_run_kernels& record = kernels[i];
            if (disabled.count(static_cast<int>(i))) {
                /* Back to the restore point (which is disabled too) or to
                 * just after the branch point that feeds this terminal. */
                for (int j = static_cast<int>(i); j >= 0; --j) {
                    if (kernels[j].enable != VO_ISP_KERNEL_BYPASS)
                        kernels[j].enable = VO_ISP_KERNEL_DISABLED;
                    if (infoAt(infos, j).restorePoint > 0 || j == 0 || infoAt(infos, j - 1).branchPoint > 0)
                        break;
                }
            }
            applyKernelConfigs(configs, record);
            // The history is restored from the branch point with the same number, recorded earlier
            // in this group.
            if (info.restorePoint != -1) {
                auto const branch = branchHistories.find(info.restorePoint);
                if (branch != branchHistories.end())
                    history = branch->second;
                else
                    OSTREL_LOG(VO_LOG_COMMON_ERROR,
                               "Found restore_point attribute, but no branch points. Ignoring attribute and "
                               "continuing.");
            }
            // Each record's history slot comes from the pool at the same index as the record.
            record.resolution_history = pool.histories[i];
            if (info.sourceNode) {
                int width = 0;
                int height = 0;
                // A kernel tied to a source starts from that source's size, both as input and
                // output.
                if (GraphCameraUtil::getDimensions(info.sourceNode, &width, &height, nullptr, nullptr, nullptr,
                                                   nullptr) == OSTREL_OK) {
                    history.input_width = history.output_width = width;
                    history.input_height = history.output_height = height;
                }
            }
            if (!record.resolution_history) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "Error: We run out out resolution history items - BUG");
                return OSTREL_ERR_DATA;
            }
            *record.resolution_history = history;
            // Without a resolution info, a kernel with rcb 1 gets one that passes the current
            // output size through unchanged; any other leaves the history as it is.
            if (!record.resolution_info) {
                if (info.rcb == 1) {
                    record.resolution_info = pool.resInfos[i];
                    *record.resolution_info = vo_isp_vorn_resolution_info{};
                    record.resolution_info->input_width = record.resolution_info->output_width = history.output_width;
                    record.resolution_info->input_height = record.resolution_info->output_height =
                        history.output_height;
                }
            } else if (passHistoryThroughKernel(history, record.resolution_info->input_crop,
                                                record.resolution_info->output_width,
                                                record.resolution_info->output_height) != OSTREL_OK) {
                OSTREL_LOG(VO_LOG_COMMON_ERROR, "output width or height is 0");
                return OSTREL_ERR_INTERNAL;
            }
            if (info.branchPoint != 0 && info.sinkPortNode)
                OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Branch point with kernel at edge has no effect");
            // A sink port takes precedence over a branch point; its history is what a later group
            // or a downstream context finds at its input.
            if (info.sinkPortNode) {
                portHistories[info.sinkPortNode] = history;
                OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Sink port %s info stored", info.sinkPortNode->getName().c_str());
            } else if (info.branchPoint != 0) {
                // emplace keeps the first history for a branch number; a later branch point with
                // the same number does not replace it.
                branchHistories.emplace(info.branchPoint, history);
            }
        }
        first = false;
        offset += count;
    }
    // Records beyond the last group's kernels become bypass records with no uuid and no resolution
    // pointers, such as the one record of a context 0 with no program group.
    for (size_t i = offset; i < pool.histories.size(); ++i) {
        kernels[i].kernel_uuid = 0;
        kernels[i].enable = VO_ISP_KERNEL_BYPASS;
        kernels[i].resolution_info = nullptr;
        kernels[i].resolution_history = nullptr;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
