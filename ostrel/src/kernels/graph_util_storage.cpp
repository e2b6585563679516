/* The kernel storage of the generator: one record per kernel with its
 * history and resolution infos, kept per subgraph, and the copies handed
 * out per program group. */
#include <new>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/node_iterator.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

// Frees each history with delete, each info array with delete[] and the record array with
// delete[], then resets the pool. The reset means a pool released twice frees nothing the second
// time.
void releasePool(KernelInfoMemPool& pool)
{
    for (vo_isp_vorn_resolution_info* history : pool.histories)
        delete history;
    for (vo_isp_vorn_resolution_info* infos : pool.resInfoArrays)
        delete[] infos;
    delete[] pool.kernels;
    pool = KernelInfoMemPool{};
}

/* Number of resolution infos a kernel's record carries: one per output of
 * a resolution-changing kernel, one for any other. */
uint32_t resInfoCountOf(ImagingNode const& node)
{
    // Example: a resolution-changing kernel with 3 children gets 3 infos; one with no children
    // gets 1.
    if ((node.flags & IMAGING_FLAG_RCB) && !node.children.empty())
        return static_cast<uint32_t>(node.children.size());
    return 1;
}

/* Fills `pool` (already owned by the generator's map, so that whatever is
 * allocated here is released with it) with the records of `subgraph`. */
ostrel_status_t allocateSubgraph(SubGraphInfo& subgraph, KernelInfoMemPool& pool)
{
    uint64_t const n = subgraph.kernelCount;
    // Reserving n entries up front means the push_back calls below cannot reallocate; reserve
    // itself may throw bad_alloc to the caller.
    pool.histories.reserve(n);
    pool.resInfoArrays.reserve(n);
    pool.kernels = new (std::nothrow) vo_isp_vorn_run_kernels[n]();
    if (!pool.kernels)
        return OSTREL_ERR_NO_MEMORY;
    // count is set only once the array exists, so a failed allocation leaves the pool looking
    // empty.
    pool.count = n;
    subgraph.runKernels = pool.kernels;
    // i counts kernel-type imaging nodes; records are assigned in the iteration order of
    // imagingNodes.
    uint64_t i = 0;
    for (auto const& entry : subgraph.imagingNodes) {
        ImagingNode& node = *entry.second;
        if (node.type != IMAGING_KERNEL)
            continue;
        // More kernel nodes than kernelCount fails. Fewer leaves the trailing records zeroed, with
        // no node pointing at them.
        if (i == n) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR,
                       "FATAL: number of subgraph kernels inconsistent with number of imaging nodes");
            return OSTREL_ERR_GENERAL;
        }
        vo_isp_vorn_run_kernels& record = pool.kernels[i];
        uint32_t const m = resInfoCountOf(node);
        // Each allocation is stored in the pool as soon as it succeeds, so an early return leaves
        // it owned by the pool and freed on release.
        vo_isp_vorn_resolution_info* const history = new (std::nothrow) vo_isp_vorn_resolution_info();
        if (history)
            pool.histories.push_back(history); /* reserved: cannot throw */
        vo_isp_vorn_resolution_info* const infos = new (std::nothrow) vo_isp_vorn_resolution_info[m]();
        if (infos)
            pool.resInfoArrays.push_back(infos);
        if (!history || !infos)
            return OSTREL_ERR_NO_MEMORY;
        record.resolution_history = history;
        record.resolution_info = infos;
        record.resolution_info_count = m;
        // deleteTamsuStructs sets this link back to null when the storage is released.
        node.runKernel = &record;
        ++i;
    }
    return OSTREL_OK;
}

} // namespace

// Frees both pool maps, then nulls every pointer that referred into them.
void GraphUtil::deleteTamsuStructs()
{
    for (auto& entry : sgPools)
        releasePool(entry.second);
    for (auto& entry : pgPools)
        releasePool(entry.second);
    sgPools.clear();
    pgPools.clear();
    /* What pointed into the released storage must not be handed out. */
    for (auto const& sg : subgraphs) {
        sg.second->runKernels = nullptr;
        for (auto const& node : sg.second->imagingNodes)
            node.second->runKernel = nullptr;
    }
}

// Runs two passes. The first fills one record pool per subgraph that has kernels; the second gives
// each program group a zeroed array sized by getKernelCountInPg. Any failure releases everything,
// so no partial storage survives. A bad_alloc is cleaned up in the inner catch and rethrown to the
// outer one.
ostrel_status_t GraphUtil::allocateTamsuData()
try {
    common::Entry const entryScope;
    if (!sgPools.empty()) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Allocating kernel structures before deleting.");
        deleteTamsuStructs();
    }
    ostrel_status_t status = OSTREL_OK;
    try {
        for (auto const& entry : subgraphs) {
            SubGraphInfo& subgraph = *entry.second;
            if (subgraph.kernelCount == 0)
                continue;
            // operator[] creates the pool in the map before it is filled, so a partly filled pool
            // is still released on failure.
            status = allocateSubgraph(subgraph, sgPools[entry.first]);
            if (status != OSTREL_OK)
                break;
        }
        // The status check stops this pass after a first-pass failure. A break inside ends only
        // the inner loop; the condition then stops the outer one.
        for (auto sg = subgraphs.begin(); status == OSTREL_OK && sg != subgraphs.end(); ++sg) {
            for (IGraphConfig const* programGroup : sg->second->programGroups) {
                uint32 k = 0;
                if (GraphCameraUtil::getKernelCountInPg(programGroup, k) != OSTREL_OK) {
                    status = OSTREL_ERR_GENERAL;
                    break;
                }
                KernelInfoMemPool& pool = pgPools[programGroup];
                releasePool(pool); /* a program group listed twice keeps one array */
                // These arrays start zeroed; getPgTamsuData later fills them by copying the
                // subgraph records.
                pool.kernels = new (std::nothrow) vo_isp_vorn_run_kernels[k]();
                if (!pool.kernels) {
                    status = OSTREL_ERR_NO_MEMORY;
                    break;
                }
                pool.count = k;
            }
        }
    } catch (std::bad_alloc const&) {
        deleteTamsuStructs();
        throw;
    }
    if (status != OSTREL_OK) {
        deleteTamsuStructs();
        return status;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "TAMSU structure allocation succeeded !!");
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Hands out the subgraph's own record array, valid until deleteTamsuStructs nulls it.
ostrel_status_t GraphUtil::getTamsuData(int id, vo_isp_vorn_program_group& pg)
try {
    common::Entry const entryScope;
    auto const found = subgraphs.find(id);
    if (found == subgraphs.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Invalid subgraph(%s) id %d", ItemUID::key2str(groupKey), id);
        return OSTREL_ERR_DATA;
    }
    SubGraphInfo const& subgraph = *found->second;
    // Without storage (never allocated, or released) there is nothing to count.
    pg.kernel_count = subgraph.runKernels ? static_cast<uint32_t>(subgraph.kernelCount) : 0;
    pg.run_kernels = subgraph.runKernels;
    pg.tuning_mode = subgraph.tuningMode;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

// Finds a subgraph listing this program group (the last match wins). It then fills the group's
// pool array, in kernel iteration order, from imaging nodes keyed "pgName:kernelName". For
// example, group "pg1" with kernel "dpc" looks up "pg1:dpc".
ostrel_status_t GraphUtil::getPgTamsuData(IGraphConfig const* programGroup, vo_isp_vorn_program_group& pg)
try {
    common::Entry const entryScope;
    // A null group gets an empty name for the logs. It matches no candidate, so the call fails
    // below.
    std::string const pgName = programGroup ? programGroup->getName() : std::string();
    SubGraphInfo const* holder = nullptr;
    for (auto const& entry : subgraphs)
        for (IGraphConfig const* candidate : entry.second->programGroups)
            if (programGroup && candidate == programGroup)
                holder = entry.second.get();
    if (!holder) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the PG %s in the Subgraphs map", pgName.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    auto const pool = pgPools.find(programGroup);
    if (pool == pgPools.end()) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the PG %s in the PG memory pool map", pgName.c_str());
        return OSTREL_ERR_ARGUMENT;
    }
    // kernel_count is the pool's size, not the number of records copied below.
    pg.kernel_count = static_cast<uint32_t>(pool->second.count);
    pg.run_kernels = pool->second.kernels;
    int tuningMode = 0;
    if (programGroup->getValue(OSTREL_KEY_TUNING_MODE, tuningMode) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_WARNING, "Could not find the tuning mode for PG %s default to 0", pgName.c_str());
        tuningMode = 0;
    }
    pg.tuning_mode = tuningMode;

    uint32_t k = 0;
    NodeIterator it(const_cast<IGraphConfig*>(programGroup));
    for (IGraphConfig* kernel = it.iterateByType(OSTREL_KEY_KERNEL); kernel;
         kernel = it.iterateByType(OSTREL_KEY_KERNEL)) {
        int uuid = 0;
        if (kernel->getValue(OSTREL_KEY_PAL_UUID, uuid) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the pal uuid for kernel %s", kernel->getName().c_str());
            return OSTREL_ERR_INTERNAL;
        }
        std::string name;
        if (kernel->getValue(OSTREL_KEY_NAME, name) != OSTREL_OK) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "getPgTamsuData - Failed to get kernel Name");
            return OSTREL_ERR_INTERNAL;
        }
        // Kernels past the pool's size are skipped, but only after their uuid and name were read.
        // A missing uuid or name still fails the call.
        if (k >= pg.kernel_count) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "over the max kernel number");
            continue;
        }
        auto const node = holder->imagingNodes.find(pgName + ":" + name);
        if (node == holder->imagingNodes.end() || !node->second->runKernel) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Could not find the record of kernel %s", name.c_str());
            return OSTREL_ERR_INTERNAL;
        }
        // Assigns the subgraph's record into the program group's array at position k.
        pg.run_kernels[k] = *node->second->runKernel;
        ++k;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
