/* Line strides and frame buffer sizes: every stride rule at its edge
 * widths for every catalogue row, and the buffer-size rules with their
 * published examples, wrapping and single-precision rounding. */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "formats_published.h"
#include "log_capture.h"

using namespace Ostrel;

namespace {

// Checks two groups of library results against hand-worked numbers. The first is getBpl, in its
// code-taking form and its format-taking form, which must give each catalogue row's stride at
// every width in kWidths. The second is calculateBufferSize and calculateDec400BufferSize, which
// must give the expected total and, where a format has a layout, the tile-status offsets and
// sizes. Expected strides are looked up by rule letter through stridesOf, so every row that names
// the same letter shares one table. Logged warnings are read through LogCapture. The widths sit on
// rule edges: 0, one past a boundary, and values near 2^31 and 2^32 where the arithmetic wraps.
constexpr unsigned kWidths[] = {0u,    1u,    64u,   65u,         84u,         85u,         257u,
                                1920u, 1921u, 4097u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFC0u, 0xFFFFFFFFu};
// Every RuleStrides row lists its strides in this same order, so stride[i] belongs to kWidths[i].
constexpr std::size_t kWidthCount = sizeof kWidths / sizeof kWidths[0];

/* The stride of each rule at kWidths, worked out by hand from the rules
 * (align wraps at 32 bits; 2w, 4w and 6w wrap before aligning). */
struct RuleStrides {
    // Matched against PublishedRow::stride, for example "A" or "A*".
    char const* rule;
    unsigned stride[kWidthCount];
};
// Worked example for A at 1921: rounding up to a multiple of 64 gives 1984. At 0xFFFFFFFF the
// round-up passes 2^32 and wraps to 0. B doubles first, so 65 becomes 130 and then 192, and
// 0x80000000 doubles to 0. A and A* hold the same numbers; they differ only in the warning checked
// in the first test.
RuleStrides const kRuleStrides[] = {
    {"A", {0, 64, 64, 128, 128, 128, 320, 1920, 1984, 4160, 2147483648u, 2147483648u, 4294967232u, 0}},
    {"A*", {0, 64, 64, 128, 128, 128, 320, 1920, 1984, 4160, 2147483648u, 2147483648u, 4294967232u, 0}},
    {"B", {0, 64, 128, 192, 192, 192, 576, 3840, 3904, 8256, 0, 0, 4294967168u, 0}},
    {"D", {0, 64, 256, 320, 384, 384, 1088, 7680, 7744, 16448, 0, 0, 4294967040u, 0}},
    {"E", {0, 128, 128, 128, 128, 128, 384, 1920, 2048, 4224, 2147483648u, 2147483648u, 0, 0}},
    {"F", {0, 128, 128, 256, 256, 256, 640, 3840, 3968, 8320, 0, 0, 4294967168u, 0}},
    {"G", {0, 512, 512, 512, 512, 512, 512, 2048, 2048, 4608, 2147483648u, 2147483648u, 0, 0}},
    {"H", {0, 512, 512, 512, 512, 512, 1024, 4096, 4096, 8704, 0, 0, 0, 0}},
    {"I", {0, 64, 384, 448, 512, 512, 1600, 11520, 11584, 24640, 0, 0, 4294966912u, 0}},
    /* 128 bytes per started group of 84 pixels; the byte count wraps. */
    {"J", {0, 128, 128, 128, 128, 256, 512, 2944, 2944, 6272, 3272356096u, 3272356096u, 2249744768u, 2249744896u}},
    /* Next power of two of align(w, 256): 64 for 0 or a wrapped alignment. */
    {"K", {64, 256, 256, 256, 256, 256, 512, 2048, 2048, 8192, 2147483648u, 2147483648u, 64, 64}},
    {"L", {64, 256, 256, 256, 256, 256, 1024, 4096, 4096, 16384, 64, 64, 64, 64}},
};

// Linear search by rule text. It returns null for a letter with no table, which the caller turns
// into an assertion failure.
RuleStrides const* stridesOf(std::string const& rule)
{
    for (RuleStrides const& entry : kRuleStrides) {
        if (rule == entry.rule)
            return &entry;
    }
    return nullptr;
}

// Initialises the catalogue before each lookup so that any test may call this first. A failed
// lookup is reported together with the name.
vo_format_t formatNamed(char const* name)
{
    OstrelFormats::initOstrelFormats();
    vo_format_t format;
    EXPECT_EQ(OstrelFormats::getFormatByName(name, format), OSTREL_OK) << name;
    return format;
}

// For each published row, both getBpl overloads must match the hand table at every edge width, and
// only rows marked A* may log.
TEST(Strides, EveryRowFollowsItsRuleAtTheEdgeWidths)
{
    for (PublishedRow const& row : kPublished) {
        SCOPED_TRACE(std::string(row.name) + " rule " + row.stride);
        RuleStrides const* const expected = stridesOf(row.stride);
        ASSERT_NE(expected, nullptr);
        vo_format_t format;
        format.fourcc = row.value; /* only the code counts */
        for (std::size_t i = 0; i < kWidthCount; ++i) {
            // The code-only form and the format form must agree with each other as well as with
            // the table.
            EXPECT_EQ(getBpl(row.value, kWidths[i]), expected->stride[i]) << "width " << kWidths[i];
            EXPECT_EQ(OstrelFormats::getBpl(format, kWidths[i]), expected->stride[i]) << "width " << kWidths[i];
        }
        /* Only the rows without a rule of their own say they defaulted. */
        LogCapture log;
        (void)getBpl(row.value, 100);
        // A single call at width 100 must log exactly one warning for an A* row and nothing for
        // any other row.
        bool const defaulted = std::string(row.stride) == "A*";
        ASSERT_EQ(log.all().size(), defaulted ? 1u : 0u);
        if (defaulted) {
            EXPECT_EQ(log.all()[0].text, "bpl defaulting to width");
            EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_WARNING);
        }
    }
}

// Spot checks at rule edges. For J, 168 pixels is two groups of 84 and gives 256, while 169 starts
// a third group and gives 384. For K, 0x80000001 aligns to 0x80000100, whose next power of two is
// 2^32 and wraps to 0. 0xFFFFFF01 instead aligns past 2^32 to 0, which takes the 64 fallback.
TEST(Strides, PublishedExamplesAndBoundaries)
{
    struct Case {
        char const* code;
        unsigned fourcc;
        unsigned width;
        unsigned stride;
    };
    // clang-format off
    Case const cases[] = {
        {"NV12", 0x4E563132, 1920, 1920},       {"NV12", 0x4E563132, 1921, 1984},
        {"CS42 (J)", 0x43533432, 84, 128},      {"CS42 (J)", 0x43533432, 85, 256},
        {"CS42 (J)", 0x43533432, 100, 256},     {"CS42 (J)", 0x43533432, 168, 256},
        {"CS42 (J)", 0x43533432, 169, 384},     {"CIYU (K)", 0x43495955, 256, 256},
        {"CIYU (K)", 0x43495955, 257, 512},     {"CIYU (K)", 0x43495955, 4097, 8192},
        /* Aligned exactly 2^31 is still a power of two; beyond it is 0. */
        {"CIYU (K)", 0x43495955, 0x80000000u, 0x80000000u},
        {"CIYU (K)", 0x43495955, 0x80000001u, 0},
        {"CIYU (K)", 0x43495955, 0xFFFFFF00u, 0},
        {"CIYU (K)", 0x43495955, 0xFFFFFF01u, 64}, /* the alignment wraps to 0 */
        {"C420 (L)", 0x43343230, 4097, 16384},  {"C420 (L)", 0x43343230, 0x40000000u, 0x80000000u},
        {"C420 (L)", 0x43343230, 0x40000001u, 0},
    };
    // clang-format on
    for (Case const& c : cases)
        EXPECT_EQ(getBpl(c.fourcc, c.width), c.stride) << c.code << " width " << c.width;
}

// A code with no catalogue row falls back to width aligned to 64, so 100 gives 128. It logs one
// warning carrying the formats tag.
TEST(Strides, UnknownCodeDefaultsWithOneWarning)
{
    LogCapture log;
    EXPECT_EQ(getBpl(0x43534241u /* CSBA, no row */, 100), 128u);
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_EQ(log.all()[0].text, "bpl defaulting to width");
    EXPECT_EQ(log.all()[0].tag, "OstrelFormats[XOS]");
}

/* Filled with this before a call, an array entry that was not written
 * still shows it. */
constexpr unsigned kUntouched = 0xA5A5A5A5u;

// One buffer-size case, checked once with output arrays and once without them.
struct SizeCase {
    char const* what;
    char const* name; /* catalogue row; null: a bare code */
    unsigned fourcc;  /* used when name is null */
    unsigned width;
    unsigned height;
    // 0 lets the function compute the stride itself; a non-zero value is used as the stride.
    unsigned bpl;
    // Expected total in bytes.
    unsigned size;
    bool layout; /* tile-status arrays are written */
    // Compared only when layout is true; otherwise all three entries must still hold kUntouched.
    unsigned offsets[3];
    unsigned sizes[3];
};

// Worked numbers: NV12 gives 1920 x 1080 x 1.5 = 3110400, and an explicit 2048 stride gives 2048 x
// 1080 x 1.5 = 3317760. For wrapping, 65536 x 65536 = 2^32 gives 0. 65537 x 65536 wraps to 65536,
// and 1.5 of that is 98304. 65535 x 65536 x 1.5 = 6442352640 wraps to 2147385344. In single
// precision, 16777217 rounds to 16777216 before the factor is applied.
SizeCase const kSizeCases[] = {
    /* Published examples. */
    {"NV12, stride computed", "YUV420_8_SP", 0, 1920, 1080, 0, 3110400, false, {}, {}},
    {"TILE", "TileYUV420_8_SP", 0, 1920, 1080, 0, 3133440, false, {}, {}},
    {"BG10", "BGGR_10", 0, 1920, 1080, 0, 4147200, false, {}, {}},
    {"CN12", "YUV420_8_SP_C", 0, 1920, 1080, 0, 3141632, true, {3133440, 3137536, 0}, {2040, 1020, 0}},
    {"CT12", "YUV420_8_SP_C_TNR", 0, 1920, 1080, 0, 3141632, true, {3133440, 3137536, 0}, {2040, 1020, 0}},
    {"BG1C, stride 3840", "BGGR_10_C", 0, 1920, 1080, 3840, 4153344, true, {4149248, 0, 0}, {4050, 0, 0}},
    {"CIYU, stride 1920",
     "YUV420_8_PL_C",
     0,
     1920,
     1080,
     1920,
     3125248,
     true,
     {3112960, 3117056, 3121152},
     {2025, 507, 507}},
    /* BG1C with its own stride: align(2 x 1920, 512) = 4096. */
    {"BG1C, stride computed", "BGGR_10_C", 0, 1920, 1080, 0, 4431872, true, {4423680, 0, 0}, {4320, 0, 0}},
    /* Rule by rule. */
    {"CSBA has no row but is plain raw", nullptr, 0x43534241, 100, 10, 0, 1280, false, {}, {}},
    {"bV0K is plain raw", "GRBG_12_V", 0, 100, 10, 0, 2560, false, {}, {}},
    {"T010 is tiled", "TileYUV420_10_SP", 0, 100, 33, 0, (64 + 32) * 256, false, {}, {}},
    {"y032 is half the lines", "YUV420_10_V", 0, 1920, 1081, 0, 540 * 11520, false, {}, {}},
    {"packed Bayer takes 1.5", "BGGR_10_P", 0, 1920, 1080, 0, 3110400, false, {}, {}},
    {"P21Y is compressed but sized by 1.5", "YUV420_12_PL_C", 0, 1920, 1080, 0, 3110400, false, {}, {}},
    {"an explicit stride wins", "YUV420_8_SP", 0, 1920, 1080, 2048, 3317760, false, {}, {}},
    /* 32-bit wrapping and single precision. */
    {"plain raw wraps", "BGGR_8", 0, 0, 65536, 65536, 0, false, {}, {}},
    {"tiled wraps", "TileYUV420_8_SP", 0, 0, 65536, 65536, 2147483648u, false, {}, {}},
    {"1.5 of a wrapped product", "YUV422_8_SP", 0, 0, 65537, 65536, 98304, false, {}, {}},
    {"1.5 beyond 32 bits wraps", "YUV422_8_SP", 0, 0, 65535, 65536, 2147385344u, false, {}, {}},
    /* 2^24 + 1 has no exact float: 1.5 x 2^24 instead of 25165825. */
    {"single precision", "YUV422_8_SP", 0, 0, 1, 16777217, 25165824, false, {}, {}},
    {"y032 in single precision", "YUV420_10_V", 0, 0, 2, 16777217, 16777216, false, {}, {}},
};

// Each case runs with pre-filled arrays, then again with null arrays, and must give the same total
// both times.
TEST(BufferSize, RulesExamplesAndLayouts)
{
    for (SizeCase const& c : kSizeCases) {
        SCOPED_TRACE(c.what);
        vo_format_t format;
        if (c.name)
            format = formatNamed(c.name);
        else
            format.fourcc = c.fourcc;
        // Pre-filling shows whether the function wrote an entry: formats without a layout must
        // leave all three alone.
        unsigned offsets[3] = {kUntouched, kUntouched, kUntouched};
        unsigned sizes[3] = {kUntouched, kUntouched, kUntouched};
        EXPECT_EQ(OstrelFormats::calculateBufferSize(format, c.width, c.height, c.bpl, offsets, sizes), c.size);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(offsets[i], c.layout ? c.offsets[i] : kUntouched) << "offset " << i;
            EXPECT_EQ(sizes[i], c.layout ? c.sizes[i] : kUntouched) << "size " << i;
        }
        /* The arrays are optional. */
        EXPECT_EQ(OstrelFormats::calculateBufferSize(format, c.width, c.height, c.bpl, nullptr, nullptr), c.size);
    }
}

// The compressed size depends on the code, height and stride but not on the width. Widths 1 and
// 99999 both give CN12's 3141632, the same total as its calculateBufferSize case.
TEST(BufferSize, CompressedSizeIgnoresWidthAndRefusesCodesWithoutLayout)
{
    unsigned offsets[3];
    unsigned sizes[3];
    EXPECT_EQ(OstrelFormats::calculateDec400BufferSize(0x434E3132, 1, 1080, 1920, 8, offsets, sizes), 3141632u);
    EXPECT_EQ(OstrelFormats::calculateDec400BufferSize(0x434E3132, 99999, 1080, 1920, 8, offsets, sizes), 3141632u);

    struct Refused {
        char const* what;
        unsigned fourcc;
        char const* message;
    };
    Refused const refused[] = {
        {"P21Y is flagged compressed but has no layout", 0x50323159,
         "Unsupported compressed format 0x50323159, not calculating buffer size."},
        {"NV12 is not compressed", 0x4E563132,
         "Unsupported compressed format 0x4e563132, not calculating buffer size."},
    };
    for (Refused const& r : refused) {
        SCOPED_TRACE(r.what);
        LogCapture log;
        // Filling with a non-zero byte proves that a refused call clears all three entries rather
        // than leaving them untouched.
        std::memset(offsets, 0xA5, sizeof offsets);
        std::memset(sizes, 0xA5, sizeof sizes);
        // A refused code returns 0 and zeroes the arrays, whether the code is flagged compressed
        // without a layout or is not compressed at all.
        EXPECT_EQ(OstrelFormats::calculateDec400BufferSize(r.fourcc, 1920, 1080, 1920, 8, offsets, sizes), 0u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(offsets[i], 0u);
            EXPECT_EQ(sizes[i], 0u);
        }
        ASSERT_EQ(log.all().size(), 1u);
        // The message prints the code in lowercase hex with a 0x prefix, as the expected strings
        // show.
        EXPECT_EQ(log.all()[0].text, r.message);
        EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_WARNING);
    }
}

} // namespace
