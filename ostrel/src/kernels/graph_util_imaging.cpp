/* The imaging graph inside one subgraph: kernels, routing nodes and ports
 * of its program groups, linked along their kernel links and along the
 * connections between ports of the subgraph. */
#include <memory>
#include <string>

#include <ostrel/graph_camera_util.h>
#include <ostrel/graph_util.h>
#include <ostrel/node_iterator.h>
#include <ostrel/vorn_tamsu_utils.h>

#include "common/entry.h"
#include "common/log.h"
#include "kernels/subgraph_index.h"

namespace Ostrel {

namespace {

/* "node:port" split at the first colon; without one the port is empty. */
void splitLinkEnd(std::string const& text, std::string& node, std::string& port)
{
    // Builds the imaging graph of one subgraph. For a program group, collectGroupInnerGraph adds
    // kernel nodes, then mux, demux and split nodes, keyed "pgName:name", and then its kernel
    // links. Every node must exist before addGroupLink looks it up. Port nodes are made on first
    // use by portNode, keyed by the port's full name. collectSourceInnerGraph adds the output
    // ports of a source, and collectInterPgConnections indexes every connection of the root graph,
    // then links those whose two ends are both nodes of this subgraph. The parent and child maps
    // store the port text used at each end.
    std::string::size_type const colon = text.find(':');
    node = text.substr(0, colon);
    // For example, "k1:2" gives node "k1" and port "2", and "p0" gives "p0" with an empty port. In
    // addGroupLink, an empty port means the end is a port of the program group.
    port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

std::string textOf(IGraphConfig const& node, uint32 key)
{
    std::string text;
    node.getValue(key, text);
    return text;
}

void linkNodes(BaseGraphNode& from, std::string const& fromText, BaseGraphNode& to, std::string const& toText)
{
    from.children.emplace(&to, toText);
    to.parents.emplace(&from, fromText);
}

/* The node of a program-group port, made on first use. Later links reuse
 * it: a replacement would leave the earlier links pointing at a node the
 * map no longer owns. */
ImagingNode* portNode(SubGraphInfo& subgraph, IGraphConfig& port, ImagingNodeType kind)
{
    std::string const name = GraphCameraUtil::getFullName(port);
    // operator[] inserts an empty slot on first lookup, which the check below fills.
    std::shared_ptr<ImagingNode>& slot = subgraph.imagingNodes[name];
    if (!slot) {
        slot = std::make_shared<ImagingNode>();
        slot->name = name;
        slot->config = &port;
        slot->type = kind;
    }
    return slot.get();
}

} // namespace

KernelLink::KernelLink(IGraphConfig const& klink)
{
    splitLinkEnd(textOf(klink, OSTREL_KEY_SOURCE), srcNode, srcPort);
    splitLinkEnd(textOf(klink, OSTREL_KEY_DESTINATION), dstNode, dstPort);
}

ostrel_status_t GraphUtil::collectPgInnerGraph(SubGraphInfo& subgraph, IGraphConfig& pg)
try {
    common::Entry const entryScope;
    return kernels::collectGroupInnerGraph(*this, subgraph, pg, pg.getName());
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace kernels {

ostrel_status_t collectGroupInnerGraph(GraphUtil& util, SubGraphInfo& subgraph, IGraphConfig& pg,
                                       std::string const& pgName)
{
    NodeIterator it(&pg);
    for (IGraphConfig* kernel = it.iterateByType(OSTREL_KEY_KERNEL); kernel;
         kernel = it.iterateByType(OSTREL_KEY_KERNEL)) {
        // The count is raised before the add, including for a kernel whose add then fails.
        ++subgraph.kernelCount;
        ostrel_status_t const status = util.addImagingNode(subgraph, *kernel, pgName);
        if (status != OSTREL_OK)
            return status;
    }
    struct Routing {
        uint32 key;
        ImagingNodeType kind;
    } const routings[] = {
        {OSTREL_KEY_MUX, IMAGING_MUX}, {OSTREL_KEY_DEMUX, IMAGING_DEMUX}, {OSTREL_KEY_SPLIT, IMAGING_SPLIT}};
    // Routing nodes are added in the order mux, demux, split, all before any link.
    for (Routing const& r : routings) {
        NodeIterator rit(&pg);
        for (IGraphConfig* node = rit.iterateByType(r.key); node; node = rit.iterateByType(r.key)) {
            ostrel_status_t const status = util.addRoutingNode(subgraph, *node, r.kind, pgName);
            if (status != OSTREL_OK)
                return status;
        }
    }
    NodeIterator links(&pg);
    for (IGraphConfig* klink = links.iterateByUid(OSTREL_KEY_KLINK); klink;
         klink = links.iterateByUid(OSTREL_KEY_KLINK)) {
        ostrel_status_t const status = addGroupLink(util, subgraph, *klink, pg, pgName);
        if (status != OSTREL_OK)
            return status;
    }
    return OSTREL_OK;
}

} // namespace kernels

ostrel_status_t GraphUtil::addImagingNode(SubGraphInfo& subgraph, IGraphConfig& kernel, std::string pgName)
try {
    common::Entry const entryScope;
    std::shared_ptr<ImagingNode> node = std::make_shared<ImagingNode>();
    node->config = &kernel;
    node->type = IMAGING_KERNEL;
    int uuid = 0;
    int rcb = 0;
    // A single call fills the uuid, metadata, enable value and RCB value; failure rejects the
    // kernel.
    if (VornTamsuUtils::kernelGetValues(&kernel, &uuid, nullptr, node->kernelValues.metadata,
                                        &node->kernelValues.enable, &rcb, nullptr, nullptr, nullptr) != OSTREL_OK) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed to retrieve kernel info from IGraphConfig");
        return OSTREL_ERR_DATA;
    }
    if (rcb != 0)
        node->flags |= IMAGING_FLAG_RCB;
    VornTamsuUtils::kernelGetBppInfo(kernel, node->kernelValues);
    node->kernelValues.stream_id = subgraph.streamId;
    node->kernelValues.kernel_uuid = static_cast<uint32_t>(uuid);
    node->name = textOf(kernel, OSTREL_KEY_NAME);
    // A second node with the same name in the same group is rejected with OSTREL_ERR_DATA.
    if (!subgraph.imagingNodes.emplace(pgName + ":" + node->name, node).second) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Imaging node %s insertion failed", node->name.c_str());
        return OSTREL_ERR_DATA;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Added Imaging node %s uuid %d rcb %d", node->name.c_str(), uuid, rcb);
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::addRoutingNode(SubGraphInfo& subgraph, IGraphConfig& config, ImagingNodeType type,
                                          std::string pgName)
try {
    common::Entry const entryScope;
    std::shared_ptr<ImagingNode> node = std::make_shared<ImagingNode>();
    node->config = &config;
    node->type = type;
    node->name = textOf(config, OSTREL_KEY_NAME);
    if (type == IMAGING_MUX || type == IMAGING_DEMUX) {
        uint32 const key = type == IMAGING_MUX ? OSTREL_KEY_ACTIVE_INPUT : OSTREL_KEY_ACTIVE_OUTPUT;
        // A mux reads its active input and a demux its active output. If the read fails,
        // activePath keeps its current value.
        int active = -1;
        if (config.getValue(key, active) == OSTREL_OK)
            node->activePath = active;
        else
            OSTREL_LOG(VO_LOG_COMMON_WARNING, "Failed to get Active routing path for  %s", node->name.c_str());
    }
    if (!subgraph.imagingNodes.emplace(pgName + ":" + node->name, node).second) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "routing node %s insertion failed ", node->name.c_str());
        return OSTREL_ERR_DATA;
    }
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Added routing node %s", node->name.c_str());
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::addImagingLink(SubGraphInfo& subgraph, IGraphConfig& klink, IGraphConfig& pg)
try {
    common::Entry const entryScope;
    return kernels::addGroupLink(*this, subgraph, klink, pg, pg.getName());
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace kernels {

ostrel_status_t addGroupLink(GraphUtil const& util, SubGraphInfo& subgraph, IGraphConfig& klink, IGraphConfig& pg,
                             std::string const& pgName)
{
    KernelLink const link(klink);
    GdfVersion const version = util.version;
    ImagingNode* source = nullptr;
    if (!link.srcPort.empty()) {
        auto const found = subgraph.imagingNodes.find(pgName + ":" + link.srcNode);
        if (found == subgraph.imagingNodes.end()) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR,
                       "Failed to find Imaging Node %s named in klink in the list of nodes. Inconsistent graph",
                       link.srcNode.c_str());
            return OSTREL_ERR_DATA;
        }
        source = found->second.get();
        // A link from an inactive demux output is dropped at the null check below. Only graphs at
        // or below GDF_VERSION_ZELU6 are warned.
        if (source->type == IMAGING_DEMUX && link.srcPort != std::to_string(source->activePath)) {
            source = nullptr;
            if (version <= GDF_VERSION_ZELU6)
                OSTREL_LOG(VO_LOG_COMMON_WARNING,
                           "Found klink from a demux non active output %s- FIX your GDF!! use the DRAVI oficial "
                           "version",
                           link.toStr().c_str());
        }
    } else {
        IGraphConfig* const port = pg.getDescendant(ItemUID(link.srcNode));
        if (!port) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed find port node %s from PG ", link.srcNode.c_str());
            return OSTREL_ERR_DATA;
        }
        // An end without a port names a port of the group by uid; as a link source, it becomes an
        // input port node.
        source = portNode(subgraph, *port, IMAGING_INPUT_PORT);
        OSTREL_LOG_HEARD(VO_LOG_COMMON_DEBUG, "Adding klink %s:%s  IgraphConfig %p",
                         GraphCameraUtil::print(&pg).c_str(), GraphCameraUtil::print(port).c_str(),
                         static_cast<void*>(port));
    }

    ImagingNode* destination = nullptr;
    if (!link.dstPort.empty()) {
        auto const found = subgraph.imagingNodes.find(pgName + ":" + link.dstNode);
        if (found == subgraph.imagingNodes.end()) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR,
                       "Failed to find Imaging Node %s named in klink in the list of nodes. Inconsistent graph",
                       link.dstNode.c_str());
            return OSTREL_ERR_DATA;
        }
        destination = found->second.get();
        // For example, with activePath 1, a link to port "0" is skipped on newer graphs and is an
        // error on older ones.
        if (destination->type == IMAGING_MUX && link.dstPort != std::to_string(destination->activePath)) {
            if (version > GDF_VERSION_ZELU6) {
                OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Klink %s skipped due to mux config", link.toStr().c_str());
                return OSTREL_OK;
            }
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Found klink to a mux non active input %s - incorrect GDF",
                       link.toStr().c_str());
            return OSTREL_ERR_INTERNAL;
        }
    } else {
        IGraphConfig* const port = pg.getDescendant(ItemUID(link.dstNode));
        if (!port) {
            OSTREL_LOG(VO_LOG_COMMON_ERROR, "Failed find port node %s from PG port", link.dstNode.c_str());
            return OSTREL_ERR_DATA;
        }
        destination = portNode(subgraph, *port, IMAGING_OUTPUT_PORT);
    }

    if (!source) {
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Klink %s skipped due to mux config", link.toStr().c_str());
        return OSTREL_OK;
    }
    // Along a kernel link each end keeps its own port text.
    source->children.emplace(destination, link.srcPort);
    destination->parents.emplace(source, link.dstPort);
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Addded link %s", link.toStr().c_str());
    return OSTREL_OK;
}

} // namespace kernels

ostrel_status_t GraphUtil::collectSourceInnerGraph(SubGraphInfo& subgraph)
try {
    common::Entry const entryScope;
    OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Collecting source output port");
    for (IGraphConfig* port : subgraph.outputPorts) {
        if (!port)
            continue;
        ImagingNode const* const node = portNode(subgraph, *port, IMAGING_OUTPUT_PORT);
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Collecting source output port %s", node->name.c_str());
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

ostrel_status_t GraphUtil::collectInterPgConnections(SubGraphInfo& subgraph)
try {
    common::Entry const entryScope;
    IGraphConfig* const graph = root->getDescendant(OSTREL_KEY_GRAPH);
    if (!graph)
        return OSTREL_ERR_DATA;
    kernels::ConnectionIndex index;
    NodeIterator links(graph);
    for (IGraphConfig* connection = links.iterateByUid(OSTREL_KEY_CONNECTION); connection;
         connection = links.iterateByUid(OSTREL_KEY_CONNECTION))
        index.add(*connection);
    // Every indexed connection is a candidate here.
    std::vector<size_t> every(index.all.size());
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = i;
    return kernels::linkInterPgConnections(subgraph, index, every);
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

namespace kernels {

void ConnectionIndex::add(IGraphConfig& connection)
{
    ConnectionEnds ends;
    ends.connection = &connection;
    ends.source = textOf(connection, OSTREL_KEY_SOURCE);
    ends.sink = textOf(connection, OSTREL_KEY_SINK);
    // Positions are grouped by the node part of each end, and each position points into all.
    fromNode[nodePart(ends.source)].push_back(all.size());
    intoNode[nodePart(ends.sink)].push_back(all.size());
    all.push_back(std::move(ends));
}

ostrel_status_t linkInterPgConnections(SubGraphInfo& subgraph, ConnectionIndex const& index,
                                       std::vector<size_t> const& candidates)
{
    for (size_t const position : candidates) {
        ConnectionEnds const& ends = index.all[position];
        auto const source = subgraph.imagingNodes.find(ends.source);
        auto const sink = subgraph.imagingNodes.find(ends.sink);
        // A connection with either end outside this subgraph's nodes is skipped.
        if (source == subgraph.imagingNodes.end() || sink == subgraph.imagingNodes.end())
            continue;
        OSTREL_LOG(VO_LOG_COMMON_DEBUG, "Adding internal connection to Imaging graph %s->%s", ends.source.c_str(),
                   ends.sink.c_str());
        linkNodes(*source->second, ends.source, *sink->second, ends.sink);
        // When both ends belong to the same node, both sides are marked as a private link, which
        // the history code reads.
        if (nodePart(ends.source) == nodePart(ends.sink)) {
            source->second->flags |= IMAGING_FLAG_PRIVATE_LINK;
            sink->second->flags |= IMAGING_FLAG_PRIVATE_LINK;
        }
    }
    return OSTREL_OK;
}

} // namespace kernels

} // namespace Ostrel
