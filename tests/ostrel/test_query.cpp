/* Subtree merging, peers, port pruning and the settings search. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"
#include "watchdog.h"

using namespace Ostrel;

namespace {

/* source {width 640, name "src", format "F", sink {format "S"}, options {}} */
std::unique_ptr<GraphConfigNode> makeSource()
{
    std::unique_ptr<GraphConfigNode> source(new GraphConfigNode());
    source->addValue(OSTREL_KEY_WIDTH, 640);
    source->addValue(OSTREL_KEY_NAME, std::string("src"));
    source->addValue(OSTREL_KEY_FORMAT, std::string("F"));
    addChild(*source, OSTREL_KEY_SINK)->addValue(OSTREL_KEY_FORMAT, std::string("S"));
    addChild(*source, OSTREL_KEY_OPTIONS)->addValue(OSTREL_KEY_VALUE, std::string("from-source"));
    return source;
}

} // namespace

TEST(Merge, FlagsDecideWhatIsCopiedAndOverwritten)
{
    struct {
        signed char flags;
        int width;
        const char* name;
        const char* sinkFormat; /* sink copied in when the target lacks it */
        const char* optionsValue;
        // clang-format off
    } const cases[] = {
        {9, 640, "dst", "S", "<missing>"},
        {8, 640, "dst", "<missing>", "<missing>"},
        {1, 320, "dst", "S", "<missing>"},
        {0, 320, "dst", "<missing>", "<missing>"},
    };
    // clang-format on
    for (auto const& c : cases) {
        auto source = makeSource();
        GraphConfigNode target;
        target.addValue(OSTREL_KEY_WIDTH, 320);
        target.addValue(OSTREL_KEY_NAME, std::string("dst"));
        addChild(target, OSTREL_KEY_OPTIONS);
        ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(&target, source.get(), c.flags), OSTREL_OK);
        EXPECT_EQ(intAt(target, "width"), c.width) << int(c.flags);
        EXPECT_EQ(textAt(target, "name"), c.name) << int(c.flags);
        EXPECT_EQ(textAt(target, "format"), "F") << "missing attributes are always added";
        EXPECT_EQ(textAt(target, "sink:format"), c.sinkFormat) << int(c.flags);
        EXPECT_EQ(textAt(target, "options:value"), c.optionsValue) << "options never merge into options";
    }
    GraphConfigNode empty;
    EXPECT_EQ(GraphQueryUtils::addDescendantsFromNode(nullptr, &empty, 9), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(GraphQueryUtils::addDescendantsFromNode(&empty, nullptr, 9), OSTREL_ERR_ARGUMENT);
}

TEST(Merge, OverwriteRecursesAndKeepsKindsAndProtectedKeys)
{
    auto source = makeSource();
    GraphConfigNode* const sink = source->getDescendant(OSTREL_KEY_SINK)
                                      ? static_cast<GraphConfigNode*>(source->getDescendant(OSTREL_KEY_SINK))
                                      : nullptr;
    ASSERT_NE(sink, nullptr);
    sink->addValue(OSTREL_KEY_TYPE, std::string("sink"));
    sink->addValue(OSTREL_KEY_HEIGHT, 480);
    GraphConfigNode target;
    GraphConfigNode* const targetSink = addChild(target, OSTREL_KEY_SINK);
    targetSink->addValue(OSTREL_KEY_FORMAT, std::string("T"));
    targetSink->addValue(OSTREL_KEY_TYPE, std::string("port"));
    targetSink->addValue(OSTREL_KEY_HEIGHT, std::string("text height"));
    /* An attribute of the source where the target holds a node. */
    addChild(target, OSTREL_KEY_FORMAT);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(&target, source.get(), 8), OSTREL_OK);
    EXPECT_EQ(textAt(target, "sink:format"), "S");
    EXPECT_EQ(textAt(target, "sink:type"), "port");
    EXPECT_EQ(textAt(target, "sink:height"), "text height") << "a kind mismatch leaves it";
    EXPECT_NE(target.getDescendant(OSTREL_KEY_FORMAT), nullptr);
}

TEST(Merge, PushAlongOutputPortToItsPeer)
{
    /* root: isa {output port (direction 1, peer "csi_be:input")}, csi_be
     * {input port (type port, format OLD)}, sink node (type sink). */
    GraphConfigNode root;
    GraphConfigNode* const isa = addChild(root, OSTREL_KEY_PIPELINE);
    GraphConfigNode* const output = addChild(*isa, OSTREL_KEY_OUTPUT);
    output->addValue(OSTREL_KEY_DIRECTION, 1);
    output->addValue(OSTREL_KEY_PEER, std::string("csi_be:input"));
    GraphConfigNode* const input = addChild(*addChild(root, OSTREL_KEY_CSI_BE), OSTREL_KEY_INPUT);
    input->addValue(OSTREL_KEY_TYPE, std::string("port"));
    input->addValue(OSTREL_KEY_FORMAT, std::string("OLD"));
    input->addValue(OSTREL_KEY_DIRECTION, 0);

    GraphConfigNode settings;
    settings.addValue(OSTREL_KEY_FORMAT, std::string("NEW"));
    settings.addValue(OSTREL_KEY_WIDTH, 64);
    settings.addValue(OSTREL_KEY_DIRECTION, 1);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(output, &settings, 13), OSTREL_OK);
    EXPECT_EQ(textAt(*input, "format"), "NEW");
    EXPECT_EQ(intAt(*input, "width"), 64);
    EXPECT_EQ(intAt(*input, "direction"), 0) << "protected";

    /* A virtual sink only receives what it lacks. */
    GraphConfigNode* const sink = addChild(root, OSTREL_KEY_SINK);
    sink->addValue(OSTREL_KEY_TYPE, std::string("sink"));
    sink->addValue(OSTREL_KEY_FORMAT, std::string("SINKFMT"));
    output->removeDescendant(OSTREL_KEY_PEER);
    output->addValue(OSTREL_KEY_PEER, std::string("sink"));
    settings.removeDescendant(OSTREL_KEY_WIDTH);
    settings.addValue(OSTREL_KEY_WIDTH, 32);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(output, &settings, 13), OSTREL_OK);
    EXPECT_EQ(textAt(*sink, "format"), "SINKFMT");
    EXPECT_EQ(intAt(*sink, "width"), 32);
}

/* Merges that insert into the container they walk: each used to copy its
 * own copies without end. */
TEST(Merge, SourceThatTheMergeWritesIntoIsReadAsItWas)
{
    /* A node holding an attribute and a node under one key: the node is
     * missing as far as getDescendant can see, so a walk over the node
     * itself would copy it again and again. */
    for (signed char const flags : {1, 9, 13}) {
        GraphConfigNode node;
        node.addValue(OSTREL_KEY_FORMAT, std::string("x"));
        addChild(node, OSTREL_KEY_FORMAT);
        auto const merge = [&] { return GraphQueryUtils::addDescendantsFromNode(&node, &node, flags); };
        ASSERT_TRUE(finishesWithin(5, [&] { return merge() == OSTREL_OK; })) << int(flags);
        ASSERT_EQ(merge(), OSTREL_OK);
        EXPECT_EQ(node.getDescendantCount(), 2u) << int(flags);
    }

    /* root: pipeline { format { direction 1, peer "sink", format {} } },
     *       sink { type sink, format "attr", format {} }.
     * Merging sink into pipeline reaches pipeline:format, whose push hands
     * its inner format node on to sink, the source being walked. */
    GraphConfigNode root;
    GraphConfigNode* const port = addChild(*addChild(root, OSTREL_KEY_PIPELINE), OSTREL_KEY_FORMAT);
    port->addValue(OSTREL_KEY_DIRECTION, 1);
    port->addValue(OSTREL_KEY_PEER, std::string("sink"));
    addChild(*port, OSTREL_KEY_FORMAT);
    GraphConfigNode* const sink = addChild(root, OSTREL_KEY_SINK);
    sink->addValue(OSTREL_KEY_TYPE, std::string("sink"));
    sink->addValue(OSTREL_KEY_FORMAT, std::string("attr"));
    addChild(*sink, OSTREL_KEY_FORMAT);
    auto* const pipeline = static_cast<GraphConfigNode*>(root.getDescendant(OSTREL_KEY_PIPELINE));
    auto const merge = [&] { return GraphQueryUtils::addDescendantsFromNode(pipeline, sink, 13); };
    ASSERT_TRUE(finishesWithin(5, [&] { return merge() == OSTREL_OK; }));
    ASSERT_EQ(merge(), OSTREL_OK);
    EXPECT_EQ(sink->items().count(OSTREL_KEY_FORMAT), 3u) << "the attribute, its own node and one pushed copy";
    EXPECT_EQ(intAt(*sink, "direction"), 1) << "what the push adds still arrives";

    /* The root merged into its own child: the child receives a copy of
     * itself as it was before the merge, once. */
    GraphConfigNode tree;
    GraphConfigNode* const child = addChild(tree, OSTREL_KEY_PIPELINE);
    child->addValue(OSTREL_KEY_WIDTH, 64);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(child, &tree, 9), OSTREL_OK);
    EXPECT_EQ(intAt(tree, "pipeline:pipeline:width"), 64);
    EXPECT_EQ(tree.getDescendantByString("pipeline:pipeline:pipeline"), nullptr);
    EXPECT_EQ(child->getDescendantCount(), 2u);

    /* A child merged into its root: the merge writes into the child (the
     * root's pipeline is the child itself) while walking it, and must not
     * pass on what it wrote there. */
    GraphConfigNode outer;
    GraphConfigNode* const inner = addChild(outer, OSTREL_KEY_PIPELINE);
    inner->addValue(OSTREL_KEY_WIDTH, 64);
    addChild(*inner, OSTREL_KEY_PIPELINE)->addValue(OSTREL_KEY_HEIGHT, 8);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(&outer, inner, 9), OSTREL_OK);
    EXPECT_EQ(intAt(outer, "width"), 64);
    EXPECT_EQ(intAt(outer, "pipeline:height"), 8);
    EXPECT_FALSE(outer.hasItem(OSTREL_KEY_HEIGHT)) << "the height arrived in the source during the walk";

    /* Two ports side by side, no hook: the source is read live, and the
     * target gets exactly its missing items. */
    GraphConfigNode pair;
    GraphConfigNode* const left = addChild(pair, OSTREL_KEY_INPUT);
    left->addValue(OSTREL_KEY_WIDTH, 640);
    addChild(*left, OSTREL_KEY_FORMAT)->addValue(OSTREL_KEY_BPP, 10);
    GraphConfigNode* const right = addChild(pair, OSTREL_KEY_OUTPUT);
    right->addValue(OSTREL_KEY_WIDTH, 320);
    ASSERT_EQ(GraphQueryUtils::addDescendantsFromNode(right, left, 1), OSTREL_OK);
    EXPECT_EQ(intAt(*right, "width"), 320);
    EXPECT_EQ(intAt(*right, "format:bpp"), 10);
    EXPECT_EQ(left->getDescendantCount(), 2u);
}

TEST(Peer, LooksUpNodeOrNodeAndPortBelowTheRoot)
{
    GraphConfigNode root;
    GraphConfigNode* const isa = addChild(root, OSTREL_KEY_PIPELINE);
    GraphConfigNode* const port1 = addChild(*isa, OSTREL_KEY_INPUT);
    GraphConfigNode* const from = addChild(*addChild(root, OSTREL_KEY_SENSOR), OSTREL_KEY_OUTPUT);
    struct {
        const char* peer;
        GraphConfigNode* expected;
        // clang-format off
    } const cases[] = {
        {"pipeline:input", port1}, {"pipeline", isa},     {"nope:input", nullptr},
        {"pipeline:nope", nullptr}, {"", nullptr},        {"pipeline:input:x", nullptr},
    };
    // clang-format on
    for (auto const& c : cases) {
        from->removeDescendant(OSTREL_KEY_PEER);
        from->addValue(OSTREL_KEY_PEER, std::string(c.peer));
        EXPECT_EQ(GraphQueryUtils::getPortPeer(from), c.expected) << c.peer;
    }
    from->removeDescendant(OSTREL_KEY_PEER);
    EXPECT_EQ(GraphQueryUtils::getPortPeer(from), nullptr);
}

TEST(DisableNode, CreatesOrZeroesEnabled)
{
    GraphConfigNode fresh;
    EXPECT_EQ(GraphQueryUtils::disableNode(&fresh), OSTREL_OK);
    EXPECT_EQ(intAt(fresh, "enabled"), 0);
    GraphConfigNode on;
    on.addValue(OSTREL_KEY_ENABLED, 1);
    EXPECT_EQ(GraphQueryUtils::disableNode(&on), OSTREL_OK);
    EXPECT_EQ(intAt(on, "enabled"), 0);
    GraphConfigNode text;
    text.addValue(OSTREL_KEY_ENABLED, std::string("yes"));
    EXPECT_EQ(GraphQueryUtils::disableNode(&text), OSTREL_OK);
    EXPECT_EQ(textAt(text, "enabled"), "yes");
}

namespace {

/* settings root (version 1.4) with settings nodes {key, id, optional
 * sensor:mode_id} in file order. */
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        descriptor.addValue(OSTREL_KEY_VERSION, std::string("1"));
        settings.addValue(OSTREL_KEY_VERSION, std::string("1.4"));
        addSettings(1, 100, -1);
        addSettings(3, 101, 2);
        addSettings(3, 102, -1);
        manager.setGraphDescriptor(&descriptor);
        manager.setGraphSettings(&settings);
    }

    void addSettings(int key, int id, int modeId)
    {
        GraphConfigNode* const node = addChild(settings, OSTREL_KEY_SETTINGS);
        node->addValue(OSTREL_KEY_KEY, key);
        node->addValue(OSTREL_KEY_ID, id);
        if (modeId >= 0)
            addChild(*node, OSTREL_KEY_SENSOR)->addValue(OSTREL_KEY_MODE_ID, modeId);
    }

    std::vector<int> ids(std::vector<IGraphConfig*> const& results)
    {
        std::vector<int> out;
        for (auto* node : results)
            out.push_back(intAt(*node, "id"));
        return out;
    }

    GraphConfigNode descriptor;
    GraphConfigNode settings;
    GraphQueryManager manager;
};

} // namespace

TEST_F(SearchTest, StrictAndLooseMatching)
{
    struct {
        std::map<ItemUID, std::string> items;
        bool strict;
        std::vector<int> ids;
        // clang-format off
    } const cases[] = {
        {{{ItemUID("key"), "3"}}, false, {101, 102}},
        {{{ItemUID("key"), "3"}, {ItemUID("sensor:mode_id"), "2"}}, true, {101}},
        {{{ItemUID("key"), "3"}, {ItemUID("sensor:mode_id"), "2"}}, false, {101, 102}},
        {{{ItemUID("key"), "1"}, {ItemUID("sensor:mode_id"), "2"}}, false, {100, 101}},
        {{{ItemUID("key"), "03"}}, false, {}},
        {{{ItemUID("sensor:mode_id"), ""}}, false, {}},
        {{{ItemUID("fps"), ""}}, false, {}},
        /* Entries in ItemUID order: sensor:mode_id, then id, then key. A
         * search decides as soon as one entry settles it, and not before. */
        {{{ItemUID("key"), "1"}, {ItemUID("sensor:mode_id"), "2"}}, true, {}},
        {{{ItemUID("sensor:mode_id"), "2"}, {ItemUID("id"), "101"}, {ItemUID("key"), "1"}}, true, {}},
        {{{ItemUID("sensor:mode_id"), "2"}, {ItemUID("id"), "101"}, {ItemUID("key"), "3"}}, true, {101}},
        {{{ItemUID("id"), "101"}, {ItemUID("key"), "1"}}, false, {100, 101}},
        /* A node first under the key reads as nothing. */
        {{{ItemUID("key"), "3"}, {ItemUID("sensor"), "x"}}, false, {101, 102}},
        {{{ItemUID("key"), "3"}, {ItemUID("sensor"), "x"}}, true, {}},
    };
    // clang-format on
    for (auto const& c : cases) {
        std::vector<IGraphConfig*> results;
        ostrel_status_t const status = manager.queryGraphs(c.items, results, c.strict);
        EXPECT_EQ(ids(results), c.ids);
        EXPECT_EQ(status, c.ids.empty() ? OSTREL_ERR_GENERAL : OSTREL_OK);
    }
}

TEST_F(SearchTest, EmptyPathIsAnUnsatisfiedEntry)
{
    std::map<ItemUID, std::string> const items = {{ItemUID(), "x"}, {ItemUID("key"), "3"}};
    struct {
        bool strict;
        unsigned short count; /* for the settings node whose key is 3 */
        std::vector<int> ids;
        // clang-format off
    } const cases[] = {
        {true, 0, {}},          /* the empty path, first in map order, ends the walk */
        {false, 1, {101, 102}}, /* passed over, the key still counts */
    };
    // clang-format on
    for (auto const& c : cases) {
        std::vector<IGraphConfig*> results;
        manager.queryGraphs(items, results, c.strict);
        EXPECT_EQ(ids(results), c.ids) << c.strict;
        /* The search also sets the mode the count below runs in. */
        std::vector<IGraphConfig*> three;
        ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), "3"}}, three, c.strict), OSTREL_OK);
        unsigned short count = 0;
        manager.goThroughSearchItems(items, three.front(), count);
        EXPECT_EQ(count, c.count) << c.strict;
    }
}

TEST_F(SearchTest, ResultsAccumulateAndCandidatesKeepTheirOrder)
{
    std::vector<IGraphConfig*> results;
    ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), "1"}}, results, true), OSTREL_OK);
    ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), "3"}}, results, true), OSTREL_OK);
    EXPECT_EQ(ids(results), (std::vector<int>{100, 101, 102}));

    std::vector<IGraphConfig*> const candidates = {results[2], results[0], results[1]};
    std::vector<IGraphConfig*> narrowed;
    ASSERT_EQ(
        manager.queryGraphs({{ItemUID("key"), "1"}, {ItemUID("sensor:mode_id"), "2"}}, candidates, narrowed, false),
        OSTREL_OK);
    EXPECT_EQ(ids(narrowed), (std::vector<int>{100, 101}));
    narrowed.clear();
    ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), "3"}}, candidates, narrowed, false), OSTREL_OK);
    EXPECT_EQ(ids(narrowed), (std::vector<int>{102, 101}));
}

TEST_F(SearchTest, VersionsOnlyWarnAndMissingRootsFail)
{
    struct {
        const char* settingsVersion;
        bool warns;
    } const cases[] = {{"1.4", false}, {"1", false}, {"2.0", true}, {"10.1", true}, {"", true}};
    for (auto const& c : cases) {
        settings.removeDescendant(OSTREL_KEY_VERSION);
        if (*c.settingsVersion)
            settings.addValue(OSTREL_KEY_VERSION, std::string(c.settingsVersion));
        LogCapture log;
        std::vector<IGraphConfig*> results;
        EXPECT_EQ(manager.queryGraphs({{ItemUID("key"), "1"}}, results), OSTREL_OK) << c.settingsVersion;
        EXPECT_EQ(log.contains("version is not matching graph descriptor(1)", VO_LOG_COMMON_WARNING), c.warns)
            << c.settingsVersion;
    }
    LogCapture log;
    GraphQueryManager empty;
    std::vector<IGraphConfig*> results;
    EXPECT_EQ(empty.validateSettingsAgainstDescriptor(), OSTREL_ERR_DATA);
    EXPECT_EQ(empty.queryGraphs({{ItemUID("key"), "1"}}, results), OSTREL_ERR_DATA);
    EXPECT_EQ(empty.queryGraphs({{ItemUID("key"), "1"}}, results, results), OSTREL_ERR_DATA);
    EXPECT_FALSE(log.contains("No settings matching the query found"));
}

TEST(DisableUnusedPorts, TurnsOffPixelPortsWithoutALivePeer)
{
    /* root: pipeline { ports }, sink { input (enabled 1) }, scaler { input (enabled 0) } */
    GraphConfigNode root;
    GraphConfigNode* const pipeline = addChild(root, OSTREL_KEY_PIPELINE);
    GraphConfigNode* const liveSink = addChild(*addChild(root, OSTREL_KEY_SINK), OSTREL_KEY_INPUT);
    liveSink->addValue(OSTREL_KEY_ENABLED, 1);
    GraphConfigNode* const deadInput = addChild(*addChild(root, OSTREL_KEY_SCALER), OSTREL_KEY_INPUT);
    deadInput->addValue(OSTREL_KEY_ENABLED, 0);

    struct Case {
        uint32 key;
        const char* peer; /* null: no peer */
        const char* contentType;
        int isPrivate;
        int expectedEnabled; /* -12345: no `enabled` written */
        // clang-format off
    } const cases[] = {
        {OSTREL_KEY_OUTPUT, nullptr, nullptr, 0, 0},             /* no peer */
        {OSTREL_KEY_DEMUX, "sink:input", nullptr, 0, -12345},    /* live peer */
        {OSTREL_KEY_MUX, "scaler:input", nullptr, 0, 0},         /* disabled peer */
        {OSTREL_KEY_SPLIT, nullptr, nullptr, 1, -12345},         /* private */
        {OSTREL_KEY_SOURCE, nullptr, "metadata", 0, -12345},     /* not pixels */
        {OSTREL_KEY_FLOW, "nowhere:input", "pixel_data", 0, 0},  /* unresolvable peer */
    };
    // clang-format on
    for (auto const& c : cases) {
        GraphConfigNode* const port = addChild(*pipeline, c.key);
        port->addValue(OSTREL_KEY_TYPE, std::string("port"));
        if (c.peer)
            port->addValue(OSTREL_KEY_PEER, std::string(c.peer));
        if (c.contentType)
            port->addValue(OSTREL_KEY_CONTENT_TYPE, std::string(c.contentType));
        if (c.isPrivate)
            port->addValue(OSTREL_KEY_PRIVATE, c.isPrivate);
    }
    LogCapture log;
    GraphQueryUtils::disableUnusedPorts(&root);
    for (auto const& c : cases)
        EXPECT_EQ(intAt(*pipeline, ItemUID::key2str(c.key) + std::string(":enabled")), c.expectedEnabled)
            << ItemUID::key2str(c.key);
    EXPECT_TRUE(log.contains("port output has no peer, disabling it.", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("peer disabled, disabling port mux", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("disableUnusedPorts done!", VO_LOG_COMMON_DEBUG));
    EXPECT_EQ(intAt(root, "sink:input:enabled"), 1) << "ports of nodes are looked at by type only";
}
