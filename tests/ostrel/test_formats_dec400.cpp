/* Compressed buffer layout: code-to-type mapping, the per-type properties,
 * tile sizes, the plane rule and the whole-frame layout with its messages. */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

using namespace Ostrel;

namespace {

/* The code spelt by the first four characters of `c`. */
uint32 code(char const* c)
{
    // Packs the four characters big-endian, the first character in the top byte. Each one goes
    // through uint8_t first, so a character above 0x7F cannot sign-extend into the higher bytes.
    // The text must hold at least four characters.
    return (uint32(uint8_t(c[0])) << 24) | (uint32(uint8_t(c[1])) << 16) | (uint32(uint8_t(c[2])) << 8) |
           uint32(uint8_t(c[3]));
}

// Casts any number to the enum, listed or not, so the tests can pass marker and out-of-range types
// such as 999 or 1000.
vo_css_frame_format_type type(unsigned value) { return static_cast<vo_css_frame_format_type>(value); }

// Each row gives a code, the type number it must map to, and the raw and packed flags. For the CSL
// and bV0 ranges the rows take both ends and a middle code, and the bV0 range switches its packed
// flag between bV0L and bV0M.
TEST(FrameFormatMapping, CodesTypesAndFlags)
{
    struct Case {
        char const* code;
        unsigned type;
        bool raw;
        bool packed;
    };
    // clang-format off
    Case const cases[] = {
        {"IYUV", 3, false, false}, {"CSYI", 3, false, false}, {"CS40", 3, false, true}, {"CS42", 3, false, true},
        {"YV12", 4, false, false}, {"CT12", 5, false, false}, {"CILE", 7, false, false}, {"NV21", 8, false, false},
        {"NV16", 11, false, false}, {"YUY2", 14, false, false}, {"CSYP", 16, false, false},
        {"GR10", 20, true, false}, {"pgAA", 20, true, true}, {"pgCC", 20, true, true}, {"RG1C", 21, true, false},
        {"pRCC", 21, true, true}, {"BGGR", 22, true, false}, {"pBAA", 22, true, true}, {"GB8C", 23, true, false},
        {"pGAA", 23, true, true}, {"M420", 24, false, false}, {"CSYC", 24, false, false},
        {"BA12", 25, true, false}, {"GR08", 25, true, false}, {"CSBA", 25, true, false},
        {"BIN8", 28, false, false},
        /* Ranges: both ends and a middle code. */
        {"CSL0", 42, true, false}, {"CSL3", 42, true, false}, {"CSL7", 42, true, false},
        {"bV0E", 43, true, false}, {"bV0L", 43, true, false}, {"bV0M", 43, true, true}, {"bV0T", 43, true, true},
        {"y032", 47, false, false}, {"y036", 47, false, true}, {"P01L", 49, false, false},
        {"PC10", 50, false, false}, {"PL12", 51, false, false}, {"PC12", 52, false, false},
        {"C010", 54, false, false}, {"C012", 56, false, false}, {"PF8n", 61, true, false},
        {"PAFi", 62, true, false}, {"IR16", 63, false, false},
        /* The other unpacked 10-bit Bayer orders follow GR10. */
        {"BG10", 22, true, false}, {"GB10", 23, true, false}, {"RG10", 21, true, false},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        // Every output starts at a value the row never expects (999 and the inverted flags), so
        // each check below proves that the call wrote that output.
        vo_css_frame_format_type format = type(999);
        bool raw = !c.raw;
        bool packed = !c.packed;
        ASSERT_EQ(fourcc_to_css_frame_format(code(c.code), &format, &raw, &packed), OSTREL_OK);
        EXPECT_EQ(static_cast<unsigned>(format), c.type);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(packed, c.packed);
    }
}

TEST(FrameFormatMapping, UnmappedCodesLeaveTheOutputsAlone)
{
    // Each of these codes must be rejected. CSL8, bV0D and bV0U sit just outside the ranges mapped
    // above, and nv12 shows that letter case matters.
    char const* const unmapped[] = {"SR48", "UYVY", "P21Y", "NANA", "T01L", "TL12", "P016",
                                    "Y008", "RESI", "MOVE", "CSL8", "bV0D", "bV0U", "nv12"};
    for (char const* text : unmapped) {
        SCOPED_TRACE(text);
        // The outputs start at marked values so the test can see that a rejected code leaves all
        // three untouched.
        vo_css_frame_format_type format = type(77);
        bool raw = true;
        bool packed = true;
        EXPECT_EQ(fourcc_to_css_frame_format(code(text), &format, &raw, &packed), OSTREL_ERR_ARGUMENT);
        EXPECT_EQ(static_cast<unsigned>(format), 77u);
        EXPECT_TRUE(raw);
        EXPECT_TRUE(packed);
    }
}

TEST(FrameFormatMapping, NullOutputsAreSkippedAndEntryIsTraced)
{
    LogCapture log;
    // Null is accepted for every output. The second call shows that an output which is given is
    // still written when the others are null.
    EXPECT_EQ(fourcc_to_css_frame_format(code("pBAA"), nullptr, nullptr, nullptr), OSTREL_OK);
    bool packed = false;
    EXPECT_EQ(fourcc_to_css_frame_format(code("pBAA"), nullptr, nullptr, &packed), OSTREL_OK);
    EXPECT_TRUE(packed);
    ASSERT_FALSE(log.all().empty());
    // The first captured message must be the entry trace of the first call, at entry level and
    // under the format-utility tag.
    EXPECT_EQ(log.all()[0].text, "E:fourcc_to_css_frame_format");
    EXPECT_EQ(log.all()[0].level, VO_LOG_COMMON_ENTRY);
    EXPECT_EQ(log.all()[0].tag, "XOS_PSYS_FORMAT_UTILS[XOS]");
}

TEST(Dec400Properties, EveryListedTypeAndTheDefault)
{
    // A row gives the expected plane count, the chroma height and stride divisors, tiling, format
    // validity, the fixed bit depth, and the accepted depths as space-separated text.
    struct Case {
        unsigned format;
        unsigned planes, heightDiv, strideDiv;
        bool tiled, valid;
        unsigned fixedDepth;
        char const* validDepths; /* of 8, 10, 12, 14, 16 */
    };
    // clang-format off
    Case const cases[] = {
        {3, 3, 2, 2, false, true, 0, "8 10 12"},   {5, 2, 2, 1, false, true, 8, "8"},
        {7, 2, 2, 1, true, true, 8, "8"},          {20, 1, 1, 1, false, true, 0, "8 10 12"},
        {21, 1, 1, 1, false, true, 0, "8 10 12"},  {22, 1, 1, 1, false, true, 0, "8 10 12"},
        {23, 1, 1, 1, false, true, 0, "8 10 12"},  {49, 2, 2, 1, false, false, 0, ""},
        {51, 2, 2, 1, false, false, 0, ""},        {53, 2, 2, 1, false, false, 0, ""},
        {55, 2, 2, 1, false, false, 0, ""},        {50, 2, 2, 1, false, true, 10, "10"},
        {52, 2, 2, 1, false, false, 0, ""},        {54, 2, 2, 1, true, true, 10, "10"},
        {56, 2, 2, 1, true, true, 12, "12"},
        /* Not listed: one plane, divisors 1, nothing valid. */
        {0, 1, 1, 1, false, false, 0, ""},         {4, 1, 1, 1, false, false, 0, ""},
        {24, 1, 1, 1, false, false, 0, ""},        {1000, 1, 1, 1, false, false, 0, ""},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        vo_css_frame_format_type const f = type(c.format);
        EXPECT_EQ(nci_dec400_cmpr_get_num_planes(f), c.planes);
        EXPECT_EQ(nci_dec400_cmpr_get_chroma_height_div(f), c.heightDiv);
        EXPECT_EQ(nci_dec400_cmpr_get_chroma_stride_div(f), c.strideDiv);
        EXPECT_EQ(nci_dec400_cmprs_is_tiled(f), c.tiled);
        // Validity must not depend on the second argument; both values give the same answer in
        // every row.
        EXPECT_EQ(nci_dec400_psys_cmprs_validate_format(f, false), c.valid);
        EXPECT_EQ(nci_dec400_psys_cmprs_validate_format(f, true), c.valid);
        // No row accepts a depth of 99. A type with one fixed depth must return that depth anyway,
        // while types taking several depths and all unlisted types return 0.
        EXPECT_EQ(nci_dec400_psys_cmprs_get_bit_depth(f, 99), c.fixedDepth);
        std::string depths;
        // The loop probes 0 as well as the five listed depths; 0 is accepted in no row, so it
        // never appears in the expected text.
        for (unsigned const depth : {0u, 8u, 10u, 12u, 14u, 16u}) {
            if (nci_dec400_psys_cmprs_validate_bit_depth(f, depth))
                depths += (depths.empty() ? "" : " ") + std::to_string(depth);
        }
        EXPECT_EQ(depths, c.validDepths);
    }
}

TEST(Dec400Properties, TileSizes)
{
    // plane0 to plane2 are the tile sizes for planes 0 to 2, where 0 means that plane has no tile
    // for that type, depth and TNR setting.
    struct Case {
        unsigned format, bitDepth;
        bool tnr;
        unsigned plane0, plane1, plane2;
    };
    // clang-format off
    Case const cases[] = {
        {3, 8, false, 256, 128, 128},  {3, 16, true, 256, 128, 128},
        {5, 8, false, 128, 128, 128},  {5, 8, true, 512, 256, 0},
        {7, 8, false, 256, 256, 256},  {7, 8, true, 256, 256, 256},
        {54, 10, false, 256, 256, 256}, {56, 12, true, 256, 256, 256},
        {20, 8, false, 512, 512, 512}, {21, 10, true, 512, 512, 512},
        {22, 12, false, 512, 512, 512}, {23, 14, false, 0, 0, 0},
        {22, 16, false, 0, 0, 0},       {50, 10, false, 256, 256, 256},
        {50, 10, true, 512, 256, 0},    {52, 12, true, 512, 256, 0},
        {49, 10, false, 0, 0, 0},       {0, 8, false, 0, 0, 0},
        {57, 8, false, 0, 0, 0},        {1000, 8, false, 0, 0, 0},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + (c.tnr ? " tnr" : ""));
        // TNR can change the tiles: type 5 goes from 128 on every plane to 512, 256 and no third
        // plane. Raw types 20 to 23 give 512 up to 12 bits and nothing at 14 or 16, while type 3
        // gives the same sizes at 8 and 16 bits.
        EXPECT_EQ(nci_dec400_cmpr_get_tile_size(type(c.format), c.bitDepth, 0, c.tnr), c.plane0);
        EXPECT_EQ(nci_dec400_cmpr_get_tile_size(type(c.format), c.bitDepth, 1, c.tnr), c.plane1);
        EXPECT_EQ(nci_dec400_cmpr_get_tile_size(type(c.format), c.bitDepth, 2, c.tnr), c.plane2);
    }
}

TEST(Dec400Plane, TileStatusBitsFollowTheTileSize)
{
    struct Case {
        unsigned tileSize;
        bool tiled;
        unsigned tileStatus; /* for a 1024 x 64 image of 65536 bytes */
    };
    // clang-format off
    Case const cases[] = {
        {64, false, 128},   /* 1024 tiles, 1 bit */
        {128, false, 64},   /* 512 tiles, 1 bit */
        {256, false, 64},   /* 256 tiles, 2 bits */
        {512, false, 64},   /* 128 tiles, 4 bits */
        {1024, false, 32},  /* 64 tiles, 4 bits */
        {256, true, 256},   /* tiled: 8 bits per tile */
        {4096, true, 16},
        {100000, false, 0}, /* no whole tile */
        {96, false, 341},   /* 682 whole tiles of an odd size, 4 bits: (2728 + 7) / 8 */
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("tile " + std::to_string(c.tileSize));
        // Both outputs start at 1 so the expectations show that the call overwrote them.
        unsigned image = 1;
        unsigned tileStatus = 1;
        // The return is the image bytes plus the tile-status bytes. The status size is the number
        // of whole tiles times the bits per tile, rounded up to bytes; for example, tiled
        // 4096-byte tiles give 16 tiles of one byte each.
        EXPECT_EQ(nci_dec400_cmprs_calc_plane_buf_size(1024, 64, c.tileSize, c.tiled, &image, &tileStatus),
                  65536u + c.tileStatus);
        EXPECT_EQ(image, 65536u);
        EXPECT_EQ(tileStatus, c.tileStatus);
    }
    // Both outputs may be null, and the sum is still returned.
    EXPECT_EQ(nci_dec400_cmprs_calc_plane_buf_size(1024, 64, 512, false, nullptr, nullptr), 65536u + 64u);
}

TEST(Dec400Plane, ZeroTileSizeIsRefused)
{
    LogCapture log;
    unsigned image = 1;
    unsigned tileStatus = 1;
    // A zero tile size gives 0, replaces both 1s with 0 and leaves at least one log message.
    EXPECT_EQ(nci_dec400_cmprs_calc_plane_buf_size(1024, 64, 0, false, &image, &tileStatus), 0u);
    EXPECT_EQ(image, 0u);
    EXPECT_EQ(tileStatus, 0u);
    EXPECT_FALSE(log.all().empty());
}

// One whole-frame layout: the code and settings passed in, the combined size expected back, and
// for each plane the offset and size of its tile-status buffer, with 0 for a plane the format
// lacks.
struct LayoutCase {
    char const* what;
    char const* code;
    unsigned bitDepth;
    bool tnr;
    unsigned stride, height, extraMem;
    unsigned total;
    unsigned offsets[3];
    unsigned sizes[3];
};

// The first tile-status buffer starts at the image total plus extra memory, rounded up to 4096.
// Each following buffer, and the total, starts at the previous end rounded up to 4096. For CIYU,
// 2073600 + 518400 + 518400 = 3110400 rounds to 3112960; adding 2025 and rounding gives 3117056,
// then 3121152, and the total is 3125248.
LayoutCase const kLayouts[] = {
    {"CN12", "CN12", 8, false, 1920, 1080, 0, 3141632, {3133440, 3137536, 0}, {2040, 1020, 0}},
    {"CT12 with TNR", "CT12", 8, true, 1920, 1080, 0, 3141632, {3133440, 3137536, 0}, {2040, 1020, 0}},
    {"BG1C", "BG1C", 10, false, 3840, 1080, 0, 4153344, {4149248, 0, 0}, {4050, 0, 0}},
    {"CIYU", "CIYU", 8, false, 1920, 1080, 0, 3125248, {3112960, 3117056, 3121152}, {2025, 507, 507}},
    /* Extra memory moves every tile-status buffer by the same amount. */
    {"CIYU + 4096", "CIYU", 8, false, 1920, 1080, 4096, 3129344, {3117056, 3121152, 3125248}, {2025, 507, 507}},
    {"CN12 + 4096", "CN12", 8, false, 1920, 1080, 4096, 3145728, {3137536, 3141632, 0}, {2040, 1020, 0}},
    /* Tiled: 8 bits per 256-byte tile; heights 1088 and 544. */
    {"CILE", "CILE", 8, false, 1920, 1080, 0, 3145728, {3133440, 3141632, 0}, {8160, 4080, 0}},
    /* A code without a type is laid out as CILE. */
    {"unmapped code", "UYVY", 8, false, 1920, 1080, 0, 3145728, {3133440, 3141632, 0}, {8160, 4080, 0}},
    /* 10-bit 4:2:0, heights aligned: 1088 x 3840 and 544 x 3840, 2 bits per 256-byte tile. */
    {"PC10", "PC10", 10, false, 3840, 1080, 0, 6275072, {6266880, 6270976, 0}, {4080, 2040, 0}},
};

TEST(Dec400Layout, PublishedExamplesAndExtraMemory)
{
    for (LayoutCase const& c : kLayouts) {
        SCOPED_TRACE(c.what);
        unsigned offsets[3];
        unsigned sizes[3];
        // A marker byte fills both arrays so any slot the call skips shows up. The two-plane rows
        // expect 0 in the third slot, so the call must clear it.
        std::memset(offsets, 0xA5, sizeof offsets);
        std::memset(sizes, 0xA5, sizeof sizes);
        // For BG1C, 3840 × 1080 = 4147200 bytes in 512-byte tiles makes 8100 tiles at 4 bits,
        // which is 4050 bytes placed at 4149248. CT12 with TNR matches CN12 because larger tiles
        // carry more bits: 2088960 bytes make 16320 tiles of 128 at 1 bit, or 4080 tiles of 512 at
        // 4 bits, 2040 bytes either way.
        EXPECT_EQ(
            dec400util::calcBufferSize(code(c.code), c.bitDepth, c.tnr, c.stride, c.height, c.extraMem, offsets, sizes),
            c.total);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(offsets[i], c.offsets[i]) << "offset " << i;
            EXPECT_EQ(sizes[i], c.sizes[i]) << "size " << i;
        }
    }
}

// The plane count follows the type the code maps to. A code without a type, and a type missing
// from the per-type list, both count as one plane.
TEST(Dec400Layout, PlaneCountsByCode)
{
    EXPECT_EQ(dec400util::numberOfPlanes(code("CN12")), 2u);
    EXPECT_EQ(dec400util::numberOfPlanes(code("CIYU")), 3u);
    EXPECT_EQ(dec400util::numberOfPlanes(code("BG1C")), 1u);
    EXPECT_EQ(dec400util::numberOfPlanes(code("C012")), 2u);
    EXPECT_EQ(dec400util::numberOfPlanes(code("UYVY")), 1u); /* unmapped: type 0 */
    EXPECT_EQ(dec400util::numberOfPlanes(code("YV12")), 1u); /* mapped, not listed */
}

// When a plane has no tile for the type, the call returns 0, zeroes every offset and size over the
// marker fill, and warns with the type and plane.
TEST(Dec400Layout, PlanesWithoutTilesAreRefused)
{
    struct Case {
        char const* what;
        unsigned format, bitDepth;
        bool tnr;
        char const* message;
    };
    // clang-format off
    Case const cases[] = {
        {"raw at 14 bits", 22, 14, false, "format 22 has no compression tile for plane 0"},
        {"unlisted type", 4, 8, false, "format 4 has no compression tile for plane 0"},
        {"listed type without tiles", 49, 10, false, "format 49 has no compression tile for plane 0"},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        unsigned offsets[3];
        unsigned sizes[3];
        std::memset(offsets, 0xA5, sizeof offsets);
        std::memset(sizes, 0xA5, sizeof sizes);
        EXPECT_EQ(nci_dec400_cmprs_calc_buf_size(type(c.format), c.bitDepth, c.tnr, 1920, 1080, 0, offsets, sizes), 0u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(offsets[i], 0u);
            EXPECT_EQ(sizes[i], 0u);
        }
        EXPECT_TRUE(log.contains(c.message, VO_LOG_COMMON_WARNING));
    }
    unsigned sizes[3];
    // A null offset array alone yields 0, even for a type that has tiles at this depth.
    EXPECT_EQ(nci_dec400_cmprs_calc_buf_size(type(5), 8, false, 1920, 1080, 0, nullptr, sizes), 0u);
    // The code-based wrapper also returns 0 here, where the size array is null.
    EXPECT_EQ(dec400util::calcBufferSize(code("BG1C"), 16, false, 3840, 1080, 0, sizes, nullptr), 0u);
}

TEST(Dec400Layout, EachStepIsReported)
{
    LogCapture log;
    unsigned offsets[3];
    unsigned sizes[3];
    // This is the CIYU row of kLayouts again, now checked for the trace it leaves.
    ASSERT_EQ(dec400util::calcBufferSize(code("CIYU"), 8, false, 1920, 1080, 0, offsets, sizes), 3125248u);
    std::vector<std::string> reported;
    for (LoggedMessage const& m : log.all()) {
        // Only error-level messages under the wrapper tag are kept, in logging order.
        if (m.tag == "VO_DEC400_UTIL_WRAPPER[XOS]" && m.level == VO_LOG_COMMON_ERROR)
            reported.push_back(m.text);
    }
    std::string const p = "nci_dec400_cmprs_calc_buf_size || ";
    // The order is one message per plane, then the total after extra memory, then one per
    // tile-status buffer, then a summary. The chroma planes report stride 1920 and height 540 yet
    // a size of 518400, which is 960 × 540, so this type's stride divisor of 2 is applied to the
    // size.
    std::vector<std::string> const expected = {
        p + "{img_buf_size_total: 2073600, stride: 1920, height: 1080, tile_size[0]: 256, img_buf_size[0]: 2073600, "
            "ts_sizes[0]: 2025}\n",
        p + "{img_buf_size_total: 2073600, stride: 1920, height: 540, tile_size[1]: 128, img_buf_size[1]: 518400, "
            "ts_sizes[1]: 507}\n",
        p + "{img_buf_size_total: 3110400, stride: 1920, height: 540, tile_size[2]: 128, img_buf_size[2]: 518400, "
            "ts_sizes[2]: 507}\n",
        p + "{img_buf_size_total after extra_mem (0 bytes): 3110400}\n",
        p + "{ts_offsets[0]: 3112960, ts_sizes[0]: 2025}\n",
        p + "{ts_offsets[1]: 3117056, ts_sizes[1]: 507}\n",
        p + "{ts_offsets[2]: 3121152, ts_sizes[2]: 507\n}",
        p + "{img_buf_size_total: 3110400, combined_buf_size: 3125248, num_planes: 3, ts_offsets[num_planes - 1]: "
            "3121152, ts_sizes[num_planes - 1]: 507}\n",
    };
    EXPECT_EQ(reported, expected);
}

// Each row gives the alignment the processing-system call returns and the factor it writes. The
// depth stays at 7, and the second output must come back 0 in every row. The unlisted type 0, and
// type 52 with TNR, get alignment 1 and factor 1.
TEST(Dec400StrideAlignment, ProcessingAndInputSystem)
{
    struct Case {
        unsigned format;
        bool tnr;
        unsigned alignment, factor;
    };
    // clang-format off
    Case const cases[] = {
        {3, false, 256, 2},  {20, false, 512, 1}, {23, true, 512, 1}, {7, false, 64, 8},   {54, true, 64, 8},
        {56, false, 64, 8},  {5, false, 128, 2},  {5, true, 128, 4},  {50, false, 128, 2}, {50, true, 128, 4},
        {52, true, 1, 1},    {0, false, 1, 1},
    };
    // clang-format on
    for (Case const& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        unsigned factor = 99;
        unsigned second = 99;
        EXPECT_EQ(nci_dec400_cmprs_get_stride_alignment(type(c.format), 7, c.tnr, &factor, &second), c.alignment);
        EXPECT_EQ(factor, c.factor);
        EXPECT_EQ(second, 0u);
        // The second output may be null without changing the alignment.
        EXPECT_EQ(nci_dec400_cmprs_get_stride_alignment(type(c.format), 7, c.tnr, &factor, nullptr), c.alignment);
    }

    struct IsysCase {
        unsigned pin, format, dataType;
        unsigned alignment;
    };
    // The three 512 rows use pin 1 or 3, type 20 or 24, and a data type from 0x2A to 0x2C. Each 0
    // row changes one of these.
    IsysCase const isys[] = {
        {1, 20, 0x2A, 512}, {3, 24, 0x2B, 512}, {1, 24, 0x2C, 512}, {2, 20, 0x2A, 0},
        {0, 20, 0x2A, 0},   {1, 21, 0x2A, 0},   {1, 20, 0x29, 0},   {3, 20, 0x2D, 0},
    };
    for (IsysCase const& c : isys) {
        SCOPED_TRACE("pin " + std::to_string(c.pin) + " format " + std::to_string(c.format));
        unsigned factor = 99;
        EXPECT_EQ(nci_dec400_isys_cmprs_get_stride_alignment(
                      static_cast<vo_css_isys_pin_type>(c.pin), static_cast<vo_css_isys_frame_format_type>(c.format),
                      static_cast<vo_css_isys_mipi_data_type>(c.dataType), &factor),
                  c.alignment);
        // The factor is 1 when an alignment is returned and 0 when it is not.
        EXPECT_EQ(factor, c.alignment ? 1u : 0u);
    }
}

} // namespace
