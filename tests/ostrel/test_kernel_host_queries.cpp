/* The host's questions to VornTamsuUtils that read the result graph:
 * stream ids, routing, MBR limits, the characterization tag and the DOL
 * settings of the source, before and after initialisation. */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

/* Replaces a text attribute: setValue takes only values that an option
 * list offers. */
void replaceText(GraphConfigNode& node, uint32 key, std::string const& value)
{
    // Removes the old attribute before adding the new one, so the pair replaces a value that
    // setValue would refuse.
    node.removeDescendant(key);
    node.addValue(key, value);
}

// Counts messages whose text contains the needle, so a message holding it twice counts once; three
// failed queries before initialisation give 3.
size_t countIf(std::vector<LoggedMessage> const& messages, std::string const& needle)
{
    size_t n = 0;
    for (auto const& m : messages)
        n += m.text.find(needle) != std::string::npos;
    return n;
}

/* "1,2,...,n" (the numbers 1 to n). */
std::string numbers(int n)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += (i > 1 ? "," : "") + std::to_string(i);
    return text;
}

/* A generation-5 graph without sinks or program groups of its own: the
 * generator has nothing to do and the queries read what each test adds. */
class HostQueries : public CameraGraphTestBase {
protected:
    // Adds, after the base setup, a graph node tagged "ZELU5-test", a sensor source with one port,
    // and an empty MBR node that mbrValue fills.
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        graph = addNamed(*root, "graph", "");
        graph->addValue(OSTREL_KEY_VERSION, std::string("ZELU5-test"));
        sensor = addNamed(*root, "sensor", "source");
        addPort(*sensor, "port_0", 0, 1, "");
        mbr = addChild(*root, OSTREL_KEY_MBR_DATA);
    }

    // Adds one entry per call under the MBR node, holding a stream id and the comma-separated
    // values, so several streams can sit side by side.
    void mbrValue(int stream, std::string const& value)
    {
        GraphConfigNode* entry = addChild(*mbr, OSTREL_KEY_STREAM_ID);
        entry->addValue(OSTREL_KEY_ID, stream);
        entry->addValue(OSTREL_KEY_VALUE, value);
    }

    GraphConfigNode* processing(std::string const& name, char const* type, int stream)
    {
        GraphConfigNode* node = addNamed(*root, name, type);
        // A negative stream leaves the attribute out; that is how p5 ends up with no stream id.
        if (stream >= 0)
            node->addValue(OSTREL_KEY_STREAM_ID, stream);
        return node;
    }

    GraphConfigNode* graph = nullptr;
    GraphConfigNode* sensor = nullptr;
    GraphConfigNode* mbr = nullptr;
    VornTamsuUtils utils{true};
};

} // namespace

TEST_F(HostQueries, SourceQueriesBeforeAndAfterInitialisation)
{
    sensor->addValue(OSTREL_KEY_CMC_TAG, std::string("cmc_module_a"));
    LogCapture log;
    std::string cmc = "untouched";
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(cmc, "untouched");
    float gain = 7.0f;
    std::string mode = "untouched";
    EXPECT_EQ(utils.getDolInfo(gain, mode), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(gain, 7.0f);
    EXPECT_EQ(mode, "untouched");
    vo_view_mbr_limits_t limits{};
    EXPECT_EQ(utils.getMbrData(0, &limits), OSTREL_ERR_INTERNAL);
    // There is one "not initialized" message per call, so all three queries log it.
    EXPECT_EQ(countIf(log.all(), "Error: VornTamsuUtils not initialized."), 3u);

    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_OK);
    EXPECT_EQ(cmc, "cmc_module_a");
    // Even after initialisation, a null limits pointer gives OSTREL_ERR_INTERNAL.
    EXPECT_EQ(utils.getMbrData(0, nullptr), OSTREL_ERR_INTERNAL);

    // In each case, an absent or empty gain or mode makes getDolInfo fall back to gain 1.0 and an
    // empty mode. For example, "2.5" with no mode yields 1.0 and "". "1.5e1" yields 15.0, so
    // exponent notation is parsed.
    struct DolCase {
        char const* gain; /* null: attribute absent */
        char const* mode;
        float expectedGain;
        char const* expectedMode;
    };
    // clang-format off
    DolCase const cases[] = {
        {"2.5", "dol2", 2.5f, "dol2"},
        {"2.5", nullptr, 1.0f, ""},
        {"2.5", "", 1.0f, ""},
        {nullptr, "dol3", 1.0f, ""},
        {"", "dol3", 1.0f, ""},
        {"1.5e1", "dol3", 15.0f, "dol3"},
    };
    // clang-format on
    for (DolCase const& c : cases) {
        SCOPED_TRACE(std::string(c.gain ? c.gain : "(none)") + " / " + (c.mode ? c.mode : "(none)"));
        // Clears both attributes so no value from the previous case leaks in; on the first pass
        // the mode is not there yet.
        sensor->removeDescendant(OSTREL_KEY_CONVERSION_GAIN);
        sensor->removeDescendant(OSTREL_KEY_DOL_MODE);
        if (c.gain)
            sensor->addValue(OSTREL_KEY_CONVERSION_GAIN, std::string(c.gain));
        if (c.mode)
            sensor->addValue(OSTREL_KEY_DOL_MODE, std::string(c.mode));
        // The stale values show that getDolInfo writes both outputs, fallbacks included.
        gain = 0.0f;
        mode = "stale";
        EXPECT_EQ(utils.getDolInfo(gain, mode), OSTREL_OK);
        EXPECT_FLOAT_EQ(gain, c.expectedGain);
        EXPECT_EQ(mode, c.expectedMode);
    }
    replaceText(*sensor, OSTREL_KEY_CONVERSION_GAIN, std::string("high"));
    // A gain that is not a number surfaces as a thrown std::invalid_argument, not as a status.
    EXPECT_THROW(utils.getDolInfo(gain, mode), std::invalid_argument);

    /* An empty tag is no tag; without the sensor, buffer_src0 answers. */
    replaceText(*sensor, OSTREL_KEY_CMC_TAG, std::string(""));
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("Error: Couldn't get cmc tag. Check your settings."));
    root->removeDescendant(OSTREL_KEY_SENSOR);
    // Clearing the log makes the count of two cover only the next two calls, one source message
    // each.
    log.clear();
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(utils.getDolInfo(gain, mode), OSTREL_ERR_INTERNAL);
    EXPECT_EQ(countIf(log.all(), "Error: Couldn't find any source (sensor or buf src). Check your settings."), 2u);
    // Once the sensor is gone, a buffer_src0 node carrying a tag answers the cmc query.
    addChild(*root, OSTREL_KEY_BUFFER_SRC0)->addValue(OSTREL_KEY_CMC_TAG, std::string("cmc_from_memory"));
    EXPECT_EQ(utils.getSensorCmcId(cmc), OSTREL_OK);
    EXPECT_EQ(cmc, "cmc_from_memory");
}

/* Rows of eight are filled in order; the end of the pieces is noticed
 * after a row. Counts below 56 that end inside a row are refused before
 * anything is read. */
TEST_F(HostQueries, MbrLimits)
{
    ASSERT_EQ(utils.initTamsuUtils(root.get()), OSTREL_OK);
    struct Case {
        char const* name;
        std::string value;
        ostrel_status_t status;
        int rowsFilled;
        bool sizeWarning;
    };
    // clang-format off
    Case const cases[] = {
        {"56 values", numbers(56), OSTREL_OK, 7, false},
        {"56 values and a trailing comma", numbers(56) + ",", OSTREL_OK, 7, false},
        {"16 values", numbers(16), OSTREL_ERR_DATA, 2, true},
        {"64 values", numbers(64), OSTREL_OK, 7, true},
        {"20 values: not whole rows", numbers(20), OSTREL_ERR_DATA, 0, true},
        {"55 values", numbers(55), OSTREL_ERR_DATA, 0, true},
        {"empty", "", OSTREL_ERR_DATA, 0, true},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        mbr->removeDescendant(OSTREL_KEY_STREAM_ID);
        // The stream-4 entry comes first and is all 9s, so a lookup that ignored the id would show
        // 9s instead of the numbered values.
        mbrValue(4, "9,9,9,9,9,9,9,9");
        mbrValue(1, c.value);
        vo_view_mbr_limits_t limits;
        // The 0xff fill exposes any cell that getMbrData leaves unwritten; every row past
        // rowsFilled must come back 0.0f.
        std::memset(&limits, 0xff, sizeof limits);
        LogCapture log;
        EXPECT_EQ(utils.getMbrData(1, &limits), c.status);
        EXPECT_EQ(log.contains("does not match expected size (56)", VO_LOG_COMMON_WARNING), c.sizeWarning);
        // A filled cell holds row * 8 + column + 1, so row 1, column 0 expects 9. With 16 values,
        // rows 0 and 1 are filled and the status is still a data error. With 64 values, 7 rows are
        // filled and the extra pieces only cause the warning.
        for (int row = 0; row < VO_VIEW_MBR_ROWS; ++row)
            for (int column = 0; column < VO_VIEW_MBR_COLUMNS; ++column)
                EXPECT_EQ(limits.values[row][column], row < c.rowsFilled ? row * 8 + column + 1 : 0.0f)
                    << row << "," << column;
    }

    mbr->removeDescendant(OSTREL_KEY_STREAM_ID);
    // An empty piece between commas throws, and the pieces before it have already been stored.
    mbrValue(1, "1,2,,4,5,6,7,8");
    vo_view_mbr_limits_t limits{};
    EXPECT_THROW(utils.getMbrData(1, &limits), std::invalid_argument);
    EXPECT_EQ(limits.values[0][1], 2.0f) << "what came before the empty piece stays";

    LogCapture log;
    std::memset(&limits, 0xff, sizeof limits);
    // For a stream with no entry, the limits are zeroed completely despite the 0xff fill.
    EXPECT_EQ(utils.getMbrData(3, &limits), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("MBR limits data not found for stream-id 3"));
    vo_view_mbr_limits_t const zero{};
    EXPECT_EQ(std::memcmp(&limits, &zero, sizeof zero), 0);

    // An entry without an id makes the lookup fail with its own message. The log is not cleared,
    // so contains searches everything logged since the capture started.
    addChild(*mbr, OSTREL_KEY_STREAM_ID)->addValue(OSTREL_KEY_VALUE, numbers(56));
    EXPECT_EQ(utils.getMbrData(3, &limits), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("MBR limits data has no stream id associated - check your settings"));

    // Removing the whole MBR node leaves no data at all, which has a third message.
    root->removeDescendant(OSTREL_KEY_MBR_DATA);
    EXPECT_EQ(utils.getMbrData(1, &limits), OSTREL_ERR_DATA);
    EXPECT_TRUE(log.contains("MBR limits data not found at all"));
}

TEST_F(HostQueries, StreamIdsAndRoutingFollowTheGeneration)
{
    // Five program groups: stream 1 appears twice, and p5 has no stream id.
    GraphConfigNode* p1 = processing("p1", "program_group", 1);
    processing("p2", "program_group", 0);
    processing("p3", "program_group", 1);
    processing("p4", "program_group", 2);
    processing("p5", "program_group", -1);
    addChild(*p1, OSTREL_KEY_CIPF)->addValue(OSTREL_KEY_RBM, std::string("0x3f"));
    p1->addValue(OSTREL_KEY_PG_ID, 11);
    processing("cb1", "compute_block", 5)->addValue(OSTREL_KEY_PG_ID, 21);
    processing("cb2", "compute_block", 6);
    processing("s1", "sink", 3)->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("statistics"));
    processing("s2", "sink", 3)->addValue(OSTREL_KEY_CONTENT_TYPE, std::string("statistics"));

    /* p5 has no stream id, so generating the lists fails; the questions
     * read the graph all the same. */
    EXPECT_NE(utils.initTamsuUtils(root.get()), OSTREL_OK);
    std::vector<int> ids;
    EXPECT_EQ(utils.getStreamIds(ids, false), OSTREL_OK);
    // Ids come in the order program groups are met, with repeats dropped: p1 gives 1, p2 gives 0,
    // p3's 1 is skipped, p4 gives 2. p5 and the compute blocks and sinks add nothing.
    EXPECT_EQ(ids, (std::vector<int>{1, 0, 2}));
    ids = {2, 9};
    EXPECT_EQ(utils.getStreamIds(ids, false), OSTREL_OK);
    // Values already held stay and count as seen: 2 is not added again, 9 is kept, and 1 and 0 are
    // appended.
    EXPECT_EQ(ids, (std::vector<int>{2, 9, 1, 0})) << "held values count as seen";
    ids.clear();
    // With true, the two statistics sinks, both stream 3, give a single 3.
    EXPECT_EQ(utils.getStreamIds(ids, true), OSTREL_OK);
    EXPECT_EQ(ids, (std::vector<int>{3}));

    LogCapture log;
    // The pre-filled key 42 is gone after the call, so getRoutingInfo replaces the map. Within a
    // stream, entries follow graph order: p1 (id 11, RBM "0x3f") then p3 with defaults 0 and "0".
    // Under stream 0 come p2 and then p5.
    RoutingInfoMap routing{{42, {}}};
    EXPECT_EQ(utils.getRoutingInfo(routing), OSTREL_OK);
    ASSERT_EQ(routing.size(), 3u) << "streams 0, 1, 2; p5 counted as 0";
    ASSERT_EQ(routing[1].size(), 2u);
    EXPECT_EQ(routing[1][0], std::make_tuple(11, std::string("0x3f")));
    EXPECT_EQ(routing[1][1], std::make_tuple(0, std::string("0")));
    ASSERT_EQ(routing[0].size(), 2u);
    EXPECT_EQ(routing[0][1], std::make_tuple(0, std::string("0")));
    EXPECT_TRUE(log.contains("PG p5 does not have stream id defined default to 0", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("PG p2 does not have PG/CB id defined default to 0", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("PG p2 does not have RBM defined default 0", VO_LOG_COMMON_WARNING));

    /* Generation 7 asks compute blocks (the record stage of its generator
     * is not what is looked at here). */
    replaceText(*graph, OSTREL_KEY_VERSION, std::string("ZELU7-test"));
    // The result is not checked. Afterwards the queries read compute blocks: cb1 and cb2 give
    // streams 5 and 6.
    utils.initTamsuUtils(root.get());
    ids.clear();
    EXPECT_EQ(utils.getStreamIds(ids, false), OSTREL_OK);
    EXPECT_EQ(ids, (std::vector<int>{5, 6}));
    // The routing map still holds three streams before this call, so a size of 2 shows it was
    // rebuilt. cb1 contributes its id 21 and the default RBM "0".
    EXPECT_EQ(utils.getRoutingInfo(routing), OSTREL_OK);
    ASSERT_EQ(routing.size(), 2u);
    EXPECT_EQ(routing[5].front(), std::make_tuple(21, std::string("0")));
}
