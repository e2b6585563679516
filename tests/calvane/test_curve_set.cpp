// Record 34 built from records 19 and 20 when the blob has none.
#include "support.h"

#include <gtest/gtest.h>

namespace {

using namespace CalvaneTest;

// Builds a record 19 with variant 6, one item and two points. Its 32-bit positions and the item's
// two floats are unsigned 16.16 fixed point, so 3 << 16 reads as 3.0 and 0x8000 as 0.5.
Record curve19()
{
    Record r(19);
    r.u16(8, 6).u16(12, 1).u16(14, 2);
    r.u32(16, 3 << 16).u32(20, 0x8000).u64(24, 0x0102030405060708ull).u32(32, 99).u64(36, 0x1112131415161718ull);
    r.u32(44, 0x80000000u).u32(48, 5).u32(52, 1 << 15).u32(56, 6);
    return r;
}

TEST(CalvaneCurveSet, OnlyLegacyParametersGiveOnePackedEntry)
{
    auto p = parse({Record(20, 100).u16(8, 0x1234).u16(10, 0x5678).u8(12, 0x9a).u8(13, 0x77)});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    // Size 80 is the 32-byte header, one 40-byte entry starting at offset 32, and the 8-byte
    // packed word at offset 72.
    EXPECT_EQ(r->header.size, 80u);
    EXPECT_EQ(r->header.version, 100);
    EXPECT_EQ(r->header.id, 34);
    ASSERT_EQ(r->count, 1u);
    const cmc_record_34_entry& e = r->entries[0];
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(r->entries), reinterpret_cast<const uint8_t*>(r) + 32);
    EXPECT_EQ(e.kind, 1u);
    EXPECT_EQ(e.variant, 3u);
    EXPECT_EQ(e.point_count, 0u);
    ASSERT_NE(e.packed, nullptr);
    // The 16-bit fields at offsets 8 and 10 land in bits 0 and 16, and byte 12 lands in bits 32 to
    // 39.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(e.packed), reinterpret_cast<const uint8_t*>(r) + 72);
    // Byte 13 of a v100 record takes its default 8.
    EXPECT_EQ(*e.packed, 0x1234ull | 0x5678ull << 16 | 0x9aull << 32 | 8ull << 48);
}

TEST(CalvaneCurveSet, Record19ItemsAndPointsAreConverted)
{
    auto p = parse({curve19()});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    // The header and one 40-byte entry are followed by that entry's item and its two points.
    EXPECT_EQ(r->header.size, 32u + 40 + 32 + 16);
    ASSERT_EQ(r->count, 1u);
    const cmc_record_34_entry& e = r->entries[0];
    EXPECT_EQ(e.kind, 0u);
    EXPECT_EQ(e.variant, 6u);
    ASSERT_EQ(e.item_count, 1u);
    ASSERT_EQ(e.point_count, 2u);
    EXPECT_FLOAT_EQ(e.items[0].first, 3.0f);
    EXPECT_FLOAT_EQ(e.items[0].second, 0.5f);
    // The 64-bit blocks keep their byte order: block_a[0] is the lowest byte of the value at
    // offset 24, and block_b[7] is the highest byte of the value at offset 36.
    EXPECT_EQ(e.items[0].block_a[0], 0x08);
    EXPECT_EQ(e.items[0].value, 99u);
    EXPECT_EQ(e.items[0].block_b[7], 0x11);
    EXPECT_FLOAT_EQ(e.points[0].position, 32768.0f); // unsigned 16.16
    EXPECT_EQ(e.points[0].value, 5u);
    EXPECT_FLOAT_EQ(e.points[1].position, 0.5f);
    EXPECT_EQ(e.packed, nullptr);
}

TEST(CalvaneCurveSet, BothSourcesWithPointTable)
{
    Record r20(20, 102);
    // Two points start at offset 20: 2 << 16 gives position 2.0 with value 7, and 4 << 16 gives
    // 4.0 with value 8.
    r20.u16(14, 1).u16(16, 2).u32(20, 2 << 16).u32(24, 7).u32(28, 4 << 16).u32(32, 8);
    // Record 20 is placed first in the blob, yet the entry built from record 19 still comes first.
    auto p = parse({r20, curve19()});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 2u);
    // Both 40-byte entries come before any items, so the first entry's items start at 32 + 80 =
    // 112, as the last check confirms.
    EXPECT_EQ(r->header.size, 32u + 80 + 32 + 16 + 8 + 16);
    EXPECT_EQ(r->entries[0].kind, 0u); // record 19 always first
    const cmc_record_34_entry& e = r->entries[1];
    EXPECT_EQ(e.kind, 1u);
    EXPECT_EQ(e.variant, 2u);
    ASSERT_EQ(e.point_count, 2u);
    EXPECT_FLOAT_EQ(e.points[1].position, 4.0f);
    EXPECT_EQ(e.points[1].value, 8u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(r->entries[0].items), reinterpret_cast<const uint8_t*>(r) + 112);
}

TEST(CalvaneCurveSet, TableWhosePointsDidNotFitGivesNoPoints)
{
    // Kind 1 with three points announced but room for none.
    auto p = parse({Record(20, 102).u16(14, 1).u16(16, 3).length(24)});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    // The variant is still set, but three 8-byte points starting at offset 20 cannot fit in a
    // 24-byte record, so the entry gets no points and a null pointer.
    EXPECT_EQ(r->entries[0].variant, 2u);
    EXPECT_EQ(r->entries[0].point_count, 0u);
    EXPECT_EQ(r->entries[0].points, nullptr);
}

TEST(CalvaneCurveSet, OtherTableKindGivesPackedWordAfterReservedPoints)
{
    auto p = parse({Record(20, 102).u16(8, 1).u8(13, 2).u16(14, 0).u16(16, 1).length(32)});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    // The size covers the header, one entry, 8 bytes held for the announced point, and the packed
    // word. In this v102 record byte 13 is read, so 2 lands at bit 48.
    EXPECT_EQ(r->header.size, 32u + 40 + 8 + 8);
    EXPECT_EQ(r->entries[0].variant, 3u);
    ASSERT_NE(r->entries[0].packed, nullptr);
    EXPECT_EQ(*r->entries[0].packed, 1ull | 2ull << 48);
}

TEST(CalvaneCurveSet, NotBuiltWithoutSourcesOrWhenParsed)
{
    // Without record 19 or 20 no curve set is made.
    EXPECT_EQ(parse({Record(5)})->cmc->record_34, nullptr);
    // A record 34 already in the blob is kept as parsed rather than rebuilt from record 19.
    auto p = parse({curve19(), CalvaneBlob::record34({{9, 9, {}, {}, false, 0}})});
    ASSERT_NE(p->cmc->record_34, nullptr);
    EXPECT_EQ(p->cmc->record_34->entries[0].kind, 9u);
}

} // namespace
