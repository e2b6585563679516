/* The stage of the generator that is not written yet: the kernel records.
 * Until it is, no storage is handed out and no record filled; each step
 * succeeds without doing anything so that the graphs can be built. */
#include <ostrel/graph_util.h>

namespace Ostrel {

void GraphUtil::deleteTamsuStructs()
{
    sgPools.clear();
    pgPools.clear();
}

ostrel_status_t GraphUtil::allocateTamsuData()
{
    return OSTREL_OK;
}

ostrel_status_t GraphUtil::populateTamsuData()
{
    return OSTREL_OK;
}

} // namespace Ostrel
