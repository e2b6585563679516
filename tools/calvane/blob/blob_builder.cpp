// Blob writing and framing read-back.
#include "blob_builder.h"

#include <cstring>

namespace CalvaneBlob {
namespace {

// Writes the low `width` bytes of value little-endian at offset, first growing the buffer with
// zeros so a write may land past the current end; put(out, 0, 0x1234, 2) leaves 0x34 then 0x12.
void put(Bytes& out, size_t offset, uint64_t value, size_t width)
{
    if (out.size() < offset + width)
        out.resize(offset + width, 0);
    for (size_t i = 0; i < width; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads a little-endian 32-bit word; the caller must have four readable bytes at p.
uint32_t get32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The float's IEEE bit pattern, copied with memcpy rather than through a pointer cast; 1.0f gives
// 0x3f800000.
uint32_t float_bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Sum of `words` little-endian words, wrapping modulo 2^32; bytes after the last whole word are
// not counted.
uint32_t word_sum(const uint8_t* p, size_t words)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < words; ++i)
        sum += get32(p + 4 * i);
    return sum;
}

} // namespace

// The first 8 bytes hold the record header (size, version, a zero byte, id), filled in only by
// bytes(), so field offsets given to the writers count from the start of the header.
Record::Record(uint16_t id, uint8_t version) : id_(id), version_(version), data_(8, 0) {}

void Record::reserve(size_t end)
{
    if (data_.size() < end)
        data_.resize(end, 0);
}

// clang-format off
Record &Record::u8(size_t offset, uint8_t value) { put(data_, offset, value, 1); return *this; }
Record &Record::u16(size_t offset, uint16_t value) { put(data_, offset, value, 2); return *this; }
Record &Record::u32(size_t offset, uint32_t value) { put(data_, offset, value, 4); return *this; }
Record &Record::u64(size_t offset, uint64_t value) { put(data_, offset, value, 8); return *this; }
// Floats are stored as their bit pattern through u32, so they land little-endian like every other
// field.
Record &Record::f32(size_t offset, float value) { return u32(offset, float_bits(value)); }
// clang-format on

Record& Record::raw(size_t offset, const Bytes& data)
{
    // Grows the buffer first because std::copy does not extend it.
    reserve(offset + data.size());
    std::copy(data.begin(), data.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
}

// Example: "ab" at offset 24 fills bytes 24 to 26 with the NUL last and sets *end to 27, where the
// next field can start.
Record& Record::text(size_t offset, const std::string& value, size_t* end)
{
    Bytes data(value.begin(), value.end());
    data.push_back(0);
    if (end != nullptr)
        *end = offset + data.size();
    return raw(offset, data);
}

// Later writes beyond n still grow the buffer and exact_ stays set, so bytes() then reports the
// grown size without padding.
Record& Record::length(size_t n)
{
    data_.resize(n, 0);
    exact_ = true;
    return *this;
}

// Only the header's size field changes; the bytes written keep their real length, so the record's
// framing can be made to disagree with its length.
Record& Record::size_field(uint32_t value)
{
    size_forced_ = true;
    size_field_ = value;
    return *this;
}

// Example: 13 data bytes give 16 bytes with size 16; after length(13) they give 13 bytes with size
// 13; after length(5) a whole 8-byte header is built and then cut back to 5 bytes.
Bytes Record::bytes() const
{
    Bytes out = data_;
    if (!exact_)
        out.resize(round8(out.size()), 0);
    if (out.size() < 8)
        out.resize(8, 0); // the header itself is always written whole
    // A forced size wins; otherwise an exact record reports its unpadded length and a normal one
    // its padded length.
    put(out, 0, size_forced_ ? size_field_ : static_cast<uint32_t>(exact_ ? data_.size() : out.size()), 4);
    out[4] = version_;
    out[5] = 0;
    put(out, 6, id_, 2);
    if (exact_)
        out.resize(data_.size());
    return out;
}

void seal(Bytes& blob, Checksum checksum)
{
    // Blobs shorter than the 24-byte header are left unchanged.
    if (blob.size() < kHeaderSize)
        return;
    // Zeroes the checksum word before summing so its old value does not feed the new one; with the
    // word then set to `all`, the sum of every word is 2 × all, which is what checksum_form()
    // tests for the whole form.
    put(blob, 20, 0, 4);
    const uint32_t all = word_sum(blob.data(), blob.size() / 4);
    // Starts after the header, so the checksum word is never part of this sum.
    const uint32_t records = word_sum(blob.data() + kHeaderSize, (blob.size() - kHeaderSize) / 4);
    uint32_t word = 0;
    switch (checksum) {
    case Checksum::Whole: word = all; break;
    case Checksum::Records: word = records; break;
    case Checksum::Wrong:
        // The whole form holds for word == all, the records form for
        // word == records; one of all + 1 and all + 2 is neither.
        word = all + 1 == records ? all + 2 : all + 1;
        break;
    }
    put(blob, 20, word, 4);
}

Bytes build_blob_raw(const std::vector<Bytes>& records, Checksum checksum)
{
    // The 24-byte header holds the magic at 0, the total size at 4, zeros at 8 to 19 and the
    // checksum at 20, which seal() fills last so that it covers the magic and the size.
    Bytes blob(kHeaderSize, 0);
    for (const Bytes& r : records)
        blob.insert(blob.end(), r.begin(), r.end());
    put(blob, 0, 0x434d4331u, 4); // "1CMC" as a recognisable first word
    // The total counts the header, e.g. 24 + 16 + 40 = 80 for two records of 16 and 40 bytes.
    put(blob, 4, static_cast<uint32_t>(blob.size()), 4);
    seal(blob, checksum);
    return blob;
}

// Each Record becomes its final bytes, header and padding included, before framing.
Bytes build_blob(const std::vector<Record>& records, Checksum checksum)
{
    std::vector<Bytes> raw;
    raw.reserve(records.size());
    for (const Record& r : records)
        raw.push_back(r.bytes());
    return build_blob_raw(raw, checksum);
}

// Values outside the switch fall through to "none" as well.
const char* to_string(ChecksumForm form)
{
    switch (form) {
    case ChecksumForm::Whole: return "whole blob";
    case ChecksumForm::Records: return "records only";
    case ChecksumForm::None: break;
    }
    return "none";
}

ChecksumForm checksum_form(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < kHeaderSize)
        return ChecksumForm::None;
    const uint32_t k = get32(data + 20);
    // In wrapping arithmetic this asks whether the other words sum to k; it is tried first, so a
    // blob that meets both forms reports Whole.
    if (word_sum(data, size / 4) - k == k)
        return ChecksumForm::Whole;
    if (word_sum(data + kHeaderSize, (size - kHeaderSize) / 4) == k)
        return ChecksumForm::Records;
    return ChecksumForm::None;
}

// Each record starts with a u32 size, a version byte at 4 and a u16 id at 6; the walk stops at the
// first record it cannot frame, keeps those before it and puts the reason in stop.
Framing walk(const uint8_t* data, size_t size)
{
    Framing framing;
    if (data == nullptr || size < kHeaderSize) {
        framing.stop = "blob shorter than its header";
        return framing;
    }
    size_t at = kHeaderSize;
    while (at < size) {
        if (size - at < 8) {
            framing.stop = std::to_string(size - at) + " stray bytes at offset " + std::to_string(at);
            break;
        }
        const uint32_t record_size = get32(data + at);
        const uint16_t id = static_cast<uint16_t>(data[at + 6] | data[at + 7] << 8);
        // Sizes under 8 are refused as well as ones past the end, which also keeps a zero size
        // from looping on one offset; with 16 bytes left, a size of 20 stops the walk.
        if (record_size < 8 || record_size > size - at) {
            framing.stop = "record " + std::to_string(id) + " at offset " + std::to_string(at) + " has a bad size " +
                           std::to_string(record_size) + " (" + std::to_string(size - at) + " bytes left)";
            break;
        }
        framing.records.push_back({static_cast<uint32_t>(at), record_size, data[at + 4], id});
        at += record_size;
    }
    return framing;
}

// Layout: entry count at 8, offset of the first entry at 16 (0 when there are none), then 72-byte
// entries from 24 with key, value and gains at 0, 4, 8, 12, 24 and 28, the other bytes zero.
Record record31(const std::vector<Record31Entry>& entries, uint8_t version)
{
    Record r(31, version);
    r.u32(8, static_cast<uint32_t>(entries.size()));
    r.u64(16, entries.empty() ? 0 : 24);
    // length() keeps the record exact and zero-fills each entry to its full 72 bytes, so two
    // entries give exactly 168 bytes.
    r.length(24);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = 24 + 72 * i;
        r.u32(e, entries[i].key).f32(e + 4, entries[i].value);
        r.f32(e + 8, entries[i].gain[0]).f32(e + 12, entries[i].gain[1]);
        r.f32(e + 24, entries[i].gain[2]).f32(e + 28, entries[i].gain[3]);
        r.length(e + 72);
    }
    return r;
}

// Layout: count at 8, offset of a table of 40-byte descriptors at 16 (0 when empty), the table
// from 32, then a data area of 32-byte items, 8-byte points and 8-byte packed words; each
// descriptor holds kind, variant, both counts and offsets from the record start at 16, 24 and 32,
// left 0 when that part is absent.
Record record34(const std::vector<Record34Entry>& entries, uint8_t version)
{
    Record r(34, version);
    const size_t first = 32;
    r.u32(8, static_cast<uint32_t>(entries.size()));
    r.u64(16, entries.empty() ? 0 : first);
    // Example: one entry with two items, one point and a packed word puts the table at 32 to 71,
    // the items at 72, the point at 136 and the packed word at 144, ending at 152.
    size_t data = first + 40 * entries.size();
    r.length(data);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Record34Entry& e = entries[i];
        const size_t at = first + 40 * i;
        r.u32(at, e.kind).u32(at + 4, e.variant);
        r.u32(at + 8, static_cast<uint32_t>(e.items.size())).u32(at + 12, static_cast<uint32_t>(e.points.size()));
        if (!e.items.empty()) {
            r.u64(at + 16, data);
            for (const Record34Item& item : e.items) {
                r.f32(data, item.first).f32(data + 4, item.second).u64(data + 8, item.block_a);
                r.u32(data + 16, item.value).u64(data + 24, item.block_b);
                data += 32;
            }
        }
        if (!e.points.empty()) {
            r.u64(at + 24, data);
            for (const Record34Point& p : e.points) {
                r.f32(data, p.position).u32(data + 4, p.value);
                data += 8;
            }
        }
        if (e.has_packed) {
            r.u64(at + 32, data);
            r.u64(data, e.packed);
            data += 8;
        }
    }
    // The final length is rounded up to 8 but kept exact, so the header size matches it.
    return r.length(round8(data));
}

// Header of 32 bytes: "VNVM", u16 1 at 4, header size 32 at 6, total size at 8 (written last),
// module id at 12 and up to 16 serial bytes at 16, longer serials cut and shorter ones
// zero-filled.
Bytes build_nvm(const NvmContent& content)
{
    Bytes out(32, 0);
    std::memcpy(out.data(), "VNVM", 4);
    put(out, 4, 1, 2);
    put(out, 6, 32, 2);
    put(out, 12, content.module_id, 4);
    std::memcpy(out.data() + 16, content.serial.data(), std::min<size_t>(content.serial.size(), 16));

    if (content.has_tables) {
        // Tables payload: table count, width, height and a zero byte, then per table its fraction
        // bits and three zeros followed by four channels of width × height samples.
        Bytes payload{static_cast<uint8_t>(content.tables.size()), content.width, content.height, 0};
        const size_t samples = size_t{content.width} * content.height;
        for (const NvmTable& t : content.tables) {
            payload.insert(payload.end(), {t.fraction_bits, 0, 0, 0});
            // Samples take two little-endian bytes when fraction_bits is over 8, otherwise only
            // their low byte; short channels are zero-filled and extra samples ignored.
            const size_t width = t.fraction_bits > 8 ? 2 : 1;
            for (const auto& channel : t.channel) {
                for (size_t i = 0; i < samples; ++i) {
                    const uint16_t v = i < channel.size() ? channel[i] : 0;
                    payload.push_back(static_cast<uint8_t>(v));
                    if (width == 2)
                        payload.push_back(static_cast<uint8_t>(v >> 8));
                }
            }
        }
        // Each section has an 8-byte header: u16 type (1 tables, 2 grid) at 0, two zero bytes, and
        // a u32 size at 4 that includes those 8 bytes.
        const size_t at = out.size();
        put(out, at, 1, 2);
        put(out, at + 4, static_cast<uint32_t>(8 + payload.size()), 4);
        out.insert(out.end(), payload.begin(), payload.end());
    }
    if (content.has_grid) {
        // Grid payload: width, height, shift and a zero byte, then width × height 32-bit
        // little-endian values, zero where values runs short.
        Bytes payload{content.grid.width, content.grid.height, content.grid.shift, 0};
        for (size_t i = 0; i < size_t{content.grid.width} * content.grid.height; ++i)
            put(payload, payload.size(),
                static_cast<uint32_t>(i < content.grid.values.size() ? content.grid.values[i] : 0), 4);
        const size_t at = out.size();
        put(out, at, 2, 2);
        put(out, at + 4, static_cast<uint32_t>(8 + payload.size()), 4);
        out.insert(out.end(), payload.begin(), payload.end());
    }
    // Written after all sections so it holds the full length.
    put(out, 8, static_cast<uint32_t>(out.size()), 4);
    return out;
}

} // namespace CalvaneBlob
