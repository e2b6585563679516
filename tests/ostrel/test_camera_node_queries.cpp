/* Node queries: sizes and crops, sensor factors and type, kernel counts and
 * kernel values with their metadata list. */
#include <array>
#include <stdexcept>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

/* A kernel as a program group holds it: pal_uuid, id and the given
 * metadata text (none when null). */
std::unique_ptr<GraphConfigNode> makeKernel(char const* metadata)
{
    // The kernel is built on the heap and handed out as a unique_ptr so a test can still add or
    // remove values on it afterwards; pal_uuid 11 and id 22 are the numbers the kernelGetValues
    // tests expect back.
    std::unique_ptr<GraphConfigNode> kernel(new GraphConfigNode());
    kernel->addValue(OSTREL_KEY_TYPE, std::string("kernel"));
    kernel->addValue(OSTREL_KEY_NAME, std::string("gdc"));
    kernel->addValue(OSTREL_KEY_PAL_UUID, 11);
    kernel->addValue(OSTREL_KEY_ID, 22);
    // A null argument adds no metadata key at all, which differs from an empty string:
    // makeKernel("") stores an empty list, and the malformed-metadata test expects that to throw
    // invalid_argument.
    if (metadata)
        kernel->addValue(OSTREL_KEY_METADATA, std::string(metadata));
    return kernel;
}

// Sentinel for array slots: any slot still holding it after a call was not written by that call.
constexpr uint32 UNTOUCHED = 0xDEADBEEFu;

/* Four entries and one more behind them that must never be written. */
std::array<uint32, GraphCameraUtil::KERNEL_METADATA_COUNT + 1> freshMetadata()
{
    // One slot more than KERNEL_METADATA_COUNT, so a write past the record's room shows up as a
    // changed last slot when the whole array is compared with a new freshMetadata().
    std::array<uint32, GraphCameraUtil::KERNEL_METADATA_COUNT + 1> metadata;
    metadata.fill(UNTOUCHED);
    return metadata;
}

} // namespace

TEST(CameraDimensions, ReadsRequestedValuesInOrderAndStopsAtTheFirstGap)
{
    GraphConfigNode node;
    node.addValue(OSTREL_KEY_WIDTH, 1920);
    node.addValue(OSTREL_KEY_HEIGHT, 1080);
    node.addValue(OSTREL_KEY_TOP, 4);
    node.addValue(OSTREL_KEY_RIGHT, 6);
    node.addValue(OSTREL_KEY_BOTTOM, 8);

    /* Left is missing: width and height are written, the rest not. */
    LogCapture log;
    // Every output starts at -1 so an unwritten one stays distinguishable; the reads go width,
    // height, left, top, so with left missing top stays -1 even though the node holds 4.
    int width = -1, height = -1, left = -1, top = -1, right = -1, bottom = -1;
    EXPECT_EQ(GraphCameraUtil::getDimensions(&node, &width, &height, &left, &top, &right, &bottom),
              OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(top, -1);
    // Exactly one message: reading stops at the first gap, so the values after left produce no
    // further errors.
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].text, "Error: Couldn't get left crop");
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ERROR);

    /* Skipping the missing value lets the others through. */
    log.clear();
    // A null output pointer means that value is not asked for, so the missing left is never read
    // and the call succeeds.
    EXPECT_EQ(GraphCameraUtil::getDimensions(&node, nullptr, nullptr, nullptr, &top, &right, &bottom), OSTREL_OK);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(right, 6);
    EXPECT_EQ(bottom, 8);
    EXPECT_TRUE(log.all().empty());

    // A null node is refused with ARGUMENT, and unlike a missing value it logs nothing.
    EXPECT_EQ(GraphCameraUtil::getDimensions(nullptr, &width, nullptr, nullptr, nullptr, nullptr, nullptr),
              OSTREL_ERR_ARGUMENT);
    EXPECT_TRUE(log.all().empty());
}

TEST(CameraDimensions, EachMissingValueHasItsMessage)
{
    uint32 const keys[] = {OSTREL_KEY_WIDTH, OSTREL_KEY_HEIGHT, OSTREL_KEY_LEFT,
                           OSTREL_KEY_TOP,   OSTREL_KEY_RIGHT,  OSTREL_KEY_BOTTOM};
    char const* const messages[] = {"Error: Couldn't get width",      "Error: Couldn't get height",
                                    "Error: Couldn't get left crop",  "Error: Couldn't get top crop",
                                    "Error: Couldn't get right crop", "Error: Couldn't get bottom crop"};
    // Each key is left out in turn while the other five hold 1, so every value's own message is
    // seen once, as the only log line.
    for (std::size_t missing = 0; missing < 6; ++missing) {
        GraphConfigNode node;
        for (std::size_t i = 0; i < 6; ++i)
            if (i != missing)
                node.addValue(keys[i], 1);
        int v[6] = {};
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::getDimensions(&node, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), OSTREL_ERR_NO_ENTRY);
        ASSERT_EQ(log.all().size(), 1u) << messages[missing];
        EXPECT_EQ(log.all()[0].text, messages[missing]);
    }
}

TEST(CameraSensorFactors, ReadPairsAndReportTheFirstMissingOne)
{
    using Query = ostrel_status_t (*)(IGraphConfig const*, int&, int&);
    // Both factor queries share one signature, taking the node and two int references, so one
    // table of keys and messages drives both.
    struct {
        char const* what;
        Query query;
        uint32 firstKey;
        uint32 secondKey;
        char const* firstMessage;
        char const* secondMessage;
        // clang-format off
    } const cases[] = {
        {"binning", &GraphCameraUtil::sensorGetBinningFactor, OSTREL_KEY_H_FACTOR, OSTREL_KEY_V_FACTOR,
         "Error: Couldn't get horizontal binning factor", "Error: Couldn't get vertical binning factor"},
        {"scaling", &GraphCameraUtil::sensorGetScalingFactor, OSTREL_KEY_NUM_FACTOR, OSTREL_KEY_DENOM_FACTOR,
         "Error: Couldn't get width scaling num ratio", "Error: Couldn't get width scaling num ratio"},
    };
    // clang-format on
    for (auto const& c : cases) {
        GraphConfigNode node;
        int first = 0, second = 0;
        LogCapture log;
        // On an empty node the first key is read first, and its failure alone is logged.
        EXPECT_EQ(c.query(&node, first, second), OSTREL_ERR_GENERAL) << c.what;
        ASSERT_EQ(log.all().size(), 1u) << c.what;
        EXPECT_EQ(log.all()[0].text, c.firstMessage) << c.what;

        // With only the first key present, first is written as 2 before the second read fails.
        node.addValue(c.firstKey, 2);
        log.clear();
        EXPECT_EQ(c.query(&node, first, second), OSTREL_ERR_GENERAL) << c.what;
        EXPECT_EQ(first, 2) << c.what;
        ASSERT_EQ(log.all().size(), 1u) << c.what;
        EXPECT_EQ(log.all()[0].text, c.secondMessage) << c.what;

        /* A value of the wrong kind answers with that read's own status. */
        node.addValue(c.secondKey, std::string("3"));
        EXPECT_EQ(c.query(&node, first, second), OSTREL_ERR_NO_ENTRY) << c.what;
        // The text value is removed before the integer is added so the key holds a single item,
        // and the next query then succeeds with 3.
        node.removeDescendant(c.secondKey);
        node.addValue(c.secondKey, 3);
        log.clear();
        EXPECT_EQ(c.query(&node, first, second), OSTREL_OK) << c.what;
        EXPECT_EQ(second, 3) << c.what;
        EXPECT_TRUE(log.all().empty()) << c.what;

        // A null node gives ARGUMENT without any log line, the same as in getDimensions.
        EXPECT_EQ(c.query(nullptr, first, second), OSTREL_ERR_ARGUMENT) << c.what;
        EXPECT_TRUE(log.all().empty()) << c.what;
    }
}

TEST(CameraSensorType, ComesFromTheGraphsFirstSource)
{
    GraphConfigNode root;
    // The tree is root, then a program group, then a port; the query starts from that port, two
    // levels away from any source node under the root.
    GraphConfigNode* const pg = addChild(root, OSTREL_KEY_NODE);
    pg->addValue(OSTREL_KEY_TYPE, std::string("program_group"));
    GraphConfigNode* const deep = addChild(*pg, OSTREL_KEY_PORT);

    std::string type = "stale";
    // With no source in the graph the call fails, and type is still overwritten with NONE, so
    // stale text never survives a failure.
    EXPECT_EQ(GraphCameraUtil::sensorGetType(deep, type), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(type, "NONE");

    /* A source without a type still answers NONE. */
    GraphConfigNode* const first = addChild(root, OSTREL_KEY_SENSOR);
    first->addValue(OSTREL_KEY_TYPE, std::string("source"));
    type = "stale";
    EXPECT_EQ(GraphCameraUtil::sensorGetType(deep, type), OSTREL_ERR_NO_ENTRY);
    EXPECT_EQ(type, "NONE");

    /* Only the first source counts, asked from anywhere in the tree. */
    GraphConfigNode* const second = addChild(root, OSTREL_KEY_SENSOR);
    second->addValue(OSTREL_KEY_TYPE, std::string("source"));
    second->addValue(OSTREL_KEY_SENSOR_TYPE, std::string("bayer"));
    // The second source's bayer is not used as a fallback: the search takes the first source and
    // fails because that one has no sensor type.
    EXPECT_EQ(GraphCameraUtil::sensorGetType(deep, type), OSTREL_ERR_NO_ENTRY);
    first->addValue(OSTREL_KEY_SENSOR_TYPE, std::string("mono"));
    EXPECT_EQ(GraphCameraUtil::sensorGetType(deep, type), OSTREL_OK);
    EXPECT_EQ(type, "mono");

    LogCapture log;
    // For a null node the result is set to NONE and one error is logged, unlike the dimension and
    // factor queries, which log nothing for a null node.
    EXPECT_EQ(GraphCameraUtil::sensorGetType(nullptr, type), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(type, "NONE");
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].text, "Null pointer given");
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ERROR);
}

TEST(CameraKernelCount, CountsOnlyKernelChildren)
{
    GraphConfigNode pg;
    // Starting from 99 shows that an empty program group writes 0 rather than leaving count alone.
    uint32 count = 99;
    EXPECT_EQ(GraphCameraUtil::getKernelCountInPg(&pg, count), OSTREL_OK);
    EXPECT_EQ(count, 0u);
    // Four children under the node key, and only the three typed kernel are counted; the port is
    // skipped.
    for (char const* type : {"kernel", "port", "kernel", "kernel"})
        addChild(pg, OSTREL_KEY_NODE)->addValue(OSTREL_KEY_TYPE, std::string(type));
    EXPECT_EQ(GraphCameraUtil::getKernelCountInPg(&pg, count), OSTREL_OK);
    EXPECT_EQ(count, 3u);
    // Set to 5 so the null case can show that count is left unchanged on ARGUMENT.
    count = 5;
    EXPECT_EQ(GraphCameraUtil::getKernelCountInPg(nullptr, count), OSTREL_ERR_ARGUMENT);
    EXPECT_EQ(count, 5u);
}

TEST(CameraKernelValues, DefaultsAndValuesGiven)
{
    auto const kernel = makeKernel(nullptr);
    // The outputs start at 7 so the defaults used for absent keys can be seen: enabled 1, rcb 0,
    // branch 0, sinkPort -1.
    int uuid = 0, id = 0, enabled = 0, rcb = 7, branch = 7, sinkPort = 7;
    auto metadata = freshMetadata();
    EXPECT_EQ(
        GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, &id, metadata.data(), &enabled, &rcb, &branch, &sinkPort),
        OSTREL_OK);
    EXPECT_EQ(uuid, 11);
    EXPECT_EQ(id, 22);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(rcb, 0);
    EXPECT_EQ(branch, 0);
    EXPECT_EQ(sinkPort, -1);
    EXPECT_EQ(metadata, freshMetadata()) << "no list, nothing written";

    // Once the keys are present their values replace the defaults; enabled 0 shows that the
    // default of 1 is overridden.
    kernel->addValue(OSTREL_KEY_ENABLED, 0);
    kernel->addValue(OSTREL_KEY_RCB, 1);
    kernel->addValue(OSTREL_KEY_BRANCH_POINT, 2);
    kernel->addValue(OSTREL_KEY_SINK_PORT, 3);
    EXPECT_EQ(
        GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, &id, metadata.data(), &enabled, &rcb, &branch, &sinkPort),
        OSTREL_OK);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(rcb, 1);
    EXPECT_EQ(branch, 2);
    EXPECT_EQ(sinkPort, 3);
}

TEST(CameraKernelValues, MissingIdentityIsReportedAndStopsTheRead)
{
    struct {
        uint32 missing;
        char const* message;
        // clang-format off
    } const cases[] = {
        {OSTREL_KEY_PAL_UUID, "ERROR: Couldn't get pal_uuid"},
        {OSTREL_KEY_ID, "Couldn't get kernel id"},
    };
    // clang-format on
    for (auto const& c : cases) {
        // The metadata list "5" is present so the order of reads can be observed around the
        // missing identity value.
        auto const kernel = makeKernel("5");
        kernel->removeDescendant(c.missing);
        // Starting enabled and sinkPort at 9 separates them: enabled becomes its default 1, so it
        // is filled before the identity read, while sinkPort keeps 9.
        int uuid = 0, id = 0, enabled = 9, sinkPort = 9;
        auto metadata = freshMetadata();
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, &id, metadata.data(), &enabled, nullptr,
                                                   nullptr, &sinkPort),
                  OSTREL_ERR_GENERAL)
            << c.message;
        ASSERT_EQ(log.all().size(), 1u) << c.message;
        EXPECT_EQ(log.all()[0].text, c.message);
        EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ERROR);
        /* What comes before the identity is written, what follows is not. */
        EXPECT_EQ(metadata[0], 5u) << c.message;
        EXPECT_EQ(enabled, 1) << c.message;
        EXPECT_EQ(sinkPort, 9) << c.message;

        /* Not asking for the missing value is no failure. */
        log.clear();
        // With uuid and id not asked for, the read runs to the end and sinkPort gets its default
        // of -1.
        EXPECT_EQ(GraphCameraUtil::kernelGetValues(kernel.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   &sinkPort),
                  OSTREL_OK);
        EXPECT_EQ(sinkPort, -1);
        EXPECT_TRUE(log.all().empty());
    }
    // A null kernel is refused with ARGUMENT even when every output is null.
    EXPECT_EQ(GraphCameraUtil::kernelGetValues(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              OSTREL_ERR_ARGUMENT);
}

TEST(CameraKernelValues, MetadataListsThatFit)
{
    struct {
        char const* list;
        std::array<uint32, GraphCameraUtil::KERNEL_METADATA_COUNT + 1> expected;
        // clang-format off
    } const cases[] = {
        {"1,2,3,4", {1, 2, 3, 4, UNTOUCHED}},
        {"7", {7, UNTOUCHED, UNTOUCHED, UNTOUCHED, UNTOUCHED}},
        /* Blanks and a sign lead, anything after the digits is dropped. */
        {" -1,+5,12abc", {0xFFFFFFFFu, 5, 12, UNTOUCHED, UNTOUCHED}},
        {"2147483647,-2147483648", {0x7FFFFFFFu, 0x80000000u, UNTOUCHED, UNTOUCHED, UNTOUCHED}},
    };
    // clang-format on
    for (auto const& c : cases) {
        // Negative entries land as their uint32 bit patterns: -1 becomes 0xFFFFFFFF and
        // -2147483648 becomes 0x80000000; one past 2147483647 throws out_of_range in the next
        // test.
        auto const kernel = makeKernel(c.list);
        auto metadata = freshMetadata();
        EXPECT_EQ(GraphCameraUtil::kernelGetValues(kernel.get(), nullptr, nullptr, metadata.data(), nullptr, nullptr,
                                                   nullptr, nullptr),
                  OSTREL_OK)
            << c.list;
        EXPECT_EQ(metadata, c.expected) << c.list;
    }
}

TEST(CameraKernelValues, MalformedMetadataThrowsAndWritesNothing)
{
    struct {
        char const* list;
        bool outOfRange; /* else invalid argument */
        // clang-format off
    } const cases[] = {
        {"a,1", false},
        {"1,,2", false},
        {"1,2,", false},
        {"", false},
        {",", false},
        {"1,2,3,4,x", false}, /* checked even beyond the room of a record */
        {"2147483648", true},
        {"1,-99999999999", true},
    };
    // clang-format on
    for (auto const& c : cases) {
        auto const kernel = makeKernel(c.list);
        auto metadata = freshMetadata();
        int uuid = 0;
        // The call is wrapped in a lambda so that EXPECT_THROW takes one expression for either
        // exception type.
        auto const call = [&] {
            GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, nullptr, metadata.data(), nullptr, nullptr, nullptr,
                                             nullptr);
        };
        if (c.outOfRange) {
            EXPECT_THROW(call(), std::out_of_range) << c.list;
        } else {
            EXPECT_THROW(call(), std::invalid_argument) << c.list;
        }
        // The whole list is checked before any slot is written, so even "1,2,3,4,x" leaves the
        // first four slots untouched.
        EXPECT_EQ(metadata, freshMetadata()) << c.list;
        EXPECT_EQ(uuid, 0) << c.list << ": nothing after the list is read";
    }

    /* Without a metadata array the list is not looked at. */
    auto const kernel = makeKernel("a,1");
    // Without a metadata array the invalid list "a,1" is never parsed, and reading continues to
    // pal_uuid 11.
    int uuid = 0;
    EXPECT_EQ(
        GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        OSTREL_OK);
    EXPECT_EQ(uuid, 11);
}

TEST(CameraKernelValues, MetadataLongerThanARecordIsRefused)
{
    // Five and twelve entries both exceed the four-entry record; they are refused with ERR_DATA
    // instead of an exception, writing nothing and reading no later value.
    for (char const* list : {"1,2,3,4,5", "1,2,3,4,5,6,7,8,9,10,11,12"}) {
        auto const kernel = makeKernel(list);
        auto metadata = freshMetadata();
        int uuid = 0;
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::kernelGetValues(kernel.get(), &uuid, nullptr, metadata.data(), nullptr, nullptr,
                                                   nullptr, nullptr),
                  OSTREL_ERR_DATA)
            << list;
        EXPECT_EQ(metadata, freshMetadata()) << list;
        EXPECT_EQ(uuid, 0) << list;
        ASSERT_EQ(log.all().size(), 1u) << list;
        EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ERROR);
        // Only the kernel label is fixed, built from the name gdc given by makeKernel, so a
        // substring match is used.
        EXPECT_NE(log.all()[0].text.find("kernel[NA:gdc]"), std::string::npos) << log.all()[0].text;
    }
}

TEST(CameraDump, SubtreeIsLoggedFromTheGivenDepth)
{
    GraphConfigNode node;
    node.addValue(OSTREL_KEY_WIDTH, 64);
    LogCapture log;
    // Depth 1 puts two blanks before the attribute line; the full text of that line is compared
    // exactly.
    GraphCameraUtil::dumpNodeTree(&node, 1);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].text, "  'width'(8232) int [Attr] '64'");
    log.clear();
    // A null node logs nothing.
    GraphCameraUtil::dumpNodeTree(nullptr, 0);
    EXPECT_TRUE(log.all().empty());
}
