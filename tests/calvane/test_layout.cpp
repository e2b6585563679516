// The structures are read by layout outside this library: every offset and
// size is pinned here.
#include "support.h"

#include <vo_nvm/vo_nvm.h>
#include <vo_welkob_parser/vo_welkob_parser.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Width of one cmc_t slot. The slot test expects every field to start at a whole multiple of it,
// so with 8-byte pointers the field at index 42 must begin at byte 336.
constexpr size_t P = sizeof(void*);

// clang-format off
#define SLOT(field, index) {#field, offsetof(cmc_t, field), (index)}
// clang-format on

struct SlotCase {
    // Field name as written in SLOT, turned into a string and streamed into the failure message,
    // so a field that moved is reported by name rather than by position.
    const char* name;
    // Offset of the field in cmc_t on the build host, in bytes, taken with offsetof.
    size_t offset;
    // Position the field must hold, counted in pointer-sized slots from the start of cmc_t. The
    // reserved_ fields are listed as well, because removing one would shift every later index.
    size_t index;
};

// Two checks work together here. The total size catches a slot added or removed, and the per-field
// offsets catch a reordering or a field that is not one pointer wide.
TEST(CalvaneLayout, CmcSlotsAreInOrderAndPointerSized)
{
    // Stops the build on a host whose pointers are not 8 bytes. The byte values pinned in the
    // second test, such as a 16-byte cmc_blob with size at 8, are written for that width.
    static_assert(sizeof(void*) == 8, "layouts below assume a 64-bit host");
    // The 65 slots are numbered 0 to 64, which is 520 bytes with P = 8. The last listed field,
    // source, sits at index 64, so nothing may follow it.
    EXPECT_EQ(sizeof(cmc_t), 65 * P);
    // clang-format off
    const SlotCase slots[] = {
        SLOT(record_1, 0), SLOT(record_1_name, 1), SLOT(record_1_pair_count, 2), SLOT(record_1_pairs, 3),
        SLOT(record_2_descriptor, 4), SLOT(reserved_5, 5), SLOT(reserved_6, 6), SLOT(record_5, 7),
        SLOT(record_6, 8), SLOT(record_6_values, 9), SLOT(record_7, 10), SLOT(record_8, 11), SLOT(record_9, 12),
        SLOT(record_10, 13), SLOT(record_10_tables, 14), SLOT(record_10_first_planes, 15),
        SLOT(record_10_extra, 16), SLOT(record_13, 17), SLOT(record_13_values, 18), SLOT(record_13_param, 19),
        SLOT(record_14, 20), SLOT(record_14_entries, 21), SLOT(record_15, 22), SLOT(record_15_set, 23),
        SLOT(reserved_24, 24), SLOT(record_15_a, 25), SLOT(record_15_b, 26), SLOT(record_15_c, 27),
        SLOT(record_15_d, 28), SLOT(record_16, 29), SLOT(record_16_entries, 30), SLOT(record_17, 31),
        SLOT(record_17_tail, 32), SLOT(record_18, 33), SLOT(record_18_entries, 34), SLOT(record_18_tail, 35),
        SLOT(record_19, 36), SLOT(record_19_items, 37), SLOT(record_19_points, 38), SLOT(record_20, 39),
        SLOT(record_20_table, 40), SLOT(record_20_points, 41), SLOT(geometric_distortion2_wfov, 42),
        SLOT(record_23, 43), SLOT(record_24_set, 44), SLOT(record_21, 45), SLOT(record_25, 46),
        SLOT(record_25_table, 47), SLOT(record_25_entries, 48), SLOT(record_26_params, 49),
        SLOT(record_27_set, 50), SLOT(record_30_set, 51), SLOT(record_29_planes, 52), SLOT(lens_shading4x4, 53),
        SLOT(record_31, 54), SLOT(record_32, 55), SLOT(lens_shading_ratio, 56), SLOT(record_34, 57),
        SLOT(pipe_curve_wide_first, 58), SLOT(pipe_curve_narrow_first, 59), SLOT(sensor_decompand, 60),
        SLOT(record_37, 61), SLOT(cbd, 62), SLOT(others, 63), SLOT(source, 64)};
    // Each expected offset is index × P; for example, record_10_tables at index 14 must sit at
    // byte 14 × 8 = 112. EXPECT rather than ASSERT lets every misplaced field be reported in one
    // run.
    for (const SlotCase &s : slots)
        EXPECT_EQ(s.offset, s.index * P) << s.name;
    // Besides its slot offset at index 19, the cmc_record_13_param type itself must be exactly one
    // pointer wide.
    EXPECT_EQ(sizeof(cmc_record_13_param), P);
}

// One row of the byte-layout table. The same shape serves field offsets (FIELD) and whole-type
// sizes (SIZE), so one loop checks both kinds.
struct FieldCase {
    // Label built by the macro, "type.field" or "sizeof type", printed when the two values differ.
    const char *name;
    // The offsetof or sizeof value as the compiler lays the type out on this host.
    size_t actual;
    // Byte value the readers outside the library rely on. For instance, cmc_record_header has
    // version at 4, flags at 5 and id at 6, so the first two must each be a single byte.
    size_t expected;
};

// clang-format off
#define FIELD(type, field, expected) {#type "." #field, offsetof(type, field), (expected)}
// clang-format on
// clang-format off
#define SIZE(type, expected) {"sizeof " #type, sizeof(type), (expected)}
// clang-format on

TEST(CalvaneLayout, RecordStructuresMatchTheirByteLayouts)
{
    // clang-format off
    const FieldCase cases[] = {
        SIZE(cmc_blob, 16), FIELD(cmc_blob, size, 8),
        SIZE(cmc_record_header, 8), FIELD(cmc_record_header, version, 4), FIELD(cmc_record_header, flags, 5),
        FIELD(cmc_record_header, id, 6),
        SIZE(cmc_record_1_pair, 16),
        SIZE(cmc_record_2_descriptor, 36), FIELD(cmc_record_2_descriptor, w12, 12),
        FIELD(cmc_record_2_descriptor, colour_pattern, 14), FIELD(cmc_record_2_descriptor, w16, 16),
        FIELD(cmc_record_2_descriptor, w34, 34),
        SIZE(cmc_record_25_entry, 56), FIELD(cmc_record_25_entry, block_a, 8), FIELD(cmc_record_25_entry, block_b, 24),
        FIELD(cmc_record_25_entry, value, 40), FIELD(cmc_record_25_entry, elements, 48),
        SIZE(cmc_record_26_params, 64), FIELD(cmc_record_26_params, group, 16),
        SIZE(cmc_record_26_group, 24),
        SIZE(cmc_record_29_planes, 56), FIELD(cmc_record_29_planes, h, 12), FIELD(cmc_record_29_planes, g, 14),
        FIELD(cmc_record_29_planes, plane, 24),
        SIZE(cmc_record_31, 24), FIELD(cmc_record_31, count, 8), FIELD(cmc_record_31, entries, 16),
        SIZE(cmc_record_31_entry, 72), FIELD(cmc_record_31_entry, value, 4), FIELD(cmc_record_31_entry, gain, 8),
        FIELD(cmc_record_31_entry, gain2, 24),
        SIZE(cmc_record_34, 32), FIELD(cmc_record_34, count, 8), FIELD(cmc_record_34, entries, 16),
        SIZE(cmc_record_34_entry, 40), FIELD(cmc_record_34_entry, item_count, 8),
        FIELD(cmc_record_34_entry, point_count, 12), FIELD(cmc_record_34_entry, items, 16),
        FIELD(cmc_record_34_entry, points, 24), FIELD(cmc_record_34_entry, packed, 32),
        SIZE(cmc_record_34_item, 32), FIELD(cmc_record_34_item, block_a, 8), FIELD(cmc_record_34_item, value, 16),
        FIELD(cmc_record_34_item, block_b, 24),
        SIZE(cmc_record_34_point, 8),
        SIZE(cmc_others, 136), FIELD(cmc_others, count, 4), FIELD(cmc_others, values, 8),
        // Lens shading.
        SIZE(cmc_lens_shading4x4, 40), FIELD(cmc_lens_shading4x4, plane_map, 8),
        FIELD(cmc_lens_shading4x4, table_count, 24), FIELD(cmc_lens_shading4x4, width, 26),
        FIELD(cmc_lens_shading4x4, height, 28), FIELD(cmc_lens_shading4x4, entries, 32),
        SIZE(cmc_lens_shading_ratio, 40), FIELD(cmc_lens_shading_ratio, entries, 32),
        SIZE(cmc_lens_shading_entry, 152), FIELD(cmc_lens_shading_entry, value_d, 16),
        FIELD(cmc_lens_shading_entry, precision, 20), FIELD(cmc_lens_shading_entry, plane, 24),
        SIZE(cmc_lens_shading_ratio_entry, 160), FIELD(cmc_lens_shading_ratio_entry, plane, 24),
        FIELD(cmc_lens_shading_ratio_entry, module_table, 152),
        // Compound sections.
        SIZE(cmc_record_15_set, 16), FIELD(cmc_record_15_set, items, 8),
        SIZE(cmc_record_15_item, 32), FIELD(cmc_record_15_item, w08, 8), FIELD(cmc_record_15_item, array_2, 24),
        SIZE(cmc_geometric_distortion2_wfov, 1104), FIELD(cmc_geometric_distortion2_wfov, entry_count, 12),
        FIELD(cmc_geometric_distortion2_wfov, w_v101, 16), FIELD(cmc_geometric_distortion2_wfov, block_count, 20),
        FIELD(cmc_geometric_distortion2_wfov, last_block, 24), FIELD(cmc_geometric_distortion2_wfov, entries, 1064),
        FIELD(cmc_geometric_distortion2_wfov, blocks, 1072), FIELD(cmc_geometric_distortion2_wfov, f_v102, 1080),
        FIELD(cmc_geometric_distortion2_wfov, item_count, 1084), FIELD(cmc_geometric_distortion2_wfov, items, 1088),
        FIELD(cmc_geometric_distortion2_wfov, item_tail, 1096),
        SIZE(cmc_distortion_block, 1040), FIELD(cmc_distortion_block, tail, 1024),
        SIZE(cmc_distortion_entry, 24), FIELD(cmc_distortion_entry, plane_a, 8),
        SIZE(cmc_distortion_item, 24), FIELD(cmc_distortion_item, count, 12), FIELD(cmc_distortion_item, values, 16),
        SIZE(cmc_record_24_set, 24), FIELD(cmc_record_24_set, count, 14), FIELD(cmc_record_24_set, items, 16),
        SIZE(cmc_record_24_item, 24), FIELD(cmc_record_24_item, values, 16),
        SIZE(cmc_record_27_set, 24), FIELD(cmc_record_27_set, entries, 8), FIELD(cmc_record_27_set, tail, 16),
        SIZE(cmc_record_27_entry, 16),
        SIZE(cmc_record_30_set, 56), FIELD(cmc_record_30_set, item_count, 16), FIELD(cmc_record_30_set, grid_width, 22),
        FIELD(cmc_record_30_set, block_columns, 28), FIELD(cmc_record_30_set, items, 32),
        FIELD(cmc_record_30_set, grid, 40), FIELD(cmc_record_30_set, block, 48),
        SIZE(cmc_pipe_curve, 48), FIELD(cmc_pipe_curve, w08, 8), FIELD(cmc_pipe_curve, value, 12),
        FIELD(cmc_pipe_curve, count, 16), FIELD(cmc_pipe_curve, array, 24),
        SIZE(cmc_sensor_decompand, 32), FIELD(cmc_sensor_decompand, w09, 10), FIELD(cmc_sensor_decompand, w11, 12),
        FIELD(cmc_sensor_decompand, count, 14), FIELD(cmc_sensor_decompand, output, 24),
        SIZE(cmc_cbd, 32), FIELD(cmc_cbd, count, 9), FIELD(cmc_cbd, first, 16), FIELD(cmc_cbd, second, 24),
        // What libcalvane relies on in the module-memory data.
        FIELD(nvm_data, lsc_table_count, 40), FIELD(nvm_data, lsc_width, 64), FIELD(nvm_data, lsc_height, 65),
        FIELD(nvm_data, lsc_tables, 72), FIELD(nvm_data, grid_present, 112), FIELD(nvm_data, grid, 120),
        SIZE(vo_nvm_lsc_table, 40), FIELD(vo_nvm_lsc_table, channel, 8),
        FIELD(vo_nvm_grid, width, 16), FIELD(vo_nvm_grid, height, 17), FIELD(vo_nvm_grid, shift, 18),
        FIELD(vo_nvm_grid, values, 24),
        // The tagged-record reader builds the same in-memory forms.
        SIZE(vo_welkob_record31, 24), FIELD(vo_welkob_record31, entries, 16),
        SIZE(vo_welkob_record31_entry, 72), FIELD(vo_welkob_record31_entry, gain2, 24),
        SIZE(vo_welkob_record34, 32), FIELD(vo_welkob_record34, entries, 16),
        SIZE(vo_welkob_record34_entry, 40), FIELD(vo_welkob_record34_entry, packed, 32),
        SIZE(vo_welkob_record34_item, 32), FIELD(vo_welkob_record34_item, value, 16),
    };
    // clang-format on
    // clang-format on
    for (const FieldCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

} // namespace
