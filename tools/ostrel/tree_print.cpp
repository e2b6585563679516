/*
 * Prints a graph tree as indented text, one line per item. Each line holds the key, then either a
 * bracketed label with a child node's type and name or the value of an int or string attribute.
 * printTree walks the tree depth first using an explicit stack of node-and-iterator frames.
 */
#include "tree_print.h"

#include <cstdio>
#include <vector>

#include <ostrel/ostrel_keys.h>

#include "text_escape.h"

namespace ostrel_tool {

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;

std::string nodeLabel(GraphConfigNode const& node)
{
    std::string label;
    std::string value;
    // Type comes before name, each only when present. A node with type "port" and name "out" gives
    // [type "port", name "out"], and a node with neither gives an empty string.
    static uint32 const kLabelKeys[] = {OSTREL_KEY_TYPE, OSTREL_KEY_NAME};
    for (uint32 const key : kLabelKeys) {
        if (node.getValue(key, value) != OSTREL_OK)
            continue;
        label += label.empty() ? " [" : ", ";
        label += std::string(Ostrel::ItemUID::key2str(key)) + " \"" + escapeText(value, true) + "\"";
    }
    return label.empty() ? label : label + "]";
}

// The text is cleared on failure, so callers never see a stale value; any other item type, nodes
// included, returns false.
bool attributeText(GraphConfigItem& item, std::string& text)
{
    if (item.type == Ostrel::ITEM_INT_ATTRIBUTE) {
        int value = 0;
        if (item.getValue(value) == OSTREL_OK) {
            text = std::to_string(value);
            return true;
        }
    } else if (item.type == Ostrel::ITEM_STR_ATTRIBUTE) {
        std::string value;
        if (item.getValue(value) == OSTREL_OK) {
            text = "\"" + escapeText(value, true) + "\"";
            return true;
        }
    }
    text.clear();
    return false;
}

namespace {

/* The text after the indent and the key: a value or a node label. */
std::string itemText(GraphConfigItem& item, GraphConfigNode const* node)
{
    if (node)
        return nodeLabel(*node);
    std::string text;
    if (attributeText(item, text))
        return " = " + text + (item.type == Ostrel::ITEM_INT_ATTRIBUTE ? " (int)" : "");
    return " (item of type " + std::to_string(static_cast<int>(item.type)) + ")";
}

} // namespace

/* The walk keeps its own stack: a hostile document may nest deeper than
 * the call stack would allow. */
void printTree(GraphConfigNode const& root, std::FILE* out)
{
    struct Frame {
        GraphConfigNode const* node;
        GraphConfigNode::const_iterator next;
    };
    std::vector<Frame> stack{{&root, root.begin()}};
    std::string line;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // The frame of a finished node is popped, and the walk resumes at its parent's iterator.
        if (frame.next == frame.node->end()) {
            stack.pop_back();
            continue;
        }
        auto const key = frame.next->first;
        GraphConfigItem* const item = frame.next->second;
        // The iterator is advanced before a child frame may be pushed, so the parent resumes at
        // its next item.
        ++frame.next;
        if (!item)
            continue;
        auto const* child = item->type == Ostrel::ITEM_NODE ? dynamic_cast<GraphConfigNode const*>(item) : nullptr;

        // Two spaces per level, so the root's own items start at column 0.
        line.assign(2 * (stack.size() - 1), ' ');
        line += escapeText(Ostrel::ItemUID::key2str(key), false);
        line += itemText(*item, child);
        line += '\n';
        std::fputs(line.c_str(), out);

        if (child)
            stack.push_back({child, child->begin()}); /* invalidates `frame` */
    }
}

} // namespace ostrel_tool
