// Hostile sizes per record id: every count, width, height and grid field a
// handler reads takes extreme values, alone, all at once and in pairs whose
// products wrap, in records of every version, short and long, through
// calvane_init and calvane_init_v1 with and without module memory. Each
// blob must be parsed without a memory error (the sanitizer build), leave
// any section it fills within what its record holds, and never ask for a
// single allocation larger than its bytes justify (the plain build, through
// the allocation probe).
#include "alloc_probe.h"
#include "section_records.h"

#include <calvane/calvane.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using CalvaneBlob::Bytes;
using CalvaneBlob::Record;

// The bound of the largest single allocation: 32 bytes per byte of input
// and 1 MiB for the structure and the fixed work areas.
size_t budget(size_t input) { return 32 * input + (size_t{1} << 20); }

struct Field {
    size_t offset;
    int width; // bytes
};

struct Shape {
    uint16_t id;
    std::vector<Field> fields;
};

// The size, count and dimension fields of every handled record id.
// clang-format off
const std::vector<Shape> kShapes = {
    {1, {{24, 1}, {26, 2}}}, {2, {{12, 2}, {14, 2}}}, {3, {{8, 4}}}, {5, {}}, {6, {{12, 1}, {13, 1}, {14, 1}, {15, 1}}},
    {7, {}}, {8, {}}, {9, {{8, 4}, {12, 4}}}, {10, {{10, 2}, {12, 2}, {14, 2}}}, {11, {{8, 2}, {10, 2}, {12, 2}}},
    {13, {{70, 2}}}, {14, {{8, 2}, {10, 2}, {12, 2}}}, {15, {{8, 2}, {10, 2}, {12, 2}, {22, 2}}}, {16, {{12, 2}}},
    {17, {{10, 2}, {12, 2}}}, {18, {{8, 2}}}, {19, {{12, 2}, {14, 2}}}, {20, {{14, 2}, {16, 2}}}, {21, {}},
    {22, {{12, 2}, {14, 2}, {20, 2}, {26, 4}, {30, 4}}}, {23, {}}, {24, {{14, 2}, {18, 2}}}, {25, {{8, 2}, {10, 2}}},
    {26, {}}, {27, {{24, 2}, {26, 2}, {28, 2}, {30, 2}}}, {28, {{24, 2}, {28, 2}, {30, 2}}}, {29, {{12, 2}, {14, 2}}},
    {30, {{16, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}}}, {31, {{8, 4}}}, {32, {{8, 4}}}, {33, {{24, 2}, {28, 2}, {30, 2}}},
    {34, {{8, 4}, {32, 4}}}, {35, {{13, 1}}}, {36, {{13, 1}}}, {37, {}}, {38, {{9, 1}}},
};
// clang-format on

const uint32_t kExtremes[] = {0, 1, 0x7fff, 0x8000, 0xffff, 0xffffffff};

Record with_field(Record r, const Field& f, uint32_t value)
{
    switch (f.width) {
    case 1: return r.u8(f.offset, static_cast<uint8_t>(value));
    case 2: return r.u16(f.offset, static_cast<uint16_t>(value));
    default: return r.u32(f.offset, value);
    }
}

// Every record of a shape: each field alone at each extreme, all fields at
// each extreme, and each pair at the values whose products wrap.
std::vector<Record> hostile_records(const Shape& s, uint8_t version, size_t length, uint8_t fill)
{
    Record base(s.id, version);
    base.raw(8, Bytes(length > 8 ? length - 8 : 0, fill)).length(length);
    std::vector<Record> out = {base};
    for (const uint32_t v : kExtremes) {
        Record all = base;
        for (const Field& f : s.fields) {
            out.push_back(with_field(base, f, v));
            all = with_field(all, f, v);
        }
        out.push_back(all);
    }
    for (size_t a = 0; a < s.fields.size(); ++a) {
        for (size_t b = a + 1; b < s.fields.size(); ++b) {
            for (const uint32_t v : {0xffffu, 0x8000u, 0xffffffffu})
                out.push_back(with_field(with_field(base, s.fields[a], v), s.fields[b], v));
        }
    }
    return out;
}

// What a filled section claims must lie inside its record.
void expect_claims_fit(const cmc_t& c, uint32_t size, bool module_grid)
{
    if (c.record_27_set != nullptr) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(c.record_27_set->record);
        uint16_t v[4];
        std::memcpy(v, r + 24, 8);
        const unsigned __int128 claimed =
            32 + static_cast<unsigned __int128>(v[0]) * (20 + 2 * static_cast<unsigned __int128>(v[1]) * v[2] * v[3]);
        EXPECT_LE(claimed, size) << "record 27";
    }
    if (c.record_30_set != nullptr && c.record_30_set->grid != nullptr && !module_grid) {
        const cmc_record_30_set& s = *c.record_30_set;
        EXPECT_LE(30 + 6 * uint64_t{s.item_count} + 4 * uint64_t{s.grid_width} * s.grid_height, size) << "record 30";
    }
    if (c.record_29_planes != nullptr) {
        uint16_t h = 0, g = 0;
        std::memcpy(&h, reinterpret_cast<const uint8_t*>(c.record_29_planes) + 12, 2);
        std::memcpy(&g, reinterpret_cast<const uint8_t*>(c.record_29_planes) + 14, 2);
        EXPECT_LE(16 * uint64_t{h} * g + 24, size) << "record 29";
    }
    for (const auto* t : {reinterpret_cast<const cmc_lens_shading4x4*>(c.lens_shading4x4),
                          reinterpret_cast<const cmc_lens_shading4x4*>(c.lens_shading_ratio)}) {
        if (t == nullptr || t->table_count == 0)
            continue;
        int planes = 0;
        for (const int8_t i : t->plane_map)
            planes += i >= 0;
        EXPECT_LE(uint64_t{t->table_count} * planes * t->width * t->height * 2, size) << "lens shading";
    }
    if (c.geometric_distortion2_wfov != nullptr) {
        const auto& d = *c.geometric_distortion2_wfov;
        EXPECT_LE(22 + uint64_t{d.entry_count} * (2 + 8 * uint64_t(uint16_t(d.width)) * uint16_t(d.height)), size)
            << "record 22";
    }
}

struct Input {
    const char* what;
    Bytes nvm;
    bool grid;
};

std::vector<Input> module_memories()
{
    CalvaneBlob::NvmContent wide;
    wide.width = 255;
    wide.height = 2;
    wide.tables.resize(2);
    for (auto& t : wide.tables) {
        t.fraction_bits = 10;
        for (auto& ch : t.channel)
            ch.assign(510, 1024);
    }
    wide.has_grid = true;
    wide.grid = {255, 255, 31, std::vector<int32_t>(255 * 255, 0x7fffffff)};
    return {{"no module memory", {}, false},
            {"the sample's module memory", CalvaneBlob::sample_nvm(), true},
            {"a module memory at its largest grids", CalvaneBlob::build_nvm(wide), true}};
}

TEST(CalvaneHostileSizes, EveryRecordIdEveryVersion)
{
    const std::vector<Input> inputs = module_memories();
    size_t blobs = 0, largest_of_all = 0, its_input = 0;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE("record " + std::to_string(shape.id));
        for (const uint8_t version : {100, 101, 102, 103}) {
            for (const size_t length : {size_t{16}, size_t{40}, size_t{64}, size_t{720}}) {
                for (const uint8_t fill : {0x00, 0xff, 0x0f}) {
                    for (const Record& r : hostile_records(shape, version, length, fill)) {
                        const Bytes blob = CalvaneBlob::build_blob({r});
                        const cmc_blob desc = {blob.data(), static_cast<uint32_t>(blob.size())};
                        for (const Input& in : inputs) {
                            const cmc_blob nvm = {in.nvm.data(), static_cast<uint32_t>(in.nvm.size())};
                            AllocProbe::start();
                            cmc_t* c = in.nvm.empty() ? calvane_init(&desc) : calvane_init_v1(&desc, &nvm);
                            const size_t largest = AllocProbe::stop();
                            ++blobs;
                            ASSERT_NE(c, nullptr) << in.what << ", v" << int(version) << ", " << length << " bytes";
                            const size_t input = blob.size() + in.nvm.size();
                            EXPECT_LE(largest, budget(input))
                                << in.what << ", v" << int(version) << ", " << length << " bytes, fill " << int(fill);
                            if (largest > largest_of_all) {
                                largest_of_all = largest;
                                its_input = input;
                            }
                            expect_claims_fit(*c, static_cast<uint32_t>(r.bytes().size()), in.grid);
                            calvane_deinit(c);
                        }
                    }
                }
            }
        }
    }
    RecordProperty("blobs", static_cast<int>(blobs));
    std::printf("hostile sizes: %zu parses; largest single allocation %zu bytes, for %zu bytes of blob and module "
                "memory\n",
                blobs, largest_of_all, its_input);
}

// The module-table fit ran for tables no cell could use, at the grid the
// tables record claims: eight module tables at 2000 x 2000 took 489 MB for a
// blob of under 200 bytes. Tables whose plane map names no plane cost no
// fit at all; tables with planes cost what their planes do.
TEST(CalvaneHostileSizes, CorrectionFitsOnlyWhatCellsUse)
{
    CalvaneBlob::NvmContent content;
    content.width = 9;
    content.height = 7;
    content.tables.resize(8);
    for (auto& t : content.tables) {
        t.fraction_bits = 10;
        for (auto& ch : t.channel)
            ch.assign(63, 512);
    }
    const Bytes nvm_bytes = CalvaneBlob::build_nvm(content);
    const cmc_blob nvm = {nvm_bytes.data(), static_cast<uint32_t>(nvm_bytes.size())};

    CalvaneBlob::PlaneMap none;
    none.fill(-1);
    std::vector<CalvaneBlob::LscTable> tables(8), ratios(8);
    for (size_t i = 0; i < ratios.size(); ++i) {
        ratios[i].id = 500 + static_cast<uint32_t>(i);
        ratios[i].module_table = static_cast<uint16_t>(i);
    }
    const Record r2 = Record(2, 103).u16(14, 0).length(40);
    const Record r17 = Record(17, 100).u16(10, 2).length(16);
    for (const uint16_t side : {2000, 4000, 65535}) {
        SCOPED_TRACE("grid " + std::to_string(side));
        const Bytes blob = CalvaneBlob::build_blob({r2, r17, CalvaneBlob::record28(none, side, side, tables),
                                                    CalvaneBlob::record33(none, side, side, ratios)});
        const cmc_blob desc = {blob.data(), static_cast<uint32_t>(blob.size())};
        AllocProbe::start();
        cmc_t* c = calvane_init_v1(&desc, &nvm);
        const size_t largest = AllocProbe::stop();
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->lens_shading4x4, nullptr);
        EXPECT_EQ(c->lens_shading4x4->width, side);
        // The correction still ran: each entry took its ratio's head.
        EXPECT_EQ(c->lens_shading4x4->entries[7].id, 507u);
        EXPECT_LE(largest, budget(blob.size() + nvm_bytes.size()));
        calvane_deinit(c);
    }
}

} // namespace
