/* VornTamsuUtils' life: construction, the choice of generator, the storage
 * of the kernel lists per execution context and the host's reads of them. */
#include <memory>
#include <new>

#include <ostrel/graph_camera_util.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/child_walk.h"
#include "kernels/kernel_index.h"

namespace Ostrel {

// groupByStream picks the key that graphUtil.init groups kernels by: the stream id when true, the
// execution-context id when false.
VornTamsuUtils::VornTamsuUtils(bool groupByStream) : groupByStreamId(groupByStream) {}

VornTamsuUtils::~VornTamsuUtils()
{
    execCtxIndex.clear();
    // deleteKernelInfo frees every pooled record and every kernel array held in the context and
    // program-group maps, so nothing this object allocated outlives it.
    deleteKernelInfo();
    ispUtils.reset();
}

/* GraphUtil keeps answering while its root is set; a graph that this
 * object now generates itself must not be answered from the last one. */
void VornTamsuUtils::releaseGraphUtil()
{
    // Every getter first tests graphUtil.root, so clearing the root last makes them fall back to
    // this object's own lists; with no root there is nothing of graphUtil's to drop.
    if (!graphUtil.root)
        return;
    graphUtil.deleteTamsuStructs();
    graphUtil.subgraphs.clear();
    graphUtil.outerGraph.clear();
    graphUtil.connections.clear();
    graphUtil.sourceHistory = vo_isp_vorn_resolution_info{};
    graphUtil.root = nullptr;
}

ostrel_status_t VornTamsuUtils::initTamsuUtils(IGraphConfig const* graph)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "GC Handle NULL");
        return OSTREL_ERR_ARGUMENT;
    }
    // A second init must free everything built for the previous graph (kernel arrays, pools,
    // indexes, and graphUtil's state) before the new root is read, or the getters would answer
    // from the old graph.
    if (root) {
        execCtxIndex.clear();
        deleteKernelInfo();
        execCtxKernels.clear();
        streamPgs.clear();
        inputHistory = vo_isp_vorn_resolution_info{};
        releaseGraphUtil();
    }
    // version starts as unsupported for each graph; detectNewGraphVersion overwrites it from
    // ispUtils, and nodesHaveKernelLinks can then raise it to ZELU6.
    version = GDF_VERSION_UNSUPPORTED;
    root = graph->getRoot();
    if (!root) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "GC Handle root is NULL");
        return OSTREL_ERR_ARGUMENT;
    }
    ispUtils = IspUtils::Factory(graph);
    if (!ispUtils) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ISP utils init failed");
        return OSTREL_ERR_INTERNAL;
    }
    // The || short-circuits, so the program groups are scanned only when the version is older than
    // ZELU6; either case hands the whole graph to graphUtil, and its status is returned as is.
    if (detectNewGraphVersion() || nodesHaveKernelLinks())
        return graphUtil.init(groupByStreamId ? OSTREL_KEY_STREAM_ID : OSTREL_KEY_EXEC_CTX_ID, root, version);

    // A failed generation is logged, but the per-context debug lines still run over whatever was
    // stored, and the failing status is what the caller gets.
    ostrel_status_t const status = generateKernelListsForExecCtxs();
    if (status != OSTREL_OK)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Generating kernel lists failed");
    OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "TAMSU utils initialized with %lu exec contexts",
                     static_cast<unsigned long>(execCtxKernels.size()));
    for (auto const& entry : execCtxKernels)
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "TAMSU utils exec-context %d has %d kernels", entry.first,
                         static_cast<int>(entry.second.count));
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

bool VornTamsuUtils::detectNewGraphVersion()
{
    version = ispUtils ? ispUtils->getZeluVersion() : GDF_VERSION_UNSUPPORTED;
    return version >= GDF_VERSION_ZELU6;
}

bool VornTamsuUtils::nodesHaveKernelLinks()
try {
    common::Entry const entryScope;
    if (!root)
        return false;
    // The scan stops at the first program group in which getDescendant finds a klink; that alone
    // marks the graph as ZELU6.
    for (IGraphConfig const* const pg : kernels::childrenOfKind(*root, OSTREL_KEY_PROGRAM_GROUP)) {
        if (pg->getDescendant(OSTREL_KEY_KLINK)) {
            version = GDF_VERSION_ZELU6;
            return true;
        }
    }
    return false;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, false);
}

ostrel_status_t VornTamsuUtils::createPerPgKernelListStructures(IGraphConfig const* programGroup, unsigned count)
try {
    common::Entry const entryScope;
    // A group that already has an entry keeps its array and count, even if this call asks for a
    // different count.
    if (pgKernels.count(programGroup))
        return OSTREL_OK;
    // The trailing () zero-fills the records. The unique_ptr owns the array until the map holds
    // it, so a throw while inserting into pgKernels frees it; only then is ownership released.
    std::unique_ptr<vo_isp_vorn_run_kernels[]> array(new (std::nothrow) vo_isp_vorn_run_kernels[count]());
    if (!array)
        return OSTREL_ERR_NO_MEMORY;
    pgKernels[programGroup] = KernelGroupInfo{array.get(), count};
    array.release();
    OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Allocated %d kernels for pg %s", static_cast<int>(count),
                     GraphCameraUtil::print(programGroup).c_str());
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace {

/* `count` zero-filled records, each made on its own, appended to `records`
 * (which has room for them, so that appending cannot throw). */
bool fillPool(std::vector<vo_isp_vorn_resolution_info*>& records, unsigned count)
{
    // Reserving first means push_back cannot throw. When a new fails, the records already made
    // stay in the vector, and deleteKernelInfo frees them with the pool.
    records.reserve(records.size() + count);
    for (unsigned i = 0; i < count; ++i) {
        auto* const record = new (std::nothrow) vo_isp_vorn_resolution_info();
        if (!record)
            return false;
        records.push_back(record);
    }
    return true;
}

} // namespace

ostrel_status_t VornTamsuUtils::createKernelListStructures()
try {
    common::Entry const entryScope;
    // The index of each context is the position of its pool in resolutionPools, and pools are
    // appended, so two contexts on an empty pool list get 0 and 1. The loop stops at the first
    // allocation failure, and the contexts already done keep their index.
    execCtxIndex.clear();
    for (auto& entry : execCtxKernels) {
        KernelGroupInfo& group = entry.second;
        delete[] group.kernels;
        group.kernels = new (std::nothrow) vo_isp_vorn_run_kernels[group.count]();
        if (!group.kernels)
            return OSTREL_ERR_NO_MEMORY;
        unsigned const index = static_cast<unsigned>(resolutionPools.size());
        resolutionPools.emplace_back();
        ResolutionMemPool& pool = resolutionPools.back();
        if (!fillPool(pool.histories, group.count) || !fillPool(pool.resInfos, group.count))
            return OSTREL_ERR_NO_MEMORY;
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Allocated %d kernels for exec ctx %d. Index: %d",
                         static_cast<int>(group.count), entry.first, static_cast<int>(index));
        execCtxIndex[entry.first] = index;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

void VornTamsuUtils::deleteKernelInfo()
{
    // The pooled records are freed one by one because fillPool allocates each of them separately.
    for (ResolutionMemPool& pool : resolutionPools) {
        for (vo_isp_vorn_resolution_info* const record : pool.histories)
            delete record;
        for (vo_isp_vorn_resolution_info* const record : pool.resInfos)
            delete record;
    }
    /* The contexts go as well: an entry left behind would hand out a count
     * with no array behind it. */
    for (auto& entry : execCtxKernels)
        delete[] entry.second.kernels;
    execCtxKernels.clear();
    execCtxIndex.clear();
    for (auto& entry : pgKernels)
        delete[] entry.second.kernels;
    pgKernels.clear();
    resolutionPools.clear();
}

void VornTamsuUtils::getProgramGroup(int execCtxId, vo_isp_vorn_program_group& pg)
try {
    common::Entry const entryScope;
    // kernel_count is zeroed first so that every early return leaves an empty group; when
    // graphUtil holds a root, its answer is used and its status dropped.
    pg.kernel_count = 0;
    if (graphUtil.root) {
        (void)graphUtil.getTamsuData(execCtxId, pg);
        return;
    }
    if (execCtxId < 0) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid stream id %d", execCtxId);
        return;
    }
    auto const found = execCtxKernels.find(execCtxId);
    if (found == execCtxKernels.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "No kernels found with stream id %d", execCtxId);
        return;
    }
    pg.run_kernels = found->second.kernels;
    pg.kernel_count = found->second.count;
    pg.tuning_mode = 0;
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

ostrel_status_t VornTamsuUtils::getProgramGroup(IGraphConfig const* programGroup, vo_isp_vorn_program_group& pg)
try {
    common::Entry const entryScope;
    if (!programGroup) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid parameter provided (nullptr)");
        return OSTREL_ERR_ARGUMENT;
    }
    // All three outputs are reset before any lookup, so a failed call never leaves stale pointers
    // behind.
    pg.kernel_count = 0;
    pg.run_kernels = nullptr;
    pg.tuning_mode = 0;
    if (graphUtil.root)
        return graphUtil.getPgTamsuData(programGroup, pg);

    auto const own = pgKernels.find(programGroup);
    if (own == pgKernels.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the PG %s in the PG memory pool map",
                   programGroup->getName().c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    pg.kernel_count = own->second.count;
    pg.run_kernels = own->second.kernels;

    // A group without a stream id keeps -1, which no context matches, so the call fails with
    // OSTREL_ERR_ARGUMENT.
    int streamId = -1;
    (void)programGroup->getValue(OSTREL_KEY_STREAM_ID, streamId);
    auto const context = execCtxKernels.find(streamId);
    if (context == execCtxKernels.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the stream id %d. Cannot get kernel count.", streamId);
        return OSTREL_ERR_ARGUMENT;
    }
    KernelGroupInfo const& list = context->second;
    for (IGraphConfig const* const kernel : kernels::childrenOfKind(*programGroup, OSTREL_KEY_KERNEL)) {
        int palUuid = -1;
        int id = -1;
        if (kernel->getValue(OSTREL_KEY_PAL_UUID, palUuid) != OSTREL_OK ||
            kernel->getValue(OSTREL_KEY_ID, id) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to get pal uuid or kernel id.");
            return OSTREL_ERR_DATA;
        }
        // id is used directly as a slot in the group's array; an id that indexFits rejects for
        // that count ends the whole call.
        if (!kernels::indexFits(id, own->second.count))
            return kernels::badKernelIds();
        // Only the first record in the context's list with the same uuid is copied. pg.run_kernels
        // points at the stored per-group array, so the copy persists there; with no match the slot
        // keeps its earlier contents, zero from allocation or a previous call's copy.
        for (uint32 i = 0; i < list.count; ++i) {
            if (list.kernels[i].kernel_uuid == static_cast<uint32>(palUuid)) {
                pg.run_kernels[id] = list.kernels[i];
                break;
            }
        }
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

void VornTamsuUtils::dumpKernels(int execCtxId)
try {
    common::Entry const entryScope;
    // With graphUtil active, it does the dump. Otherwise the found list is framed by banner lines
    // at error level and passed to the array overload.
    if (graphUtil.root) {
        graphUtil.dumpKernels(execCtxId);
        return;
    }
    static char const equals[] = "=======================================================";
    auto const found = execCtxKernels.find(execCtxId);
    if (found == execCtxKernels.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "COULD NOT FIND index for exec ctx id %d ", execCtxId);
        return;
    }
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", equals);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "FOUND index for exec ctx id %d dumping %u kernels:", execCtxId,
               found->second.count);
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "%s", equals);
    dumpKernels(found->second.kernels, found->second.count);
} catch (std::bad_alloc const&) {
    common::noMemory(__func__);
}

} // namespace Ostrel
