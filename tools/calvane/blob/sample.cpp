// The bundled sample: one record of every kind the parser handles, with
// values chosen to be recognisable in a dump.
#include "blob_builder.h"
#include "section_records.h"

namespace CalvaneBlob {
namespace {

// Record 1 version 101: a NUL-terminated name at 24, a u16 pair count right after its NUL, then
// key and value texts back to back, each text's end giving the next offset; the name ends at 39,
// the count fills 39 and 40, the last value ends at 94 and padding makes 96 bytes.
Record property_list()
{
    Record r(1, 101);
    size_t at = 0;
    r.text(24, "demo-module-a2", &at);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"vendor", "example optics"}, {"sensor", "rgb-8mp"}, {"lens", "f2.0 78deg"}};
    r.u16(at, static_cast<uint16_t>(pairs.size()));
    at += 2;
    for (const auto& [key, value] : pairs) {
        r.text(at, key, &at);
        r.text(at, value, &at);
    }
    return r;
}

Record descriptor()
{
    // Five u16 fields at 8 to 17, eight values 64 to 71 at 18 to 33 and a last u16 at 34; the 36
    // bytes pad to 40.
    Record r(2, 103);
    r.u16(8, 3264).u16(10, 2448).u16(12, 10).u16(14, 1).u16(16, 12);
    for (int i = 0; i < 8; ++i)
        r.u16(18 + 2 * i, static_cast<uint16_t>(64 + i));
    return r.u16(34, 14);
}

Record value_list()
{
    // Four single bytes at 12 to 15 followed by four u16 values at 16 to 23, 24 bytes in all with
    // no padding.
    Record r(6);
    r.u8(12, 2).u8(13, 1).u8(14, 0).u8(15, 1);
    const uint16_t values[] = {256, 512, 1024, 4095};
    for (int i = 0; i < 4; ++i)
        r.u16(16 + 2 * i, values[i]);
    return r;
}

Record tagged_values()
{
    // Count 3 at 8, then 8-byte entries from 16, each a u16 tag 0x100 + i and, after two zero
    // bytes, a u32 of 1000, 2000 or 3000; 40 bytes.
    Record r(9);
    r.u32(8, 3);
    for (uint32_t i = 0; i < 3; ++i)
        r.u16(16 + 8 * i, static_cast<uint16_t>(0x100 + i)).u32(20 + 8 * i, 1000 * (i + 1));
    return r;
}

Record u16_array()
{
    // Bytes 8 to 69 stay zero; the count 5 sits at 70 with its values at 72 to 81, then four
    // signed fields, -4 stored as 0xfffc; 90 bytes pad to 96.
    Record r(13, 102);
    const uint16_t values[] = {16, 32, 64, 128, 256};
    r.u16(70, 5);
    for (int i = 0; i < 5; ++i)
        r.u16(72 + 2 * i, values[i]);
    return r.i16(82, -4).i16(84, 2).i16(86, 300).i16(88, 1200);
}

Record stepped_table()
{
    // The 8-byte value and index pairs start at 14, so their u32 fields are not 4-aligned; the
    // last pair ends at 46, padded to 48.
    Record r(14);
    r.u16(8, 100).u16(10, 400).u16(12, 100);
    for (int i = 0; i < 4; ++i)
        r.u32(14 + 8 * i, static_cast<uint32_t>(100 * (i + 1))).u32(18 + 8 * i, static_cast<uint32_t>(i));
    return r;
}

Record entries16()
{
    // Count at 12 and three u32 values 0x01000000, 0x02000000 and 0x03000000 at 14, 18 and 22.
    Record r(16);
    r.u16(12, 3);
    for (int i = 0; i < 3; ++i)
        r.u32(14 + 4 * i, static_cast<uint32_t>(0x01000000 * (i + 1)));
    return r;
}

Record orientation()
{
    Record r(17, 101);
    return r.u16(8, 0).u16(10, 1).u16(12, 1).u16(14, 0x55);
}

Record entries18()
{
    // Two entries 84 bytes apart from 10, only their first u32 set, then a marker word 0xabcd
    // right after them at 178.
    Record r(18, 101);
    r.u16(8, 2);
    for (int i = 0; i < 2; ++i)
        r.u32(10 + 84 * i, static_cast<uint32_t>(5000 + 1000 * i));
    return r.u32(10 + 84 * 2, 0xabcd);
}

Record curve19()
{
    // u16 fields 2, 2 and 3 at 8, 12 and 14, then two 28-byte entries from 16 and three 8-byte
    // pairs from 72, ending at 96.
    Record r(19);
    r.u16(8, 2).u16(12, 2).u16(14, 3);
    for (uint32_t i = 0; i < 2; ++i) {
        const size_t at = 16 + 28 * i;
        r.u32(at, (i + 1) << 16).u32(at + 4, 0x8000 * (i + 1)).u64(at + 8, 0x1111 * (i + 1));
        r.u32(at + 16, 7 + i).u64(at + 20, 0x2222 * (i + 1));
    }
    for (uint32_t i = 0; i < 3; ++i)
        r.u32(16 + 56 + 8 * i, (i * 3) << 15).u32(16 + 56 + 8 * i + 4, 100 * i);
    return r;
}

Record curve20()
{
    // Two u16, two bytes and two more u16 up to 17, then four u32 at 20 to 35 with 1 << 16 = 65536
    // and 3 << 16 = 196608 among them.
    Record r(20, 102);
    r.u16(8, 40).u16(10, 60).u8(12, 2).u8(13, 6);
    r.u16(14, 1).u16(16, 2);
    r.u32(20, 1 << 16).u32(24, 50).u32(28, 3 << 16).u32(32, 80);
    return r;
}

Record indexed25()
{
    Record r(25, 101);
    const uint16_t count = 2, k = 1;
    r.u16(8, count).u16(10, k).u32(12, 0x00010001);
    // With k = 1 each entry is 24 + 16 + 16 + 4 + 36 = 96 bytes, so two entries from 16 end at
    // 208, which length() makes exact.
    const size_t entry = 24 + 16 + 16 + 4 + 36 * k;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 16 + entry * i;
        r.u32(at, static_cast<uint32_t>(10 + i));
        r.u32(at + 24, 0xa0 + static_cast<uint32_t>(i)).u32(at + 40, 0xb0 + static_cast<uint32_t>(i));
        // -1 and -2 are stored as the words 0xffffffff and 0xfffffffe.
        r.i32(at + 56, -static_cast<int32_t>(i + 1)).u32(at + 60, 0xc0);
    }
    return r.length(16 + entry * count);
}

Record params26()
{
    // Two 24-byte groups from 16, each u32 3, u32 4 and four floats; group 0 holds 1.0 to 1.75 and
    // group 1 holds 1.25 to 2.0, ending at 64.
    Record r(26, 101);
    r.u32(8, 3).u32(12, 4);
    for (int g = 0; g < 2; ++g) {
        const size_t at = 16 + 24 * g;
        r.u32(at, 3).u32(at + 4, 4);
        for (int i = 0; i < 4; ++i)
            r.f32(at + 8 + 4 * i, 1.0f + 0.25f * static_cast<float>(i + g));
    }
    return r;
}

Record planes29()
{
    // 4 × h × g = 24 words, 1000 to 1023, fill 20 to 115; padded to 120.
    Record r(29);
    const uint16_t h = 2, g = 3;
    r.u32(8, 1).u16(12, h).u16(14, g).u32(16, 2);
    for (uint32_t i = 0; i < 4u * h * g; ++i)
        r.u32(20 + 4 * i, 1000 + i);
    return r;
}

Record plane32()
{
    // 4 × 2 = 8 u16 samples 512 to 519 at 16 to 31, so the record is exactly 32 bytes.
    Record r(32);
    r.u16(8, 4).u16(10, 2);
    for (uint16_t i = 0; i < 8; ++i)
        r.u16(16 + 2 * i, static_cast<uint16_t>(512 + i));
    return r;
}

Record others722()
{
    // Each u64 has a distinct high and low half: 0x100000000, 0x200000001 and 0x300000002.
    Record r(722);
    r.u32(8, 5).u32(12, 3);
    for (uint32_t i = 0; i < 3; ++i)
        r.u64(16 + 8 * i, 0x100000000ull * (i + 1) + i);
    return r;
}

// Lens shading: legacy 2 x 2 records first, then the current 4 x 4 ones,
// which replace what the legacy ones were converted into.
constexpr uint16_t kLscWidth = 17, kLscHeight = 13;
// Grid of the two legacy records, smaller than the 17 × 13 one of records 28 and 33.
constexpr uint16_t kLegacyWidth = 6, kLegacyHeight = 4;

// An RGB-IR-like 4 x 4 pattern: four planes, some cells without one.
const PlaneMap kSampleMap = {0, 1, 2, 1, 3, -1, 3, -1, 2, 1, 0, 1, 3, -1, 3, -1};

Record legacy_tables()
{
    std::vector<LegacyTable> tables;
    // Two tables with ids 2800 and 6500; each fills four 6 × 4 planes with radial_plane, whose
    // last argument steps 0.5, 0.6, 0.7, 0.8 across the planes.
    for (uint16_t light = 0; light < 2; ++light) {
        LegacyTable t;
        t.id = static_cast<uint16_t>(2800 + 3700 * light);
        t.c = static_cast<uint16_t>(0x4000 + light);
        t.d = 0x8000;
        t.a = 0x0180;
        t.b = static_cast<uint16_t>(0x0100 + 0x40 * light);
        for (int p = 0; p < 4; ++p)
            t.planes[p] = radial_plane(kLegacyWidth, kLegacyHeight, 4096, 0.5f + 0.1f * static_cast<float>(p));
        tables.push_back(t);
    }
    return record10(kLegacyWidth, kLegacyHeight, tables);
}

Record legacy_ratios()
{
    std::vector<LegacyTable> tables;
    for (uint16_t light = 0; light < 2; ++light) {
        LegacyTable t;
        // Module table numbers 1 and 2 for the two lights.
        t.module_table = static_cast<uint16_t>(light + 1);
        t.id = static_cast<uint16_t>(2800 + 3700 * light);
        t.c = 0x2000;
        t.d = 0x1000;
        t.a = 0x0100;
        t.b = 0x0200;
        for (int p = 0; p < 4; ++p)
            t.planes[p] = radial_plane(kLegacyWidth, kLegacyHeight, 4096, 0.02f * static_cast<float>(p));
        tables.push_back(t);
    }
    return record11(kLegacyWidth, kLegacyHeight, tables);
}

// ratios picks the plane rise: false gives 0.8 to 1.1 across the planes, true gives 0.02 × (plane
// + light), so light 1 runs 0.02 to 0.08; record 28 takes the first set and record 33 the second.
std::vector<LscTable> lsc_tables(bool ratios)
{
    std::vector<LscTable> tables;
    for (uint16_t light = 0; light < 2; ++light) {
        LscTable t;
        t.id = 2800u + 3700u * light; // colour temperatures
        t.module_table = light;
        t.value[0] = 0.25f * static_cast<float>(light + 1);
        t.value[1] = 1.5f;
        // Follows the id: 0.28 and 0.65.
        t.value[2] = static_cast<float>(t.id) / 10000.0f;
        t.value[3] = -1.0f;
        t.integer_bits = 4;
        for (int p = 0; p < 4; ++p) {
            const float rise = ratios ? 0.02f * static_cast<float>(p + light) : 0.8f + 0.1f * static_cast<float>(p);
            t.planes.push_back(radial_plane(kLscWidth, kLscHeight, 4096, rise));
        }
        tables.push_back(t);
    }
    return tables;
}

Record entries15()
{
    R15Entry first{0x1515, 3, {10, 20, 30}, {11, 21, 31}};
    R15Entry second{0x2525, 4, {40}, {41}};
    return record15({0xa1, 0xa2}, {0xb1, 0xb2}, {0xc1, 0xc2}, {0xd1}, {first, second});
}

Record distortion22()
{
    Distortion d;
    d.w08 = 22;
    d.width = 3;
    d.height = 2;
    d.w16 = 0x16;
    // Each tag gets 6 = width × height values per plane: tag 1 holds 1000 to 1005 and 2000 to
    // 2005, tag 2 holds 2000 to 2005 and 4000 to 4005.
    for (uint16_t tag = 1; tag <= 2; ++tag) {
        DistortionEntry e{tag, {}, {}};
        for (uint32_t i = 0; i < 6; ++i) {
            e.plane_a.push_back(1000u * tag + i);
            e.plane_b.push_back(2000u * tag + i);
        }
        d.entries.push_back(e);
    }
    d.w_v101 = -3;
    DistortionBlock block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint32_t>(i);
    d.blocks.push_back(block);
    // The last block repeats the first except one word set to 0x1a57, so the two can be told apart
    // in a dump.
    d.last_block = block;
    d.last_block[259] = 0x1a57;
    d.f_v102 = 0.75f;
    d.items = {{1.0f, 2.0f, 7, {1, 2, 3}}, {3.0f, 4.0f, 8, {4}}};
    d.item_tail.assign(48, 0x22);
    return record22(d, 102);
}

Record items24()
{
    return record24(24, 240, 2400, {{1, 0x2401, {10, 20}}, {2, 0x2402, {}}, {3, 0x2403, {30, 40, 50}}});
}

Record entries27()
{
    std::vector<R27Entry> entries;
    for (uint16_t i = 0; i < 2; ++i) {
        R27Entry e{0x2700u + i, 0x2710u + i, 27u * (i + 1u), {}};
        // Twelve samples per entry, 100 × i + k, so entry 1 runs 100 to 111.
        for (uint16_t k = 0; k < 12; ++k)
            e.samples.push_back(static_cast<uint16_t>(100 * i + k));
        entries.push_back(e);
    }
    return record27(2, 2, 3, entries);
}

Record grid30()
{
    R30 s;
    s.w08[0] = 30;
    s.items = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    s.grid_width = 5;
    s.grid_height = 3;
    // 5 × 3 = 15 cells hold 10 × i except cell 7, the centre at row 1, column 2, which holds 100
    // instead of 70.
    for (int i = 0; i < 15; ++i)
        s.grid.push_back(i == 7 ? 100 : 10 * i);
    s.block_rows = 2;
    s.block_columns = 3;
    s.block = {301, 302, 303, 304, 305, 306};
    return record30(s, 101);
}

Record pipe_curve35()
{
    PipeCurve c;
    c.w08 = 35;
    c.value = 2.2f;
    c.p = {0, 1024, 4096, 16383};
    c.q = {0, 256, 1024, 4095};
    c.r = {8, 16, 32};
    c.s = {64, 128, 256};
    return record35(c);
}

} // namespace

Bytes sample_blob()
{
    std::vector<Record> records;
    records.push_back(property_list());
    records.push_back(descriptor());
    // Small records built inline: only their listed words are set and the rest stay zero up to the
    // padded size.
    records.push_back(Record(5).u32(8, 0x00050005).u32(12, 1));
    records.push_back(value_list());
    records.push_back(Record(7, 101).u32(8, 77).u32(12, 7));
    records.push_back(Record(8).u32(8, 8));
    records.push_back(tagged_values());
    records.push_back(legacy_tables());
    records.push_back(legacy_ratios());
    records.push_back(u16_array());
    records.push_back(stepped_table());
    records.push_back(entries15());
    records.push_back(entries16());
    records.push_back(orientation());
    records.push_back(entries18());
    records.push_back(curve19());
    records.push_back(curve20());
    records.push_back(Record(21).u32(8, 21).u32(12, 42));
    records.push_back(distortion22());
    records.push_back(Record(23).u32(8, 23).u32(16, 46));
    records.push_back(items24());
    records.push_back(indexed25());
    records.push_back(params26());
    records.push_back(entries27());
    // Records 28 and 33 share the plane map and the 17 × 13 size but take the plain and the ratio
    // tables respectively.
    records.push_back(record28(kSampleMap, kLscWidth, kLscHeight, lsc_tables(false)));
    records.push_back(planes29());
    records.push_back(grid30());
    records.push_back(record31({{1, 1.5f, {1.0f, 1.25f, 0.75f, 2.0f}}, {2, 3.0f, {0.5f, 1.0f, 1.5f, 1.75f}}}));
    records.push_back(plane32());
    records.push_back(record33(kSampleMap, kLscWidth, kLscHeight, lsc_tables(true)));
    records.push_back(pipe_curve35());
    records.push_back(record36(36, -512, 1024, {0, 1024, 2048, 4095}, {0, 4096, 65536, 1048575}));
    records.push_back(Record(37).u32(8, 37));
    records.push_back(record38(38, {1, 2, 3}, {10, 20, 30}));
    records.push_back(Record(200).u32(8, 0xfeedf00d)); // another reader's record
    records.push_back(others722());
    // Summed in the whole-blob form, so checksum_form() reports Whole for the sample.
    return build_blob(records, Checksum::Whole);
}

// The module memory of the sample module: two lens-shading tables, the ones
// the ratios of record 33 name (module tables 1 and 2), and a 13 x 9 grid
// that record 30 (version 101) blends with its own centre value.
Bytes sample_nvm()
{
    NvmContent content;
    content.module_id = 0x2024;
    content.serial = "SN-000042";
    content.width = 9;
    content.height = 7;
    // Two tables of 9 × 7 samples per channel with 10 fraction bits, so each sample takes two
    // bytes; a sample is 1024 + 20 × (dx² + dy²) + 8 × channel + light around the centre (4, 3),
    // so the corner of channel 0, light 0 is 1024 + 20 × 25 = 1524.
    for (uint8_t light = 0; light < 2; ++light) {
        NvmTable table;
        table.fraction_bits = 10;
        for (int c = 0; c < 4; ++c) {
            for (int y = 0; y < content.height; ++y) {
                for (int x = 0; x < content.width; ++x) {
                    const int dx = x - content.width / 2, dy = y - content.height / 2;
                    table.channel[c].push_back(static_cast<uint16_t>(1024 + 20 * (dx * dx + dy * dy) + 8 * c + light));
                }
            }
        }
        content.tables.push_back(table);
    }
    // The 13 × 9 grid repeats 94 to 106 along each row, with shift 2.
    content.has_grid = true;
    content.grid.width = 13;
    content.grid.height = 9;
    content.grid.shift = 2;
    for (int i = 0; i < 13 * 9; ++i)
        content.grid.values.push_back(100 + (i % 13) - 6);
    // The tables section is 8 + 4 + 2 × (4 + 4 × 63 × 2) = 1028 bytes and the grid section 8 + 4 +
    // 117 × 4 = 480 bytes, so after the 32-byte header the result is 1540 bytes.
    return build_nvm(content);
}

} // namespace CalvaneBlob
