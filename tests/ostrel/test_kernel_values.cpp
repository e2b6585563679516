/* What a kernel node says about itself: its values with their defaults,
 * its one resolution info, whether it has resolutions, and its bits per
 * pixel. */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"
#include "tree_fixtures.h"

using namespace Ostrel;

namespace {

// A sentinel unlike every default (1, 0 and -1), so each check shows exactly which outputs a call
// wrote.
constexpr int UNSET = -777;

// The smallest kernel that reads successfully: a type, a pal_uuid of 3103 and an id of 2, the two
// values whose absence fails the read.
std::unique_ptr<GraphConfigNode> makeKernel()
{
    std::unique_ptr<GraphConfigNode> kernel(new GraphConfigNode());
    kernel->addValue(OSTREL_KEY_TYPE, std::string("kernel"));
    kernel->addValue(OSTREL_KEY_PAL_UUID, 3103);
    kernel->addValue(OSTREL_KEY_ID, 2);
    return kernel;
}

/* An `input` or `output` element with the values given (negative: none). */
GraphConfigNode* addResolution(GraphConfigNode& kernel, uint32 key, std::vector<int> const& values)
{
    // Values are taken in the order width, height, left, top, right, bottom; negative entries are
    // skipped, and entries past the sixth are ignored.
    GraphConfigNode* const element = addChild(kernel, key);
    uint32 const keys[] = {OSTREL_KEY_WIDTH, OSTREL_KEY_HEIGHT, OSTREL_KEY_LEFT,
                           OSTREL_KEY_TOP,   OSTREL_KEY_RIGHT,  OSTREL_KEY_BOTTOM};
    for (size_t i = 0; i < values.size() && i < 6; ++i)
        if (values[i] >= 0)
            element->addValue(keys[i], values[i]);
    return element;
}

// Every int output starts at UNSET and metadata starts as four 1s, so any slot left unwritten
// stays visible.
struct Values {
    int uuid = UNSET, id = UNSET, enabled = UNSET, rcb = UNSET, branch = UNSET, sink = UNSET, restore = UNSET;
    uint32 metadata[4] = {1, 1, 1, 1};

    ostrel_status_t read(IGraphConfig const* kernel)
    {
        // Passes all eight output pointers; the test below shows each of them may be null.
        return VornTamsuUtils::kernelGetValues(kernel, &uuid, &id, metadata, &enabled, &rcb, &branch, &sink, &restore);
    }
    std::vector<int> all() const { return {uuid, id, enabled, rcb, branch, sink, restore}; }
};

} // namespace

TEST(KernelValues, DefaultsAndGivenValues)
{
    std::unique_ptr<GraphConfigNode> kernel = makeKernel();
    Values bare;
    EXPECT_EQ(bare.read(kernel.get()), OSTREL_OK);
    /* uuid, id, enabled 1, rcb 0, branch point 0, sink port -1, restore -1 */
    EXPECT_EQ(bare.all(), std::vector<int>({3103, 2, 1, 0, 0, -1, -1}));
    // Without a metadata key the caller's array is left exactly as it was.
    EXPECT_EQ(bare.metadata[0], 1u) << "no list: the caller's metadata stays";

    kernel->addValue(OSTREL_KEY_ENABLED, 0);
    kernel->addValue(OSTREL_KEY_RCB, 1);
    kernel->addValue(OSTREL_KEY_BRANCH_POINT, 3);
    kernel->addValue(OSTREL_KEY_SINK_PORT, 5);
    kernel->addValue(OSTREL_KEY_RESTORE_POINT, 4);
    // "-1" wraps to 0xFFFFFFFF in the uint32 slot, and a three-entry list writes only the first
    // three slots, so slot 3 keeps the caller's 1.
    kernel->addValue(OSTREL_KEY_METADATA, std::string("16,-1,0"));
    Values given;
    EXPECT_EQ(given.read(kernel.get()), OSTREL_OK);
    EXPECT_EQ(given.all(), std::vector<int>({3103, 2, 0, 1, 3, 5, 4}));
    EXPECT_EQ(std::vector<uint32>(given.metadata, given.metadata + 4), std::vector<uint32>({16, 0xFFFFFFFFu, 0, 1}));

    /* Every pointer may be null. */
    EXPECT_EQ(VornTamsuUtils::kernelGetValues(kernel.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr),
              OSTREL_OK);
    // A null kernel is rejected with OSTREL_ERR_ARGUMENT.
    EXPECT_EQ(given.read(nullptr), OSTREL_ERR_ARGUMENT);
}

TEST(KernelValues, FailuresStopAfterTheDefaultsBeforeThem)
{
    /* Without pal_uuid: the defaults (restore point included) are written,
     * the id and sink port not. */
    std::unique_ptr<GraphConfigNode> kernel = makeKernel();
    // The sink port is written only after the required reads succeed, so a failed read leaves
    // outputs partly filled and a caller cannot trust any of them.
    kernel->removeDescendant(OSTREL_KEY_PAL_UUID);
    LogCapture log;
    Values v;
    EXPECT_NE(v.read(kernel.get()), OSTREL_OK);
    EXPECT_EQ(v.all(), std::vector<int>({UNSET, UNSET, 1, 0, 0, UNSET, -1}));
    // The failure is also logged at error level with the missing key's name.
    EXPECT_TRUE(log.contains("ERROR: Couldn't get pal_uuid", VO_LOG_COMMON_ERROR));

    kernel = makeKernel();
    kernel->removeDescendant(OSTREL_KEY_ID);
    log.clear();
    Values noId;
    EXPECT_NE(noId.read(kernel.get()), OSTREL_OK);
    EXPECT_EQ(noId.all(), std::vector<int>({3103, UNSET, 1, 0, 0, UNSET, -1}));
    EXPECT_TRUE(log.contains("Couldn't get kernel id", VO_LOG_COMMON_ERROR));

    /* A list no record can carry is refused before anything is written; a
     * piece that is not a number raises the conversion's error. */
    kernel = makeKernel();
    // Five entries do not fit the four slots, so the read returns OSTREL_ERR_DATA before any
    // output is written, defaults included.
    kernel->addValue(OSTREL_KEY_METADATA, std::string("1,2,3,4,5"));
    Values tooMany;
    EXPECT_EQ(tooMany.read(kernel.get()), OSTREL_ERR_DATA);
    EXPECT_EQ(tooMany.all(), std::vector<int>(7, UNSET));
    EXPECT_EQ(tooMany.metadata[0], 1u);
    kernel->removeDescendant(OSTREL_KEY_METADATA);
    // An empty piece between commas throws std::invalid_argument out of the call instead of
    // returning a status, so a caller must catch it.
    kernel->addValue(OSTREL_KEY_METADATA, std::string("1,,3"));
    Values broken;
    EXPECT_THROW(broken.read(kernel.get()), std::invalid_argument);
}

TEST(KernelValues, OneResolutionInfo)
{
    std::unique_ptr<GraphConfigNode> kernel = makeKernel();
    addResolution(*kernel, OSTREL_KEY_INPUT, {2104, 1560, 4, 2, 6, 8});
    GraphConfigNode* const output = addResolution(*kernel, OSTREL_KEY_OUTPUT, {1920, 1080, 1, 3, 5, 7});
    vo_isp_vorn_resolution_info info{};
    // Fills all twelve fields from the input and output elements.
    ASSERT_EQ(VornTamsuUtils::kernelGetResolutions(kernel.get(), &info), OSTREL_OK);
    EXPECT_EQ(std::string(VornTamsuUtils::resInfoToStr(info)),
              "(iw: 2104 ih: 1560 (l: 4, t: 2, r: 6, b: 8),ow: 1920, oh: 1080 (l: 1, t: 3, r: 5, b: 7)");

    /* An output crop with an edge missing counts as no crop at all. */
    output->removeDescendant(OSTREL_KEY_BOTTOM);
    ASSERT_EQ(VornTamsuUtils::kernelGetResolutions(kernel.get(), &info), OSTREL_OK);
    EXPECT_EQ(std::string(VornTamsuUtils::resInfoToStr(info)),
              "(iw: 2104 ih: 1560 (l: 4, t: 2, r: 6, b: 8),ow: 1920, oh: 1080 (l: 0, t: 0, r: 0, b: 0)");
}

TEST(KernelValues, ResolutionInfoFailures)
{
    // Each case omits or truncates one part. A missing input edge fails the read, unlike a missing
    // output edge, and an output with only a width fails its dimensions.
    struct Case {
        std::vector<int> input;  /* empty: no element */
        std::vector<int> output; /* empty: no element */
        char const* message;
        // clang-format off
    } const cases[] = {
        {{}, {1920, 1080}, "ERROR: couldn't find input resolution info, check graph settings xml[kernel]"},
        {{2104, 1560, 0, 0, 0}, {1920, 1080}, "ERROR: couldn't get input resolution info for kernel kernel"},
        {{2104, 1560, 0, 0, 0, 0}, {}, "ERROR: couldn't find output resolution info element for kernel"},
        {{2104, 1560, 0, 0, 0, 0}, {1920}, "ERROR: couldn't get output resolution info dimensions for kernel"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        GraphConfigNode root;
        // The kernel sits under the KERNEL key with no name value; every case returns
        // OSTREL_ERR_ARGUMENT with its own logged message.
        GraphConfigNode* const kernel = addChild(root, OSTREL_KEY_KERNEL);
        if (!c.input.empty())
            addResolution(*kernel, OSTREL_KEY_INPUT, c.input);
        if (!c.output.empty())
            addResolution(*kernel, OSTREL_KEY_OUTPUT, c.output);
        LogCapture log;
        vo_isp_vorn_resolution_info info{};
        EXPECT_EQ(VornTamsuUtils::kernelGetResolutions(kernel, &info), OSTREL_ERR_ARGUMENT);
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR));
    }
    vo_isp_vorn_resolution_info info{};
    EXPECT_EQ(VornTamsuUtils::kernelGetResolutions(nullptr, &info), OSTREL_ERR_ARGUMENT);
}

TEST(KernelValues, HasResolutionsAndBitsPerPixel)
{
    // outputShape builds the output element as absent, empty, holding a width, holding only a port
    // child, or holding only a bpp attribute.
    struct Case {
        char const* what;
        std::vector<int> input; /* empty: no element */
        int outputShape;        /* 0 none, 1 empty, 2 with width, 3 a child only, 4 an attribute only */
        bool has;
        // clang-format off
    } const cases[] = {
        {"both sizes", {640, 480}, 2, true},
        {"per-output children", {640, 480}, 3, true},
        {"anything under output", {640, 480}, 4, true},
        {"empty output", {640, 480}, 1, false},
        {"no output", {640, 480}, 0, false},
        {"input without width", {-1, 480}, 2, false},
        {"no input", {}, 2, false},
    };
    // clang-format on
    for (Case const& c : cases) {
        std::unique_ptr<GraphConfigNode> kernel = makeKernel();
        if (!c.input.empty())
            addResolution(*kernel, OSTREL_KEY_INPUT, c.input);
        if (c.outputShape != 0) {
            GraphConfigNode* const output = addChild(*kernel, OSTREL_KEY_OUTPUT);
            if (c.outputShape == 2)
                output->addValue(OSTREL_KEY_WIDTH, 320);
            if (c.outputShape == 3)
                addChild(*output, OSTREL_KEY_PORT);
            if (c.outputShape == 4)
                output->addValue(OSTREL_KEY_BPP, 12);
        }
        // The result is true only when the input carries a width and the output element has any
        // content, child or attribute; an empty output counts as none.
        EXPECT_EQ(VornTamsuUtils::kernelHasResolutions(kernel.get()), c.has) << c.what;
    }
    // A null kernel simply gives false, without any error status.
    EXPECT_FALSE(VornTamsuUtils::kernelHasResolutions(nullptr));

    /* Bits per pixel: an element without bpp gives 0, a missing element
     * leaves the field. */
    std::unique_ptr<GraphConfigNode> kernel = makeKernel();
    addChild(*kernel, OSTREL_KEY_INPUT)->addValue(OSTREL_KEY_BPP, 10);
    vo_isp_vorn_run_kernels record{};
    record.bpp_info = {77, 77};
    // Only the input element exists, so input_bpp is set and the caller's 77 in output_bpp stays.
    EXPECT_EQ(VornTamsuUtils::kernelGetBppInfo(*kernel, record), OSTREL_OK);
    EXPECT_EQ(record.bpp_info.input_bpp, 10);
    EXPECT_EQ(record.bpp_info.output_bpp, 77);
    addChild(*kernel, OSTREL_KEY_OUTPUT);
    // An output element without a bpp value writes 0 rather than leaving the field as it was.
    EXPECT_EQ(VornTamsuUtils::kernelGetBppInfo(*kernel, record), OSTREL_OK);
    EXPECT_EQ(record.bpp_info.output_bpp, 0);
}
