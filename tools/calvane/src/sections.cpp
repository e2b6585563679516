// Summaries of the lens-shading and compound sections for `calvane dump`.
#include "sections.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <type_traits>

namespace CalvaneTool {
namespace {

// Formats into a 512-byte buffer; vsnprintf cuts longer text and still terminates it, so a summary
// is at most 511 characters. The attribute lets the compiler check the arguments against fmt.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// Turns a cmc_t member's byte offset into its slot index, each slot being one pointer wide; on a
// 64-bit build offset 24 is slot 3. Being constexpr, it can label the case arms of
// describe_section.
constexpr size_t slot(size_t offset) { return offset / sizeof(void*); }

// Reads a little-endian 16-bit field byte by byte, so neither alignment nor host byte order
// matters; bytes 0x34 0x12 give 0x1234.
uint16_t u16_at(const void* record, size_t offset)
{
    const auto* p = static_cast<const uint8_t*>(record) + offset;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// "n1, n2, n3" for up to limit values.
template <typename T, typename F> std::string list(const T* items, size_t count, F value, size_t limit = 6)
{
    std::string out;
    for (size_t i = 0; i < count && i < limit; ++i)
        out += (i ? ", " : "") + std::to_string(value(items[i]));
    // Marks values beyond the limit: eight values with the default limit of six print six numbers
    // and then ", ...".
    if (count > limit)
        out += ", ...";
    return out;
}

// Cells of the map that have a plane, and the number of planes they name.
int plane_cells(const int8_t* map)
{
    // The map is the 16 cells of a 4 x 4 colour grid, row by row; a negative cell has no plane.
    return static_cast<int>(std::count_if(map, map + 16, [](int8_t cell) { return cell >= 0; }));
}
// Takes the highest plane number plus one, so a map whose largest cell is 3 names 4 planes, and a
// map of all -1 gives 0.
int plane_count(const int8_t* map) { return *std::max_element(map, map + 16) + 1; }

// Serves both lens-shading section types, which share every field read here; the precision comes
// from the first table only and is left out when there are no tables, since entries[0] would not
// exist.
template <typename Section> std::string describe_lens_shading(const Section* s)
{
    std::string out =
        format("record %u v%u: %u tables of %ux%u, %d planes over %d colour cells", s->header.id, s->header.version,
               s->table_count, s->width, s->height, plane_count(s->plane_map), plane_cells(s->plane_map));
    if (s->table_count != 0)
        out += format(", precision %d", s->entries[0].precision);
    return out;
}

std::string describe_distortion(const cmc_geometric_distortion2_wfov* d)
{
    std::string out = format("grids of %dx%d for %u tags", d->width, d->height, d->entry_count);
    if (d->entry_count != 0)
        out += " (" + list(d->entries, d->entry_count, [](const cmc_distortion_entry& e) { return e.tag; }) + ")";
    out += format(", %d blocks, %d items", d->block_count, d->item_count);
    if (d->item_count != 0)
        out +=
            " of " +
            list(d->items, static_cast<size_t>(d->item_count), [](const cmc_distortion_item& i) { return i.count; }) +
            " values";
    return out;
}

std::string describe_record_30(const cmc_record_30_set* s)
{
    // item_count shows as 0 when there is no items array. The centre cell is row height/2, column
    // width/2: for a 5x3 grid, index 1*5+2 = 7.
    std::string out = format("%u items, grid %ux%u", s->items ? s->item_count : 0, s->grid_width, s->grid_height);
    if (s->grid == nullptr)
        out += " (none)";
    else if (s->grid_width != 0 && s->grid_height != 0)
        out += format(" (centre %d)", s->grid[(s->grid_height / 2) * s->grid_width + s->grid_width / 2]);
    return out + format(", block %ux%u%s", s->block_rows, s->block_columns, s->block ? "" : " (none)");
}

// The structure stores one less than the number of points; the three array lengths follow from it
// in an order set by wide_first, so count 16 gives "17 points" and "P 17, Q 17, R 16". The inner
// format's temporary lives until the outer format returns, so its c_str stays valid.
std::string describe_curve(const cmc_pipe_curve* c, bool wide_first)
{
    const unsigned e = c->count;
    return format("%u points, value %.4g: %s", e + 1, c->value,
                  wide_first ? format("P %u, Q %u, R %u", e + 1, e + 1, e).c_str()
                             : format("Q %u, P %u, S %u", e + 1, e + 1, e).c_str());
}

} // namespace

// Each case is a slot index computed from offsetof at compile time, and each arm dereferences its
// slot, so callers pass only indices of non-null slots, as describe_slots does. An empty result
// tells the caller to summarise the slot itself.
std::string describe_section(const cmc_t& c, size_t index)
{
    switch (index) {
    case slot(offsetof(cmc_t, lens_shading4x4)): return describe_lens_shading(c.lens_shading4x4);
    case slot(offsetof(cmc_t, lens_shading_ratio)): {
        const cmc_lens_shading_ratio* r = c.lens_shading_ratio;
        std::string out = describe_lens_shading(r);
        // Module table numbers exist only on ratio entries, hence this extra after the shared
        // summary.
        if (r->table_count != 0)
            out += ", module tables " + list(r->entries, r->table_count,
                                             [](const cmc_lens_shading_ratio_entry& e) { return e.module_table; });
        return out;
    }
    case slot(offsetof(cmc_t, record_10)):
        // Reads the table count and size straight from byte offsets 10, 12 and 14 of the raw
        // record.
        return format("record 10 v%u, %u bytes: %u legacy tables of %ux%u", c.record_10->version, c.record_10->size,
                      u16_at(c.record_10, 10), u16_at(c.record_10, 12), u16_at(c.record_10, 14));
    case slot(offsetof(cmc_t, record_15)):
        return format("record 15 v%u, %u bytes: arrays of %u, %u, %u and %u elements", c.record_15->version,
                      c.record_15->size, u16_at(c.record_15, 8), u16_at(c.record_15, 8), u16_at(c.record_15, 8),
                      u16_at(c.record_15, 10));
    case slot(offsetof(cmc_t, record_15_set)): {
        const cmc_record_15_set* s = c.record_15_set;
        // Each item's value-pair count is the upper 16 bits of its w08.
        return format("%u entries", s->count) +
               (s->count ? " of " + list(s->items, s->count, [](const cmc_record_15_item& i) { return i.w08 >> 16; }) +
                               " value pairs"
                         : "");
    }
    case slot(offsetof(cmc_t, geometric_distortion2_wfov)): return describe_distortion(c.geometric_distortion2_wfov);
    case slot(offsetof(cmc_t, record_24_set)): {
        const cmc_record_24_set* s = c.record_24_set;
        // Each item's count is bytes 2 and 3 of its head, read little-endian.
        return format("%u items", s->count) +
               (s->count ? " of " +
                               list(s->items, s->count,
                                    [](const cmc_record_24_item& i) { return i.head[2] | i.head[3] << 8; }) +
                               " values"
                         : "");
    }
    case slot(offsetof(cmc_t, record_27_set)): {
        const cmc_record_27_set* s = c.record_27_set;
        // The entry count sits at byte 24 and the plane count at 26; samples per plane multiply
        // the words at 28 and 30, so 16 and 12 give 192.
        const uint16_t count = u16_at(s->record, 24), planes = u16_at(s->record, 26);
        return format("record 27 v%u: %u entries of %u planes of %u samples%s", s->record->version, count, planes,
                      u16_at(s->record, 28) * u16_at(s->record, 30), s->tail ? ", with tail" : "");
    }
    case slot(offsetof(cmc_t, record_30_set)): return describe_record_30(c.record_30_set);
    case slot(offsetof(cmc_t, pipe_curve_wide_first)): return describe_curve(c.pipe_curve_wide_first, true);
    case slot(offsetof(cmc_t, pipe_curve_narrow_first)): return describe_curve(c.pipe_curve_narrow_first, false);
    case slot(offsetof(cmc_t, sensor_decompand)): {
        const cmc_sensor_decompand* d = c.sensor_decompand;
        return format("%u points", d->count) +
               (d->count ? ": " + list(d->input, d->count, [](uint16_t v) { return v; }) + " -> " +
                               list(d->output, d->count, [](uint32_t v) { return v; })
                         : "");
    }
    case slot(offsetof(cmc_t, cbd)): return format("two arrays of %u values", c.cbd->count);
    default: return {};
    }
}

// Numbers planes as --plane does: table, then row, then column, leaving out cells whose map entry
// is negative. With cells (0,0), (0,1), (1,0) and (1,1) mapped and two tables, there are 8 planes
// and table 1's cell (0,0) is number 4. An absent section gives an empty list.
std::vector<PlaneRef> lens_shading_planes(const cmc_t& c, bool ratio)
{
    std::vector<PlaneRef> planes;
    auto collect = [&](const auto* s, const char* name) {
        if (s == nullptr)
            return;
        for (unsigned t = 0; t < s->table_count; ++t) {
            for (int r = 0; r < 4; ++r) {
                for (int col = 0; col < 4; ++col) {
                    const uint16_t* samples = s->entries[t].plane[r][col];
                    if (s->plane_map[4 * r + col] >= 0)
                        planes.push_back({name, t, r, col, s->entries[t].precision, s->width, s->height, samples});
                }
            }
        }
    };
    if (ratio)
        collect(c.lens_shading_ratio, "lens_shading_ratio");
    else
        collect(c.lens_shading4x4, "lens_shading4x4");
    return planes;
}

namespace {

template <typename Section>
void add_details(std::vector<std::string>& lines, const Section* s, const char* name, bool ratio, const cmc_t& c)
{
    if (s == nullptr)
        return;
    lines.push_back(format("%s: %u tables of %ux%u; plane map (plane per colour cell, - none):", name, s->table_count,
                           s->width, s->height));
    for (int r = 0; r < 4; ++r) {
        std::string row = "   ";
        for (int col = 0; col < 4; ++col) {
            const int cell = s->plane_map[4 * r + col];
            row += cell >= 0 ? format(" %3d", cell) : "   -";
        }
        lines.push_back(row);
    }
    // Walks this section's planes once, in step with the tables: planes come grouped by table, so
    // next stops at the first plane of the following table and first..next-1 are this table's
    // plane numbers.
    const std::vector<PlaneRef> planes = lens_shading_planes(c, ratio);
    size_t next = 0;
    for (unsigned t = 0; t < s->table_count; ++t) {
        const auto& e = s->entries[t];
        std::string line = format("  table %u: id %u, values %.4g %.4g %.4g %.4g, precision %d", t, e.id, e.value_a,
                                  e.value_b, e.value_c, e.value_d, e.precision);
        // Compiled only for ratio sections, the only entry type with module_table.
        if constexpr (std::is_same_v<Section, cmc_lens_shading_ratio>)
            line += format(", module table %d", e.module_table);
        size_t first = next;
        uint16_t lo = UINT16_MAX, hi = 0;
        for (; next < planes.size() && planes[next].table == t; ++next) {
            const PlaneRef& p = planes[next];
            // Planes without samples add nothing; if no plane of the table had any, lo stays above
            // hi and the check below prints the range as 0..0.
            for (size_t i = 0; p.samples != nullptr && i < size_t{p.width} * p.height; ++i) {
                lo = std::min(lo, p.samples[i]);
                hi = std::max(hi, p.samples[i]);
            }
        }
        if (next > first)
            line += format(", planes %s%zu-%zu, samples %u..%u", ratio ? "ratio:" : "", first, next - 1,
                           lo <= hi ? lo : 0, hi);
        lines.push_back(line);
    }
}

} // namespace

// Lens-shading tables come first, then ratios; an absent section adds no lines.
std::vector<std::string> section_details(const cmc_t& c)
{
    std::vector<std::string> lines;
    add_details(lines, c.lens_shading4x4, "lens_shading4x4", false, c);
    add_details(lines, c.lens_shading_ratio, "lens_shading_ratio", true, c);
    return lines;
}

} // namespace CalvaneTool
