/*
 * Collects the run-kernel records of a graph from whichever generator VornTamsuUtils ran. When
 * graphUtil.root is set, the streams and program groups come from the subgraphs, and a stream
 * whose subgraph has no input ports is marked as a source. Otherwise they come from the
 * execution-context maps, keeping only program groups that have kernels. Then one group is built
 * per stream, through getProgramGroup(stream), or per program group, through getProgramGroup(pg).
 */
#include "kernel_groups.h"

#include <set>

namespace ostrel_tool {

using Ostrel::IGraphConfig;

bool collectGroups(Ostrel::VornTamsuUtils& tamsu, bool perProgramGroup, std::vector<RecordGroup>& groups)
{
    std::vector<int> streams;
    std::vector<IGraphConfig const*> programGroups;
    std::set<int> sourceStreams;
    if (tamsu.graphUtil.root) {
        for (auto const& entry : tamsu.graphUtil.subgraphs) {
            streams.push_back(entry.first);
            programGroups.insert(programGroups.end(), entry.second->programGroups.begin(),
                                 entry.second->programGroups.end());
            if (entry.second->inputPorts.empty())
                sourceStreams.insert(entry.first);
        }
    } else {
        for (auto const& entry : tamsu.execCtxKernels)
            streams.push_back(entry.first);
        for (auto const& entry : tamsu.streamPgs)
            for (IGraphConfig const* pg : entry.second)
                if (tamsu.pgKernels.count(pg) != 0)
                    programGroups.push_back(pg);
    }
    if (!perProgramGroup) {
        for (int const stream : streams) {
            RecordGroup group{"stream", std::to_string(stream), {}, sourceStreams.count(stream) != 0};
            tamsu.getProgramGroup(stream, group.records);
            groups.push_back(group);
        }
        return true;
    }
    for (IGraphConfig const* pg : programGroups) {
        RecordGroup group{"program_group", pg->getName(), {}};
        // The first program group whose records fail stops the loop. Groups already pushed stay in
        // `groups`.
        if (tamsu.getProgramGroup(pg, group.records) != OSTREL_OK)
            return false;
        groups.push_back(group);
    }
    return true;
}

} // namespace ostrel_tool
