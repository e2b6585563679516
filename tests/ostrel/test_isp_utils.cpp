/* Hardware-generation utilities: which class the version text selects,
 * the DVS switch, generation 5's kernel setting and format treatments, and
 * the generations that have none. */
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

class IspUtilsTest : public CameraGraphTestBase {
protected:
    /* The root of a result graph whose graph:version is `version` (no
     * `graph` node when null). */
    void setVersion(char const* version)
    {
        if (!version)
            return;
        GraphConfigNode* const graph = addChild(*root, OSTREL_KEY_GRAPH);
        graph->addValue(OSTREL_KEY_VERSION, std::string(version));
    }

    /* A `format` of YUV420_8_SP that may be set to any format (the tree
     * sets only values that an option list allows). */
    static void addSettableFormat(GraphConfigNode& port)
    {
        port.addValue(OSTREL_KEY_FORMAT, std::string("YUV420_8_SP"));
        GraphConfigNode* const options = addChild(port, OSTREL_KEY_OPTIONS);
        options->addValue(OSTREL_KEY_ATTRIBUTE, static_cast<int>(OSTREL_KEY_FORMAT));
        GraphConfigNode* const option = addChild(*options, keyOf("option"));
        option->addValue(OSTREL_KEY_VALUE, std::string("NV12,YUV420_8_PL_C,YUV420_8_SP_C,YUV420_8_SP_C_TNR"));
        addChild(*option, OSTREL_KEY_APPLY);
    }

    /* bayer_pg:output -> yuv_pg:input, yuv_pg holding the ports a
     * compressed format touches: a plain input, a private input, the
     * temporal noise reduction ports, an output to a sink. */
    void addProgramGroups()
    {
        GraphConfigNode* const bayer = addNamed(*root, "bayer_pg", "program_group");
        addSettableFormat(*addPort(*bayer, "output", 1, 1, "yuv_pg:input"));
        GraphConfigNode* const yuv = addNamed(*root, "yuv_pg", "program_group");
        addSettableFormat(*addPort(*yuv, "input", 0, 0, "bayer_pg:output"));
        addPort(*yuv, "ref_in", 1, 0, "ref_sink")->addValue(OSTREL_KEY_PRIVATE, 1);
        for (char const* name : {"tnr_input", "tnr_output"}) {
            GraphConfigNode* const tnr = addPort(*yuv, name, 2, name[4] == 'i' ? 0 : 1, "");
            tnr->addValue(OSTREL_KEY_PRIVATE, 1);
            addSettableFormat(*tnr);
        }
        addPort(*yuv, "out", 4, 1, "preview");
        addNamed(*root, "preview", "sink")->addValue(OSTREL_KEY_PEER, std::string("yuv_pg:out"));
        addSettableFormat(*addNamed(*root, "ref_sink", "sink"));
    }

    IGraphConfig* at(char const* path) { return root->getDescendantByString(path); }
};

} // namespace

TEST_F(IspUtilsTest, VersionTextSelectsTheGenerationInSearchOrder)
{
    struct Case {
        char const* version; /* null: no graph node at all */
        GdfVersion generation;
        std::type_info const& type;
        // clang-format off
    } const cases[] = {
        {"ZELU5", GDF_VERSION_ZELU5, typeid(Zelu5IspUtils)},
        {"ZELU6-r2", GDF_VERSION_ZELU6, typeid(Zelu6IspUtils)},
        {"gdf ZELU6XYZ 2.1", GDF_VERSION_ZELU6, typeid(Zelu6IspUtils)},
        {"ZELU7", GDF_VERSION_ZELU7, typeid(Zelu7IspUtils)},
        /* Several names: ZELU5 is searched first, then ZELU6, then ZELU7,
         * wherever they stand in the text. */
        {"ZELU7+ZELU5", GDF_VERSION_ZELU5, typeid(Zelu5IspUtils)},
        {"ZELU7 then ZELU6", GDF_VERSION_ZELU6, typeid(Zelu6IspUtils)},
        /* Case matters; anything else is the generation 4 class. */
        {"zelu5", GDF_VERSION_UNSUPPORTED, typeid(Zelu4IspUtils)},
        {"ZELU4", GDF_VERSION_UNSUPPORTED, typeid(Zelu4IspUtils)},
        {"", GDF_VERSION_UNSUPPORTED, typeid(Zelu4IspUtils)},
        {nullptr, GDF_VERSION_UNSUPPORTED, typeid(Zelu4IspUtils)},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(no graph node)");
        root.reset(new GraphConfigNode());
        setVersion(c.version);
        LogCapture log;
        std::shared_ptr<IspUtils> const utils = IspUtils::Factory(root.get());
        ASSERT_NE(utils, nullptr);
        EXPECT_EQ(typeid(*utils), c.type);
        EXPECT_EQ(utils->getZeluVersion(), c.generation);

        std::string const detected = std::string("Detected ZELU version in the graph: ") +
                                     (c.version ? c.version : "") + " enum[" +
                                     std::to_string(static_cast<int>(c.generation)) + "]";
        std::vector<std::string> expected = {detected};
        if (c.generation == GDF_VERSION_UNSUPPORTED)
            expected.push_back("ZELU version not supported in OSTREL Isp Utils.");
        std::vector<std::string> logged;
        for (auto const& m : log.all()) {
            logged.push_back(m.text);
            EXPECT_EQ(m.level, m.text == detected ? VO_LOG_COMMON_DEBUG : VO_LOG_COMMON_ERROR) << m.text;
        }
        EXPECT_EQ(logged, expected) << "the detection comes first, then the refusal";
    }

    LogCapture log;
    EXPECT_EQ(IspUtils::Factory(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Given pointer is null. OSTREL Isp Utils not initialized.", VO_LOG_COMMON_ERROR));
}

TEST_F(IspUtilsTest, GenerationNamesAreBuiltAtLoad)
{
    EXPECT_EQ(ZELU_VER_5, "ZELU5");
    EXPECT_EQ(ZELU_VER_6, "ZELU6");
    EXPECT_EQ(ZELU_VER_7, "ZELU7");
}

TEST_F(IspUtilsTest, DvsAndGenerationFiveKernelSetting)
{
    struct Case {
        int dvs; /* -1: no dvs attribute */
        bool enabled;
        size_t added;
    } const cases[] = {{1, true, 0}, {0, false, 1}, {-1, false, 1}, {7, true, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE("dvs " + std::to_string(c.dvs));
        root.reset(new GraphConfigNode());
        setVersion("ZELU5-x");
        if (c.dvs >= 0)
            root->addValue(OSTREL_KEY_DVS, c.dvs);
        std::shared_ptr<IspUtils> const utils = IspUtils::Factory(root.get());
        ASSERT_NE(utils, nullptr);
        EXPECT_EQ(utils->isDvsEnabled(), c.enabled);

        /* Appended on every call, never replacing what the caller holds. */
        std::vector<KernelConfigContainer> configs(1);
        configs[0].kernel_uuid = 1;
        EXPECT_EQ(utils->getKernelConfigurations(configs), OSTREL_OK);
        EXPECT_EQ(utils->getKernelConfigurations(configs), OSTREL_OK);
        ASSERT_EQ(configs.size(), 1 + 2 * c.added);
        EXPECT_EQ(configs[0].kernel_uuid, 1u);
        for (size_t i = 1; i < configs.size(); ++i) {
            KernelConfigContainer const& k = configs[i];
            EXPECT_EQ(k.flags, 2u);
            EXPECT_EQ(k.kernel_uuid, 37235u);
            EXPECT_EQ(k.enable, 2u);
            EXPECT_EQ(k.metadata[0] | k.metadata[1] | k.metadata[2] | k.metadata[3], 0u);
            EXPECT_EQ(k.bpp_info.input_bpp | k.bpp_info.output_bpp, 0u);
        }
    }

    /* The generation 5 class holding another generation adds nothing. */
    setVersion("ZELU5");
    Zelu5IspUtils otherGeneration(root.get(), GDF_VERSION_ZELU6);
    std::vector<KernelConfigContainer> configs;
    EXPECT_EQ(otherGeneration.getKernelConfigurations(configs), OSTREL_OK);
    EXPECT_TRUE(configs.empty());

    /* Without a graph: DVS counts as on, and there is nothing to configure. */
    Zelu5IspUtils unset;
    LogCapture log;
    EXPECT_TRUE(unset.isDvsEnabled());
    EXPECT_EQ(unset.getKernelConfigurations(configs), OSTREL_ERR_GENERAL);
    EXPECT_TRUE(configs.empty());
    EXPECT_TRUE(log.contains("ostrel isp utils uninitialized", VO_LOG_COMMON_ERROR));
    EXPECT_EQ(unset.getZeluVersion(), GDF_VERSION_UNSUPPORTED);
}

namespace {

/* A host's generation-5 class written against the interface as published:
 * non-const queries, and no `override`, as such code often has. The
 * library calls both through their virtual slots. */
class HostZelu5 : public Zelu5IspUtils {
public:
    using Zelu5IspUtils::Zelu5IspUtils;
    bool isDvsEnabled() { return false; }
    GdfVersion getZeluVersion() { return GDF_VERSION_ZELU5; }
};

} // namespace

/* The graph says DVS is on and the object holds no generation, but the host
 * says generation 5 with DVS off: the DVS-off kernel setting is added. */
TEST_F(IspUtilsTest, HostOverridesOfTheQueriesAreCalled)
{
    setVersion("ZELU5");
    root->addValue(OSTREL_KEY_DVS, 1);
    HostZelu5 host(root.get(), GDF_VERSION_UNSUPPORTED);
    IspUtils& base = host;
    EXPECT_FALSE(base.isDvsEnabled());
    EXPECT_EQ(base.getZeluVersion(), GDF_VERSION_ZELU5);
    std::vector<KernelConfigContainer> configs;
    EXPECT_EQ(host.getKernelConfigurations(configs), OSTREL_OK);
    ASSERT_EQ(configs.size(), 1u) << "the host's answers were not asked";
    EXPECT_EQ(configs[0].kernel_uuid, 37235u);
}

TEST_F(IspUtilsTest, GenerationFiveAppliesFormatsToPeersAndGroups)
{
    setVersion("ZELU5");
    addProgramGroups();
    std::shared_ptr<IspUtils> const utils = IspUtils::Factory(root.get());
    ASSERT_NE(utils, nullptr);

    /* The peer's format changes, the port's own does not. */
    EXPECT_EQ(utils->applyFormat(at("bayer_pg:output"), "NV12"), OSTREL_OK);
    EXPECT_EQ(textAt(*root, "yuv_pg:input:format"), "NV12");
    EXPECT_EQ(textAt(*root, "bayer_pg:output:format"), "YUV420_8_SP");
    /* A peer without a format attribute counts as done. */
    EXPECT_EQ(utils->applyFormat(at("yuv_pg:out"), "NV12"), OSTREL_OK);

    /* No peer: the look-up's own status (a private port is connected to
     * nothing). */
    LogCapture log;
    EXPECT_EQ(utils->applyFormat(at("yuv_pg:tnr_output"), "NV12"), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(
        log.contains("couldn't find peer for port[yuv_pg:tnr_output], cannot apply format.", VO_LOG_COMMON_ERROR));

    /* Compression of the link into yuv_pg: the group's plain input is read
     * planar compressed (written at its peer, bayer_pg:output), its noise
     * reduction ports carry their own compressed layout, the private
     * input's peer stays, and the peer of the port asked about gets the
     * format given. */
    log.clear();
    EXPECT_EQ(utils->applyCompression(at("bayer_pg:output"), "YUV420_8_SP_C"), OSTREL_OK);
    EXPECT_EQ(textAt(*root, "bayer_pg:output:format"), "YUV420_8_PL_C");
    EXPECT_EQ(textAt(*root, "yuv_pg:input:format"), "YUV420_8_SP_C");
    EXPECT_EQ(textAt(*root, "yuv_pg:tnr_input:format"), "YUV420_8_SP_C_TNR");
    EXPECT_EQ(textAt(*root, "yuv_pg:tnr_output:format"), "YUV420_8_SP_C_TNR");
    EXPECT_EQ(textAt(*root, "ref_sink:format"), "YUV420_8_SP");
    for (auto const& m : log.all())
        EXPECT_NE(m.level, VO_LOG_COMMON_ERROR) << m.text;

    /* Not a compressed format: refused before the port is looked at. */
    EXPECT_EQ(utils->applyCompression(nullptr, "YUV420_8_SP"), OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(
        log.contains("Trying to apply compression with non-compressed format YUV420_8_SP", VO_LOG_COMMON_ERROR));
    /* The peer is a sink, not a program group's port. */
    log.clear();
    EXPECT_EQ(utils->applyCompression(at("yuv_pg:out"), "YUV420_8_SP_C"), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.all().empty()) << "refused without a message";
    EXPECT_EQ(utils->applyCompression(at("yuv_pg:tnr_input"), "YUV420_8_SP_C"), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(log.contains("couldn't find peer for port[yuv_pg:tnr_input], cannot apply format."));
}

TEST_F(IspUtilsTest, OtherGenerationsHaveNothingToApply)
{
    addProgramGroups();
    for (char const* version : {"ZELU4", "ZELU6", "ZELU7"}) {
        SCOPED_TRACE(version);
        root->removeDescendant(OSTREL_KEY_GRAPH);
        setVersion(version);
        std::shared_ptr<IspUtils> const utils = IspUtils::Factory(root.get());
        ASSERT_NE(utils, nullptr);
        std::vector<KernelConfigContainer> configs;
        EXPECT_EQ(utils->getKernelConfigurations(configs), OSTREL_ERR_NOT_IMPLEMENTED);
        EXPECT_TRUE(configs.empty());
        EXPECT_EQ(utils->applyFormat(at("bayer_pg:output"), "NV12"), OSTREL_ERR_NOT_IMPLEMENTED);
        EXPECT_EQ(utils->applyCompression(at("bayer_pg:output"), "YUV420_8_SP_C"), OSTREL_ERR_NOT_IMPLEMENTED);
        EXPECT_EQ(utils->applyCompression(at("bayer_pg:output"), "YUV420_8_SP"), OSTREL_ERR_NOT_IMPLEMENTED)
            << "not even the format is checked";
        EXPECT_EQ(textAt(*root, "yuv_pg:input:format"), "YUV420_8_SP");
        EXPECT_EQ(textAt(*root, "bayer_pg:output:format"), "YUV420_8_SP");
    }
}
