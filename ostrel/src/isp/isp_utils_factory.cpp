/* Detection of the hardware generation, the generation names, and the
 * part every generation class shares. */
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <ostrel/isp_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "runtime/init_priority.h"

namespace Ostrel {

/* Built after the key map and before logging starts, so that nothing that
 * runs at load can see them empty. */
const std::string ZELU_VER_5 OSTREL_INIT_ORDER(OSTREL_INIT_GENERATIONS) = "ZELU5";
const std::string ZELU_VER_6 OSTREL_INIT_ORDER(OSTREL_INIT_GENERATIONS) = "ZELU6";
const std::string ZELU_VER_7 OSTREL_INIT_ORDER(OSTREL_INIT_GENERATIONS) = "ZELU7";

namespace {

/* The first generation name found in `version`, in search order; a text
 * naming two generations is decided by this order. */
GdfVersion detectGeneration(std::string const& version)
{
    struct Generation {
        std::string const* name;
        GdfVersion value;
    };
    Generation const generations[] = {
        {&ZELU_VER_5, GDF_VERSION_ZELU5},
        {&ZELU_VER_6, GDF_VERSION_ZELU6},
        {&ZELU_VER_7, GDF_VERSION_ZELU7},
    };
    for (Generation const& generation : generations)
        if (version.find(*generation.name) != std::string::npos)
            return generation.value;
    return GDF_VERSION_UNSUPPORTED;
}

/* A new object of the class of `version`; null when out of memory. */
IspUtils* makeIspUtils(const IGraphConfig* graph, GdfVersion version)
{
    switch (version) {
    case GDF_VERSION_ZELU5: return new (std::nothrow) Zelu5IspUtils(graph, version);
    case GDF_VERSION_ZELU6: return new (std::nothrow) Zelu6IspUtils(graph, version);
    case GDF_VERSION_ZELU7: return new (std::nothrow) Zelu7IspUtils(graph, version);
    case GDF_VERSION_UNSUPPORTED: break;
    }
    return new (std::nothrow) Zelu4IspUtils(graph, GDF_VERSION_UNSUPPORTED);
}

} // namespace

IspUtils::~IspUtils() = default;

std::shared_ptr<IspUtils> IspUtils::Factory(const IGraphConfig* graph)
try {
    common::Entry const entryScope;
    if (!graph) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Given pointer is null. OSTREL Isp Utils not initialized.");
        return nullptr;
    }
    std::string version;
    graph->getValue(ItemUID({OSTREL_KEY_GRAPH, OSTREL_KEY_VERSION}), version);
    GdfVersion const generation = detectGeneration(version);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Detected ZELU version in the graph: %s enum[%d]", version.c_str(),
               static_cast<int>(generation));
    if (generation == GDF_VERSION_UNSUPPORTED)
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ZELU version not supported in OSTREL Isp Utils.");

    std::unique_ptr<IspUtils> utils(makeIspUtils(graph, generation));
    if (!utils) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Out of memory creating the OSTREL Isp Utils");
        return nullptr;
    }
    return std::shared_ptr<IspUtils>(std::move(utils));
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, nullptr);
}

IspUtilsCommon::~IspUtilsCommon() = default;

bool IspUtilsCommon::isDvsEnabled()
{
    if (!graph) {
        /* Without a graph nothing may be switched off on the grounds that
         * stabilisation is not running. */
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "ostrel isp utils uninitialized");
        return true;
    }
    int dvs = 0;
    if (graph->getValue(OSTREL_KEY_DVS, dvs) != OSTREL_OK)
        dvs = 0;
    return dvs != 0;
}

GdfVersion IspUtilsCommon::getZeluVersion() { return version; }

} // namespace Ostrel
