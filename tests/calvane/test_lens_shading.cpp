// Lens-shading sections: records 28 and 33 with their plane maps, the legacy
// records 10 and 11 converted into the same structures, and which one wins.
#include "section_records.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

using namespace CalvaneTest;
using CalvaneBlob::LegacyTable;
using CalvaneBlob::LscTable;
using CalvaneBlob::Plane;
using CalvaneBlob::PlaneMap;

// Marks a map cell that names no plane. The parser treats any negative value this way, as the
// sparse-map cases with -7 and -128 show.
constexpr int8_t X = -1;
// Plane map used throughout: planes 0 and 1 fill the first two cells of row 0, and planes 2 and 3
// the first two cells of row 1. The other twelve cells are empty, and legacy records 10 and 11 are
// expected to convert to exactly this map.
const PlaneMap kTwoByTwo = {0, 1, X, X, 2, 3, X, X, X, X, X, X, X, X, X, X};

// Samples that tell table, plane and position apart: 10000 t + 1000 p + i.
Plane samples(size_t count, unsigned table, unsigned plane)
{
    Plane out;
    // Each sample encodes where it came from. For example, table 1, plane 2, position 3 gives
    // 10000 + 2000 + 3 = 12003, so a plane copied from the wrong table, plane or offset fails the
    // comparison.
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<uint16_t>(10000 * table + 1000 * plane + i));
    return out;
}

// Builds one current-format table with telling fields: id 100 + t, module_table t, and the four
// values 0.5 (i + 1) + t. So t = 1 gives 1.5, 2.0, 2.5 and 3.0.
LscTable table(unsigned t, size_t planes, size_t cells, uint16_t integer_bits = 4)
{
    LscTable out;
    out.id = 100 + t;
    out.module_table = static_cast<uint16_t>(t);
    for (int i = 0; i < 4; ++i)
        out.value[i] = 0.5f * static_cast<float>(i + 1) + static_cast<float>(t);
    // The parsed entry's precision is 16 minus this, so the default of 4 comes back as 12.
    out.integer_bits = integer_bits;
    // Each plane holds `cells` samples. Callers pass width × height, for example 6 for a 3 × 2
    // grid.
    for (size_t p = 0; p < planes; ++p)
        out.planes.push_back(samples(cells, t, static_cast<unsigned>(p)));
    return out;
}

// Checks that plane[r][c] of an entry holds plane `index` of table t, or is
// null where the map has no plane.
template <typename Entry> void expect_planes(const Entry& e, const PlaneMap& map, unsigned t, size_t cells)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
            // Cells are read row-major from the map, so row 1, column 0 uses map[4]; in kTwoByTwo
            // that is plane 2.
            const int index = map[4 * r + c];
            if (index < 0) {
                // An empty cell must leave its pointer null, and continue skips the sample
                // comparison for it.
                EXPECT_EQ(e.plane[r][c], nullptr);
                continue;
            }
            // ASSERT ends this helper call on a null pointer, so the range built below never
            // dereferences it.
            ASSERT_NE(e.plane[r][c], nullptr);
            const Plane want = samples(cells, t, static_cast<unsigned>(index));
            // Copies the first `cells` samples from the entry's pointer and compares them with the
            // regenerated plane.
            EXPECT_EQ(Plane(e.plane[r][c], e.plane[r][c] + cells), want);
        }
    }
}

TEST(CalvaneLensShading, TablesRecordFillsEntriesAndPlanes)
{
    const uint16_t w = 3, h = 2;
    // Two tables of four planes each on a 3 × 2 grid. The second stores 0 integer bits, which
    // gives the precision of 16 checked at the end.
    auto p = parse({CalvaneBlob::record28(kTwoByTwo, w, h, {table(0, 4, 6), table(1, 4, 6, 0)})});
    const cmc_lens_shading4x4* t = p->cmc->lens_shading4x4;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->header.id, 28);
    // The size is a 32-byte section head, then per table a 22-byte head and 4 planes of 6 samples
    // × 2 bytes (48 bytes). That is 32 + 2 × 70 = 172, and 4 bytes of padding make 176.
    EXPECT_EQ(t->header.size, 32u + 2 * (22 + 4 * 12) + 4); // padded to 8
    EXPECT_EQ(std::memcmp(t->plane_map, kTwoByTwo.data(), 16), 0);
    ASSERT_EQ(t->table_count, 2);
    EXPECT_EQ(t->width, w);
    EXPECT_EQ(t->height, h);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE("table " + std::to_string(i));
        const cmc_lens_shading_entry& e = t->entries[i];
        EXPECT_EQ(e.id, 100 + i);
        EXPECT_FLOAT_EQ(e.value_a, 0.5f + i);
        // value_a and value_d are the table's first and last values, 0.5 + i and 2.0 + i.
        EXPECT_FLOAT_EQ(e.value_d, 2.0f + i);
        expect_planes(e, kTwoByTwo, i, 6);
    }
    // 16 minus the stored integer bits.
    EXPECT_EQ(t->entries[0].precision, 12);
    EXPECT_EQ(t->entries[1].precision, 16);
}

TEST(CalvaneLensShading, RatioRecordCountsModuleTablesFromOne)
{
    // The second table stores 6 integer bits, so its precision must come out as 16 − 6 = 10.
    auto p = parse({CalvaneBlob::record33(kTwoByTwo, 2, 2, {table(0, 4, 4), table(1, 4, 4, 6)})});
    const cmc_lens_shading_ratio* r = p->cmc->lens_shading_ratio;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->header.id, 33);
    ASSERT_EQ(r->table_count, 2);
    EXPECT_EQ(r->entries[0].id, 100u);
    // The parser counts module tables from one, so table(0) reads back as 1 and table(1) as 2.
    EXPECT_EQ(r->entries[0].module_table, 1); // stored 0
    EXPECT_EQ(r->entries[1].module_table, 2);
    EXPECT_EQ(r->entries[1].precision, 10);
    // value_c is the table's third value: 0.5 × 3 + 1 = 2.5.
    EXPECT_FLOAT_EQ(r->entries[1].value_c, 2.5f);
    expect_planes(r->entries[1], kTwoByTwo, 1, 4);
}

// Maps whose cells are sparse, repeated or empty: the record holds planes 0
// to the largest index, and only the cells that name one get a copy.
TEST(CalvaneLensShading, SparsePlaneMaps)
{
    struct Case {
        const char* what;
        PlaneMap map;
        // Number of planes each table must store: one more than the largest index the map names,
        // or 0 when it names none.
        size_t stored_planes;
    };
    // clang-format off
    const Case cases[] = {
        {"corners of the 2x2 quads", {0, X, 1, X, X, X, X, X, 2, X, 3, X, X, X, X, X}, 4},
        {"one plane in many cells", {X, 0, X, 0, X, X, X, X, X, 0, X, 0, X, X, X, X}, 1},
        {"only index 2: planes 0 and 1 stored but unused", {X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, 2}, 3},
        {"no plane at all", {X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X}, 0},
        {"other negative values are no plane either", {-7, 0, X, X, X, X, X, X, X, X, X, X, X, X, X, -128}, 1},
    };
    // clang-format on
    const uint16_t w = 2, h = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each table is built with exactly the stored planes, so the size check below follows the
        // formula. For the corner map with 4 planes, that is 32 + 2 × (22 + 48) = 172, rounded up
        // to 176.
        const CalvaneBlob::Record record =
            CalvaneBlob::record28(c.map, w, h, {table(0, c.stored_planes, 6), table(1, c.stored_planes, 6)});
        // Each entry is its head and the stored planes, nothing more.
        EXPECT_EQ(record.bytes().size(), CalvaneBlob::round8(32 + 2 * (22 + c.stored_planes * 12)));
        auto p = parse({record});
        const cmc_lens_shading4x4* t = p->cmc->lens_shading4x4;
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->table_count, 2);
        expect_planes(t->entries[0], c.map, 0, 6);
        expect_planes(t->entries[1], c.map, 1, 6);
        // A cell shared by several planes still gets a copy of its own.
        if (c.map[1] == 0 && c.map[3] == 0) {
            // Only the map with plane 0 in cells (0,1) and (0,3) reaches this check. Those two
            // cells must still point to different buffers.
            EXPECT_NE(t->entries[0].plane[0][1], t->entries[0].plane[0][3]);
        }
    }
}

// A host may adjust one cell's plane in place: no other cell, entry or
// section may change with it, in the tables or in the ratios.
TEST(CalvaneLensShading, EveryCellOwnsItsPlane)
{
    const PlaneMap map = {X, 0, X, 0, X, X, X, X, X, 0, X, 0, X, X, X, X};
    const uint16_t w = 2, h = 3;
    const std::vector<LscTable> tables = {table(0, 1, 6), table(1, 1, 6)};
    // Both sections come from the same tables, so equal samples alone cannot tell their planes
    // apart; only distinct pointers can. Plane 0 in four cells, two tables and two sections give 4
    // × 2 × 2 = 16 pointers.
    auto p = parse({CalvaneBlob::record28(map, w, h, tables), CalvaneBlob::record33(map, w, h, tables)});
    ASSERT_NE(p->cmc->lens_shading4x4, nullptr);
    ASSERT_NE(p->cmc->lens_shading_ratio, nullptr);
    std::vector<uint16_t*> planes;
    for (int t = 0; t < 2; ++t) {
        for (int cell = 0; cell < 16; ++cell) {
            if (map[cell] < 0)
                continue;
            planes.push_back(p->cmc->lens_shading4x4->entries[t].plane[cell / 4][cell % 4]);
            planes.push_back(p->cmc->lens_shading_ratio->entries[t].plane[cell / 4][cell % 4]);
        }
    }
    // Sixteen pointers means every named cell of both entries in both sections was collected
    // before the write test.
    ASSERT_EQ(planes.size(), 16u);
    for (uint16_t* plane : planes)
        ASSERT_NE(plane, nullptr);
    for (size_t i = 0; i < planes.size(); ++i) {
        SCOPED_TRACE("plane " + std::to_string(i));
        // Sample 5 is the last of the 6 cells. Saving it lets the plane be restored, so later
        // iterations compare against unchanged data.
        const uint16_t before = planes[i][5];
        // The marker differs from every sample here, which are 0 to 5 and 10000 to 10005 for plane
        // 0 of tables 0 and 1. Seeing it in another plane can therefore only mean a shared buffer.
        planes[i][5] = 0xbeef;
        for (size_t j = 0; j < planes.size(); ++j) {
            if (j != i) {
                EXPECT_NE(planes[j][5], 0xbeef) << "plane " << j << " changed with it";
            }
        }
        planes[i][5] = before;
    }
}

// Valid and malformed forms of records 28 and 33 (the same layout).
TEST(CalvaneLensShading, CurrentRecordsRefuseWhatTheyCannotHold)
{
    // A 3 × 3 grid with two full tables. The cases below change copies of this record.
    const auto full = CalvaneBlob::record28(kTwoByTwo, 3, 3, {table(0, 4, 9), table(1, 4, 9)});
    const size_t size = full.bytes().size();
    struct Case {
        const char* what;
        CalvaneBlob::Record record;
        bool kept;
    };
    // The patched offsets are those of the in-memory head: table_count at 24, height at 28, and
    // the last plane-map byte at 23, since the map spans bytes 8 to 23. Each case therefore breaks
    // one field.
    std::vector<Case> cases = {
        {"whole", full, true},
        {"no tables, 32 bytes", CalvaneBlob::record28(kTwoByTwo, 3, 3, {}), true},
        {"cut by one byte of the last plane", CalvaneBlob::Record(full).length(size - 8 - 1), false},
        {"shorter than its grid fields", CalvaneBlob::Record(full).length(24), false},
        {"one table more than it holds", CalvaneBlob::Record(full).u16(24, 3), false},
        {"a grid larger than it holds", CalvaneBlob::Record(full).u16(28, 4), false},
        {"a map that names a plane it does not hold", CalvaneBlob::Record(full).u8(23, 5), false},
        {"a count that would run past 4 GiB", CalvaneBlob::Record(full).u16(24, 0xffff).u16(28, 0xffff).u16(30, 0xffff),
         false},
    };
    for (const Case& c : cases) {
        for (const uint16_t id : {28, 33}) {
            SCOPED_TRACE(std::string(c.what) + ", record " + std::to_string(id));
            // Working on a copy per id keeps the change to byte 6 out of the case list.
            CalvaneBlob::Record record = c.record;
            CalvaneBlob::Bytes bytes = record.bytes();
            // Byte 6 is the header id, so the same bytes are tried once as record 28 and once as
            // record 33.
            bytes[6] = static_cast<uint8_t>(id);
            auto cmc = empty_cmc();
            void* copy = std::malloc(bytes.size());
            std::memcpy(copy, bytes.data(), bytes.size());
            // The parse returns 0 for kept and refused sections alike. A refusal shows only as a
            // null section pointer.
            ASSERT_EQ(cmc_parse(copy, cmc.get(), nullptr), 0); // taken either way
            const bool filled = id == 28 ? cmc->lens_shading4x4 != nullptr : cmc->lens_shading_ratio != nullptr;
            EXPECT_EQ(filled, c.kept);
        }
    }
    // A section with no tables is still valid. It is kept with a count of 0 and a null entries
    // pointer.
    auto empty = parse({CalvaneBlob::record28(kTwoByTwo, 3, 3, {})});
    ASSERT_NE(empty->cmc->lens_shading4x4, nullptr);
    EXPECT_EQ(empty->cmc->lens_shading4x4->table_count, 0);
    EXPECT_EQ(empty->cmc->lens_shading4x4->entries, nullptr);
}

// Builds a legacy table: id 200 + t, a module_table that counts from one, fixed-point values, and
// always four planes.
LegacyTable legacy(unsigned t, size_t cells)
{
    LegacyTable out;
    out.id = static_cast<uint16_t>(200 + t);
    out.module_table = static_cast<uint16_t>(t + 1);
    out.c = 0x8000;                                  // 0.5
    out.d = static_cast<uint16_t>(0x4000 * (t + 1)); // 0.25 (t + 1)
    out.a = 0x0180;                                  // 1.5
    out.b = static_cast<uint16_t>(0x0040 * (t + 1)); // 0.25 (t + 1)
    for (unsigned p = 0; p < 4; ++p)
        out.planes[p] = samples(cells, t, p);
    return out;
}

TEST(CalvaneLensShading, LegacyTablesAreKeptAndConverted)
{
    for (const uint8_t version : {100, 101}) {
        SCOPED_TRACE("v" + std::to_string(version));
        const uint16_t w = 3, h = 2;
        auto p = parse({CalvaneBlob::record10(w, h, {legacy(0, 6), legacy(1, 6)}, version)});
        const cmc_t& c = *p->cmc;
        ASSERT_NE(c.record_10, nullptr);
        const uint8_t* base = bytes_of(c.record_10);
        EXPECT_EQ(c.record_10_tables, base + 16);
        EXPECT_EQ(c.record_10_first_planes, base + 24);
        // Each legacy table takes 8 × (cells + 1) bytes after the 16-byte head. With two tables of
        // 6 cells, the version-101 pairs start at 16 + 2 × 56 = 128.
        const size_t g = 16 + 8 * 2 * (6 + 1);
        // Version 100 has no pairs, so record_10_extra stays null there.
        EXPECT_EQ(c.record_10_extra, version >= 101 ? base + g : nullptr);

        const cmc_lens_shading4x4* t = c.lens_shading4x4;
        ASSERT_NE(t, nullptr);
        // The converted section reports 176 × tables × cells + 32 bytes, here 176 × 2 × 6 + 32 =
        // 2144. It reports version 100 and id 28 whatever the source version.
        EXPECT_EQ(t->header.size, 176u * 2 * w * h + 32);
        EXPECT_EQ(t->header.version, 100);
        EXPECT_EQ(t->header.id, 28);
        EXPECT_EQ(std::memcmp(t->plane_map, kTwoByTwo.data(), 16), 0);
        ASSERT_EQ(t->table_count, 2);
        EXPECT_EQ(t->width, w);
        EXPECT_EQ(t->height, h);
        for (unsigned i = 0; i < 2; ++i) {
            SCOPED_TRACE("table " + std::to_string(i));
            const cmc_lens_shading_entry& e = t->entries[i];
            EXPECT_EQ(e.id, 200 + i);
            // value_a and value_b come from the pairs, which only version 101 has; version 100
            // leaves them at 0.
            EXPECT_FLOAT_EQ(e.value_a, version >= 101 ? 1.5f : 0.0f);
            EXPECT_FLOAT_EQ(e.value_b, version >= 101 ? 0.25f * (i + 1) : 0.0f);
            EXPECT_FLOAT_EQ(e.value_c, 0.5f);
            EXPECT_FLOAT_EQ(e.value_d, 0.25f * (i + 1));
            // Legacy tables here always come out with precision 12.
            EXPECT_EQ(e.precision, 12);
            expect_planes(e, kTwoByTwo, i, 6);
        }
    }
}

// Without tables the pointers still point where the tables would start.
TEST(CalvaneLensShading, LegacyTablesWithoutTables)
{
    for (const uint8_t version : {100, 101}) {
        SCOPED_TRACE("v" + std::to_string(version));
        auto p = parse({CalvaneBlob::record10(2, 2, {}, version)});
        const cmc_t& c = *p->cmc;
        ASSERT_NE(c.record_10, nullptr);
        const uint8_t* base = bytes_of(c.record_10);
        EXPECT_EQ(c.record_10_tables, base + 16);
        EXPECT_EQ(c.record_10_first_planes, base + 24);
        // With no tables, the pairs start right after the 16-byte head.
        EXPECT_EQ(c.record_10_extra, version >= 101 ? base + 16 : nullptr);
        ASSERT_NE(c.lens_shading4x4, nullptr);
        EXPECT_EQ(c.lens_shading4x4->table_count, 0);
    }
}

TEST(CalvaneLensShading, LegacyTablesShortForms)
{
    const auto full = CalvaneBlob::record10(2, 2, {legacy(0, 4), legacy(1, 4)}, 101);
    // The pairs start at 16 + 2 × 8 × 5 = 96 for two tables of 4 cells.
    const size_t g = 16 + 8 * 2 * (4 + 1);
    struct Case {
        const char* what;
        CalvaneBlob::Record record;
        // kept means record_10 and its converted section both exist; extra means the pairs were
        // read.
        bool kept, extra;
    };
    // clang-format off
    const Case cases[] = {
        {"whole", full, true, true},
        {"without the pairs", CalvaneBlob::Record(full).length(g), true, false},
        {"pairs cut short", CalvaneBlob::Record(full).length(g + 7), true, false},
        {"last plane cut", CalvaneBlob::Record(full).length(g - 2), false, false},
        {"no room for its counts", CalvaneBlob::Record(full).length(14), false, false},
        {"one table more than it holds", CalvaneBlob::Record(full).u16(10, 3), false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = parse({c.record});
        // Record 10 and its conversion are kept or refused together.
        EXPECT_EQ(p->cmc->record_10 != nullptr, c.kept);
        EXPECT_EQ(p->cmc->lens_shading4x4 != nullptr, c.kept);
        EXPECT_EQ(p->cmc->record_10_extra != nullptr, c.extra);
        if (c.kept && !c.extra) {
            // Missing or cut pairs make the table read like version 100, so value_a falls to 0.
            EXPECT_FLOAT_EQ(p->cmc->lens_shading4x4->entries[1].value_a, 0.0f);
        }
    }
}

TEST(CalvaneLensShading, LegacyRatiosConvertedWithTheirPairs)
{
    for (const uint8_t version : {100, 101}) {
        SCOPED_TRACE("v" + std::to_string(version));
        auto p = parse({CalvaneBlob::record11(2, 3, {legacy(0, 6), legacy(1, 6)}, version)});
        const cmc_lens_shading_ratio* r = p->cmc->lens_shading_ratio;
        ASSERT_NE(r, nullptr);
        // Unlike record 10, the legacy ratio keeps its own id 11 and its version instead of being
        // relabelled.
        EXPECT_EQ(r->header.id, 11);
        EXPECT_EQ(r->header.version, version);
        EXPECT_EQ(std::memcmp(r->plane_map, kTwoByTwo.data(), 16), 0);
        ASSERT_EQ(r->table_count, 2);
        for (unsigned i = 0; i < 2; ++i) {
            const cmc_lens_shading_ratio_entry& e = r->entries[i];
            EXPECT_EQ(e.id, 200 + i);
            EXPECT_EQ(e.module_table, static_cast<int16_t>(i + 1)); // stored 1-based
            EXPECT_FLOAT_EQ(e.value_a, version >= 101 ? 1.5f : 0.0f);
            EXPECT_FLOAT_EQ(e.value_b, version >= 101 ? 0.25f * (i + 1) : 0.0f);
            EXPECT_FLOAT_EQ(e.value_c, 0.5f);
            EXPECT_EQ(e.precision, 12);
            expect_planes(e, kTwoByTwo, i, 6);
        }
    }
    // The pairs of version 101 are part of what it must hold.
    const auto full = CalvaneBlob::record11(2, 3, {legacy(0, 6), legacy(1, 6)}, 101);
    // Legacy ratio layout: a 14-byte head, then per table a 10-byte head and 4 planes of 6 samples
    // × 2 bytes. That ends at 14 + 2 × 58 = 130.
    const size_t entries_end = 14 + 2 * (10 + 8 * 6);
    // Cutting into the pairs refuses the whole ratio section. Record 10, by contrast, drops only
    // its pairs.
    EXPECT_EQ(parse({CalvaneBlob::Record(full).length(entries_end + 6)})->cmc->lens_shading_ratio, nullptr);
    EXPECT_EQ(parse({CalvaneBlob::Record(full).length(entries_end - 1)})->cmc->lens_shading_ratio, nullptr);
    // Offset 8 holds the legacy ratio's table count, and 3 exceeds the two tables stored.
    EXPECT_EQ(parse({CalvaneBlob::Record(full).u16(8, 3)})->cmc->lens_shading_ratio, nullptr);
    EXPECT_EQ(parse({CalvaneBlob::Record(full).length(8)})->cmc->lens_shading_ratio, nullptr);
}

// The current records replace what the legacy ones became; a legacy record
// never replaces anything, and of two legacy records the first one wins.
TEST(CalvaneLensShading, CurrentRecordsWinInEitherOrder)
{
    // The current table 5 gives id 105 and the legacy table 0 gives id 200, so entries[0].id shows
    // which record won.
    const auto current = CalvaneBlob::record28(kTwoByTwo, 2, 2, {table(5, 4, 4)});
    const auto old = CalvaneBlob::record10(2, 2, {legacy(0, 4)});

    auto ten_first = parse({old, current});
    ASSERT_NE(ten_first->cmc->record_10, nullptr);
    ASSERT_NE(ten_first->cmc->lens_shading4x4, nullptr);
    // The header size equals the record 28 bytes, a size the conversion of record 10 would not
    // report.
    EXPECT_EQ(ten_first->cmc->lens_shading4x4->header.size, current.bytes().size()) << "the record 28 one";
    EXPECT_EQ(ten_first->cmc->lens_shading4x4->entries[0].id, 105u);

    auto ten_after = parse({current, old});
    ASSERT_NE(ten_after->cmc->record_10, nullptr) << "kept";
    EXPECT_EQ(ten_after->cmc->lens_shading4x4->entries[0].id, 105u) << "not converted";

    // A record 28 that cannot be used still clears the converted tables.
    auto bad_current = parse({old, CalvaneBlob::Record(current).u16(24, 9)});
    EXPECT_NE(bad_current->cmc->record_10, nullptr);
    // record_10 itself survives; only the section converted from it is gone.
    EXPECT_EQ(bad_current->cmc->lens_shading4x4, nullptr);

    auto two_old = parse({old, CalvaneBlob::record10(2, 2, {legacy(1, 4)})});
    ASSERT_NE(two_old->cmc->lens_shading4x4, nullptr);
    // The first record 10 wins both for the converted section and for the raw tables pointer,
    // whose first id reads 200.
    EXPECT_EQ(two_old->cmc->lens_shading4x4->entries[0].id, 200u);
    EXPECT_EQ(rd16(two_old->cmc->record_10_tables, 0), 200u);

    const auto ratio = CalvaneBlob::record33(kTwoByTwo, 2, 2, {table(7, 4, 4)});
    const auto old_ratio = CalvaneBlob::record11(2, 2, {legacy(0, 4)});
    for (bool legacy_first : {true, false}) {
        SCOPED_TRACE(legacy_first ? "11 then 33" : "33 then 11");
        auto p = legacy_first ? parse({old_ratio, ratio}) : parse({ratio, old_ratio});
        ASSERT_NE(p->cmc->lens_shading_ratio, nullptr);
        // Record 33 wins in either order, with header id 33 and first entry id 107.
        EXPECT_EQ(p->cmc->lens_shading_ratio->header.id, 33);
        EXPECT_EQ(p->cmc->lens_shading_ratio->entries[0].id, 107u);
    }
}

} // namespace
