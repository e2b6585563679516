// Slot summaries for `calvane dump`.
#include "slots.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <cstring>

namespace CalvaneTool {
namespace {

const char *const kSlotNames[] = {
    "record_1", "record_1_name", "record_1_pair_count", "record_1_pairs", "record_2_descriptor", "reserved",
    "reserved", "record_5", "record_6", "record_6_values", "record_7", "record_8", "record_9", "record_10",
    "record_10_tables", "record_10_first_planes", "record_10_extra", "record_13", "record_13_values",
    "record_13_param", "record_14", "record_14_entries", "record_15", "record_15_set", "reserved", "record_15_a",
    "record_15_b", "record_15_c", "record_15_d", "record_16", "record_16_entries", "record_17", "record_17_tail",
    "record_18", "record_18_entries", "record_18_tail", "record_19", "record_19_items", "record_19_points",
    "record_20", "record_20_table", "record_20_points", "geometric_distortion2_wfov", "record_23",
    "record_24_set", "record_21", "record_25", "record_25_table", "record_25_entries", "record_26_params",
    "record_27_set", "record_30_set", "record_29_planes", "lens_shading4x4", "record_31", "record_32",
    "lens_shading_ratio", "record_34", "pipe_curve_wide_first", "pipe_curve_narrow_first", "sensor_decompand",
    "record_37", "cbd", "others", "source"};
static_assert(std::size(kSlotNames) == CMC_SLOT_COUNT, "one name per slot");

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

std::string header_text(const cmc_record_header *h)
{
    return format("record %u v%u, %u bytes", h->id, h->version, h->size);
}

// "byte N of record_X" for a pointer into a kept record.
std::string interior(const void *p, const cmc_record_header *parent)
{
    if (parent == nullptr)
        return "inside a record";
    const auto offset = static_cast<const uint8_t *>(p) - reinterpret_cast<const uint8_t *>(parent);
    return format("byte %td of record %u", offset, parent->id);
}

std::string u16_list(const uint16_t *values, size_t count, size_t limit = 8)
{
    std::string out;
    for (size_t i = 0; i < count && i < limit; ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    if (count > limit)
        out += ", ...";
    return out;
}

std::string describe_record_1(const cmc_t &c)
{
    std::string out = format("\"%s\", %u pairs", c.record_1_name, c.record_1_pair_count);
    for (unsigned i = 0; i < c.record_1_pair_count; ++i)
        out += format("%s %s=\"%s\"", i ? "," : ":", c.record_1_pairs[i].key, c.record_1_pairs[i].value);
    return out;
}

std::string describe_record_2(const cmc_record_2_descriptor *d)
{
    std::string out = format("v%u: w08=%u w10=%u w12=%u colour_pattern=%u w16=%u w18..=", d->header.version,
                             d->w08, d->w10, d->w12, d->colour_pattern, d->w16);
    out += u16_list(d->w18, 8);
    return out + format(" w34=%u", d->w34);
}

std::string describe_record_6(const cmc_t &c)
{
    const auto *r = reinterpret_cast<const uint8_t *>(c.record_6);
    const size_t count = size_t{r[12]} + r[13] + r[14] + r[15];
    return format("%zu values (groups %u/%u/%u/%u): ", count, r[12], r[13], r[14], r[15]) +
           u16_list(c.record_6_values, count);
}

std::string describe_record_25(const cmc_t &c)
{
    const auto *r = reinterpret_cast<const uint8_t *>(c.record_25);
    const unsigned count = static_cast<unsigned>(r[8] | r[9] << 8);
    std::string out = format("%u entries", count);
    for (unsigned i = 0; i < count; ++i) {
        const cmc_record_25_entry &e = c.record_25_entries[i];
        out += format("%s head at byte %td, value %d", i ? ";" : ":", e.head - r, e.value);
    }
    return out;
}

std::string describe_record_26(const cmc_record_26_params *p)
{
    std::string out = format("v%u: w08=%u w12=%u", p->header.version, p->w08, p->w12);
    for (const auto &g : p->group)
        out += format(" [%u %u %.3g %.3g %.3g %.3g]", g.w08, g.w12, g.scale[0], g.scale[1], g.scale[2], g.scale[3]);
    return out;
}

std::string describe_record_29(const cmc_record_29_planes *p)
{
    return format("four planes of %ux%u, first values %u %u %u %u", p->h, p->g, p->plane[0][0], p->plane[1][0],
                  p->plane[2][0], p->plane[3][0]);
}

std::string describe_record_31(const cmc_record_31 *r)
{
    std::string out = format("v%u, %u entries", r->header.version, r->count);
    for (uint32_t i = 0; i < r->count && i < 4; ++i) {
        const cmc_record_31_entry &e = r->entries[i];
        out += format("%s key %u value %.4g gains %.4g %.4g %.4g %.4g", i ? ";" : ":", e.key, e.value, e.gain[0],
                      e.gain[1], e.gain2[0], e.gain2[1]);
    }
    return out;
}

std::string describe_record_34(const cmc_record_34 *r)
{
    std::string out = format("v%u, %u bytes, %u entries", r->header.version, r->header.size, r->count);
    for (uint32_t i = 0; i < r->count; ++i) {
        const cmc_record_34_entry &e = r->entries[i];
        out += format("%s kind %u variant %u, %u items, %u points", i ? ";" : ":", e.kind, e.variant, e.item_count,
                      e.point_count);
        if (e.item_count)
            out += format(" (item 0: %.4g %.4g)", e.items[0].first, e.items[0].second);
        if (e.point_count)
            out += format(" (point 0: %.4g -> %u)", e.points[0].position, e.points[0].value);
        if (e.packed)
            out += format(", packed 0x%016llx", static_cast<unsigned long long>(*e.packed));
    }
    return out;
}

// The kept record an interior slot points into.
const cmc_record_header *parent_of(const cmc_t &c, size_t index)
{
    switch (index) {
    case 9: return c.record_6;
    case 14: case 15: case 16: return c.record_10;
    case 21: return c.record_14;
    case 25: case 26: case 27: case 28: return c.record_15;
    case 30: return c.record_16;
    case 32: return c.record_17;
    case 34: case 35: return c.record_18;
    case 37: case 38: return c.record_19;
    case 40: case 41: return c.record_20;
    case 47: return c.record_25;
    default: return nullptr;
    }
}

std::string describe(const cmc_t &c, size_t index, uintptr_t value)
{
    const void *p = reinterpret_cast<const void *>(value);
    switch (index) {
    case 0: return header_text(c.record_1) + ": " + describe_record_1(c);
    case 1: return "\"" + std::string(c.record_1_name) + "\"";
    case 2: return std::to_string(c.record_1_pair_count);
    case 3: return format("%u pairs", c.record_1_pair_count);
    case 4: return describe_record_2(c.record_2_descriptor);
    case 8: return header_text(c.record_6) + ": " + describe_record_6(c);
    case 18: {
        const auto *r = reinterpret_cast<const uint8_t *>(c.record_13);
        const size_t count = static_cast<size_t>(r[70] | r[71] << 8);
        return format("%zu values: ", count) + u16_list(c.record_13_values, count);
    }
    case 19:
        return format("%d %d %d %d", c.record_13_param.value[0], c.record_13_param.value[1],
                      c.record_13_param.value[2], c.record_13_param.value[3]);
    case 46: return header_text(c.record_25) + ": " + describe_record_25(c);
    case 48: return "entry array (see record_25)";
    case 49: return describe_record_26(c.record_26_params);
    case 52: return describe_record_29(c.record_29_planes);
    case 54: return describe_record_31(c.record_31);
    case 57: return describe_record_34(c.record_34);
    case 63: return format("value %u, %u values", c.others->value, c.others->count);
    case 64: return format("caller's blob, %u bytes", c.source->size);
    default: break;
    }
    if (const cmc_record_header *parent = parent_of(c, index))
        return interior(p, parent);
    switch (index) {
    case 0: case 7: case 8: case 10: case 11: case 12: case 13: case 17: case 20: case 22: case 29: case 31:
    case 33: case 36: case 39: case 43: case 45: case 46: case 55: case 61:
        return header_text(static_cast<const cmc_record_header *>(p));
    default: return "filled";
    }
}

} // namespace

std::vector<uintptr_t> slot_values(const cmc_t &cmc)
{
    std::vector<uintptr_t> values(CMC_SLOT_COUNT);
    std::memcpy(values.data(), &cmc, sizeof cmc);
    return values;
}

const char *slot_name(size_t index) { return index < CMC_SLOT_COUNT ? kSlotNames[index] : "?"; }

std::vector<std::string> describe_slots(const cmc_t &cmc)
{
    std::vector<std::string> lines;
    const std::vector<uintptr_t> values = slot_values(cmc);
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] != 0)
            lines.push_back(std::string(kSlotNames[i]) + ": " + describe(cmc, i, values[i]));
    }
    return lines;
}

} // namespace CalvaneTool
