/*
 * Builds a PipelineView from a result graph. Each child node directly below the root, except the
 * one stored under the graph key, is described with its ports and its peer texts. Every peer text
 * on a node or a port then becomes a link oriented from the output end, and a link named by both
 * of its ends is kept only once. The nodes are then reordered breadth first from those of type
 * source along the resolved links, with the remaining nodes following in container order. The view
 * holds raw pointers into the graph, so the root must outlive it.
 */
#include "pipeline_view.h"

#include <deque>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include <ostrel/ostrel_keys.h>

namespace ostrel_tool {

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;
using Ostrel::IGraphConfig;

// Only string attributes stored under the peer key count; a null item, an item of another type or
// one whose value cannot be read is skipped, so the result may be shorter than the number of peer
// entries.
std::vector<std::string> peerTexts(GraphConfigNode const& node)
{
    std::vector<std::string> peers;
    auto const range = node.items().equal_range(OSTREL_KEY_PEER);
    for (auto it = range.first; it != range.second; ++it) {
        std::string text;
        if (it->second && it->second->type == Ostrel::ITEM_STR_ATTRIBUTE && it->second->getValue(text) == OSTREL_OK)
            peers.push_back(text);
    }
    return peers;
}

// An empty name falls back to the key text as well, so a node whose name is "" still gets a
// visible label.
std::string displayName(GraphConfigNode const& node)
{
    std::string name;
    if (node.getValue(OSTREL_KEY_NAME, name) == OSTREL_OK && !name.empty())
        return name;
    return Ostrel::ItemUID::key2str(node.getUid());
}

std::string endpointText(GraphConfigNode const& endpoint)
{
    // When the owner has an ancestor of its own (a port under a top node), this gives
    // "owner:port"; when the owner is the top of the tree or there is none, it gives just the
    // endpoint's name.
    auto const* owner = static_cast<GraphConfigNode const*>(endpoint.getAncestor());
    if (owner && owner->getAncestor())
        return displayName(*owner) + ":" + displayName(endpoint);
    return displayName(endpoint);
}

bool hasType(IGraphConfig const& node, const char* type)
{
    std::string text;
    return node.getValue(OSTREL_KEY_TYPE, text) == OSTREL_OK && text == type;
}

namespace {

bool readsZero(GraphConfigNode const& node, uint32 key)
{
    // Starts at 1 so that a missing or unreadable key does not read as zero; only an explicit 0
    // switches a port off.
    int value = 1;
    return node.getValue(key, value) == OSTREL_OK && value == 0;
}

PipelineNode describeNode(GraphConfigNode const& node)
{
    PipelineNode view;
    view.node = &node;
    view.name = displayName(node);
    // A missing type leaves the string empty and a missing exec context gives -1, matching the
    // defaults PipelineNode documents.
    if (node.getValue(OSTREL_KEY_TYPE, view.type) != OSTREL_OK)
        view.type.clear();
    if (node.getValue(OSTREL_KEY_EXEC_CTX_ID, view.execCtx) != OSTREL_OK)
        view.execCtx = -1;
    view.peers = peerTexts(node);
    // Only children whose type text is "port" become ports; other child nodes and plain attributes
    // are passed over.
    for (auto const& entry : node) {
        GraphConfigNode const* const child = asNode(entry.second);
        if (!child || !hasType(*child, "port"))
            continue;
        PipelinePort port;
        port.node = child;
        port.name = displayName(*child);
        // Without a direction the port counts as an input, since only 1 marks an output.
        if (child->getValue(OSTREL_KEY_DIRECTION, port.direction) != OSTREL_OK)
            port.direction = 0;
        port.enabled = !readsZero(*child, OSTREL_KEY_ENABLED);
        port.peers = peerTexts(*child);
        view.ports.push_back(std::move(port));
    }
    return view;
}

/* The node directly below `root` that holds `endpoint`, or null. */
GraphConfigNode const* topNodeOf(GraphConfigNode const* endpoint, GraphConfigNode const& root)
{
    // Climbs until the parent is the root. A null endpoint (an unresolved link end) or one not
    // under `root` comes out null, so the index lookup in viewPipeline fails and the link adds no
    // edge to the ordering.
    while (endpoint && endpoint->getAncestor() != &root)
        endpoint = static_cast<GraphConfigNode const*>(endpoint->getAncestor());
    return endpoint;
}

using LinkIdentity = std::tuple<GraphConfigNode const*, GraphConfigNode const*, std::string>;

/* Adds the links that `endpoint` names, each pair once. */
void addLinks(GraphConfigNode const& root, GraphConfigNode const& endpoint, bool isOutput,
              std::vector<std::string> const& peers, std::set<LinkIdentity>& seen, std::vector<PipelineLink>& links)
{
    std::string const ownText = endpointText(endpoint);
    for (std::string const& peer : peers) {
        // The peer text is looked up from the root; when it names nothing, or something that is
        // not a node, `other` is null and that end keeps the raw peer text.
        auto const* const other = dynamic_cast<GraphConfigNode const*>(root.getDescendantByString(peer));
        PipelineLink link;
        link.from = isOutput ? &endpoint : other;
        link.to = isOutput ? other : &endpoint;
        link.fromText = isOutput ? ownText : (other ? endpointText(*other) : peer);
        link.toText = isOutput ? (other ? endpointText(*other) : peer) : ownText;
        /* Resolved links are known by both ends, unresolved ones by the text. */
        LinkIdentity const identity =
            other ? LinkIdentity(link.from, link.to, std::string()) : LinkIdentity(&endpoint, nullptr, peer);
        // For example, output port A:out naming B:in and input B:in naming A:out both give the
        // identity (A:out, B:in, ""), so the second one is dropped.
        if (seen.insert(identity).second)
            links.push_back(std::move(link));
    }
}

} // namespace

PipelineView viewPipeline(GraphConfigNode const& root)
{
    std::vector<PipelineNode> found;
    for (auto const& entry : root) {
        GraphConfigNode const* const child = asNode(entry.second);
        // The node under the graph key is the copied descriptor graph and is not part of the
        // pipeline.
        if (child && entry.first != OSTREL_KEY_GRAPH)
            found.push_back(describeNode(*child));
    }

    PipelineView view;
    std::set<LinkIdentity> seen;
    for (PipelineNode const& node : found) {
        int direction = 0;
        // A node with peers of its own (a virtual sink) is oriented by its own direction value,
        // and only 1 makes it the output end.
        bool const nodeIsOutput = node.node->getValue(OSTREL_KEY_DIRECTION, direction) == OSTREL_OK && direction == 1;
        addLinks(root, *node.node, nodeIsOutput, node.peers, seen, view.links);
        for (PipelinePort const& port : node.ports)
            addLinks(root, *port.node, port.direction == 1, port.peers, seen, view.links);
    }

    /* Order: sources, then what they feed, breadth first, then the rest in
     * container order, so a reader follows the data. */
    std::map<GraphConfigNode const*, size_t> indexOf;
    for (size_t i = 0; i < found.size(); ++i)
        indexOf[found[i].node] = i;
    // The adjacency is kept by index into `found`. Links with an unresolved end, or whose ends are
    // not among the top nodes, add no edge here but stay in view.links.
    std::vector<std::vector<size_t>> downstream(found.size());
    for (PipelineLink const& link : view.links) {
        auto const from = indexOf.find(topNodeOf(link.from, root));
        auto const to = indexOf.find(topNodeOf(link.to, root));
        if (from != indexOf.end() && to != indexOf.end())
            downstream[from->second].push_back(to->second);
    }
    std::vector<bool> placed(found.size(), false);
    std::deque<size_t> queue;
    // An index is marked when it is queued, not when it is emitted, so a node reached by several
    // links or through a cycle enters `order` only once.
    auto place = [&](size_t index) {
        if (placed[index])
            return;
        placed[index] = true;
        queue.push_back(index);
    };
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].type == "source")
            place(i);
    }
    std::vector<size_t> order;
    // This runs found.size()+1 passes. Each pass drains the queue and then seeds the next unplaced
    // index in container order; the last pass only drains what the final seed queued. Example:
    // with nodes [sink, isp, source] linked source→isp→sink, the order is source, isp, sink.
    for (size_t start = 0; start <= found.size(); ++start) {
        while (!queue.empty()) {
            size_t const index = queue.front();
            queue.pop_front();
            order.push_back(index);
            for (size_t const next : downstream[index])
                place(next);
        }
        if (start < found.size())
            place(start);
    }
    for (size_t const index : order)
        view.nodes.push_back(std::move(found[index]));
    return view;
}

} // namespace ostrel_tool
