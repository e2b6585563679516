// The bundled sample: one record of every kind the parser handles, with
// values chosen to be recognisable in a dump.
#include "blob_builder.h"

namespace CalvaneBlob {
namespace {

Record property_list()
{
    Record r(1, 101);
    size_t at = 0;
    r.text(24, "demo-module-a2", &at);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"vendor", "example optics"}, {"sensor", "rgb-8mp"}, {"lens", "f2.0 78deg"}};
    r.u16(at, static_cast<uint16_t>(pairs.size()));
    at += 2;
    for (const auto &[key, value] : pairs) {
        r.text(at, key, &at);
        r.text(at, value, &at);
    }
    return r;
}

Record descriptor()
{
    Record r(2, 103);
    r.u16(8, 3264).u16(10, 2448).u16(12, 10).u16(14, 1).u16(16, 12);
    for (int i = 0; i < 8; ++i)
        r.u16(18 + 2 * i, static_cast<uint16_t>(64 + i));
    return r.u16(34, 14);
}

Record value_list()
{
    Record r(6);
    r.u8(12, 2).u8(13, 1).u8(14, 0).u8(15, 1);
    const uint16_t values[] = {256, 512, 1024, 4095};
    for (int i = 0; i < 4; ++i)
        r.u16(16 + 2 * i, values[i]);
    return r;
}

Record tagged_values()
{
    Record r(9);
    r.u32(8, 3);
    for (uint32_t i = 0; i < 3; ++i)
        r.u16(16 + 8 * i, static_cast<uint16_t>(0x100 + i)).u32(20 + 8 * i, 1000 * (i + 1));
    return r;
}

Record u16_array()
{
    Record r(13, 102);
    const uint16_t values[] = {16, 32, 64, 128, 256};
    r.u16(70, 5);
    for (int i = 0; i < 5; ++i)
        r.u16(72 + 2 * i, values[i]);
    return r.i16(82, -4).i16(84, 2).i16(86, 300).i16(88, 1200);
}

Record stepped_table()
{
    Record r(14);
    r.u16(8, 100).u16(10, 400).u16(12, 100);
    for (int i = 0; i < 4; ++i)
        r.u32(14 + 8 * i, static_cast<uint32_t>(100 * (i + 1))).u32(18 + 8 * i, static_cast<uint32_t>(i));
    return r;
}

Record entries16()
{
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
    Record r(18, 101);
    r.u16(8, 2);
    for (int i = 0; i < 2; ++i)
        r.u32(10 + 84 * i, static_cast<uint32_t>(5000 + 1000 * i));
    return r.u32(10 + 84 * 2, 0xabcd);
}

Record curve19()
{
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
    const size_t entry = 24 + 16 + 16 + 4 + 36 * k;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 16 + entry * i;
        r.u32(at, static_cast<uint32_t>(10 + i));
        r.u32(at + 24, 0xa0 + static_cast<uint32_t>(i)).u32(at + 40, 0xb0 + static_cast<uint32_t>(i));
        r.i32(at + 56, -static_cast<int32_t>(i + 1)).u32(at + 60, 0xc0);
    }
    return r.length(16 + entry * count);
}

Record params26()
{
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
    Record r(29);
    const uint16_t h = 2, g = 3;
    r.u32(8, 1).u16(12, h).u16(14, g).u32(16, 2);
    for (uint32_t i = 0; i < 4u * h * g; ++i)
        r.u32(20 + 4 * i, 1000 + i);
    return r;
}

Record plane32()
{
    Record r(32);
    r.u16(8, 4).u16(10, 2);
    for (uint16_t i = 0; i < 8; ++i)
        r.u16(16 + 2 * i, static_cast<uint16_t>(512 + i));
    return r;
}

Record others722()
{
    Record r(722);
    r.u32(8, 5).u32(12, 3);
    for (uint32_t i = 0; i < 3; ++i)
        r.u64(16 + 8 * i, 0x100000000ull * (i + 1) + i);
    return r;
}

} // namespace

Bytes sample_blob()
{
    std::vector<Record> records;
    records.push_back(property_list());
    records.push_back(descriptor());
    records.push_back(Record(5).u32(8, 0x00050005).u32(12, 1));
    records.push_back(value_list());
    records.push_back(Record(7, 101).u32(8, 77).u32(12, 7));
    records.push_back(Record(8).u32(8, 8));
    records.push_back(tagged_values());
    records.push_back(u16_array());
    records.push_back(stepped_table());
    records.push_back(entries16());
    records.push_back(orientation());
    records.push_back(entries18());
    records.push_back(curve19());
    records.push_back(curve20());
    records.push_back(Record(21).u32(8, 21).u32(12, 42));
    records.push_back(Record(23).u32(8, 23).u32(16, 46));
    records.push_back(indexed25());
    records.push_back(params26());
    records.push_back(planes29());
    records.push_back(record31({{1, 1.5f, {1.0f, 1.25f, 0.75f, 2.0f}}, {2, 3.0f, {0.5f, 1.0f, 1.5f, 1.75f}}}));
    records.push_back(plane32());
    records.push_back(Record(37).u32(8, 37));
    records.push_back(Record(200).u32(8, 0xfeedf00d)); // another reader's record
    records.push_back(others722());
    return build_blob(records, Checksum::Whole);
}

Bytes sample_nvm()
{
    NvmContent content;
    content.module_id = 0x2024;
    content.serial = "SN-000042";
    content.width = 9;
    content.height = 7;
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
    content.has_grid = true;
    content.grid.width = 13;
    content.grid.height = 9;
    content.grid.shift = 2;
    for (int i = 0; i < 13 * 9; ++i)
        content.grid.values.push_back(100 + (i % 13) - 6);
    return build_nvm(content);
}

} // namespace CalvaneBlob
