// Writes characterization blobs and module-memory blobs from readable values,
// and reads back the container framing. Used by the tests and to make the
// bundled sample; independent of the library so that each checks the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CalvaneBlob {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kHeaderSize = 24;

inline uint64_t round8(uint64_t x) { return (x + 7) & ~uint64_t{7}; }

// One record: fields are written at their byte offsets, the buffer grows as
// needed. bytes() pads to a multiple of 8 and writes the header.
class Record {
public:
    explicit Record(uint16_t id, uint8_t version = 100);

    Record& u8(size_t offset, uint8_t value);
    Record& u16(size_t offset, uint16_t value);
    Record& i16(size_t offset, int16_t value) { return u16(offset, static_cast<uint16_t>(value)); }
    Record& u32(size_t offset, uint32_t value);
    Record& i32(size_t offset, int32_t value) { return u32(offset, static_cast<uint32_t>(value)); }
    Record& u64(size_t offset, uint64_t value);
    Record& f32(size_t offset, float value);
    Record& raw(size_t offset, const Bytes& data);
    // NUL-terminated text; returns the offset just past the NUL via *end.
    Record& text(size_t offset, const std::string& value, size_t* end = nullptr);

    // Makes the record exactly n bytes long (cutting or zero-filling) and
    // stops the padding to 8, so that short and odd sizes can be written.
    Record& length(size_t n);
    // Writes value into the header's size field instead of the real size.
    Record& size_field(uint32_t value);

    size_t end() const { return data_.size(); }
    uint16_t id() const { return id_; }
    Bytes bytes() const;

private:
    void reserve(size_t end);

    uint16_t id_;
    uint8_t version_;
    Bytes data_;
    bool exact_ = false;
    bool size_forced_ = false;
    uint32_t size_field_ = 0;
};

// How the checksum word at offset 20 is computed.
enum class Checksum {
    Whole,   // sum of all other words of the blob
    Records, // sum of the words from offset 24
    Wrong    // neither
};

// A blob of the given records in order.
Bytes build_blob(const std::vector<Record>& records, Checksum checksum = Checksum::Whole);
// Same from ready record bytes (e.g. deliberately malformed ones).
Bytes build_blob_raw(const std::vector<Bytes>& records, Checksum checksum = Checksum::Whole);
// Rewrites the checksum word of an existing blob.
void seal(Bytes& blob, Checksum checksum);

// --- Reading back ---------------------------------------------------------

enum class ChecksumForm { None, Whole, Records };
const char* to_string(ChecksumForm form);

// Which checksum form, if any, the blob satisfies (blob of at least 24 bytes).
ChecksumForm checksum_form(const uint8_t* data, size_t size);

struct RecordView {
    uint32_t offset;
    uint32_t size;
    uint8_t version;
    uint16_t id;
};

struct Framing {
    std::vector<RecordView> records; // in blob order, all well framed
    std::string stop;                // why the walk ended early, or empty
};

// The records of a blob as its framing shows them (no checksum test).
Framing walk(const uint8_t* data, size_t size);

// --- Tagged records in their stored form -----------------------------------

struct Record31Entry {
    uint32_t key;
    float value;
    float gain[4];
};
Record record31(const std::vector<Record31Entry>& entries, uint8_t version = 100);

struct Record34Item {
    float first, second;
    uint64_t block_a;
    uint32_t value;
    uint64_t block_b;
};
struct Record34Point {
    float position;
    uint32_t value;
};
struct Record34Entry {
    uint32_t kind, variant;
    std::vector<Record34Item> items;
    std::vector<Record34Point> points;
    bool has_packed = false;
    uint64_t packed = 0;
};
Record record34(const std::vector<Record34Entry>& entries, uint8_t version = 100);

// --- Module memory ---------------------------------------------------------

struct NvmTable {
    uint8_t fraction_bits;
    std::vector<uint16_t> channel[4]; // width*height samples each
};
struct NvmGrid {
    uint8_t width = 0, height = 0, shift = 0;
    std::vector<int32_t> values;
};
struct NvmContent {
    uint32_t module_id = 0;
    std::string serial;
    uint8_t width = 0, height = 0;
    std::vector<NvmTable> tables;
    bool has_tables = true;
    bool has_grid = false;
    NvmGrid grid;
};
Bytes build_nvm(const NvmContent& content);

// --- The bundled sample ------------------------------------------------------

Bytes sample_blob();
Bytes sample_nvm();

} // namespace CalvaneBlob
