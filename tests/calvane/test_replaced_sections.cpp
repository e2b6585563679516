// What a record leaves behind when it cannot be used: a crafted size product
// must be refused before anything is copied, and a bad record after a good
// one of the same id must not leave the good one's section in place.
#include "section_records.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace CalvaneTest;
using CalvaneBlob::Record;

// Record 27 whose entry size times its count wraps in 64 bits: the product
// came out small, passed the size check and sized the block, and the sample
// copy then wrote far past it.
TEST(CalvaneHostileRecords, Record27SizeProductsThatWrapAreRefused)
{
    struct Case {
        const char* what;
        uint16_t count, planes, d28, d30;
        uint32_t length;
    };
    // clang-format off
    const Case cases[] = {
        {"count times entry size wraps past 2^64", 45926, 54867, 59503, 61515, 720},
        {"every field at its largest", 0xffff, 0xffff, 0xffff, 0xffff, 720},
        {"samples past 2^32 with one entry", 1, 0xffff, 0xffff, 2, 64},
        {"samples product wraps in 32 bits", 2, 0x8000, 0x8000, 4, 64},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Record r =
            Record(27, 100).u16(24, c.count).u16(26, c.planes).u16(28, c.d28).u16(30, c.d30).length(c.length);
        auto p = parse({r});
        ASSERT_TRUE(p->cmc);
        EXPECT_EQ(p->cmc->record_27_set, nullptr);
        if (c.length == 720) {
            EXPECT_EQ(p->blob.size(), 744u);
        }
    }
}

using Slot = std::function<const void*(const cmc_t&)>;

struct Replacement {
    uint16_t id;
    Record good, bad;
    Slot slot;
};

std::vector<Replacement> replacements()
{
    CalvaneBlob::PipeCurve curve{1, 2.0f, {1, 2}, {3, 4}, {5}, {6}};
    // clang-format off
    return {
        {1, Record(1, 100).text(24, "m"), Record(1, 100).length(24), [](const cmc_t& c) { return (const void*)c.record_1; }},
        {5, Record(5).length(16), Record(5).length(8), [](const cmc_t& c) { return (const void*)c.record_5; }},
        {6, Record(6).length(16), Record(6).u8(12, 10).length(16), [](const cmc_t& c) { return (const void*)c.record_6; }},
        {7, Record(7).length(16), Record(7).length(8), [](const cmc_t& c) { return (const void*)c.record_7; }},
        {13, Record(13).length(72), Record(13).u16(70, 5).length(72), [](const cmc_t& c) { return (const void*)c.record_13; }},
        {14, Record(14).u16(12, 1).length(24), Record(14).length(24), [](const cmc_t& c) { return (const void*)c.record_14; }},
        {15, Record(15).length(16), Record(15).u16(8, 100).length(16), [](const cmc_t& c) { return (const void*)c.record_15; }},
        {16, Record(16).length(16), Record(16).u16(12, 5).length(16), [](const cmc_t& c) { return (const void*)c.record_16; }},
        {17, Record(17).length(16), Record(17).length(8), [](const cmc_t& c) { return (const void*)c.record_17; }},
        {18, Record(18).length(16), Record(18).u16(8, 3).length(16), [](const cmc_t& c) { return (const void*)c.record_18; }},
        {19, Record(19).length(16), Record(19).u16(12, 1).length(16), [](const cmc_t& c) { return (const void*)c.record_19; }},
        {20, Record(20).length(16), Record(20).length(8), [](const cmc_t& c) { return (const void*)c.record_20; }},
        {21, Record(21).length(16), Record(21).length(8), [](const cmc_t& c) { return (const void*)c.record_21; }},
        {22, Record(22).length(24), Record(22).u16(20, 1).u16(12, 1).u16(14, 1).length(24), [](const cmc_t& c) { return (const void*)c.geometric_distortion2_wfov; }},
        {23, Record(23).length(24), Record(23).length(16), [](const cmc_t& c) { return (const void*)c.record_23; }},
        {24, Record(24).length(16), Record(24).u16(14, 3).length(16), [](const cmc_t& c) { return (const void*)c.record_24_set; }},
        {25, Record(25).length(16), Record(25).u16(8, 1).length(16), [](const cmc_t& c) { return (const void*)c.record_25; }},
        {26, Record(26).length(16), Record(26).length(8), [](const cmc_t& c) { return (const void*)c.record_26_params; }},
        {27, Record(27).length(32), Record(27).u16(24, 1).u16(26, 1).u16(28, 1).u16(30, 1).length(32), [](const cmc_t& c) { return (const void*)c.record_27_set; }},
        {28, Record(28).length(32), Record(28).u16(24, 1).length(32), [](const cmc_t& c) { return (const void*)c.lens_shading4x4; }},
        {29, Record(29).u16(12, 1).u16(14, 1).length(56), Record(29).u16(12, 1).u16(14, 1).length(48), [](const cmc_t& c) { return (const void*)c.record_29_planes; }},
        {33, Record(33).length(32), Record(33).u16(24, 1).length(32), [](const cmc_t& c) { return (const void*)c.lens_shading_ratio; }},
        {35, CalvaneBlob::record35(curve), Record(35).u8(13, 5).length(16), [](const cmc_t& c) { return (const void*)c.pipe_curve_wide_first; }},
        {36, Record(36).length(16), Record(36).u8(13, 5).length(16), [](const cmc_t& c) { return (const void*)c.sensor_decompand; }},
        {37, Record(37).length(16), Record(37).length(8), [](const cmc_t& c) { return (const void*)c.record_37; }},
        {38, Record(38).length(16), Record(38).u8(9, 5).length(16), [](const cmc_t& c) { return (const void*)c.cbd; }},
    };
    // clang-format on
}

// A record that fails its checks leaves its slot empty, also when an
// earlier record of the same id had filled it: a host must never read a
// section the blob's last word on it has withdrawn. The leak check of the
// sanitizer build sees whether the earlier one was released.
TEST(CalvaneHostileRecords, BadRecordAfterAGoodOneEmptiesTheSlot)
{
    const std::vector<Replacement> all = replacements();
    for (const Replacement& r : all) {
        SCOPED_TRACE("record " + std::to_string(r.id));
        auto good = parse({r.good});
        ASSERT_TRUE(good->cmc);
        ASSERT_NE(r.slot(*good->cmc), nullptr) << "the good form must be usable";
        auto bad = parse({r.bad});
        ASSERT_TRUE(bad->cmc);
        ASSERT_EQ(r.slot(*bad->cmc), nullptr) << "the bad form must be refused";
        auto both = parse({r.good, r.bad});
        ASSERT_TRUE(both->cmc);
        EXPECT_EQ(r.slot(*both->cmc), nullptr);
        auto good_again = parse({r.good, r.bad, r.good});
        EXPECT_NE(r.slot(*good_again->cmc), nullptr);
    }
    // Record 35 fills two slots; both go.
    const Replacement& curve = all[22];
    ASSERT_EQ(curve.id, 35);
    EXPECT_EQ(parse({curve.good, curve.bad})->cmc->pipe_curve_narrow_first, nullptr);
    // Record 13's parameters return to their defaults with the slot.
    auto params = parse(
        {Record(13, 102).u16(72, 7).u16(74, 8).u16(76, 9).u16(78, 10).length(80), Record(13).u16(70, 5).length(72)});
    EXPECT_EQ(params->cmc->record_13_param.value[0], 0);
    EXPECT_EQ(params->cmc->record_13_param.value[1], 1);
    EXPECT_EQ(params->cmc->record_13_param.value[3], 1000);
}

// The legacy lens-shading records are the exception: of two, the first
// one wins, so a bad second one changes nothing.
TEST(CalvaneHostileRecords, LegacyLensShadingKeepsTheFirst)
{
    const Record legacy_tables = CalvaneBlob::record10(1, 1, {CalvaneBlob::LegacyTable{}}, 100);
    auto tables = parse({legacy_tables, Record(10).u16(10, 9).length(16)});
    EXPECT_NE(tables->cmc->record_10, nullptr);
    EXPECT_NE(tables->cmc->lens_shading4x4, nullptr);
    CalvaneBlob::LegacyTable one;
    for (auto& plane : one.planes)
        plane = {1};
    auto ratios = parse({CalvaneBlob::record11(1, 1, {one}, 100), Record(11).u16(8, 9).length(16)});
    EXPECT_NE(ratios->cmc->lens_shading_ratio, nullptr);
}

} // namespace
