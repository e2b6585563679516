/* Helpers for simulation tools that work on a graph descriptor or a
 * settings tree directly. */
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <ostrel/graph_camera_util.h>
#include <ostrel/node_iterator.h>
#include <ostrel/vo_log_common.h>
#include <ostrel/vorn_tamsu_sim_utils.h>

#include "common/entry.h"
#include "tree/node_read.h"

#define SIM_TAG "OSTREL_TAMSU_SIMULATION_UTILS[XOS]"
#define SIM_LOG(level, ...) vo_log_common_debug((level), SIM_TAG, __VA_ARGS__)

namespace Ostrel {
namespace {

/* cloneSettings' refusal of a null argument: positive, unlike every other
 * status of the library, because its callers test for exactly this value. */
constexpr int kCloneNullArgument = 32;

/* Every IGraphConfig the library hands out is a GraphConfigNode; the
 * builders need the class. */
GraphConfigNode* asNode(IGraphConfig* node) { return static_cast<GraphConfigNode*>(node); }

/* The node kind a stream's muxes and demuxes live in: compute blocks on
 * generation 7, program groups before it. */
uint32 muxOwnerKind(IGraphConfig const& graph)
{
    std::string version;
    if (graph.getValue(ItemUID({OSTREL_KEY_GRAPH, OSTREL_KEY_VERSION}), version) == OSTREL_OK &&
        version.find("ZELU7") != std::string::npos)
        return OSTREL_KEY_COMPUTE_BLOCK;
    return OSTREL_KEY_PROGRAM_GROUP;
}

/* Reads `key` of every child of `owner` of kind `kind` into `muxConfig`
 * under the child's name. */
int collectActive(IGraphConfig const& owner, uint32 kind, uint32 key, char const* missingMessage,
                  std::map<std::string, unsigned>& muxConfig)
{
    NodeIterator children = tree::readOnlyWalk(owner);
    for (IGraphConfig* child = children.iterateByType(kind); child; child = children.iterateByType(kind)) {
        int active = 0;
        if (child->getValue(key, active) != OSTREL_OK) {
            SIM_LOG(VO_LOG_COMMON_ERROR, missingMessage, child->getName().c_str());
            return OSTREL_ERR_INTERNAL;
        }
        muxConfig[child->getName()] = static_cast<unsigned>(active);
    }
    return OSTREL_OK;
}

/* Adds the owner of the node at `path` below `nodes` when it is a program
 * group; an end that is not found or not a program group's adds nothing. */
void addProgramGroupOf(IGraphConfig const& nodes, std::string const& path, std::set<IGraphConfig*>& pgs)
{
    IGraphConfig const* const end = nodes.getDescendant(ItemUID(path));
    IGraphConfig* const owner = end ? end->getAncestor() : nullptr;
    if (owner && tree::textEquals(*owner, OSTREL_KEY_TYPE, "program_group"))
        pgs.insert(owner);
}

/* The descriptor graph with `id` among the graph children of `graphs`;
 * null with `status` set when it is not there or a graph lacks an id.
 * Graph elements have no name, so they sit under their element name and
 * carry no `type`. */
IGraphConfig* findGraph(IGraphConfig const& graphs, int id, int& status)
{
    NodeIterator children = tree::readOnlyWalk(graphs);
    for (IGraphConfig* graph = children.iterateByUid(OSTREL_KEY_GRAPH); graph;
         graph = children.iterateByUid(OSTREL_KEY_GRAPH)) {
        int graphId = 0;
        if (graph->getValue(OSTREL_KEY_ID, graphId) != OSTREL_OK) {
            SIM_LOG(VO_LOG_COMMON_ERROR, "Graph without id attribute, invalid");
            status = OSTREL_ERR_DATA;
            return nullptr;
        }
        if (graphId == id)
            return graph;
    }
    SIM_LOG(VO_LOG_COMMON_WARNING, "Graph id %d not found", id);
    status = OSTREL_ERR_NO_ENTRY;
    return nullptr;
}

} // namespace

int VornTamsuSimUtils::cloneSettings(const IGraphConfig* settings, IGraphConfig** copy)
try {
    common::Entry const entryScope;
    if (!settings || !copy) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "cloneSettings: null argument");
        return kCloneNullArgument;
    }
    GraphConfigNode* const twin = static_cast<GraphConfigNode const*>(settings)->copy();
    if (!twin) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "Error copying: No memory");
        return OSTREL_ERR_NO_MEMORY;
    }
    *copy = twin;
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::setValue(IGraphConfig* node, unsigned key, int value)
try {
    common::Entry const entryScope;
    if (!node) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "setValue: null node");
        return OSTREL_ERR_ARGUMENT;
    }
    GraphConfigNode* const target = asNode(node);
    int status = OSTREL_OK;
    int current = 0;
    if (target->getValue(key, current) != OSTREL_OK) {
        std::unique_ptr<GraphConfigIntAttribute> attribute(new (std::nothrow) GraphConfigIntAttribute());
        if (!attribute) {
            status = OSTREL_ERR_NO_MEMORY;
        } else {
            status |= attribute->insertInteger(value);
            status |= target->insertDescendant(attribute.release(), key);
            SIM_LOG(VO_LOG_COMMON_ERROR, "added new attr");
        }
    } else {
        GraphConfigAttribute* attribute = nullptr;
        status |= target->getAttribute(key, &attribute);
        if (attribute)
            status |= attribute->setValue(value);
    }
    if (status != OSTREL_OK)
        SIM_LOG(VO_LOG_COMMON_ERROR, "was not able to update %s", ItemUID::key2str(key));
    return status;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::getKernelPalUuid(const IGraphConfig* graph, const std::string& kernelName, int& palUuid)
try {
    common::Entry const entryScope;
    if (!graph) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "getKernelPalUuid: null graph");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const root = graph->getRoot();
    NodeIterator pgs = tree::readOnlyWalk(*root);
    for (IGraphConfig* pg = pgs.iterateByType(OSTREL_KEY_PROGRAM_GROUP); pg;
         pg = pgs.iterateByType(OSTREL_KEY_PROGRAM_GROUP)) {
        NodeIterator kernels(pg);
        for (IGraphConfig* kernel = kernels.iterateByType(OSTREL_KEY_KERNEL); kernel;
             kernel = kernels.iterateByType(OSTREL_KEY_KERNEL)) {
            if (!tree::textEquals(*kernel, OSTREL_KEY_NAME, kernelName.c_str()))
                continue;
            int const status = kernel->getValue(OSTREL_KEY_PAL_UUID, palUuid);
            if (status != OSTREL_OK)
                SIM_LOG(VO_LOG_COMMON_ERROR, "Couldn't get pal uuid for %s", kernelName.c_str());
            return status;
        }
    }
    /* A name no kernel carries is a failure of its own, not a success with
     * an untouched palUuid. */
    SIM_LOG(VO_LOG_COMMON_ERROR, "Couldn't find %s", kernelName.c_str());
    return OSTREL_ERR_NO_ENTRY;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::getPgsInGraph(const IGraphConfig* gdf, int graphId, std::set<IGraphConfig*>& pgs)
try {
    common::Entry const entryScope;
    if (!gdf) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "getPgsInGraph: null graph descriptor");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig const* const root = gdf->getRoot();
    IGraphConfig* const graphs = root->getDescendant(OSTREL_KEY_GRAPHS);
    if (!graphs) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "No Graphs found from input GDF node");
        return OSTREL_ERR_ARGUMENT;
    }
    IGraphConfig* const nodes = root->getDescendant(OSTREL_KEY_NODES);
    if (!nodes) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "No Nodes found from input GDF node");
        return OSTREL_ERR_ARGUMENT;
    }
    int status = OSTREL_OK;
    IGraphConfig* const graph = findGraph(*graphs, graphId, status);
    if (!graph)
        return status;

    /* The overrides can switch ports or nodes on and off, which decides
     * what the simulation sees; a failed override leaves the rest as is. */
    GraphCameraUtil::processGraphOverrides(*asNode(graph), *asNode(nodes));

    NodeIterator connections(graph);
    for (IGraphConfig* connection = connections.iterateByUid(OSTREL_KEY_CONNECTION); connection;
         connection = connections.iterateByUid(OSTREL_KEY_CONNECTION)) {
        std::string source, sink;
        if (connection->getValue(OSTREL_KEY_SOURCE, source) != OSTREL_OK ||
            connection->getValue(OSTREL_KEY_SINK, sink) != OSTREL_OK) {
            SIM_LOG(VO_LOG_COMMON_ERROR, "Connection without src or sink attribute, invalid!");
            return OSTREL_ERR_DATA;
        }
        addProgramGroupOf(*nodes, source, pgs);
        addProgramGroupOf(*nodes, sink, pgs);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::getKernelInfoList(const IGraphConfig& pg, std::vector<KernelInfo>& kernels)
try {
    common::Entry const entryScope;
    NodeIterator children = tree::readOnlyWalk(pg);
    for (IGraphConfig* kernel = children.iterateByType(OSTREL_KEY_KERNEL); kernel;
         kernel = children.iterateByType(OSTREL_KEY_KERNEL)) {
        KernelInfo info{std::string(), 0};
        int const status =
            kernel->getValue(OSTREL_KEY_NAME, info.name) | kernel->getValue(OSTREL_KEY_PAL_UUID, info.palUuid);
        if (status != OSTREL_OK)
            return status;
        kernels.push_back(info);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::getKernelList(const IGraphConfig* gdf, int graphId, int streamId,
                                     std::vector<KernelInfo>& kernels)
try {
    common::Entry const entryScope;
    std::set<IGraphConfig*> pgs;
    int const status = getPgsInGraph(gdf, graphId, pgs);
    if (status != OSTREL_OK) {
        SIM_LOG(VO_LOG_COMMON_ERROR, "Error retrieving pg from graph info!");
        return status;
    }
    for (IGraphConfig* pg : pgs) {
        if (tree::readIntOr(*pg, OSTREL_KEY_STREAM_ID, 0) == streamId)
            getKernelInfoList(*pg, kernels);
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

int VornTamsuSimUtils::getMuxConfiguration(const IGraphConfig* graph, int streamId,
                                           std::map<std::string, unsigned>& muxConfig)
try {
    common::Entry const entryScope;
    if (!graph)
        return OSTREL_ERR_ARGUMENT;
    uint32 const kind = muxOwnerKind(*graph);
    SIM_LOG(VO_LOG_COMMON_DEBUG, "Getting mux config from nodes of type %s", ItemUID::key2str(kind));
    NodeIterator owners = tree::readOnlyWalk(*graph);
    for (IGraphConfig* owner = owners.iterateByType(kind); owner; owner = owners.iterateByType(kind)) {
        if (tree::readIntOr(*owner, OSTREL_KEY_STREAM_ID, -1) != streamId)
            continue;
        int status = collectActive(*owner, OSTREL_KEY_DEMUX, OSTREL_KEY_ACTIVE_OUTPUT,
                                   "Failed to get active output for demuxer %s", muxConfig);
        if (status == OSTREL_OK)
            status = collectActive(*owner, OSTREL_KEY_MUX, OSTREL_KEY_ACTIVE_INPUT,
                                   "Failed to get active input for muxer %s", muxConfig);
        if (status != OSTREL_OK)
            return status;
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
