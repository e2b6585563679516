// Random valid characterization data written with the blob builder, parsed,
// and compared slot by slot with what was written: every field the builder
// wrote must come back, and every lens-shading plane the module correction
// touched must equal the product computed here from the module's fitted
// tables. A fixed seed runs in CI; CALVANE_ROUND_TRIPS=N (scripts/fuzz)
// runs longer with a seed from the clock, printed so a failure can be
// replayed with CALVANE_ROUND_TRIP_SEED.
#include "section_records.h"
#include "support.h"

#include <calvane/calvane_lsc.h>
#include <vo_nvm/vo_nvm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace CalvaneTest;
using CalvaneBlob::Record;

// Wraps one Mersenne Twister so that a single seed fixes every draw in order. write, the checksum
// choice and the record shuffle all draw from this engine, so adding or reordering a draw changes
// every later blob for a given seed. in() is inclusive at both ends, so in(1, 3) yields 1, 2 or 3.
struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    int in(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    bool coin() { return in(0, 1) == 1; }
    uint16_t u16() { return static_cast<uint16_t>(in(0, 0xffff)); }
    uint32_t u32() { return static_cast<uint32_t>(engine()); }
    // Each value is raw 32-bit engine output cast to T, so a uint16_t keeps only the low 16 bits;
    // n of zero gives an empty vector.
    template <typename T> std::vector<T> values(size_t n)
    {
        std::vector<T> out(n);
        for (T& v : out)
            v = static_cast<T>(engine());
        return out;
    }
};

// What was written, kept to compare with what comes back.
struct Written {
    // Every record built, in build order until write shuffles them so the parser meets sections in
    // random order.
    std::vector<Record> records;
    // Each flag comes from one coin flip in write and tells compare which sections to check;
    // hasLsc covers records 28 and 33 together.
    bool has24 = false, has27 = false, has35 = false, has36 = false, has38 = false, has30 = false, hasLsc = false;
    std::vector<CalvaneBlob::R24Item> r24;
    uint16_t r24_fields[3] = {};
    uint16_t r27_planes = 0, r27_d28 = 0, r27_d30 = 0;
    // Drawn from 100 to 103 when the section is written; compare expects a tail only from 101 on.
    uint8_t r27_version = 100;
    std::vector<CalvaneBlob::R27Entry> r27;
    CalvaneBlob::PipeCurve r35;
    uint8_t r36_w08 = 0;
    int16_t r36_w09 = 0, r36_w11 = 0;
    std::vector<uint16_t> r36_in;
    std::vector<uint32_t> r36_out;
    uint8_t r38_w08 = 0;
    std::vector<uint32_t> r38_first, r38_second;
    CalvaneBlob::R30 r30;
    uint8_t r30_version = 100;
    // Each of the 16 cells holds the index of a plane in every table, or -1 for a cell with no
    // plane.
    CalvaneBlob::PlaneMap map{};
    uint16_t w = 0, h = 0;
    std::vector<CalvaneBlob::LscTable> tables, ratios;
    uint16_t colour_code = 0, bayer_order = 0, orientation = 0;
    // Drawn only when hasLsc is set; it adds the colour-code and Bayer-order records and an NVM
    // blob, and compare then expects the ratio planes multiplied by the module gains.
    bool correct = false;
    // Stays empty without correction, and the test then hands parse a null NVM pointer.
    CalvaneBlob::Bytes nvm;
};

Written write(Random& rnd)
{
    Written w;
    if ((w.has24 = rnd.coin())) {
        // Zero to three items, each with zero to four values.
        for (int i = rnd.in(0, 3); i > 0; --i)
            w.r24.push_back({rnd.u16(), rnd.u32(), rnd.values<uint32_t>(static_cast<size_t>(rnd.in(0, 4)))});
        for (uint16_t& f : w.r24_fields)
            f = rnd.u16();
        w.records.push_back(CalvaneBlob::record24(w.r24_fields[0], w.r24_fields[1], w.r24_fields[2], w.r24));
    }
    if ((w.has27 = rnd.coin())) {
        // Each entry carries planes * d28 * d30 samples; planes may be zero, so entries can have
        // no samples at all.
        w.r27_planes = static_cast<uint16_t>(rnd.in(0, 3));
        w.r27_d28 = static_cast<uint16_t>(rnd.in(1, 4));
        w.r27_d30 = static_cast<uint16_t>(rnd.in(1, 4));
        w.r27_version = static_cast<uint8_t>(rnd.in(100, 103));
        for (int i = rnd.in(0, 3); i > 0; --i)
            w.r27.push_back(
                {rnd.u32(), rnd.u32(), rnd.u32(), rnd.values<uint16_t>(size_t{w.r27_planes} * w.r27_d28 * w.r27_d30)});
        w.records.push_back(CalvaneBlob::record27(w.r27_planes, w.r27_d28, w.r27_d30, w.r27, w.r27_version));
    }
    if ((w.has35 = rnd.coin())) {
        // With e segments, p and q get e + 1 values and r and s get e, the lengths compare reads
        // back.
        const size_t e = static_cast<size_t>(rnd.in(0, 5));
        w.r35 = {static_cast<uint8_t>(rnd.in(0, 255)),
                 static_cast<float>(rnd.in(-1000, 1000)) / 8.0f,
                 rnd.values<uint32_t>(e + 1),
                 rnd.values<uint16_t>(e + 1),
                 rnd.values<uint16_t>(e),
                 rnd.values<uint32_t>(e)};
        w.records.push_back(CalvaneBlob::record35(w.r35));
    }
    if ((w.has36 = rnd.coin())) {
        const size_t c = static_cast<size_t>(rnd.in(0, 5));
        w.r36_w08 = static_cast<uint8_t>(rnd.in(0, 255));
        w.r36_w09 = static_cast<int16_t>(rnd.u16());
        w.r36_w11 = static_cast<int16_t>(rnd.u16());
        w.r36_in = rnd.values<uint16_t>(c);
        w.r36_out = rnd.values<uint32_t>(c);
        w.records.push_back(CalvaneBlob::record36(w.r36_w08, w.r36_w09, w.r36_w11, w.r36_in, w.r36_out));
    }
    if ((w.has38 = rnd.coin())) {
        const size_t n = static_cast<size_t>(rnd.in(0, 5));
        w.r38_w08 = static_cast<uint8_t>(rnd.in(0, 255));
        w.r38_first = rnd.values<uint32_t>(n);
        w.r38_second = rnd.values<uint32_t>(n);
        w.records.push_back(CalvaneBlob::record38(w.r38_w08, w.r38_first, w.r38_second));
    }
    if ((w.has30 = rnd.coin())) {
        // Grid cells are full signed 32-bit only for version 101 and 16-bit otherwise; from 102 on
        // compare expects the grid back as zeros.
        w.r30_version = static_cast<uint8_t>(rnd.in(100, 102));
        for (uint16_t& f : w.r30.w08)
            f = rnd.u16();
        for (int i = rnd.in(1, 3); i > 0; --i)
            w.r30.items.push_back({static_cast<uint8_t>(rnd.in(0, 255)), 1, 2, 3, 4, static_cast<uint8_t>(i)});
        w.r30.grid_width = static_cast<uint16_t>(rnd.in(1, 4));
        w.r30.grid_height = static_cast<uint16_t>(rnd.in(1, 4));
        for (int i = 0; i < w.r30.grid_width * w.r30.grid_height; ++i)
            w.r30.grid.push_back(w.r30_version == 101 ? static_cast<int32_t>(rnd.u32()) : rnd.u16());
        w.r30.block_rows = static_cast<uint16_t>(rnd.in(0, 3));
        w.r30.block_columns = static_cast<uint16_t>(rnd.in(0, 3));
        w.r30.block = rnd.values<uint32_t>(size_t{w.r30.block_rows} * w.r30.block_columns);
        w.records.push_back(CalvaneBlob::record30(w.r30, w.r30_version));
    }
    if ((w.hasLsc = rnd.coin())) {
        // k ends as the highest plane index the map uses, and each table gets k + 1 planes, so
        // every index in the map exists; if every cell is -1, k stays -1 and tables have no
        // planes.
        int k = -1;
        for (int8_t& cell : w.map) {
            cell = static_cast<int8_t>(rnd.in(-1, 3));
            k = std::max<int>(k, cell);
        }
        w.w = static_cast<uint16_t>(rnd.in(2, 5));
        w.h = static_cast<uint16_t>(rnd.in(2, 5));
        const size_t n = size_t{w.w} * w.h;
        // Tables in records 28 and 33 pair up by position; module_tables is the number of NVM
        // tables, and each ratio picks one of them by zero-based index.
        const int count = rnd.in(1, 3), module_tables = rnd.in(1, 3);
        for (int t = 0; t < count; ++t) {
            CalvaneBlob::LscTable table, ratio;
            table.id = rnd.u32();
            ratio.id = rnd.u16();
            ratio.module_table = static_cast<uint16_t>(rnd.in(0, module_tables - 1));
            for (int i = 0; i < 4; ++i) {
                table.value[i] = static_cast<float>(rnd.in(-100, 100));
                ratio.value[i] = static_cast<float>(rnd.in(-100, 100));
            }
            table.integer_bits = static_cast<uint16_t>(rnd.in(0, 8));
            ratio.integer_bits = static_cast<uint16_t>(rnd.in(0, 8));
            for (int p = 0; p <= k; ++p) {
                table.planes.push_back(rnd.values<uint16_t>(n));
                CalvaneBlob::Plane plane(n);
                // Ratio samples stay between 1000 and 9000, well away from zero, so the corrected
                // product is never trivially zero.
                for (uint16_t& s : plane)
                    s = static_cast<uint16_t>(rnd.in(1000, 9000));
                ratio.planes.push_back(plane);
            }
            w.tables.push_back(table);
            w.ratios.push_back(ratio);
        }
        w.records.push_back(CalvaneBlob::record28(w.map, w.w, w.h, w.tables));
        w.records.push_back(CalvaneBlob::record33(w.map, w.w, w.h, w.ratios));
        if ((w.correct = rnd.coin())) {
            // Codes 0 to 3 give roles to the top-left 2 x 2 cells, and 128 to 131 to the top two
            // rows with column pairs doubled, as role_of_cell reads them.
            const uint16_t codes[] = {0, 1, 2, 3, 128, 129, 130, 131};
            w.colour_code = codes[rnd.in(0, 7)];
            w.bayer_order = static_cast<uint16_t>(rnd.in(0, 3));
            w.orientation = static_cast<uint16_t>(rnd.in(0, 3));
            w.records.push_back(Record(2, 103).u16(14, w.colour_code).length(40));
            w.records.push_back(Record(17, 100).u16(10, w.bayer_order).u16(12, w.orientation).length(16));
            CalvaneBlob::NvmContent content;
            content.width = static_cast<uint8_t>(rnd.in(5, 8)); // five points a side for a quartic
            content.height = static_cast<uint8_t>(rnd.in(5, 8));
            for (int t = 0; t < module_tables; ++t) {
                CalvaneBlob::NvmTable table;
                table.fraction_bits = 10;
                // Smooth gains: a tilt and a little noise, so that the fit
                // never dips to zero and its minimum is well defined.
                const int tilt = rnd.in(0, 40);
                for (auto& channel : table.channel) {
                    for (int y = 0; y < content.height; ++y) {
                        for (int x = 0; x < content.width; ++x)
                            channel.push_back(static_cast<uint16_t>(400 + tilt * (x + y) + rnd.in(0, 8)));
                    }
                }
                content.tables.push_back(table);
            }
            w.nvm = CalvaneBlob::build_nvm(content);
        }
    }
    // Shuffling with the same engine keeps the record order reproducible for a seed.
    std::shuffle(w.records.begin(), w.records.end(), rnd.engine);
    return w;
}

// A null pointer gives an empty vector, so a missing array matches an empty expectation but fails
// against a non-empty one.
template <typename T> std::vector<T> vec(const T* p, size_t n)
{
    return p ? std::vector<T>(p, p + n) : std::vector<T>{};
}

// Role of each cell of the 4 x 4 array by 2 x 2 or doubled colour code (-1:
// none), and the module channel that serves each role by Bayer order.
int role_of_cell(uint16_t code, int row, int column)
{
    // For codes below 4, only cells in rows 0-1 and columns 0-1 get a role, read at row * 2 +
    // column. For codes from 128, rows 0-1 use column / 2, so neighbouring columns share a role:
    // code 129, row 0, column 3 reads quad[1][1], which is 2. Rows 2 and 3 always get -1.
    static const int quad[4][4] = {{2, 3, 0, 1}, {3, 2, 1, 0}, {0, 1, 2, 3}, {1, 0, 3, 2}};
    if (code < 4)
        return row < 2 && column < 2 ? quad[code][row * 2 + column] : -1;
    return row < 2 ? quad[code - 128][row * 2 + column / 2] : -1;
}

int channel_of_role(uint16_t bayer_order, int role)
{
    // Inverse lookup in the same table: returns the position whose entry equals the role, so Bayer
    // order 1 and role 2 search {3, 2, 1, 0} and give 1. Each row holds 0 to 3 once, so roles 0 to
    // 3 always find a position.
    static const int quad[4][4] = {{2, 3, 0, 1}, {3, 2, 1, 0}, {0, 1, 2, 3}, {1, 0, 3, 2}};
    for (int c = 0; c < 4; ++c) {
        if (quad[bayer_order][c] == role)
            return c;
    }
    return -1;
}

// Checks only the sections the Written flags mark; a failed ASSERT returns from compare at once.
void compare(const Written& w, const cmc_t& c)
{
    if (w.has24) {
        ASSERT_NE(c.record_24_set, nullptr);
        EXPECT_EQ(c.record_24_set->w08, w.r24_fields[0]);
        EXPECT_EQ(c.record_24_set->w12, w.r24_fields[2]);
        ASSERT_EQ(c.record_24_set->count, w.r24.size());
        for (size_t i = 0; i < w.r24.size(); ++i) {
            // The tag is read back as the first two bytes of each item's head.
            EXPECT_EQ(rd16(c.record_24_set->items[i].head, 0), w.r24[i].tag);
            EXPECT_EQ(vec(c.record_24_set->items[i].values, w.r24[i].values.size()), w.r24[i].values);
        }
    }
    if (w.has27) {
        ASSERT_NE(c.record_27_set, nullptr);
        for (size_t i = 0; i < w.r27.size(); ++i) {
            uint32_t w16 = 0;
            // Copying through memcpy reads the 32-bit word at byte 16 of the head without an
            // unaligned pointer access.
            std::memcpy(&w16, c.record_27_set->entries[i].head + 16, 4);
            EXPECT_EQ(w16, w.r27[i].head_w16);
            EXPECT_EQ(vec(c.record_27_set->entries[i].samples, w.r27[i].samples.size()), w.r27[i].samples);
        }
        // The tail must exist exactly when the version is 101 or later and at least one entry was
        // written.
        EXPECT_EQ(c.record_27_set->tail != nullptr, w.r27_version >= 101 && !w.r27.empty());
    }
    if (w.has35) {
        ASSERT_NE(c.pipe_curve_wide_first, nullptr);
        ASSERT_NE(c.pipe_curve_narrow_first, nullptr);
        const size_t e = w.r35.r.size();
        EXPECT_EQ(c.pipe_curve_wide_first->count, e);
        EXPECT_EQ(c.pipe_curve_wide_first->value, w.r35.value);
        EXPECT_EQ(vec(static_cast<const uint32_t*>(c.pipe_curve_wide_first->array[0]), e + 1), w.r35.p);
        EXPECT_EQ(vec(static_cast<const uint16_t*>(c.pipe_curve_wide_first->array[1]), e + 1), w.r35.q);
        EXPECT_EQ(vec(static_cast<const uint16_t*>(c.pipe_curve_wide_first->array[2]), e), w.r35.r);
        // Of the narrow curve only the fourth array, the written s values, is compared.
        EXPECT_EQ(vec(static_cast<const uint32_t*>(c.pipe_curve_narrow_first->array[2]), e), w.r35.s);
    }
    if (w.has36) {
        ASSERT_NE(c.sensor_decompand, nullptr);
        EXPECT_EQ(c.sensor_decompand->w09, w.r36_w09);
        EXPECT_EQ(c.sensor_decompand->w11, w.r36_w11);
        EXPECT_EQ(vec(c.sensor_decompand->input, w.r36_in.size()), w.r36_in);
        EXPECT_EQ(vec(c.sensor_decompand->output, w.r36_out.size()), w.r36_out);
    }
    if (w.has38) {
        ASSERT_NE(c.cbd, nullptr);
        EXPECT_EQ(c.cbd->w08, w.r38_w08);
        EXPECT_EQ(vec(c.cbd->first, w.r38_first.size()), w.r38_first);
        EXPECT_EQ(vec(c.cbd->second, w.r38_second.size()), w.r38_second);
    }
    if (w.has30) {
        ASSERT_NE(c.record_30_set, nullptr);
        const cmc_record_30_set& s = *c.record_30_set;
        EXPECT_EQ(s.w14, w.r30.w08[3]);
        EXPECT_EQ(s.grid_width, w.r30.grid_width);
        EXPECT_EQ(s.grid_height, w.r30.grid_height);
        ASSERT_EQ(s.item_count, w.r30.items.size());
        // Items are stored flat at six bytes each, so 6 * count - 1 is the last byte of the last
        // item.
        EXPECT_EQ(s.items[6 * s.item_count - 1], w.r30.items.back()[5]);
        std::vector<int32_t> grid = w.r30.grid;
        if (w.r30_version >= 102)
            grid.assign(grid.size(), 0);
        EXPECT_EQ(vec(s.grid, grid.size()), grid);
        EXPECT_EQ(vec(s.block, w.r30.block.size()), w.r30.block);
    }
    if (!w.hasLsc)
        return;
    ASSERT_NE(c.lens_shading4x4, nullptr);
    ASSERT_NE(c.lens_shading_ratio, nullptr);
    const size_t n = size_t{w.w} * w.h;
    // The module's tables, fitted by the library's own exported routine.
    nvm_data* module = nullptr;
    computed_lsc_tables* fitted = nullptr;
    if (w.correct) {
        // The same NVM bytes the blob parse received are parsed again here and fitted at the
        // written width, height and orientation, so the expected gains come from the routine the
        // library exports.
        const cmc_blob nvm = {w.nvm.data(), static_cast<uint32_t>(w.nvm.size())};
        vo_nvm_parse(&nvm, &module);
        ASSERT_NE(module, nullptr);
        fitted = compute_upscaled_lsc_tables_polynom4th(w.w, w.h, module, w.orientation);
        ASSERT_NE(fitted, nullptr);
    }
    for (size_t t = 0; t < w.tables.size(); ++t) {
        const cmc_lens_shading_entry& e = c.lens_shading4x4->entries[t];
        const cmc_lens_shading_ratio_entry& r = c.lens_shading_ratio->entries[t];
        EXPECT_EQ(r.id, w.ratios[t].id);
        // The parsed entry counts module tables from one, the writer from zero.
        EXPECT_EQ(r.module_table, w.ratios[t].module_table + 1);
        // With correction the lens entry takes its id, value_c and integer bits from the ratio
        // table instead of the lens table.
        EXPECT_EQ(e.id, w.correct ? w.ratios[t].id : w.tables[t].id);
        EXPECT_EQ(e.value_c, w.correct ? w.ratios[t].value[2] : w.tables[t].value[2]);
        // Precision is the fractional bit count: 5 integer bits give 11.
        EXPECT_EQ(e.precision, 16 - (w.correct ? w.ratios[t].integer_bits : w.tables[t].integer_bits));
        for (int cell = 0; cell < 16; ++cell) {
            SCOPED_TRACE("table " + std::to_string(t) + ", cell " + std::to_string(cell));
            // Cells run row by row over the 4 x 4 array, so cell 6 is row 1, column 2.
            const int index = w.map[static_cast<size_t>(cell)];
            const uint16_t* plane = e.plane[cell / 4][cell % 4];
            if (index < 0) {
                EXPECT_EQ(plane, nullptr);
                continue;
            }
            const CalvaneBlob::Plane& ratio = w.ratios[t].planes[static_cast<size_t>(index)];
            EXPECT_EQ(vec(r.plane[cell / 4][cell % 4], n), ratio);
            CalvaneBlob::Plane want = w.tables[t].planes[static_cast<size_t>(index)];
            // Without correction, or for a cell with no role, the expected plane stays the written
            // lens-table plane.
            const int role = w.correct ? role_of_cell(w.colour_code, cell / 4, cell % 4) : -1;
            if (role >= 0) {
                // Each fitted table holds its channels one after another, n floats each, so the
                // channel number times n finds the gain plane.
                const float* gain = fitted->tables[w.ratios[t].module_table] +
                                    static_cast<size_t>(channel_of_role(w.bayer_order, role)) * n;
                for (size_t k = 0; k < n; ++k)
                    want[k] = static_cast<uint16_t>(static_cast<int64_t>(static_cast<float>(ratio[k]) * gain[k]));
            }
            EXPECT_EQ(vec(plane, n), want);
        }
    }
    // When correction did not run, both pointers are still null here.
    deinit_computed_upscale_lsc_tables(fitted);
    vo_nvm_deinit(module);
}

TEST(CalvaneRoundTrip, RandomValidDataComesBackAsWritten)
{
    const char* runs = std::getenv("CALVANE_ROUND_TRIPS");
    const char* seed_text = std::getenv("CALVANE_ROUND_TRIP_SEED");
    // Without a run count the test makes 300 blobs.
    const int iterations = runs ? std::atoi(runs) : 300;
    // An explicit seed wins; otherwise a given run count takes its seed from the clock, and a
    // plain run uses the fixed seed.
    const uint32_t seed = seed_text ? static_cast<uint32_t>(std::strtoul(seed_text, nullptr, 10))
                          : runs    ? static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                                    : 20261214u;
    std::printf("round trip: %d blobs from seed %u\n", iterations, seed);
    Random rnd(seed);
    int corrected = 0;
    for (int i = 0; i < iterations; ++i) {
        SCOPED_TRACE("blob " + std::to_string(i) + " of seed " + std::to_string(seed));
        const Written w = write(rnd);
        const cmc_blob nvm = {w.nvm.data(), static_cast<uint32_t>(w.nvm.size())};
        // The checksum mode is chosen by coin, and the NVM is passed only when one was built.
        auto p = parse(w.records, rnd.coin() ? Checksum::Whole : Checksum::Records, w.nvm.empty() ? nullptr : &nvm);
        ASSERT_TRUE(p->cmc);
        compare(w, *p->cmc);
        corrected += w.correct;
        // compare's ASSERTs only leave compare, so the loop stops here instead of piling up
        // failures from later blobs.
        if (HasFatalFailure())
            return;
    }
    // The correction is the point of the lens-shading half: it must have run.
    EXPECT_GT(corrected, iterations / 10);
}

} // namespace
