/* The storage and the working records of the kernel lists per execution
 * context, which VornTamsuUtils builds for graphs of generation 5 without
 * kernel links (see vorn_tamsu_utils.h). */
#ifndef OSTREL_EXEC_CTX_KERNELS_H
#define OSTREL_EXEC_CTX_KERNELS_H

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_types.h>
#include <ostrel/vo_isp_kernel_records.h>

namespace Ostrel {

/* One array of run-kernel records, owned by the VornTamsuUtils that made
 * it: the kernels of a context, or a program group's copies. */
struct KernelGroupInfo {
    vo_isp_vorn_run_kernels* kernels = nullptr;
    uint32 count = 0;
};

/* Per context: one separately made, zero-filled history and resolution
 * info per kernel index. Index i of the context's array uses record i of
 * each. */
struct ResolutionMemPool {
    std::vector<vo_isp_vorn_resolution_info*> histories;
    std::vector<vo_isp_vorn_resolution_info*> resInfos;
};

/* The layout facts of one kernel while its context is populated. */
struct KernelInfo {
    int32_t rcb = 0;
    int32_t branchPoint = 0;
    int32_t sinkPort = 0;
    int32_t restorePoint = 0;
    IGraphConfig* sinkPortNode = nullptr; /* the program-group port named by sinkPort */
    IGraphConfig* sourceNode = nullptr;   /* the node the kernel's `source` text names */
};

/* The contexts a stream passes through, from the one feeding a pixel-data
 * sink upstream: (context id, the port that context is reached through). */
typedef std::vector<std::pair<int, IGraphConfig*>> StreamChain;
typedef std::map<int, StreamChain> StreamChainMap;

/* The history stored at each port that a context's data leaves or
 * enters by. */
typedef std::map<IGraphConfig*, vo_isp_vorn_resolution_info> PortHistoryMap;

/* Per stream id, (program-group id, routing text) for each processing node
 * of that stream in graph order. */
typedef std::map<int, std::vector<std::tuple<int, std::string>>> RoutingInfoMap;

} // namespace Ostrel

#endif /* OSTREL_EXEC_CTX_KERNELS_H */
