/* Graph overrides: `apply` elements setting attributes of a result graph,
 * creating missing ones, and stopping at malformed elements. */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "camera_fixtures.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

/* One `apply` element; a null target or value leaves that attribute out. */
void addApply(GraphConfigNode& overrides, char const* target, char const* value)
{
    // The apply node is created even when both attributes are left out, so the malformed cases
    // still reach processGraphOverrides as apply elements.
    GraphConfigNode* const apply = addChild(overrides, OSTREL_KEY_APPLY);
    if (target)
        apply->addValue(OSTREL_KEY_TARGET, std::string(target));
    if (value)
        apply->addValue(OSTREL_KEY_VALUE, std::string(value));
}

/* A result graph with one program group `isa` whose port `out` has an
 * integer width and a text format. */
class OverrideTest : public CameraGraphTestBase {
protected:
    void SetUp() override
    {
        CameraGraphTestBase::SetUp();
        GraphConfigNode* const isa = addNamed(*root, "isa", "program_group");
        // Width 320 and format GRBG are the baselines; tests check that they are unchanged
        // wherever an override must not be applied.
        out = addPort(*isa, "out", 1, 1, "");
        out->addValue(OSTREL_KEY_WIDTH, 320);
        out->addValue(OSTREL_KEY_FORMAT, std::string("GRBG"));
    }

    // The EXPECT_EQ inside makes a missing width fail the test, while the helper still returns 0.
    int width() const
    {
        int value = 0;
        EXPECT_EQ(out->getValue(OSTREL_KEY_WIDTH, value), OSTREL_OK);
        return value;
    }
    std::string format() const
    {
        std::string value;
        EXPECT_EQ(out->getValue(OSTREL_KEY_FORMAT, value), OSTREL_OK);
        return value;
    }

    // The fixture's override list; tests that loop over cases build a local list per case so that
    // earlier applies are not run again.
    GraphConfigNode overrides;
    GraphConfigNode* out = nullptr;
};

} // namespace

TEST_F(OverrideTest, ExistingAttributesAreSetByTheirKind)
{
    // A target names the program group, port and attribute separated by colons; the value text is
    // converted to the attribute's existing kind, integer for width and text for format.
    addApply(overrides, "isa:out:width", "640");
    addApply(overrides, "isa:out:format", "NV12");
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_OK);
    EXPECT_EQ(width(), 640);
    EXPECT_EQ(format(), "NV12");
    EXPECT_TRUE(log.all().empty());
}

TEST_F(OverrideTest, IntegerValuesAreReadLikeStoi)
{
    struct {
        char const* value;
        int expected;
    } const cases[] = {{" -12xyz", -12}, {"+7", 7}, {"0010", 10}, {"2147483647", 2147483647}};
    for (auto const& c : cases) {
        GraphConfigNode one;
        addApply(one, "isa:out:width", c.value);
        EXPECT_EQ(GraphCameraUtil::processGraphOverrides(one, *root), OSTREL_OK) << c.value;
        EXPECT_EQ(width(), c.expected) << c.value;
    }
}

TEST_F(OverrideTest, OnlyApplyNodesCount)
{
    /* A text under the apply key and a node under another key are no
     * overrides, even when they look like one. */
    overrides.addValue(OSTREL_KEY_APPLY, std::string("isa:out:width"));
    // A node under the options key holding target and value is ignored: width stays 320.
    GraphConfigNode* const other = addChild(overrides, OSTREL_KEY_OPTIONS);
    other->addValue(OSTREL_KEY_TARGET, std::string("isa:out:width"));
    other->addValue(OSTREL_KEY_VALUE, std::string("999"));
    addApply(overrides, "isa:out:format", "NV12");
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_OK);
    EXPECT_EQ(width(), 320);
    EXPECT_EQ(format(), "NV12");
}

TEST_F(OverrideTest, MissingAttributeIsCreatedWithAWarning)
{
    // Neither height nor content_type exists on out before this; each is created with one warning
    // that writes the path with dots.
    addApply(overrides, "isa:out:height", "480");
    addApply(overrides, "isa:out:content_type", "raw");
    LogCapture log;
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_OK);
    int height = 0;
    EXPECT_EQ(out->getValue(OSTREL_KEY_HEIGHT, height), OSTREL_OK);
    EXPECT_EQ(height, 480);
    std::string contentType;
    EXPECT_EQ(out->getValue(OSTREL_KEY_CONTENT_TYPE, contentType), OSTREL_OK);
    EXPECT_EQ(contentType, "raw");
    EXPECT_TRUE(
        log.contains("Adding the missing attribute isa.out.height required in graph override.", VO_LOG_COMMON_WARNING));
    EXPECT_TRUE(log.contains("Adding the missing attribute isa.out.content_type required in graph override.",
                             VO_LOG_COMMON_WARNING));
    EXPECT_FALSE(log.contains("Skipping"));
}

TEST_F(OverrideTest, OneMissingNodeIsCreatedOnTheWay)
{
    uint32 const extra = keyOf("extra");
    // The extra node is not under isa; a single missing node on the path is created along with the
    // attribute, while the next test shows that two are not.
    addApply(overrides, "isa:extra:format", "P010");
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_OK);
    std::string value;
    EXPECT_EQ(root->getValue(ItemUID({keyOf("isa"), extra, OSTREL_KEY_FORMAT}), value), OSTREL_OK);
    EXPECT_EQ(value, "P010");
}

TEST_F(OverrideTest, UnreachableTargetIsSkippedAndTheRestApplied)
{
    /* Two missing nodes, a missing first node (an unknown name), an empty
     * path and a path naming a node: none can be made an attribute. */
    char const* const unreachable[] = {"isa:a1:b1:format", "no_such_name_anywhere:width", "", "isa:out"};
    // Giving a1 and b1 keys means the first target fails because two nodes are missing rather than
    // because a name is unknown.
    keyOf("a1");
    keyOf("b1");
    for (char const* target : unreachable) {
        GraphConfigNode one;
        addApply(one, target, "1");
        addApply(one, "isa:out:width", "800");
        LogCapture log;
        // An unreachable target only warns and is skipped, so the call still returns OK and the
        // width override after it applies 800.
        EXPECT_EQ(GraphCameraUtil::processGraphOverrides(one, *root), OSTREL_OK) << target;
        EXPECT_TRUE(log.contains("Couldn't to get attribute", VO_LOG_COMMON_WARNING)) << target;
        EXPECT_FALSE(log.contains("Couldn't to get attribute isa.out.width")) << target;
        EXPECT_EQ(width(), 800) << target;
        // Width is restored to 320 so the next case's check starts from the baseline.
        out->removeDescendant(OSTREL_KEY_WIDTH);
        out->addValue(OSTREL_KEY_WIDTH, 320);
    }
    // Skipping a target leaves no partial path behind: a1 was not created under isa.
    EXPECT_EQ(root->getDescendant(ItemUID({keyOf("isa"), keyOf("a1")})), nullptr);
}

TEST_F(OverrideTest, MalformedApplyStopsWithTheReadStatus)
{
    struct {
        char const* target;
        char const* value;
        char const* message;
        // clang-format off
    } const cases[] = {
        {nullptr, "640", "Error: override tag with no attribute target node"},
        {"isa:out:width", nullptr, "Error: override tag with no attribute value"},
    };
    // clang-format on
    for (auto const& c : cases) {
        GraphConfigNode list;
        addApply(list, "isa:out:format", "NV12");
        // The malformed apply sits between two good ones: format before it is applied, width after
        // it is not, and the call returns GENERAL.
        addApply(list, c.target, c.value);
        addApply(list, "isa:out:width", "1024");
        LogCapture log;
        EXPECT_EQ(GraphCameraUtil::processGraphOverrides(list, *root), OSTREL_ERR_GENERAL) << c.message;
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_ERROR)) << c.message;
        /* The one before stays applied; none after is applied. */
        EXPECT_EQ(format(), "NV12");
        EXPECT_EQ(width(), 320);
        out->removeDescendant(OSTREL_KEY_FORMAT);
        out->addValue(OSTREL_KEY_FORMAT, std::string("GRBG"));
    }
}

TEST_F(OverrideTest, TargetOfTheWrongKindStopsWithTheReadStatus)
{
    /* A `target` stored as a node answers the text read with NO_ENTRY. */
    GraphConfigNode* const apply = addChild(overrides, OSTREL_KEY_APPLY);
    // target is stored as a child node, so reading it as text fails with NO_ENTRY, and processing
    // returns that status rather than GENERAL.
    addChild(*apply, OSTREL_KEY_TARGET);
    apply->addValue(OSTREL_KEY_VALUE, std::string("1"));
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_ERR_NO_ENTRY);
}

TEST_F(OverrideTest, NonNumericIntegerValueThrowsAndEarlierOverridesStay)
{
    struct {
        char const* value;
        bool outOfRange;
    } const cases[] = {{"wide", false}, {"", false}, {" x1", false}, {"2147483648", true}, {"-99999999999", true}};
    for (auto const& c : cases) {
        GraphConfigNode list;
        addApply(list, "isa:out:format", "NV12");
        addApply(list, "isa:out:width", c.value);
        addApply(list, "isa:out:height", "480");
        if (c.outOfRange) {
            // The exception leaves processGraphOverrides: format applied earlier stays, width
            // keeps 320, and height is never created.
            EXPECT_THROW(GraphCameraUtil::processGraphOverrides(list, *root), std::out_of_range) << c.value;
        } else {
            EXPECT_THROW(GraphCameraUtil::processGraphOverrides(list, *root), std::invalid_argument) << c.value;
        }
        EXPECT_EQ(format(), "NV12") << c.value;
        EXPECT_EQ(width(), 320) << c.value;
        EXPECT_FALSE(out->hasItem(OSTREL_KEY_HEIGHT)) << c.value;
        out->removeDescendant(OSTREL_KEY_FORMAT);
        out->addValue(OSTREL_KEY_FORMAT, std::string("GRBG"));
    }
}

TEST_F(OverrideTest, FailingSetStopsWithItsStatusAndMessage)
{
    /* The path isa:out:inner leads to a node that holds another node under
     * the same key: the item found is a node, which takes no value. */
    uint32 const inner = keyOf("inner");
    addChild(*addChild(*out, inner), inner);
    addApply(overrides, "isa:out:format", "NV12");
    addApply(overrides, "isa:out:inner", "v");
    addApply(overrides, "isa:out:width", "1024");
    LogCapture log;
    // The failing set ends processing with its own NO_ENTRY status and an error naming the dotted
    // path and value; the width override after it is not applied.
    EXPECT_EQ(GraphCameraUtil::processGraphOverrides(overrides, *root), OSTREL_ERR_NO_ENTRY);
    EXPECT_TRUE(log.contains("Error: Failed to set override of attribute isa.out.inner to v", VO_LOG_COMMON_ERROR));
    EXPECT_EQ(format(), "NV12");
    EXPECT_EQ(width(), 320);
}
