/* Building result graphs from the settings and the descriptor. */
#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"
#include "watchdog.h"

using namespace Ostrel;

namespace {

/* Loads the two fixture files once per test and builds graphs from them. */
class ResultGraphTest : public ::testing::Test {
protected:
    // A fatal assertion here ends SetUp and gtest then skips the test body, while TearDown still
    // runs. That is why every pointer member starts as nullptr. Both files are parsed before
    // either is checked, and the manager only receives the trees once both are known to be
    // non-null.
    void SetUp() override
    {
        OstrelParser parser;
        parser.parseOstrelXmlFile(OSTREL_TEST_DATA_DIR "/result_descriptor.xml", &descriptor);
        parser.parseOstrelXmlFile(OSTREL_TEST_DATA_DIR "/result_settings.xml", &settings);
        ASSERT_NE(descriptor, nullptr);
        ASSERT_NE(settings, nullptr);
        manager.setGraphDescriptor(descriptor);
        manager.setGraphSettings(settings);
    }
    void TearDown() override
    {
        // The result graph is released through the manager's own destroyGraph rather than delete.
        // FailuresStillHandOutThePartialRoot shows that destroyGraph accepts null, so a test that
        // never built anything still tears down cleanly.
        GraphQueryManager::destroyGraph(result);
        delete descriptor;
        delete settings;
    }

    /* Builds the graph of the settings whose `key` is `key`. */
    ostrel_status_t build(int key)
    {
        // The query filters on the `key` item, e.g. key 4 becomes {"key", "4"}. Anything other
        // than exactly one match returns OSTREL_ERR_INTERNAL. No test expects that status, so a
        // fixture that matches zero or several settings shows up as a status mismatch instead of a
        // crash on found.front().
        std::vector<IGraphConfig*> found;
        EXPECT_EQ(manager.queryGraphs({{ItemUID("key"), std::to_string(key)}}, found, true), OSTREL_OK);
        if (found.size() != 1)
            return OSTREL_ERR_INTERNAL;
        // Each build releases the previous graph, so the repeated builds in the failure loop and
        // the later build(3) do not pile up graphs. Resetting result to nullptr makes the later
        // ASSERT_NE(result, nullptr) prove that createGraph itself set the root, even on failure,
        // rather than seeing a stale pointer.
        GraphQueryManager::destroyGraph(result);
        result = nullptr;
        return manager.createGraph(found.front(), &result);
    }

    // descriptor and settings are deleted by TearDown, and result is released through
    // destroyGraph. A test that deletes one of them early must null it, as
    // FullPipelineLinksMergesAndOverrides does, so TearDown does not delete it twice.
    IGraphConfig* descriptor = nullptr;
    IGraphConfig* settings = nullptr;
    IGraphConfig* result = nullptr;
    GraphQueryManager manager;
};

} // namespace

TEST_F(ResultGraphTest, FullPipelineLinksMergesAndOverrides)
{
    LogCapture log;
    ASSERT_EQ(build(1), OSTREL_OK);
    IGraphConfig const& graph = *result;
    EXPECT_EQ(intAt(graph, "key"), 1);
    // After the build the manager reports the key of the settings that were chosen, the same 1
    // that the graph's own `key` item holds.
    EXPECT_EQ(manager.getKey(), 1);
    EXPECT_EQ(intAt(graph, "graph:id"), 100);
    EXPECT_EQ(textAt(graph, "graph:version"), "1");

    /* Ports linked both ways. */
    EXPECT_EQ(peersAt(graph, "sensor:output"), std::vector<std::string>{"isa:input"});
    // Every link is checked from both ends, since a connection must appear on the sink port as
    // well as on the source port.
    EXPECT_EQ(peersAt(graph, "isa:input"), std::vector<std::string>{"sensor:output"});
    EXPECT_EQ(peersAt(graph, "isa:output"), std::vector<std::string>{"proc:input"});
    /* The settings redirect the processing output to another sink. */
    EXPECT_EQ(peersAt(graph, "proc:output"), std::vector<std::string>{"video"});
    EXPECT_EQ(peersAt(graph, "video"), std::vector<std::string>{"proc:output"});
    // The descriptor's connection to `preview` is replaced rather than added to, so the node does
    // not appear in the result at all.
    EXPECT_EQ(graph.getDescendantByString("preview"), nullptr);
    EXPECT_EQ(intAt(graph, "video:direction"), 0);
    EXPECT_EQ(intAt(graph, "video:stream_id"), 1) << "taken from the source node";

    /* The static connection feeds the statistics sink from the node. */
    EXPECT_EQ(peersAt(graph, "isa:stats"), std::vector<std::string>{"statistics"});
    EXPECT_EQ(intAt(graph, "statistics:direction"), 0);
    EXPECT_EQ(intAt(graph, "statistics:exec_ctx_id"), 0);

    /* Settings pushed along the links, the graph override applied last. */
    EXPECT_EQ(intAt(graph, "isa:input:width"), 4000);
    EXPECT_EQ(intAt(graph, "isa:output:width"), 1920);
    EXPECT_EQ(intAt(graph, "isa:output:height"), 720);
    EXPECT_EQ(intAt(graph, "proc:input:width"), 1280) << "overrides are applied after the push, not pushed";

    /* The derived node built from its template. */
    EXPECT_EQ(textAt(graph, "proc:type"), "program_group");
    EXPECT_EQ(textAt(graph, "proc:name"), "proc");
    EXPECT_EQ(textAt(graph, "proc:output:format"), "P010");
    EXPECT_EQ(intAt(graph, "proc:exec_ctx_id"), 1);

    /* Sensor mode 2 and the attributes of sensor_modes itself. */
    EXPECT_EQ(intAt(graph, "sensor:fps"), 30);
    EXPECT_EQ(textAt(graph, "sensor:sensor_name"), "demo_sensor");
    // Sensor mode 2 contributes fps and sensor_name, but its attributes do not replace the node's
    // own `name`.
    EXPECT_EQ(textAt(graph, "sensor:name"), "sensor") << "names are never overwritten";

    /* Nothing is shared with the input trees. */
    delete descriptor;
    descriptor = nullptr;
    EXPECT_EQ(intAt(graph, "isa:output:width"), 1920);
}

TEST_F(ResultGraphTest, TwoSinksOnOnePortAndASourceOtherThanTheSensor)
{
    LogCapture log;
    ASSERT_EQ(build(4), OSTREL_OK);
    // The two sinks on isa:output are listed in the order video, then preview. The second
    // connection is only logged at debug level, not refused.
    EXPECT_EQ(peersAt(*result, "isa:output"), (std::vector<std::string>{"video", "preview"}));
    EXPECT_TRUE(log.contains("already connected once to 'video'", VO_LOG_COMMON_DEBUG));
    EXPECT_EQ(intAt(*result, "preview:stream_id"), 7) << "a sink's own stream_id is kept";
    EXPECT_EQ(intAt(*result, "video:stream_id"), 0);
    // Settings key 4 has no sensor, so isa:input takes its 640 width from another source node.
    EXPECT_EQ(result->getDescendantByString("sensor"), nullptr);
    EXPECT_EQ(intAt(*result, "isa:input:width"), 640);
}

// Each case pairs a settings key with the status its build must return and a message its log must
// contain.
TEST_F(ResultGraphTest, FailuresStillHandOutThePartialRoot)
{
    struct {
        int key;
        ostrel_status_t status;
        const char* message;
        // clang-format off
    } const cases[] = {
        {2, OSTREL_ERR_GENERAL, "Sensor lacks mode_id. Failed to set sensor mode."},
        {3, OSTREL_ERR_DATA, "could not find graph with id 999 from graph descriptor"},
        {5, OSTREL_ERR_DATA, "Sensor Mode 9 not in the list of available modes"},
    };
    // clang-format on
    for (auto const& c : cases) {
        // A fresh LogCapture per case keeps an earlier case's message from satisfying a later
        // case's check.
        LogCapture log;
        EXPECT_EQ(build(c.key), c.status) << c.key;
        ASSERT_NE(result, nullptr) << c.key;
        // Even when the build fails, the partial root handed out already carries the requested
        // key.
        EXPECT_EQ(intAt(*result, "key"), c.key);
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
    /* The graph-id failure leaves nothing but the key. */
    build(3);
    EXPECT_EQ(result->getDescendantCount(), 1u);

    IGraphConfig* out = nullptr;
    // A null settings node or a null output pointer is refused with OSTREL_ERR_ARGUMENT before any
    // building.
    EXPECT_EQ(manager.createGraph(nullptr, &out), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(manager.createGraph(settings, nullptr), OSTREL_ERR_ARGUMENT);
    GraphQueryManager::destroyGraph(nullptr);
}

TEST_F(ResultGraphTest, MissingSensorModesIsAGeneralError)
{
    // removeDescendant is reached through a cast to GraphConfigNode. The settings are changed
    // after SetUp has handed them to the manager, so the build sees the tree without sensor_modes.
    static_cast<GraphConfigNode*>(settings)->removeDescendant(OSTREL_KEY_SENSOR_MODES);
    LogCapture log;
    EXPECT_EQ(build(1), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("Settings file is missing sensor_modes", VO_LOG_COMMON_WARNING));
}

namespace {

// The string is taken by value and passed as a mutable buffer with an explicit size, so the parser
// never needs a terminating zero. The returned unique_ptr owns the parsed tree and is null if the
// parser left `out` unset.
std::unique_ptr<IGraphConfig> parseText(std::string text)
{
    OstrelParser parser;
    IGraphConfig* out = nullptr;
    parser.parseOstrelXmlData(&text[0], text.size(), &out);
    return std::unique_ptr<IGraphConfig>(out);
}

} // namespace

/* A sink whose peer is itself, with an attribute and a port both named
 * `format`: the peer push merged the node into itself and never returned. */
TEST(ResultGraphPeerPush, NodeThatIsItsOwnPeerIsBuiltOnce)
{
    // `snk` names itself as its peer and has both an attribute and a port called `format`. This is
    // the shape the test needs: a node whose peer push targets the node itself.
    auto const descriptor = parseText("<graph_descriptor version='1'><nodes>"
                                      "<node name='cam' type='source'><port name='out' direction='1'/></node>"
                                      "<node name='snk' type='sink' direction='1' peer='snk' format='x'>"
                                      "<port name='in'/><port name='format'/></node>"
                                      "</nodes><graphs><graph id='1'>"
                                      "<connection source='cam:out' sink='snk:in'/>"
                                      "</graph></graphs></graph_descriptor>");
    auto const settings = parseText("<graph_settings version='1'>"
                                    "<settings key='1' id='1'><cam><out/></cam><snk/></settings>"
                                    "</graph_settings>");
    ASSERT_NE(descriptor, nullptr);
    ASSERT_NE(settings, nullptr);
    GraphQueryManager manager;
    manager.setGraphDescriptor(descriptor.get());
    manager.setGraphSettings(settings.get());
    // The single `settings` element of the settings tree is passed straight to createGraph,
    // without going through queryGraphs.
    IGraphConfig* const chosen = settings->getDescendant(OSTREL_KEY_SETTINGS);
    ASSERT_NE(chosen, nullptr);
    auto const build = [&](IGraphConfig** out) { return manager.createGraph(chosen, out); };

    // The first build runs inside finishesWithin with a limit of 5. Its graph is released inside
    // the lambda, so only the status leaves it.
    ASSERT_TRUE(finishesWithin(5, [&] {
        IGraphConfig* result = nullptr;
        ostrel_status_t const status = build(&result);
        GraphQueryManager::destroyGraph(result);
        return status == OSTREL_OK;
    }));
    IGraphConfig* raw = nullptr;
    // A second, unguarded build supplies the graph to inspect. It is owned by a unique_ptr, so the
    // checks below may stop early without leaking it.
    ASSERT_EQ(build(&raw), OSTREL_OK);
    std::unique_ptr<IGraphConfig> const result(raw);
    auto const* const sink = static_cast<GraphConfigNode const*>(result->getDescendantByString("snk"));
    ASSERT_NE(sink, nullptr);
    // Exactly two `format` items remain, the attribute and the port, so merging the node with
    // itself duplicated neither.
    EXPECT_EQ(sink->items().count(OSTREL_KEY_FORMAT), 2u) << "the attribute and the port, once each";
    EXPECT_EQ(sink->getDescendantCount(), 7u);
    EXPECT_EQ(textAt(*sink, "format"), "x");
    // The self-link is kept as the node's peer, while its `in` port is still linked both ways with
    // cam:out.
    EXPECT_EQ(peersAt(*result, "snk"), std::vector<std::string>{"snk"});
    EXPECT_EQ(peersAt(*result, "snk:in"), std::vector<std::string>{"cam:out"});
    EXPECT_EQ(peersAt(*result, "cam:out"), std::vector<std::string>{"snk:in"});
}
