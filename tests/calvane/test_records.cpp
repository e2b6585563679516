// Record handlers: valid, short and older-version forms with their defaults.
#include "support.h"

#include <gtest/gtest.h>

namespace {

using namespace CalvaneTest;

// Records that are kept after a plain size check.
TEST(CalvaneRecords, PlainRecordsKeptFromTheirMinimumSize)
{
    struct Case {
        uint16_t id;
        uint32_t min_size;
        // Points to the cmc_t member that should receive the record, so one loop can check all
        // seven ids.
        cmc_record_header* cmc_t::*slot;
    };
    const Case cases[] = {{5, 16, &cmc_t::record_5},   {7, 16, &cmc_t::record_7},   {21, 16, &cmc_t::record_21},
                          {37, 16, &cmc_t::record_37}, {23, 24, &cmc_t::record_23}, {8, 8, &cmc_t::record_8},
                          {17, 16, &cmc_t::record_17}};
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.id));
        // A record of exactly its minimum size must be kept, with its id and size unchanged.
        auto kept = parse({Record(c.id).length(c.min_size)});
        ASSERT_TRUE(kept->cmc);
        ASSERT_NE(kept->cmc.get()->*c.slot, nullptr);
        EXPECT_EQ((kept->cmc.get()->*c.slot)->id, c.id);
        EXPECT_EQ((kept->cmc.get()->*c.slot)->size, c.min_size);
        // Record 8 has no shorter form to try; for every other record, one 8 bytes short must be
        // dropped, while the parse as a whole still yields a cmc.
        if (c.min_size > 8) {
            auto short_one = parse({Record(c.id).length(c.min_size - 8)});
            ASSERT_TRUE(short_one->cmc);
            EXPECT_EQ(short_one->cmc.get()->*c.slot, nullptr);
        }
    }
}

TEST(CalvaneRecords, PropertyListNamesAndPairs)
{
    Record r(1, 101);
    size_t at = 0;
    // The name starts at 24, and the u16 pair count follows straight after the name's NUL with no
    // alignment; at then moves past the two count bytes.
    r.text(24, "module", &at).u16(at, 2);
    at += 2;
    // Keys and values alternate as NUL-terminated strings; the last value is empty and still
    // counts as a value, so the count is 2.
    r.text(at, "k1", &at).text(at, "v1", &at).text(at, "key2", &at).text(at, "", &at);
    auto p = parse({r});
    ASSERT_TRUE(p->cmc);
    const cmc_t& c = *p->cmc;
    ASSERT_NE(c.record_1, nullptr);
    EXPECT_STREQ(c.record_1_name, "module");
    ASSERT_EQ(c.record_1_pair_count, 2);
    EXPECT_STREQ(c.record_1_pairs[0].key, "k1");
    EXPECT_STREQ(c.record_1_pairs[0].value, "v1");
    EXPECT_STREQ(c.record_1_pairs[1].key, "key2");
    EXPECT_STREQ(c.record_1_pairs[1].value, "");
    // The texts live in the kept record.
    EXPECT_EQ(c.record_1_name, reinterpret_cast<const char*>(c.record_1) + 24);
}

TEST(CalvaneRecords, PropertyListOldVersionAndMalformedForms)
{
    // Version 100 carries only the name, so the 5 written where a count could sit is ignored and
    // no pairs are produced.
    auto old = parse({Record(1, 100).text(24, "old").u16(28, 5)});
    ASSERT_TRUE(old->cmc);
    EXPECT_STREQ(old->cmc->record_1_name, "old");
    EXPECT_EQ(old->cmc->record_1_pair_count, 0);
    EXPECT_EQ(old->cmc->record_1_pairs, nullptr);

    struct Case {
        const char* what;
        Record record;
    };
    std::vector<Case> cases;
    cases.push_back({"no name", Record(1, 100).length(24)});
    // Name fills the record with no NUL.
    cases.push_back({"unterminated name", Record(1, 100).raw(24, Bytes(8, 'a')).length(32)});
    // "abcdef" plus its NUL fills bytes 24 to 30, so the count would need bytes 31 and 32, but the
    // record ends at 31.
    cases.push_back({"no room for the count", Record(1, 101).text(24, "abcdef").length(31)});
    {
        Record r(1, 101);
        size_t at = 0;
        r.text(24, "n", &at).u16(at, 3);
        at += 2;
        // The count says 3 pairs, but only three strings follow before the record ends, so the
        // value of the second pair is missing.
        r.text(at, "k", &at).text(at, "v", &at).text(at, "k2", &at);
        cases.push_back({"pairs running past the record", r.length(at)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse({c.record});
        ASSERT_TRUE(p->cmc);
        // In every malformed case the whole record is dropped, not only its pairs.
        EXPECT_EQ(p->cmc->record_1, nullptr);
        EXPECT_EQ(p->cmc->record_1_name, nullptr);
        EXPECT_EQ(p->cmc->record_1_pair_count, 0);
        EXPECT_EQ(p->cmc->record_1_pairs, nullptr);
    }
}

// A record 2 with distinct values 100 + offset at every u16.
Record descriptor(uint8_t version, size_t length)
{
    Record r(2, version);
    // Starting at 8 leaves the header alone; for example, the u16 at offset 34 holds 134 whenever
    // the length reaches 36.
    for (size_t off = 8; off + 2 <= length; off += 2)
        r.u16(off, static_cast<uint16_t>(100 + off));
    return r.length(length);
}

TEST(CalvaneRecords, DescriptorCopiesPerVersionWithDefaults)
{
    struct Case {
        uint8_t version;
        size_t length;
        // Fields are named by their byte offset: w18 is an array starting at 18, so w18[7] sits at
        // 18+2*7 = 32 and holds 132 once it is copied.
        uint16_t w12, w16, w34, w32; // w32: the u16 at 32 (w18[7])
    };
    // clang-format off
    const Case cases[] = {
        {99, 40, 0, 0, 0, 0},          // nothing copied
        {100, 16, 112, 112, 112, 0},   // 16 bytes: both defaults from 12
        {101, 24, 112, 116, 112, 0},   // 18 bytes: 16 copied, 34 from 12
        {102, 40, 112, 116, 112, 132}, // 34 bytes: 34 from 12
        {103, 40, 112, 116, 134, 132}, // all 36
        {104, 40, 112, 116, 134, 132}, // newer: 36 bytes
        {102, 32, 0, 0, 0, 0},         // too short for its version: zeros
        {104, 36, 0, 0, 0, 0},         // newer versions need 40
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("v" + std::to_string(c.version) + " length " + std::to_string(c.length));
        auto p = parse({descriptor(c.version, c.length)});
        ASSERT_TRUE(p->cmc);
        const cmc_record_2_descriptor* d = p->cmc->record_2_descriptor;
        // Even when the version or length rules copy nothing, the descriptor exists and reads as
        // zeros.
        ASSERT_NE(d, nullptr); // allocated whatever the checks say
        EXPECT_EQ(d->w12, c.w12);
        EXPECT_EQ(d->w16, c.w16);
        EXPECT_EQ(d->w34, c.w34);
        EXPECT_EQ(d->w18[7], c.w32);
    }
}

TEST(CalvaneRecords, ValueGroupsCheckTheirSum)
{
    // Group sizes 1, 2, 0 and 1 sum to 4, so four u16 values are read from 16; the last is at
    // 16+2*3 = 22 and holds 44.
    auto good = parse({Record(6).u8(12, 1).u8(13, 2).u8(14, 0).u8(15, 1).u16(16, 11).u16(22, 44)});
    ASSERT_NE(good->cmc->record_6, nullptr);
    EXPECT_EQ(good->cmc->record_6_values[0], 11);
    EXPECT_EQ(good->cmc->record_6_values[3], 44);
    // Sizes 3 and 2 sum to 5 values, which need bytes 16 to 26, but the record is 24 long, so both
    // the record and its values are dropped.
    auto short_one = parse({Record(6).u8(12, 3).u8(13, 2).length(24)});
    EXPECT_EQ(short_one->cmc->record_6, nullptr);
    EXPECT_EQ(short_one->cmc->record_6_values, nullptr);
}

Record u16_array(uint8_t version, uint16_t count, size_t length)
{
    Record r(13, version);
    r.u16(70, count);
    for (uint16_t i = 0; i < count; ++i)
        r.u16(72 + 2 * i, static_cast<uint16_t>(i + 1));
    // With count 3 the values end at 78 and the four parameters sit at 78, 80, 82 and 84; in an
    // 80-byte record only the first fits.
    const size_t end = 72 + 2 * count;
    r.i16(end, -7).i16(end + 2, 11).i16(end + 4, 22).i16(end + 6, 33);
    return r.length(length);
}

TEST(CalvaneRecords, U16ArrayParametersPerVersionAndSize)
{
    struct Case {
        uint8_t version;
        uint16_t count;
        size_t length;
        bool kept;
        int16_t param[4];
    };
    // clang-format off
    const Case cases[] = {
        {100, 3, 88, true, {0, 1, 250, 1000}},   // older: all defaults
        {101, 3, 88, true, {-7, 1, 250, 1000}},  // first one only
        {101, 4, 80, true, {0, 1, 250, 1000}},   // no room for the first
        {102, 3, 88, true, {-7, 11, 22, 33}},    // all four
        {102, 3, 80, true, {-7, 1, 250, 1000}},  // room for the first only
        {102, 5, 80, false, {0, 1, 250, 1000}},  // too short for its values
        {102, 0, 64, false, {0, 1, 250, 1000}},  // too short for its count
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("v" + std::to_string(c.version) + " count " + std::to_string(c.count) + " length " +
                     std::to_string(c.length));
        auto p = parse({u16_array(c.version, c.count, c.length)});
        ASSERT_TRUE(p->cmc);
        EXPECT_EQ(p->cmc->record_13 != nullptr, c.kept);
        // A kept record with count 0 has no values array.
        EXPECT_EQ(p->cmc->record_13_values != nullptr, c.kept && c.count > 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p->cmc->record_13_param.value[i], c.param[i]) << i;
        if (c.kept) {
            for (uint16_t i = 0; i < c.count; ++i)
                EXPECT_EQ(p->cmc->record_13_values[i], i + 1);
        }
    }
}

TEST(CalvaneRecords, SteppedTableChecksStepAndRange)
{
    struct Case {
        const char* what;
        uint16_t first, last, step;
        size_t length;
        bool kept;
    };
    // clang-format off
    const Case cases[] = {
        {"exact", 10, 40, 10, 48, true}, {"short by one entry", 10, 40, 10, 40, false},
        {"step 0", 10, 40, 0, 64, false}, {"backwards", 40, 10, 10, 64, false},
        {"single entry", 5, 5, 1, 24, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // First is at 8, last at 10 and step at 12; from 10 to 40 by 10 gives four entries, which
        // start at 14.
        auto p = parse({Record(14).u16(8, c.first).u16(10, c.last).u16(12, c.step).length(c.length)});
        ASSERT_TRUE(p->cmc);
        EXPECT_EQ(p->cmc->record_14 != nullptr, c.kept);
        EXPECT_EQ(p->cmc->record_14_entries != nullptr, c.kept);
        if (c.kept) {
            EXPECT_EQ(p->cmc->record_14_entries, bytes_of(p->cmc->record_14) + 14);
        }
    }
}

TEST(CalvaneRecords, CountedRecordsCheckTheirCounts)
{
    // Record 16: 4-byte entries from 14; record 18: 84-byte entries from 10;
    // record 19: 28-byte items and 8-byte points from 16.
    auto p16 = parse({Record(16).u16(12, 3).length(32)});
    ASSERT_NE(p16->cmc->record_16, nullptr);
    // Count 3 needs 14+3*4 = 26 bytes and fits in 32; count 5 needs 34 and does not.
    EXPECT_EQ(p16->cmc->record_16_entries, bytes_of(p16->cmc->record_16) + 14);
    EXPECT_EQ(parse({Record(16).u16(12, 5).length(32)})->cmc->record_16, nullptr);

    auto p18 = parse({Record(18, 101).u16(8, 2).length(184)});
    ASSERT_NE(p18->cmc->record_18, nullptr);
    EXPECT_EQ(p18->cmc->record_18_entries, bytes_of(p18->cmc->record_18) + 10);
    // Two 84-byte entries from 10 end at 178, where the version 101 tail begins; a 176-byte record
    // is too short for the entries.
    EXPECT_EQ(p18->cmc->record_18_tail, bytes_of(p18->cmc->record_18) + 178);
    auto p18old = parse({Record(18, 100).u16(8, 2).length(184)});
    EXPECT_EQ(p18old->cmc->record_18_tail, nullptr);
    EXPECT_EQ(parse({Record(18).u16(8, 2).length(176)})->cmc->record_18, nullptr);

    auto p19 = parse({Record(19).u16(12, 2).u16(14, 1).length(80)});
    ASSERT_NE(p19->cmc->record_19, nullptr);
    EXPECT_EQ(p19->cmc->record_19_items, bytes_of(p19->cmc->record_19) + 16);
    // Two 28-byte items from 16 end at 72; one point ends at 80, and a second point would need 88.
    EXPECT_EQ(p19->cmc->record_19_points, bytes_of(p19->cmc->record_19) + 72);
    EXPECT_EQ(parse({Record(19).u16(12, 2).u16(14, 2).length(80)})->cmc->record_19, nullptr);

    auto p17 = parse({Record(17, 101).length(16)});
    EXPECT_EQ(p17->cmc->record_17_tail, bytes_of(p17->cmc->record_17) + 14);
    EXPECT_EQ(parse({Record(17, 100).length(16)})->cmc->record_17_tail, nullptr);
}

TEST(CalvaneRecords, CurveParametersPerVersion)
{
    struct Case {
        const char* what;
        Record record;
        bool table, points;
        uint8_t byte13;
    };
    // clang-format off
    const Case cases[] = {
        {"v100 gets its default", Record(20, 100).u8(13, 3).length(16), false, false, 8},
        {"v101 has no table", Record(20, 101).u8(13, 3).u16(14, 1).length(24), false, false, 3},
        {"v102 with points", Record(20, 102).u8(13, 3).u16(14, 1).u16(16, 2).length(40), true, true, 3},
        {"v102 points do not fit", Record(20, 102).u8(13, 3).u16(14, 1).u16(16, 3).length(40), true, false, 3},
        {"v102 below 20 bytes", Record(20, 102).u8(13, 3).length(16), false, false, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse({c.record});
        ASSERT_NE(p->cmc->record_20, nullptr);
        // Byte 13 is read from the kept copy: for version 100 the parser stores 8 there, and newer
        // versions keep the 3 that was written.
        EXPECT_EQ(bytes_of(p->cmc->record_20)[13], c.byte13);
        EXPECT_EQ(p->cmc->record_20_table != nullptr, c.table);
        // When the points do not fit, the record and its table are still kept and only the points
        // pointer stays null.
        EXPECT_EQ(p->cmc->record_20_points != nullptr, c.points);
    }
    EXPECT_EQ(parse({Record(20).length(8)})->cmc->record_20, nullptr);
}

Record indexed(uint8_t version, uint16_t count, uint16_t k, bool cut)
{
    Record r(25, version);
    r.u16(8, count).u16(10, k);
    const size_t head = version <= 100 ? 20 : 24;
    // Each entry has a head (20 bytes before version 101, 24 from it on), 36 more bytes, then 36
    // bytes per unit of k. The entries follow a table of k u32 values at 12, so for k=2 at version
    // 101 they start at 20 and are 132 bytes apart.
    const size_t entry = head + 36 + 36 * size_t{k};
    const size_t first = 12 + 4 * size_t{k};
    for (size_t i = 0; i < count; ++i) {
        const size_t at = first + entry * i;
        r.u32(at, static_cast<uint32_t>(0xe0 + i));
        r.u8(at + head, static_cast<uint8_t>(0xa0 + i)).u8(at + head + 16, static_cast<uint8_t>(0xb0 + i));
        r.i32(at + head + 32, -100 - static_cast<int32_t>(i));
    }
    const size_t end = first + entry * count;
    // Cutting one byte leaves the last entry incomplete, and the record must then be refused.
    return r.length(cut ? end - 1 : end);
}

TEST(CalvaneRecords, IndexedEntryHeadsPerVersion)
{
    for (const uint8_t version : {100, 101}) {
        SCOPED_TRACE("v" + std::to_string(version));
        const size_t head = version <= 100 ? 20 : 24;
        auto p = parse({indexed(version, 3, 2, false)});
        ASSERT_NE(p->cmc->record_25, nullptr);
        const uint8_t* base = bytes_of(p->cmc->record_25);
        EXPECT_EQ(p->cmc->record_25_table, base + 12);
        const size_t entry = head + 36 + 72;
        for (size_t i = 0; i < 3; ++i) {
            const cmc_record_25_entry& e = p->cmc->record_25_entries[i];
            EXPECT_EQ(e.head, base + 20 + entry * i);
            EXPECT_EQ(e.block_a[0], 0xa0 + i);
            EXPECT_EQ(e.block_b[0], 0xb0 + i);
            EXPECT_EQ(e.value, -100 - static_cast<int32_t>(i));
            // Inside an entry, block_a starts at the end of the head, block_b 16 bytes later, the
            // i32 value at head+32, and the elements at head+36.
            EXPECT_EQ(e.elements, e.head + head + 36);
        }
        EXPECT_EQ(parse({indexed(version, 3, 2, true)})->cmc->record_25, nullptr);
    }
    // The 20-byte heads of v100 do not fit a v101 reading of the same bytes.
    const Bytes v100 = indexed(100, 2, 1, false).bytes();
    Record as101(25, 101);
    as101.raw(0, v100).length(v100.size());
    // Written as version 100 with k=1, two 92-byte entries from 16 end at 200. Read as version
    // 101, the entries are 96 bytes and need 208, so the record is dropped.
    EXPECT_EQ(parse({as101})->cmc->record_25, nullptr);
}

TEST(CalvaneRecords, ParameterBlockNewAndOldForms)
{
    Record full(26, 101);
    full.u32(8, 5).u32(12, 6);
    // Each u32 from 16 holds its own offset, so a field's value shows where it was read from;
    // group[1].w12 = 44 came from byte 44.
    for (size_t off = 16; off < 64; off += 4)
        full.u32(off, static_cast<uint32_t>(off));
    auto p = parse({full});
    const cmc_record_26_params* params = p->cmc->record_26_params;
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->w08, 5u);
    EXPECT_EQ(params->group[0].w08, 16u);
    EXPECT_EQ(params->group[1].w12, 44u);

    for (const Record& old :
         {Record(26, 100).u32(8, 5).u32(12, 6).length(64), Record(26, 101).u32(8, 5).u32(12, 6).length(56)}) {
        auto q = parse({old});
        const cmc_record_26_params* d = q->cmc->record_26_params;
        ASSERT_NE(d, nullptr);
        for (const cmc_record_26_group& g : d->group) {
            EXPECT_EQ(g.w08, 5u);
            EXPECT_EQ(g.w12, 6u);
            for (float s : g.scale)
                EXPECT_EQ(s, 1.0f);
        }
    }
    EXPECT_EQ(parse({Record(26).length(8)})->cmc->record_26_params, nullptr);
}

TEST(CalvaneRecords, FourPlanesAreCopied)
{
    // An odd number of cells too: the four planes stay back to back.
    const struct {
        uint16_t h, g;
    } sizes[] = {{2, 2}, {1, 3}};
    for (const auto& size : sizes) {
        // Four planes of h*g u32 values start at 20; the record size is 24+16*cells rounded up to
        // 8, which is 88 for 2x2 and 72 for 1x3.
        const uint32_t cells = uint32_t{size.h} * size.g;
        SCOPED_TRACE(std::to_string(size.h) + "x" + std::to_string(size.g));
        Record r(29);
        r.u16(12, size.h).u16(14, size.g);
        for (uint32_t i = 0; i < 4 * cells; ++i)
            r.u32(20 + 4 * i, 100 + i);
        auto p = parse({r.length(CalvaneBlob::round8(24 + 16 * cells))});
        const cmc_record_29_planes* planes = p->cmc->record_29_planes;
        ASSERT_NE(planes, nullptr);
        EXPECT_EQ(planes->h, size.h);
        EXPECT_EQ(planes->header.id, 29);
        for (uint32_t k = 0; k < 4; ++k) {
            // The copied planes sit back to back: plane k starts cells*k values after plane 0.
            EXPECT_EQ(planes->plane[k], planes->plane[0] + cells * k);
            for (uint32_t i = 0; i < cells; ++i)
                EXPECT_EQ(planes->plane[k][i], 100 + cells * k + i);
        }
    }
    // Refused cases: 80 bytes is short of the 88 that 2x2 needs; a zero row count; and 48 bytes,
    // which differs from the 40 that 1x1 rounds to.
    const Record bad[] = {Record(29).u16(12, 2).u16(14, 2).length(80), Record(29).u16(12, 0).u16(14, 2).length(88),
                          Record(29).u16(12, 1).u16(14, 1).length(48)};
    for (const Record& b : bad)
        EXPECT_EQ(parse({b})->cmc->record_29_planes, nullptr);
}

Record legacy_table(uint32_t count, size_t length)
{
    Record r(3);
    r.u32(8, count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * i;
        // Each 16-byte entry holds a u32 key, a u32 value, and four u16 gains.
        r.u32(at, 7 + i).u32(at + 4, 0x18000 * (i + 1));
        r.u16(at + 8, 0x100).u16(at + 10, 0x180).u16(at + 12, 0x40).u16(at + 14, 0x200);
    }
    return r.length(length);
}

TEST(CalvaneRecords, LegacyTableBecomesRecord31)
{
    auto p = parse({legacy_table(2, 48)});
    const cmc_record_31* r = p->cmc->record_31;
    ASSERT_NE(r, nullptr);
    // The conversion produces a version 100 record 31 with a 24-byte header and 72-byte entries,
    // so two entries give 168 bytes.
    EXPECT_EQ(r->header.size, 72u * 2 + 24);
    EXPECT_EQ(r->header.version, 100);
    EXPECT_EQ(r->header.id, 31);
    ASSERT_EQ(r->count, 2u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(r->entries), reinterpret_cast<const uint8_t*>(r) + 24);
    const cmc_record_31_entry& e = r->entries[1];
    EXPECT_EQ(e.key, 8u);
    // 0x18000*2 = 0x30000 read with 16 fraction bits is 3.0; the gains 0x100, 0x180, 0x40 and
    // 0x200 read with 8 fraction bits are 1.0, 1.5, 0.25 and 2.0.
    EXPECT_FLOAT_EQ(e.value, 3.0f);
    EXPECT_FLOAT_EQ(e.gain[0], 1.0f);
    EXPECT_FLOAT_EQ(e.gain[1], 1.5f);
    EXPECT_FLOAT_EQ(e.gain2[0], 0.25f);
    EXPECT_FLOAT_EQ(e.gain2[1], 2.0f);
    for (uint8_t b : e.reserved16)
        EXPECT_EQ(b, 0);

    // Two entries need 12+2*16 = 44 bytes, so a 40-byte table converts to nothing.
    EXPECT_EQ(parse({legacy_table(2, 40)})->cmc->record_31, nullptr);
}

TEST(CalvaneRecords, ParsedRecord31WinsOverLegacyTableInEitherOrder)
{
    const Record parsed = CalvaneBlob::record31({{42, 0.5f, {1, 2, 3, 4}}});
    for (bool legacy_first : {true, false}) {
        SCOPED_TRACE(legacy_first ? "3 then 31" : "31 then 3");
        // Whichever record comes first, the entries of the parsed record 31 end up in the slot.
        auto p = legacy_first ? parse({legacy_table(1, 32), parsed}) : parse({parsed, legacy_table(1, 32)});
        const cmc_record_31* r = p->cmc->record_31;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->count, 1u);
        EXPECT_EQ(r->entries[0].key, 42u);
        EXPECT_FLOAT_EQ(r->entries[0].gain2[1], 4.0f);
    }
}

TEST(CalvaneRecords, TaggedRecordsKeptOrRefusedWithTheReadersCode)
{
    auto good = parse({Record(9).u32(8, 2).length(32), Record(32).u16(8, 3).u16(10, 2).length(32)});
    EXPECT_NE(good->cmc->record_9, nullptr);
    EXPECT_NE(good->cmc->record_32, nullptr);

    auto cmc = empty_cmc();
    // parse_one returns the record reader's code; each refused form here gives 8, and none of them
    // leaves anything in its slot.
    EXPECT_EQ(parse_one(Record(9).u32(8, 3).length(32), cmc.get()), 8);
    EXPECT_EQ(parse_one(Record(32).u16(8, 4).u16(10, 2).length(24), cmc.get()), 8);
    EXPECT_EQ(parse_one(Record(31).u32(8, 1).u64(16, 24).length(88), cmc.get()), 8);
    EXPECT_EQ(cmc->record_9, nullptr);
    EXPECT_EQ(cmc->record_31, nullptr);
}

TEST(CalvaneRecords, Record34KeepsAtMostFourEntries)
{
    std::vector<CalvaneBlob::Record34Entry> entries;
    for (uint32_t i = 0; i < 9; ++i) {
        // Only the first entry has a packed value, and none has items; the second field, 7+i, is
        // read back as the variant.
        CalvaneBlob::Record34Entry e{i % 2, 7 + i, {}, {{1.0f + i, i}}, i == 0, 0x55};
        entries.push_back(e);
    }
    auto p = parse({CalvaneBlob::record34(entries), Record(19).length(16)});
    const cmc_record_34* r = p->cmc->record_34;
    ASSERT_NE(r, nullptr);
    // Nine entries are given, but only the first four are kept; entry 3's variant is 7+3 = 10, and
    // entry 2's single point is at 1.0+2 = 3.0.
    EXPECT_EQ(r->count, 4u);
    EXPECT_EQ(r->entries[3].variant, 10u);
    ASSERT_EQ(r->entries[2].point_count, 1u);
    EXPECT_FLOAT_EQ(r->entries[2].points[0].position, 3.0f);
    ASSERT_NE(r->entries[0].packed, nullptr);
    EXPECT_EQ(*r->entries[0].packed, 0x55u);
    EXPECT_EQ(r->entries[1].packed, nullptr);
    EXPECT_EQ(r->entries[1].items, nullptr);
    // Pointers lie inside the kept record.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(r);
    const uint8_t* point = reinterpret_cast<const uint8_t*>(r->entries[2].points);
    // The fixed-up point pointer must lie inside the kept record, between its base and base plus
    // its header size.
    EXPECT_GT(point, base);
    EXPECT_LT(point, base + r->header.size);
}

} // namespace
