/* Simulation utilities on the bundled graph descriptor and on small trees:
 * settings copies, integer attributes, kernel look-ups, the program groups
 * and kernels of one descriptor graph, mux configurations, and the refusal
 * of null arguments. */
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"
#include "tree_fixtures.h"

namespace {

using namespace Ostrel;
using KernelInfo = VornTamsuSimUtils::KernelInfo;

// Parses a file from OSTREL_SAMPLE_DATA_DIR and hands the resulting tree to the caller. `root`
// starts null, so if the parser sets nothing the result is an empty pointer, which every caller
// checks with ASSERT_NE.
std::unique_ptr<IGraphConfig> loadSample(const char* file)
{
    IGraphConfig* root = nullptr;
    OstrelParser parser;
    parser.parseOstrelXmlFile((std::string(OSTREL_SAMPLE_DATA_DIR "/") + file).c_str(), &root);
    return std::unique_ptr<IGraphConfig>(root);
}

// Turns a set of node pointers into the set of their `name` texts, so the test can compare results
// by content. Two nodes with the same name collapse into one entry.
std::set<std::string> namesOf(std::set<IGraphConfig*> const& nodes)
{
    std::set<std::string> names;
    for (IGraphConfig* node : nodes)
        names.insert(textAt(*node, "name"));
    return names;
}

/* name:pal_uuid, sorted: the order between program groups is not defined. */
std::vector<std::string> sortedKernels(std::vector<KernelInfo> const& kernels)
{
    std::vector<std::string> list;
    for (KernelInfo const& kernel : kernels)
        list.push_back(kernel.name + ":" + std::to_string(kernel.palUuid));
    std::sort(list.begin(), list.end());
    return list;
}

// Each test gets its own freshly loaded descriptor. Changes that one test makes, such as the graph
// overrides below, therefore never reach another test.
class SimUtilsOnSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDescriptor = loadSample("graph_descriptor.xml");
        // A fatal failure in SetUp skips the test body, so mDescriptor is non-null in every test
        // of this fixture.
        ASSERT_NE(mDescriptor, nullptr);
    }
    std::unique_ptr<IGraphConfig> mDescriptor;
};

TEST_F(SimUtilsOnSample, ProgramGroupsOfOneGraph)
{
    /* Graph 100 runs sensor -> csi_be -> isys -> bayer_pg -> yuv_pg and
     * virtual sinks; only the program groups count. yuv_pg is an instance of
     * a base node: in the descriptor as loaded it has no ports yet, so the
     * connections into it find no end. */
    std::set<IGraphConfig*> pgs;
    ASSERT_EQ(VornTamsuSimUtils::getPgsInGraph(mDescriptor.get(), 100, pgs), OSTREL_OK);
    EXPECT_EQ(namesOf(pgs), std::set<std::string>({"isys", "bayer_pg"}));

    /* Graph 103 starts from memory straight into the Bayer group. */
    pgs.clear();
    ASSERT_EQ(VornTamsuSimUtils::getPgsInGraph(mDescriptor.get(), 103, pgs), OSTREL_OK);
    EXPECT_EQ(namesOf(pgs), std::set<std::string>({"bayer_pg"}));

    LogCapture log;
    pgs.clear();
    // An unknown graph id returns OSTREL_ERR_NO_ENTRY and leaves the set empty. It logs only at
    // warning level, unlike the refused descriptor shapes further down, which log errors.
    EXPECT_EQ(VornTamsuSimUtils::getPgsInGraph(mDescriptor.get(), 999, pgs), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(pgs.empty());
    EXPECT_TRUE(log.contains("Graph id 999 not found", VO_LOG_COMMON_WARNING));
}

TEST_F(SimUtilsOnSample, TheGraphsOverridesChangeTheDescriptor)
{
    /* Graph 100 switches temporal noise reduction off in yuv_pg. */
    ASSERT_NE(intAt(*mDescriptor, "nodes:yuv_pg:tnr"), 0);
    std::set<IGraphConfig*> pgs;
    // The check before this call makes sure tnr starts non-zero. Any zero read afterwards can then
    // only come from graph 100 being applied during this call.
    ASSERT_EQ(VornTamsuSimUtils::getPgsInGraph(mDescriptor->getDescendant(OSTREL_KEY_NODES), 100, pgs), OSTREL_OK)
        << "any node of the descriptor leads to its root";
    // getPgsInGraph does not leave the descriptor as it was. Afterwards the descriptor itself
    // holds graph 100's value for yuv_pg:tnr, and any later user of the same tree sees that value.
    EXPECT_EQ(intAt(*mDescriptor, "nodes:yuv_pg:tnr"), 0);
}

TEST_F(SimUtilsOnSample, KernelsOfAStream)
{
    std::vector<KernelInfo> kernels;
    ASSERT_EQ(VornTamsuSimUtils::getKernelList(mDescriptor.get(), 100, 1, kernels), OSTREL_OK);
    /* Within one program group the kernels keep their order. */
    std::vector<std::string> names;
    for (KernelInfo const& kernel : kernels)
        names.push_back(kernel.name + ":" + std::to_string(kernel.palUuid));
    EXPECT_EQ(names, std::vector<std::string>({"bl_correction:2101", "lens_shading:2102", "demosaic:2103",
                                               "colour_matrix:2104", "awb_grid:2105"}));

    kernels.clear();
    // Stream 0 gives the two isys kernels. The expected list is in text order, so
    // "isys_ae_hist:1102" comes before "isys_crop:1101" even though its uuid is larger.
    ASSERT_EQ(VornTamsuSimUtils::getKernelList(mDescriptor.get(), 100, 0, kernels), OSTREL_OK);
    EXPECT_EQ(sortedKernels(kernels), std::vector<std::string>({"isys_ae_hist:1102", "isys_crop:1101"}));

    LogCapture log;
    kernels.clear();
    // For an unknown graph, the failed program-group look-up comes back as OSTREL_ERR_NO_ENTRY.
    // The output vector stays empty, and this path logs at error level.
    EXPECT_EQ(VornTamsuSimUtils::getKernelList(mDescriptor.get(), 999, 1, kernels), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(kernels.empty());
    EXPECT_TRUE(log.contains("Error retrieving pg from graph info!", VO_LOG_COMMON_ERROR));
}

TEST_F(SimUtilsOnSample, KernelPalUuidInAResultGraph)
{
    // Builds a result graph in four steps: load the settings, give the manager both trees, query
    // the settings whose key is "1", then create a graph from the first match.
    std::unique_ptr<IGraphConfig> const settings = loadSample("graph_settings.xml");
    ASSERT_NE(settings, nullptr);
    GraphQueryManager manager;
    manager.setGraphDescriptor(mDescriptor.get());
    manager.setGraphSettings(settings.get());
    std::vector<IGraphConfig*> found;
    ASSERT_EQ(manager.queryGraphs({{ItemUID("key"), "1"}}, found, true), OSTREL_OK);
    IGraphConfig* raw = nullptr;
    ASSERT_EQ(manager.createGraph(found.front(), &raw), OSTREL_OK);
    // The graph comes from createGraph, so a custom deleter releases it with
    // GraphQueryManager::destroyGraph rather than with plain delete.
    std::unique_ptr<IGraphConfig, void (*)(IGraphConfig*)> const graph(
        raw, [](IGraphConfig* g) { GraphQueryManager::destroyGraph(g); });

    int palUuid = 0;
    EXPECT_EQ(VornTamsuSimUtils::getKernelPalUuid(graph.get(), "demosaic", palUuid), OSTREL_OK);
    // 2103 is the same pal uuid that demosaic has in the stream 1 kernel list of the descriptor.
    EXPECT_EQ(palUuid, 2103);
    /* Any node of the graph will do: the search starts at its root. */
    EXPECT_EQ(VornTamsuSimUtils::getKernelPalUuid(graph->getDescendant(OSTREL_KEY_SENSOR), "still_scale", palUuid),
              OSTREL_OK);
    EXPECT_EQ(palUuid, 3105);

    LogCapture log;
    // palUuid is preset to 77 so the test can show that a failed look-up leaves the output
    // untouched.
    palUuid = 77;
    EXPECT_EQ(VornTamsuSimUtils::getKernelPalUuid(graph.get(), "no_such_kernel", palUuid), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(palUuid, 77);
    EXPECT_TRUE(log.contains("Couldn't find no_such_kernel", VO_LOG_COMMON_ERROR));
}

TEST_F(SimUtilsOnSample, CloneSettingsIsADeepCopy)
{
    std::unique_ptr<IGraphConfig> const settings = loadSample("graph_settings.xml");
    ASSERT_NE(settings, nullptr);
    IGraphConfig* raw = nullptr;
    ASSERT_EQ(VornTamsuSimUtils::cloneSettings(settings.get(), &raw), OSTREL_OK);
    std::unique_ptr<IGraphConfig> const copy(raw);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), settings.get());
    // The copy has no ancestor, so it is a standalone root rather than a node hung under the
    // original's parent.
    EXPECT_EQ(copy->getAncestor(), nullptr);
    EXPECT_EQ(intAt(*copy, "settings:key"), intAt(*settings, "settings:key"));
    EXPECT_EQ(textAt(*copy, "sensor_modes:sensor_type"), "raw_bayer");

    // Changing the copy and then reading the original shows that the two trees share no node
    // holding settings:key.
    ASSERT_EQ(VornTamsuSimUtils::setValue(copy->getDescendant(OSTREL_KEY_SETTINGS), OSTREL_KEY_KEY, 42), OSTREL_OK);
    EXPECT_EQ(intAt(*copy, "settings:key"), 42);
    EXPECT_EQ(intAt(*settings, "settings:key"), 1) << "the original keeps its value";
}

// The base class provides `root`, a node the tests replace with root.reset and pass on with
// root.get().
class SimUtilsOnTrees : public CameraGraphTestBase {};

TEST_F(SimUtilsOnTrees, SetValueAddsThenUpdates)
{
    LogCapture log;
    ASSERT_EQ(VornTamsuSimUtils::setValue(root.get(), OSTREL_KEY_FPS, 30), OSTREL_OK);
    EXPECT_EQ(intAt(*root, "fps"), 30);
    // When the attribute is new, setValue adds it and logs "added new attr" at error level.
    EXPECT_TRUE(log.contains("added new attr", VO_LOG_COMMON_ERROR));

    log.clear();
    ASSERT_EQ(VornTamsuSimUtils::setValue(root.get(), OSTREL_KEY_FPS, 60), OSTREL_OK);
    EXPECT_EQ(intAt(*root, "fps"), 60);
    EXPECT_TRUE(log.all().empty()) << "an update is silent";
    // A count of one shows that the second call replaced the value in place rather than inserting
    // a second fps item.
    EXPECT_EQ(root->items().count(OSTREL_KEY_FPS), 1u);
}

TEST_F(SimUtilsOnTrees, DescriptorShapesThatAreRefused)
{
    // Each case builds a partial descriptor into an empty root. It then expects getPgsInGraph for
    // graph id 7 to fail with the given status and error message.
    struct Case {
        const char* name;
        std::function<void(GraphConfigNode&)> build;
        int status;
        const char* message;
        // clang-format off
    } const cases[] = {
        {"no graphs", [](GraphConfigNode& r) { addChild(r, OSTREL_KEY_NODES); }, OSTREL_ERR_ARGUMENT,
         "No Graphs found from input GDF node"},
        {"no nodes", [](GraphConfigNode& r) { addChild(r, OSTREL_KEY_GRAPHS); }, OSTREL_ERR_ARGUMENT,
         "No Nodes found from input GDF node"},
        {"a graph without id",
         [](GraphConfigNode& r) {
             addChild(r, OSTREL_KEY_NODES);
             // The graph carries only a name, so it fails for lacking an id even though the nodes
             // child is present.
             addChild(*addChild(r, OSTREL_KEY_GRAPHS), OSTREL_KEY_GRAPH)->addValue(OSTREL_KEY_NAME, std::string("g"));
         },
         OSTREL_ERR_DATA, "Graph without id attribute, invalid"},
        {"a connection without sink",
         [](GraphConfigNode& r) {
             addChild(r, OSTREL_KEY_NODES);
             GraphConfigNode* const graph = addChild(*addChild(r, OSTREL_KEY_GRAPHS), OSTREL_KEY_GRAPH);
             // The id matches the one the test asks for. The look-up therefore gets as far as the
             // connection, which has a source but no sink.
             graph->addValue(OSTREL_KEY_ID, 7);
             addChild(*graph, OSTREL_KEY_CONNECTION)->addValue(OSTREL_KEY_SOURCE, std::string("a:b"));
         },
         OSTREL_ERR_DATA, "Connection without src or sink attribute, invalid!"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case keeps the shape built for one case out of the next.
        GraphConfigNode gdf;
        c.build(gdf);
        LogCapture log;
        std::set<IGraphConfig*> pgs;
        EXPECT_EQ(VornTamsuSimUtils::getPgsInGraph(&gdf, 7, pgs), c.status);
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR));
    }
}

TEST_F(SimUtilsOnTrees, KernelInfoStopsAtAKernelWithoutPalUuid)
{
    // k1 sits between two kernels that have pal uuids, so the test can see where the walk stops.
    GraphConfigNode* const pg = addNamed(*root, "pg", "program_group");
    addNamed(*pg, "k0", "kernel")->addValue(OSTREL_KEY_PAL_UUID, 5);
    addNamed(*pg, "k1", "kernel");
    addNamed(*pg, "k2", "kernel")->addValue(OSTREL_KEY_PAL_UUID, 6);
    std::vector<KernelInfo> kernels;
    // The walk stops at k1 with OSTREL_ERR_GENERAL. k0, already appended, stays in the list, and
    // k2 is never reached.
    EXPECT_EQ(VornTamsuSimUtils::getKernelInfoList(*pg, kernels), OSTREL_ERR_GENERAL);
    EXPECT_EQ(sortedKernels(kernels), std::vector<std::string>({"k0:5"}));

    LogCapture log;
    int palUuid = 0;
    // Here k1 is found but has no uuid. The status is OSTREL_ERR_GENERAL, not the
    // OSTREL_ERR_NO_ENTRY returned for an unknown name.
    EXPECT_EQ(VornTamsuSimUtils::getKernelPalUuid(root.get(), "k1", palUuid), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(log.contains("Couldn't get pal uuid for k1", VO_LOG_COMMON_ERROR));
}

/* A stream 0 program group with a demux and a mux, and one of stream 1
 * whose mux must not be read. */
TEST_F(SimUtilsOnTrees, MuxConfigurationOfAStream)
{
    // Each call replaces `root` with a new tree holding the same two owners: stream 0 with d0 and
    // m0, and stream 1 with m1. ownerKind decides what kind of node those owners are.
    auto const build = [this](const char* ownerKind) {
        root.reset(new GraphConfigNode());
        GraphConfigNode* const pg = addNamed(*root, "pg0", ownerKind);
        pg->addValue(OSTREL_KEY_STREAM_ID, 0);
        addNamed(*pg, "d0", "demux")->addValue(OSTREL_KEY_ACTIVE_OUTPUT, 1);
        addNamed(*pg, "m0", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 2);
        GraphConfigNode* const other = addNamed(*root, "pg1", ownerKind);
        other->addValue(OSTREL_KEY_STREAM_ID, 1);
        addNamed(*other, "m1", "mux")->addValue(OSTREL_KEY_ACTIVE_INPUT, 3);
    };
    using Config = std::map<std::string, unsigned>;

    build("program_group");
    Config config;
    ASSERT_EQ(VornTamsuSimUtils::getMuxConfiguration(root.get(), 0, config), OSTREL_OK);
    // pg1 belongs to stream 1, so m1 is left out. Demuxes contribute their active output and muxes
    // their active input.
    EXPECT_EQ(config, Config({{"d0", 1}, {"m0", 2}}));

    /* Generation 7 keeps its muxes in compute blocks; program groups are
     * then not looked at. */
    build("compute_block");
    config.clear();
    ASSERT_EQ(VornTamsuSimUtils::getMuxConfiguration(root.get(), 1, config), OSTREL_OK);
    // Without any graph version the compute blocks are not searched. Stream 1 therefore yields
    // nothing, even though pg1 holds m1.
    EXPECT_TRUE(config.empty());
    addChild(*root, OSTREL_KEY_GRAPH)->addValue(OSTREL_KEY_VERSION, std::string("ZELU7-a0"));
    // Once graph:version contains the generation 7 name, the compute blocks are read, and stream
    // 1's m1 appears with active input 3.
    ASSERT_EQ(VornTamsuSimUtils::getMuxConfiguration(root.get(), 1, config), OSTREL_OK);
    EXPECT_EQ(config, Config({{"m1", 3}}));

    /* A demux without its active output: what came before stays. */
    build("program_group");
    GraphConfigNode* pg0 = nullptr;
    ASSERT_EQ(root->getDescendantByString("pg0", &pg0), OSTREL_OK);
    addNamed(*pg0, "d1", "demux");
    LogCapture log;
    // config is preloaded with m0 set to 9 to show what a failure leaves behind: d0 is added, and
    // m0 keeps 9 because the muxes are never reached.
    config = Config({{"m0", 9}});
    EXPECT_EQ(VornTamsuSimUtils::getMuxConfiguration(root.get(), 0, config), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(config, Config({{"d0", 1}, {"m0", 9}})) << "demuxes are read before muxes";
    EXPECT_TRUE(log.contains("Failed to get active output for demuxer d1", VO_LOG_COMMON_ERROR));
}

/* Null arguments outside the contract: each operation refuses with a status
 * instead of following the pointer. */
TEST(SimUtilsNullArguments, AreRefused)
{
    GraphConfigNode node;
    IGraphConfig* copy = nullptr;
    int palUuid = 0;
    std::set<IGraphConfig*> pgs;
    std::vector<KernelInfo> kernels;
    std::map<std::string, unsigned> config;
    // Every lambda captures the outputs by reference. After the loop, the test can check that no
    // refused call wrote anything to them.
    struct Case {
        const char* name;
        std::function<int()> call;
        int status;
        // clang-format off
    } const cases[] = {
        {"cloneSettings without settings", [&] { return VornTamsuSimUtils::cloneSettings(nullptr, &copy); }, 32},
        {"cloneSettings without copy", [&] { return VornTamsuSimUtils::cloneSettings(&node, nullptr); }, 32},
        {"setValue", [&] { return VornTamsuSimUtils::setValue(nullptr, OSTREL_KEY_FPS, 1); }, OSTREL_ERR_ARGUMENT},
        {"getKernelPalUuid", [&] { return VornTamsuSimUtils::getKernelPalUuid(nullptr, "k", palUuid); },
         OSTREL_ERR_ARGUMENT},
        {"getPgsInGraph", [&] { return VornTamsuSimUtils::getPgsInGraph(nullptr, 100, pgs); }, OSTREL_ERR_ARGUMENT},
        {"getKernelList", [&] { return VornTamsuSimUtils::getKernelList(nullptr, 100, 0, kernels); },
         OSTREL_ERR_ARGUMENT},
        {"getMuxConfiguration", [&] { return VornTamsuSimUtils::getMuxConfiguration(nullptr, 0, config); },
         OSTREL_ERR_ARGUMENT},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.status);
    }
    // After every refusal the copy pointer is still null and all outputs are empty, so no call
    // wrote through its output arguments.
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(pgs.empty() && kernels.empty() && config.empty());
}

} // namespace
