// Lens-shading and compound records, written from readable values. Each
// builder writes the record exactly as its format says, padded to 8 bytes;
// tests cut or patch the result (Record::length, Record::u16) to make short
// or lying forms.
#pragma once

#include "blob_builder.h"

#include <array>
#include <cstdint>
#include <vector>

namespace CalvaneBlob {

// --- Lens shading -------------------------------------------------------------

// 4 x 4 cells, row-major: the plane index serving each cell, or -1.
using PlaneMap = std::array<int8_t, 16>;
using Plane = std::vector<uint16_t>; // w*h samples, row-major

// One light source of record 28 or 33. planes holds planes 0 to k (k: the
// largest index of the map), each w*h samples.
struct LscTable {
    uint32_t id = 0;           // a u16 in record 33
    uint16_t module_table = 0; // record 33 only: 0-based as stored
    float value[4] = {};
    uint16_t integer_bits = 4;
    std::vector<Plane> planes;
};
Record record28(const PlaneMap& map, uint16_t width, uint16_t height, const std::vector<LscTable>& tables);
Record record33(const PlaneMap& map, uint16_t width, uint16_t height, const std::vector<LscTable>& tables);

// One table of record 10 or 11 (2 x 2 pattern, four planes).
struct LegacyTable {
    uint16_t id = 0;
    uint16_t module_table = 1; // record 11 only: 1-based as stored
    uint16_t c = 0, d = 0;
    uint16_t a = 0, b = 0; // the pair after the tables, version 101 on
    std::array<Plane, 4> planes;
};
Record record10(uint16_t width, uint16_t height, const std::vector<LegacyTable>& tables, uint8_t version = 101);
Record record11(uint16_t width, uint16_t height, const std::vector<LegacyTable>& tables, uint8_t version = 101);

// A plane of w*h samples that falls off from the centre like a lens
// shading gain: base in the middle, base * (1 + rise) in the corners.
Plane radial_plane(uint16_t width, uint16_t height, uint16_t base, float rise);

// --- Compound sections ----------------------------------------------------------

// Record 15: arrays a, b, c (m elements each), d (o elements), then,
// when with_list, the entry count and the entries.
struct R15Entry {
    uint64_t head = 0;
    uint16_t w08 = 0;
    std::vector<uint16_t> array_1, array_2; // k values each (array_1's size)
};
Record record15(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, const std::vector<uint64_t>& c,
                const std::vector<uint64_t>& d, const std::vector<R15Entry>& entries, bool with_list = true);

// Record 22.
struct DistortionEntry {
    uint16_t tag = 0;
    std::vector<uint32_t> plane_a, plane_b; // w*h each
};
struct DistortionItem {
    float w00 = 0, w04 = 0;
    uint32_t w08 = 0;
    std::vector<uint32_t> values;
};
using DistortionBlock = std::array<uint32_t, 260>; // 128 pairs, then four u32
struct Distortion {
    uint32_t w08 = 0;
    int16_t width = 0, height = 0;
    uint32_t w16 = 0;
    std::vector<DistortionEntry> entries;
    int32_t w_v101 = 0;                  // version 101 on
    std::vector<DistortionBlock> blocks; // g blocks, version 101 on
    DistortionBlock last_block{};        // version 101 on
    float f_v102 = 0;                    // version 102 on
    std::vector<DistortionItem> items;   // version 102 on
    std::vector<uint8_t> item_tail;      // 24 bytes per item, version 102 on
};
Record record22(const Distortion& d, uint8_t version);

// Record 24: items of a 16-byte head (tag at 0, k at 2, w08 at 8) and k
// values.
struct R24Item {
    uint16_t tag = 0;
    uint64_t w08 = 0;
    std::vector<uint32_t> values;
};
Record record24(uint16_t w08, uint16_t w10, uint16_t w12, const std::vector<R24Item>& items);

// Record 27: entries of a 20-byte head and planes * d28 * d30 samples;
// version 101 on, one 16-byte tail element per entry.
struct R27Entry {
    uint64_t head_a = 0, head_b = 0;
    uint32_t head_w16 = 0;
    std::vector<uint16_t> samples;
};
Record record27(uint16_t planes, uint16_t d28, uint16_t d30, const std::vector<R27Entry>& entries,
                uint8_t version = 101);

// Record 30. grid (gw*gh values) is written as u16 up to version 100, i32
// for 101, and not at all from 102 on.
struct R30 {
    uint16_t w08[4] = {};
    std::vector<std::array<uint8_t, 6>> items;
    uint16_t w18 = 0, w20 = 0;
    uint16_t grid_width = 0, grid_height = 0;
    std::vector<int32_t> grid;
    uint16_t block_rows = 0, block_columns = 0;
    std::vector<uint32_t> block;
};
Record record30(const R30& s, uint8_t version);

// Record 35: P (e+1 u32), Q (e+1 u16), R (e u16), S (e u32).
struct PipeCurve {
    uint8_t w08 = 0;
    float value = 0;
    std::vector<uint32_t> p;
    std::vector<uint16_t> q, r;
    std::vector<uint32_t> s;
};
Record record35(const PipeCurve& c);

// Record 36: c u16 inputs, then c u32 outputs.
Record record36(uint8_t w08, int16_t w09, int16_t w11, const std::vector<uint16_t>& input,
                const std::vector<uint32_t>& output);

// Record 38: two arrays of n u32 values.
Record record38(uint8_t w08, const std::vector<uint32_t>& first, const std::vector<uint32_t>& second);

} // namespace CalvaneBlob
