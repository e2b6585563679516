// Compound sections: records unpacked into structures of their own, each in
// its valid, short and older-version forms.
#include "section_records.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace CalvaneTest;
using CalvaneBlob::Record;

// Copies n elements starting at p into a vector, or returns an empty one when p is null. An absent
// array then compares equal to an empty expectation instead of being dereferenced. n must not
// exceed what p really points to.
template <typename T> std::vector<T> values_of(const T* p, size_t n)
{
    return p == nullptr ? std::vector<T>{} : std::vector<T>(p, p + n);
}

// --- Record 15 ------------------------------------------------------------------

Record entries15(bool with_list = true)
{
    // The four arrays hold 2, 2, 2 and 3 values. The first entry carries three values in each of
    // its two arrays and the second entry one. Passing false leaves the entry list out, so
    // record_15_set is kept with a count of 0.
    return CalvaneBlob::record15({1, 2}, {3, 4}, {5, 6}, {7, 8, 9},
                                 {{0x1111, 1, {10, 11, 12}, {20, 21, 22}}, {0x2222, 2, {30}, {40}}}, with_list);
}

TEST(CalvaneCompound, Record15ArraysAndEntryList)
{
    auto p = parse({entries15()});
    const cmc_t& c = *p->cmc;
    ASSERT_NE(c.record_15, nullptr);
    // Each array pointer must point into the record itself, at a fixed offset from its start, 16
    // bytes apart: 12, 28, 44, 60.
    const uint8_t* base = bytes_of(c.record_15);
    EXPECT_EQ(c.record_15_a, base + 12);
    EXPECT_EQ(c.record_15_b, base + 28);
    EXPECT_EQ(c.record_15_c, base + 44);
    EXPECT_EQ(c.record_15_d, base + 60);
    // Record 15 must leave reserved_24 untouched.
    EXPECT_EQ(c.reserved_24, nullptr);
    ASSERT_NE(c.record_15_set, nullptr);
    ASSERT_EQ(c.record_15_set->count, 2);
    const cmc_record_15_item& first = c.record_15_set->items[0];
    EXPECT_EQ(first.head[0], 0x11);
    // Worked value: 1 | 3 << 16 = 196609.
    EXPECT_EQ(first.w08, 1u | 3u << 16); // the u16 at 8, then k
    EXPECT_EQ(values_of(first.array_1, 3), (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_EQ(values_of(first.array_2, 3), (std::vector<uint16_t>{20, 21, 22}));
    // The second entry has one value per array, so only its first element is read.
    EXPECT_EQ(values_of(c.record_15_set->items[1].array_2, 1), std::vector<uint16_t>{40});
}

TEST(CalvaneCompound, Record15ShortForms)
{
    const Record full = entries15();
    // 84, right after the fourth array, which starts at 60 and takes 8 bytes for each of its 9
    // counted slots (60 + 24). The case offsets below are taken from here: the count sits at
    // list_at and the first entry starts at list_at + 2.
    const size_t list_at = 12 + 8 * 9;
    struct Case {
        const char* what;
        Record record;
        bool kept, set;
        uint16_t set_count;
    };
    // clang-format off
    const Case cases[] = {
        {"whole", full, true, true, 2},
        {"without an entry list", entries15(false), true, true, 0},
        {"one entry more than it holds", Record(full).u16(list_at, 3), true, false, 0},
        {"an entry longer than the record", Record(full).u16(list_at + 2 + 10, 40), true, false, 0},
        {"its last array cut", Record(full).length(list_at + 2 + 12 + 12 + 12 + 2), true, false, 0},
        {"its arrays cut", Record(full).length(list_at + 2), false, false, 0},
        {"no room for its counts", Record(full).length(8), false, false, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse({c.record});
        // The record and its last array are expected to be kept or dropped together. A case may
        // therefore drop the entry list yet keep the arrays.
        EXPECT_EQ(p->cmc->record_15 != nullptr, c.kept);
        EXPECT_EQ(p->cmc->record_15_d != nullptr, c.kept);
        // ASSERT, not EXPECT: the count is read only when the set exists.
        ASSERT_EQ(p->cmc->record_15_set != nullptr, c.set);
        if (c.set) {
            EXPECT_EQ(p->cmc->record_15_set->count, c.set_count);
        }
    }
}

// --- Record 22 ------------------------------------------------------------------

CalvaneBlob::Distortion distortion()
{
    // Width 2 by height 3 gives 6 cells, so each entry's two planes hold 6 values each. The tag
    // values 0x71 and 0x72 make the entries easy to tell apart.
    CalvaneBlob::Distortion d;
    d.w08 = 0xd08;
    d.width = 2;
    d.height = 3;
    d.w16 = 0xd16;
    for (uint16_t tag = 1; tag <= 2; ++tag) {
        CalvaneBlob::DistortionEntry e{static_cast<uint16_t>(0x70 + tag), {}, {}};
        for (uint32_t i = 0; i < 6; ++i) {
            e.plane_a.push_back(100 * tag + i);
            e.plane_b.push_back(1000 * tag + i);
        }
        d.entries.push_back(e);
    }
    // The fields from here on belong to version 101 and up (w_v101, blocks, last_block) and to 102
    // (f_v102, items, item_tail). record22 writes only those its version holds.
    d.w_v101 = -5;
    for (uint32_t b = 0; b < 2; ++b) {
        CalvaneBlob::DistortionBlock block{};
        // Every value of block b is 0xb0 + b, so blocks[1].pairs[127][1] below is 0xb1.
        block.fill(0xb0 + b);
        d.blocks.push_back(block);
    }
    // last_block counts up from 0. pairs[1][0] is its third value, 2, and tail[3] is value 259.
    for (size_t i = 0; i < d.last_block.size(); ++i)
        d.last_block[i] = static_cast<uint32_t>(i);
    d.f_v102 = 1.25f;
    // Three items with 3, 0 and 1 values. The empty one checks that a zero count yields a null
    // pointer, not a pointer to nothing.
    d.items = {{0.5f, 1.5f, 0x1e, {7, 8, 9}}, {2.5f, 3.5f, 0x2e, {}}, {4.5f, 5.5f, 0x3e, {6}}};
    for (uint8_t i = 0; i < 72; ++i)
        d.item_tail.push_back(i);
    return d;
}

TEST(CalvaneCompound, Record22PerVersion)
{
    for (const uint8_t version : {100, 101, 102}) {
        SCOPED_TRACE("v" + std::to_string(version));
        auto p = parse({CalvaneBlob::record22(distortion(), version)});
        const cmc_geometric_distortion2_wfov* d = p->cmc->geometric_distortion2_wfov;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->w08, 0xd08u);
        EXPECT_EQ(d->width, 2);
        EXPECT_EQ(d->height, 3);
        EXPECT_EQ(d->w16, 0xd16u);
        ASSERT_EQ(d->entry_count, 2);
        EXPECT_EQ(d->entries[1].tag, 0x72);
        EXPECT_EQ(values_of(d->entries[1].plane_b, 6), (std::vector<uint32_t>{2000, 2001, 2002, 2003, 2004, 2005}));
        // All planes lie in one block, in entry order.
        EXPECT_EQ(d->entries[0].plane_b, d->entries[0].plane_a + 6);
        // Entry 1's first plane follows entry 0's two planes of 6, that is 12 values after entry
        // 0's first.
        EXPECT_EQ(d->entries[1].plane_a, d->entries[0].plane_a + 12);

        // Version 100 holds none of the block fields, so they must read as zeros and null, not as
        // leftover bytes.
        if (version == 100) {
            EXPECT_EQ(d->w_v101, 0);
            EXPECT_EQ(d->block_count, 0);
            EXPECT_EQ(d->blocks, nullptr);
            const cmc_distortion_block zero{};
            EXPECT_EQ(std::memcmp(&d->last_block, &zero, sizeof zero), 0);
        } else {
            EXPECT_EQ(d->w_v101, -5);
            ASSERT_EQ(d->block_count, 2);
            EXPECT_EQ(d->blocks[1].pairs[127][1], 0xb1u);
            EXPECT_EQ(d->last_block.pairs[1][0], 2u);
            EXPECT_EQ(d->last_block.tail[3], 259u); // the 16 bytes after the pairs
        }
        if (version <= 101) {
            EXPECT_EQ(d->f_v102, 0.0f);
            EXPECT_EQ(d->item_count, 0);
            EXPECT_EQ(d->items, nullptr);
            EXPECT_EQ(d->item_tail, nullptr);
        } else {
            EXPECT_EQ(d->f_v102, 1.25f);
            ASSERT_EQ(d->item_count, 3);
            EXPECT_EQ(d->items[0].w04, 1.5f);
            EXPECT_EQ(d->items[0].w08, 0x1eu);
            EXPECT_EQ(values_of(d->items[0].values, d->items[0].count), (std::vector<uint32_t>{7, 8, 9}));
            EXPECT_EQ(d->items[1].count, 0u);
            EXPECT_EQ(d->items[1].values, nullptr);
            EXPECT_EQ(values_of(d->items[2].values, d->items[2].count), std::vector<uint32_t>{6});
            ASSERT_NE(d->item_tail, nullptr);
            EXPECT_EQ(d->item_tail[71], 71);
        }
    }
}

TEST(CalvaneCompound, Record22RefusesWhatItCannotHold)
{
    const Record v102 = CalvaneBlob::record22(distortion(), 102);
    // Each entry is a 2-byte tag plus 6 cells of 8 bytes (one u32 per plane): 22 + 2 × 50 = 122.
    const size_t entries_end = 22 + 2 * (2 + 8 * 6);        // 122
    // 8 bytes of fields, then three 1040-byte blocks: the two counted blocks and the last one.
    const size_t blocks_end = entries_end + 8 + 3 * 1040;   // 3250
    // 8 bytes of fields, then three items of 16 bytes plus 4 per value: 28 (3 values), 16 (none)
    // and 20 (1 value).
    const size_t items_end = blocks_end + 8 + 28 + 16 + 20; // 3322
    // Checks that the offsets above match what record22 builds, so each cut below lands where its
    // name says. The 72 tail bytes come last, and the total is padded to a multiple of 8.
    ASSERT_EQ(v102.bytes().size(), CalvaneBlob::round8(items_end + 72));
    struct Case {
        const char* what;
        Record record;
    };
    // clang-format off
    const Case cases[] = {
        {"no room for its counts", Record(v102).length(16)},
        {"last plane cut", Record(v102).length(entries_end - 1)},
        {"more entries than it holds", Record(CalvaneBlob::record22(distortion(), 100)).u16(20, 3)},
        {"a negative grid width", Record(v102).i16(12, -2)},
        {"no room for the block count", Record(v102).length(entries_end + 4)},
        {"last block cut", Record(v102).length(blocks_end - 8)},
        {"a block count past its end", Record(v102).i32(entries_end + 4, 3)},
        {"a negative block count", Record(v102).i32(entries_end + 4, -1)},
        {"no room for the item count", Record(v102).length(blocks_end + 4)},
        {"an item longer than the record", Record(v102).u32(blocks_end + 8 + 12, 1000)},
        {"a negative item count", Record(v102).i32(blocks_end + 4, -3)},
        {"the bytes after the items cut", Record(v102).length(items_end + 64)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must drop the whole section rather than keep a partial one.
        EXPECT_EQ(parse({c.record})->cmc->geometric_distortion2_wfov, nullptr);
    }
    // What a version lacks is not asked of it: the entries alone make a
    // version 100, not a version 101.
    const Record v100 = CalvaneBlob::record22(distortion(), 100);
    ASSERT_EQ(v100.bytes().size(), CalvaneBlob::round8(entries_end));
    // A version 100 that ends right after its entries, plus padding, is complete.
    EXPECT_NE(parse({v100})->cmc->geometric_distortion2_wfov, nullptr);
    const CalvaneBlob::Bytes bytes = v100.bytes();
    // The same bytes labelled version 101 must be refused: a 101 needs its block fields after the
    // entries.
    EXPECT_EQ(parse({Record(22, 101).raw(0, bytes).length(bytes.size())})->cmc->geometric_distortion2_wfov, nullptr);
}

// --- Record 24 ------------------------------------------------------------------

TEST(CalvaneCompound, Record24ItemsAndTheirValues)
{
    // Three items: the first carries two values, the second none and the third one. head[2] counts
    // them and head[8] holds the second argument.
    auto p = parse({CalvaneBlob::record24(8, 10, 12, {{1, 0x11, {5, 6}}, {2, 0x22, {}}, {3, 0x33, {7}}})});
    const cmc_record_24_set* s = p->cmc->record_24_set;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->header.id, 24);
    EXPECT_EQ(s->w10, 10);
    ASSERT_EQ(s->count, 3);
    EXPECT_EQ(s->items[0].head[0], 1);
    EXPECT_EQ(s->items[0].head[2], 2) << "k";
    EXPECT_EQ(s->items[2].head[8], 0x33);
    EXPECT_EQ(values_of(s->items[0].values, 2), (std::vector<uint32_t>{5, 6}));
    // An item with no values gets a null pointer.
    EXPECT_EQ(s->items[1].values, nullptr);
    EXPECT_EQ(values_of(s->items[2].values, 1), std::vector<uint32_t>{7});

    // An empty item list still yields a set, with count 0 and no items array.
    auto none = parse({CalvaneBlob::record24(1, 2, 3, {})});
    ASSERT_NE(none->cmc->record_24_set, nullptr);
    EXPECT_EQ(none->cmc->record_24_set->count, 0);
    EXPECT_EQ(none->cmc->record_24_set->items, nullptr);
}

// A short record 24 is refused with 8: the handler keeps its hands off the
// record, which the caller then releases (a second release would abort the
// test, or be reported by the sanitizer build).
TEST(CalvaneCompound, Record24RefusesShortFormsWithEight)
{
    // The bad cases derive from this record: the u16 at 14 is the item count, and the u16 at 18 is
    // the first item's value count.
    const Record full = CalvaneBlob::record24(8, 10, 12, {{1, 0, {5, 6}}, {2, 0, {7}}});
    struct Case {
        const char* what;
        Record record;
    };
    // clang-format off
    const Case cases[] = {
        {"heads that do not fit", Record(full).u16(14, 5)},
        {"a value list longer than the record", Record(full).u16(16 + 2, 9)},
        {"the last value cut", Record(full).length(full.bytes().size() - 8 - 1)},
        {"no room for its count", Record(full).length(12)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cmc = empty_cmc();
        // A result of 0 means the handler took ownership of the heap copy, so parse_one does not
        // free it.
        ASSERT_EQ(parse_one(full, cmc.get()), 0);
        ASSERT_NE(cmc->record_24_set, nullptr);
        // A result of 8 means parse_one frees the copy. If the handler had kept it, the test would
        // see a double release.
        EXPECT_EQ(parse_one(c.record, cmc.get()), 8);
        // A refused record also clears what an earlier valid record 24 had set.
        EXPECT_EQ(cmc->record_24_set, nullptr) << "the earlier set is gone too";
        // And through the walk, which releases the refused copy itself.
        auto walked = parse({full, c.record});
        // The walk must finish and return a structure even when one record is refused.
        ASSERT_TRUE(walked->cmc);
        EXPECT_EQ(walked->cmc->record_24_set, nullptr);
    }
}

// --- Record 27 ------------------------------------------------------------------

Record entries27(uint8_t version)
{
    // Entry i has heads 0xa0 + i, 0xb0 + i and 0xc0 + i and samples 100 × i + 0 to 11. Entry 1's
    // last sample is therefore 111.
    std::vector<CalvaneBlob::R27Entry> entries;
    for (uint16_t i = 0; i < 3; ++i) {
        CalvaneBlob::R27Entry e{0xa0u + i, 0xb0u + i, 0xc0u + i, {}};
        for (uint16_t k = 0; k < 12; ++k)
            e.samples.push_back(static_cast<uint16_t>(100 * i + k));
        entries.push_back(e);
    }
    // 2 × 3 × 2 = 12 samples per entry, 24 bytes each.
    return CalvaneBlob::record27(2, 3, 2, entries, version);
}

TEST(CalvaneCompound, Record27EntriesAndTail)
{
    // A 32-byte head, then per entry 20 bytes of head and 24 of samples: 32 + 3 × 44 = 164.
    const size_t entries_end = 32 + 3 * (20 + 24);
    for (const uint8_t version : {100, 101}) {
        SCOPED_TRACE("v" + std::to_string(version));
        auto p = parse({entries27(version)});
        const cmc_record_27_set* s = p->cmc->record_27_set;
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->record, nullptr);
        EXPECT_EQ(s->record->id, 27);
        EXPECT_EQ(s->entries[2].head[0], 0xa2);
        EXPECT_EQ(s->entries[2].head[16], 0xc2);
        EXPECT_EQ(values_of(s->entries[1].samples, 12)[11], 111);
        // Only version 101 has a tail, starting right after the last entry. Version 100 must leave
        // it null.
        EXPECT_EQ(s->tail, version >= 101 ? bytes_of(s->record) + entries_end : nullptr);
    }
    struct Case {
        const char* what;
        Record record;
    };
    // clang-format off
    const Case cases[] = {
        {"last sample cut", Record(entries27(100)).length(entries_end - 2)},
        {"tail cut", Record(entries27(101)).length(entries_end + 40)},
        {"more entries than it holds", Record(entries27(100)).u16(24, 4)},
        {"no room for its counts", Record(entries27(100)).length(24)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse({c.record})->cmc->record_27_set, nullptr);
    }
    // Version 100 has no tail: the size that is short for a 101 is whole.
    const size_t padded = CalvaneBlob::round8(entries_end);
    EXPECT_NE(parse({Record(entries27(100)).length(padded)})->cmc->record_27_set, nullptr);
    EXPECT_EQ(parse({Record(entries27(101)).length(padded)})->cmc->record_27_set, nullptr);
}

// --- Record 30 and the module grid ----------------------------------------------

// Module memory with a grid (and no lens-shading tables).
struct Module {
    // The descriptor points into bytes. Keeping both in one heap object stops a move of the vector
    // from leaving the descriptor dangling.
    CalvaneBlob::Bytes bytes;
    cmc_blob desc{};
};

std::unique_ptr<Module> module_grid(uint8_t width, uint8_t height, uint8_t shift, std::vector<int32_t> values)
{
    CalvaneBlob::NvmContent content;
    // Only the grid is wanted here. Lens-shading tables are left out so that no other section is
    // filled.
    content.has_tables = false;
    content.has_grid = true;
    content.grid = {width, height, shift, std::move(values)};
    auto m = std::make_unique<Module>();
    m->bytes = CalvaneBlob::build_nvm(content);
    m->desc = {m->bytes.data(), static_cast<uint32_t>(m->bytes.size())};
    return m;
}

// The u16 at 12 of record 17 is the module orientation the blend test varies.
Record orientation(uint16_t u) { return Record(17, 100).u16(12, u).length(16); }

CalvaneBlob::R30 grid30(int32_t centre = 5)
{
    CalvaneBlob::R30 s;
    s.w08[3] = 0x14;
    s.items = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    s.grid_width = 3;
    s.grid_height = 3;
    // 40000 fits a u16 but not an i16. -2 read as a u16 is 65534, which is what version 100's
    // widened grid shows.
    s.grid = {1, -2, 40000, 4, centre, 6, 7, 8, 9};
    s.block_rows = 2;
    s.block_columns = 2;
    // A 2 × 2 block whose values stay apart from the grid's, to show it is read after the grid.
    s.block = {71, 72, 73, 74};
    return s;
}

TEST(CalvaneCompound, Record30GridPerVersionWithAndWithoutModuleGrid)
{
    // The module grid is 13 × 9 = 117 cells. Blended with centre 5, each cell is trunc(0.6 × 100 +
    // 0.4 × 5 + 0.5) = trunc(62.5) = 62.
    const std::vector<int32_t> zero9(9, 0), zero117(117, 0), blended(117, 62);
    struct Case {
        const char* what;
        uint8_t version;
        bool module;
        int32_t centre;
        uint16_t width, height;
        std::vector<int32_t> grid;
    };
    // clang-format off
    const Case cases[] = {
        {"v100 widens its u16 grid", 100, false, 5, 3, 3, {1, 65534, 40000, 4, 5, 6, 7, 8, 9}},
        {"v101 copies its i32 grid", 101, false, 5, 3, 3, {1, -2, 40000, 4, 5, 6, 7, 8, 9}},
        {"v102 stores no grid: a zero one of the record's size", 102, false, 5, 3, 3, zero9},
        {"v100 takes the module size only", 100, true, 5, 13, 9, zero117},
        {"v101 blends the module grid", 101, true, 5, 13, 9, blended},
        {"v101 with a zero centre keeps a zero grid", 101, true, 0, 13, 9, zero117},
        {"v102 takes the module size only", 102, true, 5, 13, 9, zero117},
    };
    // clang-format on
    // Constant 100, shift 0, orientation 0: every window averages 100, and
    // each cell is trunc(60 + 0.4 * centre + 0.5).
    auto module = module_grid(13, 9, 0, std::vector<int32_t>(117, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The module descriptor is passed only to the module cases. The checksum mode must be
        // named to reach the third argument.
        auto p = parse({CalvaneBlob::record30(grid30(c.centre), c.version)}, Checksum::Whole,
                       c.module ? &module->desc : nullptr);
        const cmc_record_30_set* s = p->cmc->record_30_set;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->header.id, 30);
        EXPECT_EQ(s->w14, 0x14);
        EXPECT_EQ(s->item_count, 2);
        ASSERT_NE(s->items, nullptr);
        // Two items of six values lie flat in one array, so index 11 is the second item's last
        // value, 12.
        EXPECT_EQ(s->items[11], 12);
        EXPECT_EQ(s->grid_width, c.width);
        EXPECT_EQ(s->grid_height, c.height);
        // With a module grid, width and height come from the module (13 × 9), not from the
        // record's 3 × 3.
        EXPECT_EQ(values_of(s->grid, size_t{c.width} * c.height), c.grid);
        // The block follows the record's grid as the record stores it.
        EXPECT_EQ(values_of(s->block, 4), (std::vector<uint32_t>{71, 72, 73, 74}));
    }
}

TEST(CalvaneCompound, Record30ShortForms)
{
    const Record full = CalvaneBlob::record30(grid30(), 101);
    // The items take 6 bytes each (42), then version 101's 9 cells take 4 bytes each, ending at
    // 78.
    const size_t items_end = 30 + 12, grid_end = items_end + 36;
    CalvaneBlob::R30 no_items = grid30();
    no_items.items.clear();
    struct Case {
        const char* what;
        Record record;
        bool items, grid, block;
    };
    // clang-format off
    const Case cases[] = {
        {"whole", full, true, true, true},
        {"block cut", Record(full).length(grid_end + 8), true, true, false},
        {"grid cut", Record(full).length(grid_end - 4), true, false, false},
        {"items cut", Record(full).length(items_end - 2), false, false, false},
        {"no items: nothing after them is read", CalvaneBlob::record30(no_items, 101), false, false, false},
        {"only its fixed fields", Record(full).length(32), false, false, false},
        {"shorter than its fixed fields", Record(full).length(24), false, false, false},
        // Whatever a version stores, the grid is only made when the record
        // could hold it in 4-byte cells: two u16 fields must not size it.
        {"v102, 40 bytes, a 65535 x 65535 grid", Record(30, 102).u16(16, 1).u16(22, 0xffff).u16(24, 0xffff).length(40), true, false, false},
        {"v102 without room for 4-byte cells", Record(CalvaneBlob::record30(grid30(), 102)).length(64), true, false, false},
        {"v100 holding its u16 grid, not 4-byte cells", Record(CalvaneBlob::record30(grid30(), 100)).length(72), true, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse({c.record});
        const cmc_record_30_set* s = p->cmc->record_30_set;
        // Even a record shorter than its fixed fields keeps a set, so only the items, grid and
        // block pointers differ between cases.
        ASSERT_NE(s, nullptr) << "the fixed fields are always kept";
        EXPECT_EQ(s->header.id, 30);
        EXPECT_EQ(s->items != nullptr, c.items);
        EXPECT_EQ(s->grid != nullptr, c.grid);
        EXPECT_EQ(s->block != nullptr, c.block);
    }
    // Fields past a short record's end are not read: zero, not what follows.
    auto p = parse({Record(full).length(16), Record(5).u32(8, 0xffffffff)});
    // Offset 14 lies inside the 16 bytes, so w14 is still read.
    EXPECT_EQ(p->cmc->record_30_set->w14, 0x14);
    EXPECT_EQ(p->cmc->record_30_set->item_count, 0);
    EXPECT_EQ(p->cmc->record_30_set->grid_width, 0);
}

// The blend writes each cell where the module orientation puts it, and
// turns the sign for mirrored modules. The module grid is 100 with a
// column of 140 on the left and a row of 60 at the bottom: window averages
// then vary along both axes.
TEST(CalvaneCompound, Record30BlendFollowsTheOrientation)
{
    constexpr int W = 13, H = 9;
    // Column 0 is 140 in every row. Row 8 is 60 from column 1 on, so the bottom-left cell stays
    // 140.
    std::vector<int32_t> values(W * H, 100);
    for (int j = 0; j < H; ++j)
        values[j * W] = 140;
    for (int k = 1; k < W; ++k)
        values[(H - 1) * W + k] = 60;
    auto module = module_grid(W, H, 0, values);
    // Builds record 30 with centre 10 over the module grid and returns the blended 13 × 9 grid. A
    // negative u leaves record 17 out.
    auto blend = [&](int u) {
        std::vector<Record> records = {CalvaneBlob::record30(grid30(10), 101)};
        if (u >= 0)
            records.insert(records.begin(), orientation(static_cast<uint16_t>(u)));
        auto p = parse(records, Checksum::Whole, &module->desc);
        return values_of(p->cmc->record_30_set->grid, W * H);
    };
    // Row j of a 13-wide grid, as its own vector.
    auto row = [](const std::vector<int32_t>& g, int j) {
        return std::vector<int32_t>(g.begin() + j * W, g.begin() + (j + 1) * W);
    };
    // Reverses the row order, keeping each row's columns as they are.
    auto flipped = [&](const std::vector<int32_t>& g) {
        std::vector<int32_t> out;
        for (int j = H - 1; j >= 0; --j) {
            const auto r = row(g, j);
            out.insert(out.end(), r.begin(), r.end());
        }
        return out;
    };

    // Top row, by hand: windows of columns 0-3 to 0-6 average 110, 108,
    // 106.7 and 105.7, the rest 100; 0.6 of that plus 0.4 * 10 + 0.5.
    const std::vector<int32_t> none = blend(0);
    // Cell 0,0 by hand: its window is rows 0-3 and columns 0-3, 4 cells of 140 and 12 of 100,
    // averaging 110. Then 0.6 × 110 + 4 + 0.5 = 70.5, truncated to 70.
    EXPECT_EQ(row(none, 0), (std::vector<int32_t>{70, 69, 68, 67, 64, 64, 64, 64, 64, 64, 64, 64, 64}));
    EXPECT_EQ(none[(H - 1) * W + W - 1], 58) << "window of 12 x 100 and 4 x 60";
    EXPECT_EQ(blend(-1), none) << "no record 17: orientation 0";
    EXPECT_EQ(blend(7), none) << "unknown orientations write as 0 does";

    // Mirrored: the sign turns and columns run from the right.
    const std::vector<int32_t> mirrored = blend(1);
    // The module part is negated, and 0.4 × 10 + 0.5 is still added. The first cell reads the
    // window of column 12: -60 + 4.5 = -55.5, giving -55. The last reads column 0's: -66 + 4.5 =
    // -61.5, giving -61, since truncation goes toward zero.
    EXPECT_EQ(row(mirrored, 0),
              (std::vector<int32_t>{-55, -55, -55, -55, -55, -55, -55, -55, -55, -58, -59, -60, -61}));
    EXPECT_EQ(mirrored[(H - 1) * W], -53 + 4) << "bottom right of the unmirrored grid, -54 + 4.5";

    // Flipping moves rows only, so reversing the unflipped result's rows must give it exactly.
    EXPECT_EQ(blend(2), flipped(none)) << "flipped: rows from the bottom, sign kept";
    EXPECT_EQ(blend(3), flipped(mirrored)) << "both";
}

// Y + 0.4 R + 0.5 is summed left to right in float: for large grid values
// the other grouping lands one unit higher.
TEST(CalvaneCompound, Record30BlendSumsLeftToRight)
{
    constexpr int W = 13, H = 9, R = 3;
    // A value large enough that float rounding separates the two groupings of the sum. 13984955 ×
    // 49 still fits in int64 before conversion to float.
    constexpr int32_t v = 13984955;
    auto module = module_grid(W, H, 0, std::vector<int32_t>(W * H, v));
    auto p = parse({CalvaneBlob::record30(grid30(R), 101)}, Checksum::Whole, &module->desc);
    ASSERT_NE(p->cmc->record_30_set, nullptr);
    const std::vector<int32_t> grid = values_of(p->cmc->record_30_set->grid, W * H);
    ASSERT_EQ(grid.size(), size_t{W * H});
    // Adding 0.4 × 3 and 0.5 in the other order gives 8390975 for this cell.
    EXPECT_EQ(grid[0], 8390974) << "the other grouping gives 8390975";
    for (int j = 0; j < H; ++j) {
        for (int k = 0; k < W; ++k) {
            SCOPED_TRACE("cell " + std::to_string(j) + "," + std::to_string(k));
            // Every value lies within the band around the mean; the window
            // is clipped to the grid.
            const int rows = std::min(j + 3, H - 1) - std::max(j - 3, 0) + 1;
            const int columns = std::min(k + 3, W - 1) - std::max(k - 3, 0) + 1;
            const int64_t count = int64_t{rows} * columns;
            // Rebuilds the mean as sum times 0.6 over count, all in float, so that rounding
            // matches cell by cell.
            const float y = (static_cast<float>(count * v) * 0.6f * 1.0f * 1.0f) / static_cast<float>(count);
            const float sum = y + 0.4f * static_cast<float>(R);
            // The cast truncates toward zero: the 0.5 added before it rounds positive sums.
            EXPECT_EQ(grid[j * W + k], static_cast<int32_t>(sum + 0.5f));
        }
    }
}

// --- Records 35, 36, 38 -----------------------------------------------------------

TEST(CalvaneCompound, PipeCurveInBothOrders)
{
    // The fields are w08, value, then p (u32), q (u16), r (u16) and s (u32). The count of 2 is the
    // length of r and s.
    CalvaneBlob::PipeCurve curve{35, 2.5f, {100, 200, 300}, {10, 20, 30}, {1, 2}, {7000, 8000}};
    auto p = parse({CalvaneBlob::record35(curve)});
    const cmc_pipe_curve *wide = p->cmc->pipe_curve_wide_first, *narrow = p->cmc->pipe_curve_narrow_first;
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    for (const cmc_pipe_curve* c : {wide, narrow}) {
        EXPECT_EQ(c->header.id, 35);
        EXPECT_EQ(c->w08, 35);
        EXPECT_EQ(c->value, 2.5f);
        EXPECT_EQ(c->count, 2);
    }
    // Wide-first order is p, q, r and narrow-first is q, p, s, so each struct's arrays have
    // different element types.
    EXPECT_EQ(values_of(static_cast<const uint32_t*>(wide->array[0]), 3), curve.p);
    EXPECT_EQ(values_of(static_cast<const uint16_t*>(wide->array[1]), 3), curve.q);
    EXPECT_EQ(values_of(static_cast<const uint16_t*>(wide->array[2]), 2), curve.r);
    EXPECT_EQ(values_of(static_cast<const uint16_t*>(narrow->array[0]), 3), curve.q);
    EXPECT_EQ(values_of(static_cast<const uint32_t*>(narrow->array[1]), 3), curve.p);
    EXPECT_EQ(values_of(static_cast<const uint32_t*>(narrow->array[2]), 2), curve.s);
    // The two orders must hold separate copies of p, not share one buffer.
    EXPECT_NE(wide->array[0], narrow->array[1]) << "copies of their own";

    // One point: R and S are empty.
    auto single = parse({CalvaneBlob::record35({1, 1.0f, {9}, {8}, {}, {}})});
    ASSERT_NE(single->cmc->pipe_curve_wide_first, nullptr);
    EXPECT_EQ(single->cmc->pipe_curve_wide_first->array[2], nullptr);
    EXPECT_EQ(single->cmc->pipe_curve_narrow_first->array[2], nullptr);
}

// Short forms of the three; a bad later record also clears the earlier one.
TEST(CalvaneCompound, CurvesShortFormsLeaveTheirSlotsEmpty)
{
    // The end offsets let each bad case below cut just inside the last array.
    const Record curve = CalvaneBlob::record35({1, 1.0f, {1, 2, 3}, {4, 5, 6}, {7, 8}, {9, 10}}); // ends at 44
    const Record decompand = CalvaneBlob::record36(1, -2, 3, {10, 20, 30}, {100, 200, 300});      // ends at 32
    const Record cbd = CalvaneBlob::record38(1, {1, 2, 3}, {4, 5, 6});                            // ends at 34
    struct Case {
        const char* what;
        Record good, bad;
        bool (*filled)(const cmc_t&);
    };
    // clang-format off
    const Case cases[] = {
        {"35 cut in S", curve, Record(curve).length(40), [](const cmc_t &c) { return c.pipe_curve_wide_first || c.pipe_curve_narrow_first; }},
        {"35 more points than it holds", curve, Record(curve).u8(13, 3), [](const cmc_t &c) { return c.pipe_curve_wide_first || c.pipe_curve_narrow_first; }},
        {"36 cut in its outputs", decompand, Record(decompand).length(30), [](const cmc_t &c) { return c.sensor_decompand != nullptr; }},
        {"36 no room for its count", decompand, Record(decompand).length(12), [](const cmc_t &c) { return c.sensor_decompand != nullptr; }},
        {"38 cut in its second array", cbd, Record(cbd).length(33), [](const cmc_t &c) { return c.cbd != nullptr; }},
        {"38 more values than it holds", cbd, Record(cbd).u8(9, 4), [](const cmc_t &c) { return c.cbd != nullptr; }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good record alone fills the slot and the bad one alone leaves it empty.
        EXPECT_TRUE(c.filled(*parse({c.good})->cmc));
        EXPECT_FALSE(c.filled(*parse({c.bad})->cmc));
        // With the good record first, the bad one that follows must also clear what the good one
        // filled.
        EXPECT_FALSE(c.filled(*parse({c.good, c.bad})->cmc));
    }

    // Records 36 and 38 parsed together fill their own slots without disturbing each other.
    auto p = parse({decompand, cbd});
    const cmc_sensor_decompand* d = p->cmc->sensor_decompand;
    ASSERT_NE(d, nullptr);
    // record36's second and third arguments land in w09 and w11, the second signed.
    EXPECT_EQ(d->w09, -2);
    EXPECT_EQ(d->w11, 3);
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ(values_of(d->input, 3), (std::vector<uint16_t>{10, 20, 30}));
    EXPECT_EQ(values_of(d->output, 3), (std::vector<uint32_t>{100, 200, 300}));
    const cmc_cbd* b = p->cmc->cbd;
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->count, 3);
    EXPECT_EQ(values_of(b->first, 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(values_of(b->second, 3), (std::vector<uint32_t>{4, 5, 6}));
}

} // namespace
