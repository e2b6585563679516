// Lens-shading and compound record writers.
#include "section_records.h"

#include <algorithm>
#include <cmath>

namespace CalvaneBlob {
namespace {

// Writes count u16 samples of plane (zero where it is short) at offset.
size_t put_u16s(Record& r, size_t at, const std::vector<uint16_t>& values, size_t count)
{
    // Sample i goes to at + 2 * i with no gaps between samples. Indices at or past values.size()
    // get 0, and values beyond count are never written.
    for (size_t i = 0; i < count; ++i)
        r.u16(at + 2 * i, i < values.size() ? values[i] : 0);
    // Returns the offset just past the span, so callers chain writes: starting at 32 with count 6
    // gives 44.
    return at + 2 * count;
}

// Same as put_u16s but four bytes per value, zero-filled where values runs short. Starting at 14
// with count 3 it returns 26.
size_t put_u32s(Record& r, size_t at, const std::vector<uint32_t>& values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        r.u32(at + 4 * i, i < values.size() ? values[i] : 0);
    return at + 4 * count;
}

// Scans all 16 cells starting from -1, so a map whose every cell is -1 yields -1 and the caller
// then writes no planes at all.
int largest_index(const PlaneMap& map)
{
    int k = -1;
    for (int8_t cell : map)
        k = std::max<int>(k, cell);
    return k;
}

// Records 28 and 33 differ only in their entry heads.
Record lsc_record(uint16_t id, const PlaneMap& map, uint16_t width, uint16_t height,
                  const std::vector<LscTable>& tables)
{
    // Both lens-shading records are written at version 100. Map cells fill bytes 8 to 23, one byte
    // each, and the cast stores -1 as 0xFF.
    Record r(id, 100);
    for (size_t i = 0; i < map.size(); ++i)
        r.u8(8 + i, static_cast<uint8_t>(map[i]));
    // Bytes 26 and 27 are not written here.
    r.u16(24, static_cast<uint16_t>(tables.size())).u16(28, width).u16(30, height);
    // Widened to size_t before multiplying so two large u16 sizes cannot overflow an int: 17 x 13
    // gives 221 samples per plane.
    const size_t samples = size_t{width} * height;
    // The plane count comes from the map, not from t.planes: a largest index of 2 writes 3 planes
    // per table. Missing planes are written as zeros and extra ones are ignored.
    const size_t planes = static_cast<size_t>(largest_index(map) + 1);
    size_t at = 32;
    for (const LscTable& t : tables) {
        // Record 33 splits the 4-byte id slot into a u16 id (the u32 is truncated) and the module
        // table; record 28 keeps the whole u32 id.
        if (id == 33)
            r.u16(at, static_cast<uint16_t>(t.id)).u16(at + 2, t.module_table);
        else
            r.u32(at, t.id);
        // Four floats fill at+4 to at+19 and integer_bits sits at at+20, making the 22-byte entry
        // head.
        for (int i = 0; i < 4; ++i)
            r.f32(at + 4 + 4 * static_cast<size_t>(i), t.value[i]);
        r.u16(at + 20, t.integer_bits);
        at += 22;
        // With 2 planes of 221 samples each, one entry spans 22 + 2 * 442 = 906 bytes.
        for (size_t p = 0; p < planes; ++p)
            at = put_u16s(r, at, p < t.planes.size() ? t.planes[p] : Plane{}, samples);
    }
    return r.length(round8(at));
}

} // namespace

Record record28(const PlaneMap& map, uint16_t width, uint16_t height, const std::vector<LscTable>& tables)
{
    return lsc_record(28, map, width, height, tables);
}

Record record33(const PlaneMap& map, uint16_t width, uint16_t height, const std::vector<LscTable>& tables)
{
    return lsc_record(33, map, width, height, tables);
}

Record record10(uint16_t width, uint16_t height, const std::vector<LegacyTable>& tables, uint8_t version)
{
    // Unlike the lens-shading pair, the version here is the caller's and decides whether the
    // trailing pairs exist. The table count is at 10 and the size at 12 and 14.
    Record r(10, version);
    r.u16(10, static_cast<uint16_t>(tables.size())).u16(12, width).u16(14, height);
    const size_t samples = size_t{width} * height;
    size_t at = 16;
    for (const LegacyTable& t : tables) {
        // Entry head of 8 bytes: id at 0, c at 4, d at 6; bytes 2 and 3 are not written.
        r.u16(at, t.id).u16(at + 4, t.c).u16(at + 6, t.d);
        at += 8;
        for (const Plane& p : t.planes)
            at = put_u16s(r, at, p, samples);
    }
    // From version 101 the (a, b) pairs follow all the tables, in table order. For 2 tables of
    // 2x2: 16 + 2 * (8 + 4 * 8) = 96, plus 8 gives 104, already a multiple of 8.
    if (version >= 101) {
        for (const LegacyTable& t : tables) {
            r.u16(at, t.a).u16(at + 2, t.b);
            at += 4;
        }
    }
    return r.length(round8(at));
}

Record record11(uint16_t width, uint16_t height, const std::vector<LegacyTable>& tables, uint8_t version)
{
    Record r(11, version);
    // Same layout as record 10 shifted two bytes earlier: the count at 8 and the size at 10 and
    // 12.
    r.u16(8, static_cast<uint16_t>(tables.size())).u16(10, width).u16(12, height);
    const size_t samples = size_t{width} * height;
    size_t at = 14;
    for (const LegacyTable& t : tables) {
        // 10-byte head with module_table first, id at 2, c at 6, d at 8; bytes 4 and 5 are not
        // written.
        r.u16(at, t.module_table).u16(at + 2, t.id).u16(at + 6, t.c).u16(at + 8, t.d);
        at += 10;
        for (const Plane& p : t.planes)
            at = put_u16s(r, at, p, samples);
    }
    if (version >= 101) {
        for (const LegacyTable& t : tables) {
            r.u16(at, t.a).u16(at + 2, t.b);
            at += 4;
        }
    }
    return r.length(round8(at));
}

Plane radial_plane(uint16_t width, uint16_t height, uint16_t base, float rise)
{
    Plane plane;
    // The centre lies between pixels when a side is even. corner is the squared distance from the
    // centre to a corner pixel, so the gain reaches 1 + rise exactly at the corners.
    const float cx = (static_cast<float>(width) - 1) / 2, cy = (static_cast<float>(height) - 1) / 2;
    const float corner = cx * cx + cy * cy;
    for (uint16_t y = 0; y < height; ++y) {
        for (uint16_t x = 0; x < width; ++x) {
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            // For a 3x3 plane with base 1000 and rise 0.5: cx = cy = 1 and corner = 2. The centre
            // gives 1000, the edge middle 1250 and a corner 1500. corner is 0 only for a 1x1
            // plane, which then gets base.
            const float gain = 1.0f + rise * (corner > 0 ? (dx * dx + dy * dy) / corner : 0.0f);
            // Clamped to 65535 before rounding so the u16 cast cannot wrap for large base * gain.
            plane.push_back(static_cast<uint16_t>(std::lround(std::min(65535.0f, static_cast<float>(base) * gain))));
        }
    }
    return plane;
}

Record record15(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const std::vector<uint64_t>& c,
                const std::vector<uint64_t>& d, const std::vector<R15Entry>& entries, bool with_list)
{
    Record r(15, 100);
    // m is taken from a alone. b and c are zero-filled or cut to m, while d is written in full
    // with its own count at byte 10.
    const size_t m = a.size();
    r.u16(8, static_cast<uint16_t>(m)).u16(10, static_cast<uint16_t>(d.size()));
    size_t at = 12;
    // With m = 2 and one value in d, a, b and c end at 12 + 48 = 60 and d ends at 68.
    for (const auto* array : {&a, &b, &c}) {
        for (size_t i = 0; i < m; ++i, at += 8)
            r.u64(at, i < array->size() ? (*array)[i] : 0);
    }
    for (uint64_t v : d) {
        r.u64(at, v);
        at += 8;
    }
    r.length(at);
    if (with_list) {
        // Each entry has a 12-byte head (head at 0, w08 at 8, k at 10), then k samples of array_1
        // and k samples of array_2. k is array_1's size, and array_2 is zero-filled or cut to it.
        r.u16(at, static_cast<uint16_t>(entries.size()));
        at += 2;
        for (const R15Entry& e : entries) {
            const size_t k = e.array_1.size();
            r.u64(at, e.head).u16(at + 8, e.w08).u16(at + 10, static_cast<uint16_t>(k));
            at = put_u16s(r, at + 12, e.array_1, k);
            at = put_u16s(r, at, e.array_2, k);
        }
    }
    // The floor of 16 covers the smallest case: with no arrays, no d and no list, at stays 12 and
    // the length becomes 16.
    return r.length(round8(std::max<size_t>(at, 16)));
}

Record record22(const Distortion& d, uint8_t version)
{
    Record r(22, version);
    r.u32(8, d.w08).i16(12, d.width).i16(14, d.height).u32(16, d.w16);
    r.u16(20, static_cast<uint16_t>(d.entries.size()));
    // width * height is computed in int; a negative product is clamped to 0 cells, so no plane
    // values are written. A 4 x 3 grid gives 12 cells, 48 bytes per plane.
    const size_t cells = static_cast<size_t>(std::max(0, d.width * d.height));
    size_t at = 22;
    for (const DistortionEntry& e : d.entries) {
        r.u16(at, e.tag);
        at = put_u32s(r, at + 2, e.plane_a, cells);
        at = put_u32s(r, at, e.plane_b, cells);
    }
    // From version 101: w_v101, the count of blocks (last_block not included), 1040 bytes per
    // block, then last_block, which is written every time.
    if (version >= 101) {
        r.i32(at, d.w_v101).i32(at + 4, static_cast<int32_t>(d.blocks.size()));
        at += 8;
        for (const DistortionBlock& b : d.blocks)
            at = put_u32s(r, at, std::vector<uint32_t>(b.begin(), b.end()), b.size());
        at = put_u32s(r, at, std::vector<uint32_t>(d.last_block.begin(), d.last_block.end()), d.last_block.size());
    }
    // Version 102 data follows the 101 data. Each item has a 16-byte head and its values; after
    // all items come 24 bytes of item_tail per item, zero-filled or cut.
    if (version >= 102) {
        r.f32(at, d.f_v102).i32(at + 4, static_cast<int32_t>(d.items.size()));
        at += 8;
        for (const DistortionItem& item : d.items) {
            r.f32(at, item.w00).f32(at + 4, item.w04).u32(at + 8, item.w08);
            r.u32(at + 12, static_cast<uint32_t>(item.values.size()));
            at = put_u32s(r, at + 16, item.values, item.values.size());
        }
        for (size_t i = 0; i < 24 * d.items.size(); ++i)
            r.u8(at + i, i < d.item_tail.size() ? d.item_tail[i] : 0);
        at += 24 * d.items.size();
    }
    return r.length(round8(at));
}

Record record24(uint16_t w08, uint16_t w10, uint16_t w12, const std::vector<R24Item>& items)
{
    Record r(24, 100);
    r.u16(8, w08).u16(10, w10).u16(12, w12).u16(14, static_cast<uint16_t>(items.size()));
    size_t at = 16;
    for (const R24Item& item : items) {
        // Bytes 4 to 7 of each 16-byte item head are not written.
        r.u16(at, item.tag).u16(at + 2, static_cast<uint16_t>(item.values.size())).u64(at + 8, item.w08);
        at = put_u32s(r, at + 16, item.values, item.values.size());
    }
    return r.length(round8(at));
}

Record record27(uint16_t planes, uint16_t d28, uint16_t d30, const std::vector<R27Entry>& entries, uint8_t version)
{
    Record r(27, version);
    // Bytes 8 to 23 are not written by this builder.
    r.u16(24, static_cast<uint16_t>(entries.size())).u16(26, planes).u16(28, d28).u16(30, d30);
    // planes 4, d28 3, d30 2 give 24 samples, so each entry spans 20 + 48 = 68 bytes.
    const size_t samples = size_t{planes} * d28 * d30;
    size_t at = 32;
    for (const R27Entry& e : entries) {
        r.u64(at, e.head_a).u64(at + 8, e.head_b).u32(at + 16, e.head_w16);
        at = put_u16s(r, at + 20, e.samples, samples);
    }
    if (version >= 101) {
        // The tail elements come from the entry index, not from entries: the first u64 adds i to a
        // fixed constant, the second is i itself.
        for (size_t i = 0; i < entries.size(); ++i, at += 16)
            r.u64(at, 0x7a11000000000000ull + i).u64(at + 8, i);
    }
    // The floor of 32 keeps the count fields at 24 to 31 inside the record when there are no
    // entries.
    return r.length(round8(std::max<size_t>(at, 32)));
}

Record record30(const R30& s, uint8_t version)
{
    Record r(30, version);
    for (int i = 0; i < 4; ++i)
        r.u16(8 + 2 * static_cast<size_t>(i), s.w08[i]);
    r.u16(16, static_cast<uint16_t>(s.items.size())).u16(18, s.w18).u16(20, s.w20);
    r.u16(22, s.grid_width).u16(24, s.grid_height).u16(26, s.block_rows).u16(28, s.block_columns);
    size_t at = 30;
    for (const auto& item : s.items) {
        r.raw(at, Bytes(item.begin(), item.end()));
        at += 6;
    }
    const size_t cells = size_t{s.grid_width} * s.grid_height;
    // The version test in the loop condition skips the grid from 102 on. Missing grid values are
    // written as 0, and version 100 and below truncate each value to u16.
    for (size_t i = 0; i < cells && version <= 101; ++i) {
        const int32_t v = i < s.grid.size() ? s.grid[i] : 0;
        if (version <= 100) {
            r.u16(at, static_cast<uint16_t>(v));
            at += 2;
        } else {
            r.i32(at, v);
            at += 4;
        }
    }
    // Block values follow the grid directly, rows * columns u32, zero-filled or cut.
    at = put_u32s(r, at, s.block, size_t{s.block_rows} * s.block_columns);
    // The reader wants room for a grid of 4-byte cells whatever the version
    // stores (none from 102 on, u16 cells up to 100): pad to it.
    const size_t grid_room = 30 + 6 * s.items.size() + 4 * cells;
    // Version 102, no items, a 2x2 grid and a 1x1 block: at is 34 but grid_room is 46, so the
    // padded length covers 46 bytes.
    return r.length(round8(std::max<size_t>({at, grid_room, 32})));
}

Record record35(const PipeCurve& c)
{
    Record r(35, 100);
    const size_t e = c.r.size();
    // value sits at the odd offset 9 and the count byte at 13, so the arrays start at 14.
    r.u8(8, c.w08).f32(9, c.value).u8(13, static_cast<uint8_t>(e));
    // With e = 2: p ends at 26, q at 32, r at 36 and s at 44, so the padded length is 48.
    size_t at = put_u32s(r, 14, c.p, e + 1);
    at = put_u16s(r, at, c.q, e + 1);
    at = put_u16s(r, at, c.r, e);
    at = put_u32s(r, at, c.s, e);
    return r.length(round8(at));
}

Record record36(uint8_t w08, int16_t w09, int16_t w11, const std::vector<uint16_t>& input,
                const std::vector<uint32_t>& output)
{
    Record r(36, 100);
    const size_t c = input.size();
    r.u8(8, w08).i16(9, w09).i16(11, w11).u8(13, static_cast<uint8_t>(c));
    // With c = 3, the inputs fill 14 to 19 and the outputs 20 to 31. output is zero-filled or cut
    // to input's size.
    const size_t at = put_u32s(r, put_u16s(r, 14, input, c), output, c);
    return r.length(round8(at));
}

Record record38(uint8_t w08, const std::vector<uint32_t>& first, const std::vector<uint32_t>& second)
{
    Record r(38, 100);
    const size_t n = first.size();
    r.u8(8, w08).u8(9, static_cast<uint8_t>(n));
    const size_t at = put_u32s(r, put_u32s(r, 10, first, n), second, n);
    // n comes from first, and second is zero-filled or cut to n. With n = 0, at is 10 and the
    // floor makes the length 16.
    return r.length(round8(std::max<size_t>(at, 16)));
}

} // namespace CalvaneBlob
