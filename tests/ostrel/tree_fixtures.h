/* Small trees built in code for the tree tests. */
#ifndef OSTREL_TESTS_TREE_FIXTURES_H
#define OSTREL_TESTS_TREE_FIXTURES_H

#include <memory>
#include <string>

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

#endif
