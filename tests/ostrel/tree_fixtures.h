/* Small trees built in code for the tree tests. */
#ifndef OSTREL_TESTS_TREE_FIXTURES_H
#define OSTREL_TESTS_TREE_FIXTURES_H

#include <memory>
#include <string>
#include <vector>

#include <ostrel/ostrel.h>

/* A new child node inserted under `key`; returns the child. */
inline Ostrel::GraphConfigNode* addChild(Ostrel::GraphConfigNode& parent, uint32 key)
{
    auto* child = new Ostrel::GraphConfigNode();
    parent.insertDescendant(child, key);
    return child;
}

/* A program-group node `pgName` holding one port `portName` (type port),
 * as a descriptor stores them. Returns the port through `port`. */
inline std::unique_ptr<Ostrel::GraphConfigNode> makeOwnedPort(std::string const& pgName, std::string const& portName,
                                                              Ostrel::GraphConfigNode** port)
{
    std::unique_ptr<Ostrel::GraphConfigNode> owner(new Ostrel::GraphConfigNode());
    owner->addValue(OSTREL_KEY_NAME, pgName);
    owner->addValue(OSTREL_KEY_TYPE, std::string("program_group"));
    *port = addChild(*owner, OSTREL_KEY_PORT);
    (*port)->addValue(OSTREL_KEY_NAME, portName);
    (*port)->addValue(OSTREL_KEY_TYPE, std::string("port"));
    return owner;
}

/* What a missing or unreadable value reads as in the helpers below. */
constexpr int kMissingInt = -12345;

/* The integer at a ':' path below `node`, or kMissingInt. */
inline int intAt(Ostrel::IGraphConfig const& node, std::string const& path)
{
    int value = kMissingInt;
    return node.getValue(Ostrel::ItemUID(path), value) == OSTREL_OK ? value : kMissingInt;
}

/* The text at a ':' path below `node`, or "<missing>". */
inline std::string textAt(Ostrel::IGraphConfig const& node, std::string const& path)
{
    std::string value;
    return node.getValue(Ostrel::ItemUID(path), value) == OSTREL_OK ? value : "<missing>";
}

/* Every `peer` text of the node at `path`, in order; one "<no node PATH>"
 * entry when there is no such node, so that a failure names it. */
inline std::vector<std::string> peersAt(Ostrel::IGraphConfig const& root, std::string const& path)
{
    auto const* node = static_cast<Ostrel::GraphConfigNode const*>(root.getDescendantByString(path));
    if (!node)
        return {"<no node " + path + ">"};
    std::vector<std::string> peers;
    auto const range = node->items().equal_range(OSTREL_KEY_PEER);
    for (auto it = range.first; it != range.second; ++it) {
        std::string text;
        it->second->getValue(text);
        peers.push_back(text);
    }
    return peers;
}

#endif
