/* Number texts into little-endian byte arrays: decimal and hexadecimal
 * forms, where reading stops, overflow, and the tracked memory behind it. */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ostrel/ostrel.h>

#include "log_capture.h"

using namespace Ostrel;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr unsigned UNWRITTEN = 0xA5A5A5A5u;

/* Decodes `text`; the bytes and the reported size, or nothing when the
 * result was null. The array is released and the tracked counters are
 * checked to balance. */
struct Decoded {
    bool null;
    unsigned size;
    Bytes bytes;
};

Decoded decode(std::string const& text)
{
    int const allocsBefore = g_alloc_counter;
    int const freesBefore = g_free_counter;
    Decoded result{true, UNWRITTEN, {}};
    void* const buffer = GraphCameraUtil::numString2binary(text, &result.size);
    if (buffer) {
        result.null = false;
        auto const* const bytes = static_cast<uint8_t const*>(buffer);
        result.bytes.assign(bytes, bytes + result.size);
        GraphCameraUtil::releaseBinary(buffer);
    }
    EXPECT_EQ(g_alloc_counter - allocsBefore, g_free_counter - freesBefore) << "leak for \"" << text << "\"";
    return result;
}

} // namespace

TEST(CameraBinary, ExamplesDecodeToTheirBytes)
{
    struct {
        std::string text;
        Bytes bytes;
        // clang-format off
    } const cases[] = {
        {"0", {0x00}},
        {"255", {0xFF, 0x00}},
        {"256", {0x00, 0x01}},
        {"65535", {0xFF, 0xFF, 0x00}},
        {"007", {0x07}},
        {"0x1F", {0x1F, 0x00}},
        {"0xABC", {0xBC, 0x0A}},
        {"0X00ff", {0xFF, 0x00, 0x00}},
        {"0x", {0x00}},
        {"0a", {0x00}},
        {"1a", {0x01}},
        /* Leading zeros do not count towards the size. */
        {"000000000000000000000000255", {0xFF, 0x00}},
        /* Zeros before the x are skipped like any leading zeros. */
        {"000x12", {0x12, 0x00}},
        /* Hex reading stops at the first non-hex character. */
        {"0x1g2", {0x01}},
        {"0xbeef:00", {0xEF, 0xBE, 0x00}},
        /* Decimal reading stops at a blank or a sign. */
        {"12 34", {0x0C}},
        {"5-3", {0x05}},
        /* The largest value below the overflow mark: 20 digits give 9 bytes,
         * the last one beyond the 64-bit value. */
        {"18446744073709551614", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
        /* 19 digits fill exactly 8 bytes. */
        {"1311768467463790320", {0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}},
    };
    // clang-format on
    for (auto const& c : cases) {
        Decoded const d = decode(c.text);
        ASSERT_FALSE(d.null) << c.text;
        EXPECT_EQ(d.size, c.bytes.size()) << c.text;
        EXPECT_EQ(d.bytes, c.bytes) << c.text;
    }
}

TEST(CameraBinary, TextNotStartingWithADigitGivesNullAndLeavesTheSize)
{
    for (std::string const text : {"", "-5", "x12", " 1", "+1", "X1", "a0"}) {
        Decoded const d = decode(text);
        EXPECT_TRUE(d.null) << '"' << text << '"';
        EXPECT_EQ(d.size, UNWRITTEN) << '"' << text << '"';
    }
}

TEST(CameraBinary, DecimalOverflowGivesNullButWritesTheSize)
{
    /* The largest unsigned 64-bit value itself counts as overflow. */
    for (std::string const text :
         {"18446744073709551615", "18446744073709551616", "99999999999999999999", "123456789012345678901234567890"}) {
        int const allocsBefore = g_alloc_counter;
        Decoded const d = decode(text);
        EXPECT_TRUE(d.null) << text;
        EXPECT_EQ(g_alloc_counter - allocsBefore, 1) << "the array is made, then freed: " << text;
        unsigned const digits = static_cast<unsigned>(text.size());
        EXPECT_EQ(d.size, digits * 27214u / 65536u + 1u) << text;
    }
    EXPECT_EQ(decode("18446744073709551615").size, 9u);
}

TEST(CameraBinary, HexHasNoLengthLimit)
{
    /* 18 digits: beyond 64 bits, in 10 bytes. */
    Decoded const d = decode("0xF2030405060708090A");
    ASSERT_FALSE(d.null);
    EXPECT_EQ(d.size, 10u);
    EXPECT_EQ(d.bytes, (Bytes{0x0A, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0xF2, 0x00}));

    std::string const long40 = "0x" + std::string(40, 'f');
    Decoded const wide = decode(long40);
    ASSERT_FALSE(wide.null);
    ASSERT_EQ(wide.size, 21u);
    EXPECT_EQ(Bytes(wide.bytes.begin(), wide.bytes.begin() + 20), Bytes(20, 0xFF));
    EXPECT_EQ(wide.bytes[20], 0x00);
}

TEST(CameraBinary, AnEmbeddedZeroByteEndsTheDigits)
{
    /* The digits that follow an embedded zero byte are not part of it. */
    EXPECT_EQ(decode(std::string("12\0"
                                 "34",
                                 5))
                  .bytes,
              Bytes{0x0C});
    EXPECT_EQ(decode(std::string("0x1\0"
                                 "2",
                                 5))
                  .bytes,
              (Bytes{0x01}));
}

TEST(CameraBinary, SizeMayBeNull)
{
    void* const buffer = GraphCameraUtil::numString2binary("258", nullptr);
    ASSERT_NE(buffer, nullptr);
    auto const* const bytes = static_cast<uint8_t const*>(buffer);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);
    GraphCameraUtil::releaseBinary(buffer);
    EXPECT_EQ(GraphCameraUtil::numString2binary("99999999999999999999", nullptr), nullptr);
}

TEST(CameraBinary, UsesTheTrackedAllocatorUnderItsOwnNames)
{
    LogCapture log;
    int const allocsBefore = g_alloc_counter;
    int const freesBefore = g_free_counter;
    unsigned size = 0;
    void* const buffer = GraphCameraUtil::numString2binary("0x1234", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(g_alloc_counter, allocsBefore + 1);
    EXPECT_EQ(g_free_counter, freesBefore);
    EXPECT_TRUE(log.contains("from numString2binary", VO_LOG_COMMON_ALLOC));

    GraphCameraUtil::releaseBinary(buffer);
    EXPECT_EQ(g_alloc_counter, allocsBefore + 1);
    EXPECT_EQ(g_free_counter, freesBefore + 1);
    EXPECT_TRUE(log.contains("from releaseBinary", VO_LOG_COMMON_ALLOC));

    /* Releasing null is harmless and counts nothing. */
    GraphCameraUtil::releaseBinary(nullptr);
    EXPECT_EQ(g_free_counter, freesBefore + 1);
}

TEST(CameraBinary, AllocationFailureGivesNullAndLeavesTheSize)
{
    for (std::string const text : {"255", "0xff"}) {
        unsigned size = UNWRITTEN;
        int const allocsBefore = g_alloc_counter;
        g_alloc_error = g_alloc_counter;
        void* const buffer = GraphCameraUtil::numString2binary(text, &size);
        g_alloc_error = -1;
        EXPECT_EQ(buffer, nullptr) << text;
        EXPECT_EQ(size, UNWRITTEN) << text;
        EXPECT_EQ(g_alloc_counter, allocsBefore) << text;
        GraphCameraUtil::releaseBinary(buffer);
    }
}
