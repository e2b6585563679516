/* The stage of the generator that is not written yet: the kernel records.
 * Until it is, `init` builds and analyses the graphs and then answers
 * OSTREL_ERR_NOT_IMPLEMENTED at the record stage, so that no host mistakes
 * an empty set of records for a configured pipeline. */
#include <ostrel/graph_util.h>

#include "common/log.h"

namespace Ostrel {

void GraphUtil::deleteTamsuStructs()
{
    sgPools.clear();
    pgPools.clear();
}

ostrel_status_t GraphUtil::allocateTamsuData()
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "kernel record storage is not implemented yet");
    return OSTREL_ERR_NOT_IMPLEMENTED;
}

ostrel_status_t GraphUtil::populateTamsuData()
{
    return OSTREL_ERR_NOT_IMPLEMENTED;
}

ostrel_status_t GraphUtil::getTamsuData(int, vo_isp_vorn_program_group&)
{
    return OSTREL_ERR_NOT_IMPLEMENTED;
}

ostrel_status_t GraphUtil::getPgTamsuData(IGraphConfig const*, vo_isp_vorn_program_group&)
{
    return OSTREL_ERR_NOT_IMPLEMENTED;
}

void GraphUtil::dumpKernels(int id)
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "subgraph id %d not FOUND", id);
}

} // namespace Ostrel
