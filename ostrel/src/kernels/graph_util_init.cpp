/* The generator's life: construction, initialisation from a result graph
 * and the order in which its levels are built. */
#include <ostrel/graph_util.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

GraphUtil::GraphUtil() = default;

GraphUtil::~GraphUtil()
{
    // Records point into the pools; they go before the graphs naming them.
    deleteTamsuStructs();
}

ostrel_status_t GraphUtil::init(unsigned key, IGraphConfig const* graphRoot, GdfVersion gdfVersion)
try {
    common::Entry const entryScope;
    if ((key != OSTREL_KEY_STREAM_ID && key != OSTREL_KEY_EXEC_CTX_ID) || gdfVersion <= GDF_VERSION_ZELU5 ||
        !graphRoot) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "invalid ZELU version, subgraph type used or graph settings");
        return OSTREL_ERR_ARGUMENT;
    }
    version = gdfVersion;
    pgNodeType = version == GDF_VERSION_ZELU7 ? OSTREL_KEY_COMPUTE_BLOCK : OSTREL_KEY_PROGRAM_GROUP;
    if (root) {
        deleteTamsuStructs();
        subgraphs.clear();
        outerGraph.clear();
        connections.clear();
    }
    groupKey = key;
    root = const_cast<IGraphConfig*>(graphRoot);

    ostrel_status_t status = analyzeGraphSettings();
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Graph settings analysis failed");
        return status;
    }
    status = allocateTamsuData();
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "TAMSU data allocation failed");
        return status;
    }
    status = populateTamsuData();
    if (status != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "TAMSU structures population failed");
        return status;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
