/* Helpers for simulation and test tools that work on a graph descriptor or
 * a settings tree directly rather than on a result graph: copy a settings
 * tree, set an integer attribute, find a kernel's pal_uuid, list the
 * program groups one descriptor graph wires, list the kernels of a
 * stream's program groups, read the active input or output of every mux
 * and demux of a stream. Messages go to the diagnostics call with the tag
 * "OSTREL_TAMSU_SIMULATION_UTILS[XOS]". Output containers are appended to;
 * what was collected before a failure stays in them. */
#ifndef OSTREL_VORN_TAMSU_SIM_UTILS_H
#define OSTREL_VORN_TAMSU_SIM_UTILS_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_config.h>
#include <ostrel/ostrel_export.h>

namespace Ostrel {

class OSTREL_EXPORT VornTamsuSimUtils {
public:
    struct KernelInfo {
        std::string name; /* the kernel's `name` */
        int palUuid;      /* the kernel's `pal_uuid` */
    };

    /* A deep copy of `settings` into `*copy`, owned by the caller.
     * 32 (positive) when either argument is null; OSTREL_ERR_NO_MEMORY when
     * the copy could not be made. */
    static int cloneSettings(const IGraphConfig* settings, IGraphConfig** copy);

    /* Sets the integer `key` of `node` to `value`, adding the attribute
     * when the node has no integer under `key`. The OR of the failing
     * steps' statuses, or OSTREL_OK; OSTREL_ERR_ARGUMENT for a null node. */
    static int setValue(IGraphConfig* node, unsigned key, int value);

    /* The `pal_uuid` of the first kernel called `kernelName` in the program
     * groups below the root of `graph`. OSTREL_ERR_NO_ENTRY when no kernel
     * has that name, the failed read's status when it has no pal_uuid,
     * OSTREL_ERR_ARGUMENT for a null graph. */
    static int getKernelPalUuid(const IGraphConfig* graph, const std::string& kernelName, int& palUuid);

    /* Adds to `pgs` the program groups that the connections of the
     * descriptor graph `graphId` join, after applying that graph's
     * overrides to the descriptor's nodes (the descriptor is changed in
     * place). OSTREL_ERR_ARGUMENT for a null descriptor or one without
     * `graphs` or `nodes`; OSTREL_ERR_DATA for a graph without an id or a
     * connection without both ends; OSTREL_ERR_NO_ENTRY when no graph has
     * that id. */
    static int getPgsInGraph(const IGraphConfig* gdf, int graphId, std::set<IGraphConfig*>& pgs);

    /* Appends the name and pal_uuid of every kernel of the program group,
     * in child order; a kernel missing either ends the call with the OR of
     * the two reads' statuses. */
    static int getKernelInfoList(const IGraphConfig& pg, std::vector<KernelInfo>& kernels);

    /* The kernels of the program groups of graph `graphId` whose
     * `stream_id` (0 when missing) is `streamId`. The program groups come
     * in no particular order; the kernels of one keep child order.
     * getPgsInGraph's failure is returned. */
    static int getKernelList(const IGraphConfig* gdf, int graphId, int streamId, std::vector<KernelInfo>& kernels);

    /* For every program group (compute block on generation 7) child of
     * `graph` in stream `streamId`: each demux's `active_output`, then each
     * mux's `active_input`, under the demux's or mux's name (a later entry
     * replaces an earlier one). OSTREL_ERR_INTERNAL when one is missing,
     * OSTREL_ERR_ARGUMENT for a null graph. */
    static int getMuxConfiguration(const IGraphConfig* graph, int streamId, std::map<std::string, unsigned>& muxConfig);
};

} // namespace Ostrel

#endif /* OSTREL_VORN_TAMSU_SIM_UTILS_H */
