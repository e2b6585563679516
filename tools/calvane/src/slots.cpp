// Slot summaries for `calvane dump`.
#include "slots.h"

#include "sections.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace CalvaneTool {
namespace {

// Expands the library's CMC_SLOTS list once per slot, so slot_X equals the index of slot X in
// cmc_t; slot_none comes after the last, equals the slot count, and so is never a real index.
enum Slot : size_t {
#define CALVANE_TOOL_SLOT_INDEX(type, name, holds, within, what) slot_##name,
    CMC_SLOTS(CALVANE_TOOL_SLOT_INDEX)
#undef CALVANE_TOOL_SLOT_INDEX
        slot_none // the `within` of a slot that is not inside a record
};

// What a slot points at, as the slot list says.
enum class Holds { record, inside, data, value, reserved };

// One row per slot: name and what come straight from the slot list, holds says how describe treats
// the value, and within is the record slot an inside slot points into, or slot_none.
struct SlotInfo {
    const char* name;
    const char* what;
    Holds holds;
    Slot within;
};

// Made from the library's slot list, so names, order and what each slot
// holds cannot drift from it.
constexpr SlotInfo kSlots[] = {
// clang-format off
#define CALVANE_TOOL_SLOT_INFO(type, name, holds, within, what) {#name, what, Holds::holds, slot_##within},
    // clang-format on
    CMC_SLOTS(CALVANE_TOOL_SLOT_INFO)
#undef CALVANE_TOOL_SLOT_INFO
};
// Fails the build when the table's length differs from CMC_SLOT_COUNT, which slot_values and
// slot_name both index by.
static_assert(std::size(kSlots) == CMC_SLOT_COUNT, "one entry per slot");

// A slot inside a record names the slot of that record, and only such a
// slot names one.
constexpr bool within_is_a_record()
{
    // Runs at compile time; checking both ways keeps parent_of from following slot_none or a slot
    // that does not hold a record header.
    for (const SlotInfo& slot : kSlots) {
        const bool inside = slot.holds == Holds::inside;
        if (inside != (slot.within != slot_none))
            return false;
        if (inside && kSlots[slot.within].holds != Holds::record)
            return false;
    }
    return true;
}
static_assert(within_is_a_record(), "an inside slot's `within` is a record slot; no other slot has one");

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Longer summaries are cut at 511 characters by vsnprintf.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

std::string header_text(const cmc_record_header* h)
{
    return format("record %u v%u, %u bytes", h->id, h->version, h->size);
}

// "byte N of record_X" for a pointer into a kept record.
std::string interior(const void* p, const cmc_record_header* parent)
{
    // A null parent means its record slot is empty, so no offset can be given.
    if (parent == nullptr)
        return "inside a record";
    // Offset in bytes from the record's header: a pointer 40 bytes past record 6 prints "byte 40
    // of record 6".
    const auto offset = static_cast<const uint8_t*>(p) - reinterpret_cast<const uint8_t*>(parent);
    return format("byte %td of record %u", offset, parent->id);
}

// Prints at most limit values, then ", ..." when there are more.
std::string u16_list(const uint16_t* values, size_t count, size_t limit = 8)
{
    std::string out;
    for (size_t i = 0; i < count && i < limit; ++i)
        out += (i ? ", " : "") + std::to_string(values[i]);
    if (count > limit)
        out += ", ...";
    return out;
}

std::string describe_record_1(const cmc_t& c)
{
    std::string out = format("\"%s\", %u pairs", c.record_1_name, c.record_1_pair_count);
    // The first pair follows a colon, later ones a comma: name "x" with pairs a=1, b=2 gives "x",
    // 2 pairs: a="1", b="2".
    for (unsigned i = 0; i < c.record_1_pair_count; ++i)
        out += format("%s %s=\"%s\"", i ? "," : ":", c.record_1_pairs[i].key, c.record_1_pairs[i].value);
    return out;
}

std::string describe_record_2(const cmc_record_2_descriptor* d)
{
    std::string out = format("v%u: w08=%u w10=%u w12=%u colour_pattern=%u w16=%u w18..=", d->header.version, d->w08,
                             d->w10, d->w12, d->colour_pattern, d->w16);
    out += u16_list(d->w18, 8);
    return out + format(" w34=%u", d->w34);
}

std::string describe_record_6(const cmc_t& c)
{
    const auto* r = reinterpret_cast<const uint8_t*>(c.record_6);
    // Bytes 12 to 15 of the record hold four group sizes; their sum is the value count, so 4, 4, 2
    // and 0 give 10 values.
    const size_t count = size_t{r[12]} + r[13] + r[14] + r[15];
    return format("%zu values (groups %u/%u/%u/%u): ", count, r[12], r[13], r[14], r[15]) +
           u16_list(c.record_6_values, count);
}

std::string describe_record_25(const cmc_t& c)
{
    const auto* r = reinterpret_cast<const uint8_t*>(c.record_25);
    // The entry count is the little-endian word at bytes 8 and 9, and each head is shown as its
    // offset from the start of the record.
    const unsigned count = static_cast<unsigned>(r[8] | r[9] << 8);
    std::string out = format("%u entries", count);
    for (unsigned i = 0; i < count; ++i) {
        const cmc_record_25_entry& e = c.record_25_entries[i];
        out += format("%s head at byte %td, value %d", i ? ";" : ":", e.head - r, e.value);
    }
    return out;
}

std::string describe_record_26(const cmc_record_26_params* p)
{
    std::string out = format("v%u: w08=%u w12=%u", p->header.version, p->w08, p->w12);
    for (const auto& g : p->group)
        out += format(" [%u %u %.3g %.3g %.3g %.3g]", g.w08, g.w12, g.scale[0], g.scale[1], g.scale[2], g.scale[3]);
    return out;
}

std::string describe_record_29(const cmc_record_29_planes* p)
{
    return format("four planes of %ux%u, first values %u %u %u %u", p->h, p->g, p->plane[0][0], p->plane[1][0],
                  p->plane[2][0], p->plane[3][0]);
}

std::string describe_record_31(const cmc_record_31* r)
{
    std::string out = format("v%u, %u entries", r->header.version, r->count);
    // Only the first four entries are listed; the count in front shows how many there are.
    for (uint32_t i = 0; i < r->count && i < 4; ++i) {
        const cmc_record_31_entry& e = r->entries[i];
        out += format("%s key %u value %.4g gains %.4g %.4g %.4g %.4g", i ? ";" : ":", e.key, e.value, e.gain[0],
                      e.gain[1], e.gain2[0], e.gain2[1]);
    }
    return out;
}

std::string describe_record_34(const cmc_record_34* r)
{
    std::string out = format("v%u, %u bytes, %u entries", r->header.version, r->header.size, r->count);
    for (uint32_t i = 0; i < r->count; ++i) {
        const cmc_record_34_entry& e = r->entries[i];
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

uintptr_t slot_value(const cmc_t& c, size_t index)
{
    uintptr_t value = 0;
    // Copies the pointer-sized word at index times its size from the structure's start, reading
    // the slot without naming its typed member.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&c) + index * sizeof value, sizeof value);
    return value;
}

// The kept record an inside slot points into.
const cmc_record_header* parent_of(const cmc_t& c, size_t index)
{
    if (kSlots[index].holds != Holds::inside)
        return nullptr;
    // Reads the record slot named by within; when that slot is zero the result is null.
    return reinterpret_cast<const cmc_record_header*>(slot_value(c, kSlots[index].within));
}

std::string describe(const cmc_t& c, size_t index, uintptr_t value)
{
    const void* p = reinterpret_cast<const void*>(value);
    // Sections with a summary of their own come first, then slots with a known layout, then, by
    // holds, an offset into the parent record or a record header; anything else is just "filled".
    if (std::string section = describe_section(c, index); !section.empty())
        return section;
    switch (index) {
    case slot_record_1: return header_text(c.record_1) + ": " + describe_record_1(c);
    case slot_record_1_name: return "\"" + std::string(c.record_1_name) + "\"";
    case slot_record_1_pair_count: return std::to_string(c.record_1_pair_count);
    case slot_record_1_pairs: return format("%u pairs", c.record_1_pair_count);
    case slot_record_2_descriptor: return describe_record_2(c.record_2_descriptor);
    case slot_record_6: return header_text(c.record_6) + ": " + describe_record_6(c);
    case slot_record_13_values: {
        const auto* r = reinterpret_cast<const uint8_t*>(c.record_13);
        // The count comes from bytes 70 and 71 of record_13, not from the values slot itself.
        const size_t count = static_cast<size_t>(r[70] | r[71] << 8);
        return format("%zu values: ", count) + u16_list(c.record_13_values, count);
    }
    case slot_record_13_param:
        return format("%d %d %d %d", c.record_13_param.value[0], c.record_13_param.value[1], c.record_13_param.value[2],
                      c.record_13_param.value[3]);
    case slot_record_25: return header_text(c.record_25) + ": " + describe_record_25(c);
    case slot_record_25_entries: {
        const auto* r = reinterpret_cast<const uint8_t*>(c.record_25);
        return format("%u elements", static_cast<unsigned>(r[8] | r[9] << 8));
    }
    case slot_record_26_params: return describe_record_26(c.record_26_params);
    case slot_record_29_planes: return describe_record_29(c.record_29_planes);
    case slot_record_31: return describe_record_31(c.record_31);
    case slot_record_34: return describe_record_34(c.record_34);
    case slot_others: return format("value %u, %u values", c.others->value, c.others->count);
    case slot_source: return format("caller's blob, %u bytes", c.source->size);
    default: break;
    }
    if (const cmc_record_header* parent = parent_of(c, index))
        return interior(p, parent);
    if (kSlots[index].holds == Holds::record)
        return header_text(static_cast<const cmc_record_header*>(p));
    return "filled";
}

} // namespace

std::vector<uintptr_t> slot_values(const cmc_t& cmc)
{
    // Copies the whole structure into CMC_SLOT_COUNT words in slot order; comparing two such
    // vectors shows which slots changed, as replay_records does.
    std::vector<uintptr_t> values(CMC_SLOT_COUNT);
    std::memcpy(values.data(), &cmc, sizeof cmc);
    return values;
}

// An index past the last slot gives "?".
const char* slot_name(size_t index) { return index < CMC_SLOT_COUNT ? kSlots[index].name : "?"; }

std::vector<std::string> describe_slots(const cmc_t& cmc)
{
    std::vector<std::string> lines;
    const std::vector<uintptr_t> values = slot_values(cmc);
    for (size_t i = 0; i < values.size(); ++i) {
        // Zero slots are skipped, so describe and describe_section may dereference every slot they
        // are given.
        if (values[i] != 0)
            lines.push_back(std::string(kSlots[i].name) + " [" + kSlots[i].what + "]: " + describe(cmc, i, values[i]));
    }
    return lines;
}

} // namespace CalvaneTool
