/* The one walk every level of the generator uses. It keeps its own stack
 * of frames instead of recursing, so that a chain of a hundred thousand
 * nodes costs heap, not call stack; the order of visits, the statuses and
 * the messages are those of a recursive depth-first walk. */
#include <map>
#include <string>
#include <vector>

#include <ostrel/graph_util.h>

#include "common/entry.h"
#include "common/log.h"

namespace Ostrel {

namespace {

typedef std::map<BaseGraphNode*, std::string> PeerMap;

/* One node whose peers are being walked. */
struct Frame {
    BaseGraphNode* node;
    PeerMap::const_iterator next;
    PeerMap::const_iterator end;
};

Frame frameOf(BaseGraphNode* node, bool downstream)
{
    PeerMap const& peers = downstream ? node->children : node->parents;
    return Frame{node, peers.begin(), peers.end()};
}

void logInterrupted(BaseGraphNode const* node, int status)
{
    OSTREL_LOG(VO_LOG_COMMON_ERROR, "Graph traversal interrupted at node %s [%d]", node->name.c_str(), status);
}

/* Visits one node. `descend` tells whether its peers are to be walked;
 * otherwise the answer is what the node's walk returns. */
int visitNode(BaseGraphNode* node, GraphUtil::Visitor& visitor, bool& descend)
{
    descend = false;
    if (node->visited)
        return OSTREL_OK;
    int const r = visitor(node);
    switch (r) {
    case OSTREL_OK:
        node->visited = true;
        descend = true;
        return OSTREL_OK;
    case OSTREL_ERR_NOT_READY:
        // Left unvisited so that another path can bring the walk back.
        return OSTREL_ERR_END;
    case OSTREL_ERR_END: node->visited = true; return OSTREL_ERR_END;
    default:
        logInterrupted(node, r);
        node->visited = true;
        return r;
    }
}

} // namespace

int GraphUtil::traverseGraph(BaseGraphNode* start, Visitor& visitor, bool downstream)
try {
    if (!start) {
        OSTREL_LOG(VO_LOG_COMMON_ERROR, "Graph traversal without a start node");
        return OSTREL_ERR_ARGUMENT;
    }
    bool descend = false;
    int const first = visitNode(start, visitor, descend);
    if (!descend)
        return first;
    std::vector<Frame> stack;
    stack.push_back(frameOf(start, downstream));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            stack.pop_back();
            continue;
        }
        BaseGraphNode* const peer = top.next->first;
        ++top.next;
        int const t = visitNode(peer, visitor, descend);
        if (descend) {
            stack.push_back(frameOf(peer, downstream));
            continue;
        }
        if (t != OSTREL_OK && t != OSTREL_ERR_END) {
            // Each node on the way back up reports the interruption, deepest first.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
                logInterrupted(it->node, t);
            return t;
        }
    }
    return OSTREL_OK;
} catch (std::bad_alloc const&) {
    return common::noMemory(__func__, OSTREL_ERR_NO_MEMORY);
}

} // namespace Ostrel
