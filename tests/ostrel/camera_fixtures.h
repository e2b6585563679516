/* Result graphs built in code for the camera graph queries: nodes stored
 * under the key of their own name, ports with id, direction and peer path. */
#ifndef OSTREL_TESTS_CAMERA_FIXTURES_H
#define OSTREL_TESTS_CAMERA_FIXTURES_H

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "tree_fixtures.h"

/* The key of `text`, added to the key map when new (adding a text that is
 * already there would hand out a fresh number). */
inline uint32 keyOf(std::string const& text)
{
    uint32 const key = Ostrel::ItemUID::str2key(text);
    return key != 0 ? key : Ostrel::ItemUID::generateKey(text);
}

/* Nodes of a result graph sit under the key of their own name, which is
 * what lets a `peer` path such as "isa:out" be resolved from the root. */
inline Ostrel::GraphConfigNode* addNamed(Ostrel::GraphConfigNode& parent, std::string const& name,
                                         std::string const& type)
{
    Ostrel::GraphConfigNode* const node = addChild(parent, keyOf(name));
    node->addValue(OSTREL_KEY_NAME, name);
    if (!type.empty())
        node->addValue(OSTREL_KEY_TYPE, type);
    return node;
}

inline Ostrel::GraphConfigNode* addPort(Ostrel::GraphConfigNode& owner, std::string const& name, int id, int direction,
                                        std::string const& peer)
{
    Ostrel::GraphConfigNode* const port = addNamed(owner, name, "port");
    port->addValue(OSTREL_KEY_ID, id);
    port->addValue(OSTREL_KEY_DIRECTION, direction);
    if (!peer.empty())
        port->addValue(OSTREL_KEY_PEER, peer);
    return port;
}

/* Builds names into the process-wide key map; puts the map back after. */
class CameraGraphTestBase : public ::testing::Test {
protected:
    void SetUp() override { Ostrel::getOstrelKeys(savedKeys); }
    void TearDown() override
    {
        root.reset();
        Ostrel::copyOstrelKeys(savedKeys);
    }

    std::map<std::string, uint32> savedKeys;
    std::unique_ptr<Ostrel::GraphConfigNode> root{new Ostrel::GraphConfigNode()};
};

#endif
