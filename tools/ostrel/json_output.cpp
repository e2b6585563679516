/*
 * Shared pieces of every --json output: dumping a document, quoting a text, turning an attribute
 * or a library message into Json, and streaming a whole tree. Every dump goes through the same
 * replace handler, so bytes that are not UTF-8 become U+FFFD instead of stopping the dump.
 * printTreeJson writes straight to stdout with its own stack instead of building a Json value, and
 * it reuses attributeJson and jsonString for each line.
 */
#include "json_output.h"

#include <cstdio>
#include <vector>

namespace ostrel_tool {

using Ostrel::GraphConfigItem;
using Ostrel::GraphConfigNode;

namespace {

/* Graph files may hold any bytes; a JSON reader must get valid UTF-8. */
constexpr auto kInvalidUtf8 = Json::error_handler_t::replace;

} // namespace

void printJson(Json const& document)
{
    // Indent 2 with ensure_ascii off, so valid UTF-8 passes through unescaped.
    std::string const text = document.dump(2, ' ', false, kInvalidUtf8);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
}

// Indent -1 gives the compact form, quotes included.
std::string jsonString(std::string const& text) { return Json(text).dump(-1, ' ', false, kInvalidUtf8); }

Json attributeJson(GraphConfigItem& item)
{
    if (item.type == Ostrel::ITEM_INT_ATTRIBUTE) {
        int value = 0;
        if (item.getValue(value) == OSTREL_OK)
            return value;
    } else if (item.type == Ostrel::ITEM_STR_ATTRIBUTE) {
        std::string value;
        if (item.getValue(value) == OSTREL_OK)
            return value;
    }
    // Node items, attributes of other types and values the library will not read all give null.
    return nullptr;
}

Json messageJson(LibraryMessages::Message const& message)
{
    return Json{{"level", levelName(message.level)}, {"tag", message.tag}, {"text", message.text}};
}

void printTreeJson(GraphConfigNode const& root, size_t indent)
{
    // Each frame holds a node, its next entry and whether it has printed an item yet, replacing
    // recursion.
    struct Frame {
        GraphConfigNode const* node;
        GraphConfigNode::const_iterator next;
        bool first;
    };
    std::vector<Frame> stack{{&root, root.begin(), true}};
    std::string line;
    std::fputs("[", stdout);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        size_t const depth = stack.size() - 1;
        // An exhausted frame closes its array. When a parent remains, it also closes the {"key":
        // ..., "items": [ object that opened it.
        if (frame.next == frame.node->end()) {
            /* An empty array closes on its own line too; simple beats pretty. */
            bool const wasEmpty = frame.first;
            stack.pop_back();
            // The closing bracket sits two columns left of its items, clamped at 0 for small
            // indents.
            size_t const column = indent + 2 * depth >= 2 ? indent + 2 * depth - 2 : 0;
            line = wasEmpty ? "]" : "\n" + std::string(column, ' ') + "]";
            if (!stack.empty())
                line += "}";
            std::fputs(line.c_str(), stdout);
            continue;
        }
        auto const key = frame.next->first;
        GraphConfigItem* const item = frame.next->second;
        ++frame.next;
        // Null entries print nothing and leave `first` untouched, so the comma placement stays
        // right.
        if (!item)
            continue;
        line = frame.first ? "\n" : ",\n";
        frame.first = false;
        line += std::string(indent + 2 * depth, ' ');
        line += "{\"key\": " + jsonString(Ostrel::ItemUID::key2str(key));
        // Only an ITEM_NODE that really is a GraphConfigNode is descended into; anything else
        // prints as a value.
        auto const* child = item->type == Ostrel::ITEM_NODE ? dynamic_cast<GraphConfigNode const*>(item) : nullptr;
        if (child) {
            line += ", \"items\": [";
            std::fputs(line.c_str(), stdout);
            stack.push_back({child, child->begin(), true}); /* invalidates `frame` */
            continue;
        }
        line += ", \"value\": " + attributeJson(*item).dump(-1, ' ', false, kInvalidUtf8) + "}";
        std::fputs(line.c_str(), stdout);
    }
}

} // namespace ostrel_tool
