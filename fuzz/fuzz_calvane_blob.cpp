/* A characterization blob and an optional module-memory blob, cut from one
 * input. Byte 0 picks the form:
 *
 * raw (bit 2 clear): bit 0 repairs the size and checksum first (so that the
 * record walk is reached, not only the header check), bit 1 picks the
 * records-only checksum; bytes 1-2 say where the module-memory part starts.
 *
 * structured (bit 2 set): random bytes rarely pass the checksum and never
 * hit a product of four fields, so the target builds the container itself
 * around records described by the input, with ids from the handled set and
 * size, count and grid fields patched with extreme values. Bits 3-4 pick
 * the module memory: none, the sample's, a constant one at its largest
 * grids, or the bytes after the records. */
#include <cstddef>
#include <cstdint>
#include <vector>

#include <calvane/calvane.h>

#include "blob_builder.h"

namespace {

using CalvaneBlob::Bytes;

// clang-format off
const uint16_t kHandledIds[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
const uint32_t kExtremes[] = {0, 1, 2, 0x7fff, 0x8000, 0xffff, 0x10000, 0x7fffffff, 0x80000000, 0xffffffff, 45926,
                              54867, 59503, 61515, 255, 256};
// clang-format on

/* Reads the input front to back; zeros once it is used up. */
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    bool empty() const { return at_ >= size_; }
    Bytes rest() const { return Bytes(data_ + at_, data_ + size_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

/* One record: id, version, length, body bytes, then patches of extreme
 * values (or the input's own) at the offsets the input names. */
CalvaneBlob::Record structuredRecord(Reader& in)
{
    const uint16_t id = kHandledIds[in.u8() % (sizeof kHandledIds / sizeof kHandledIds[0])];
    const uint8_t versionByte = in.u8();
    const uint8_t version = versionByte & 0x80 ? versionByte : static_cast<uint8_t>(100 + versionByte % 4);
    const size_t length = 8 + in.u16() % 2048;
    CalvaneBlob::Record r(id, version);
    Bytes body(length - 8);
    const size_t given = in.u8() % 64; // body bytes taken from the input; the rest is zero
    for (size_t i = 0; i < given && i < body.size(); ++i)
        body[i] = in.u8();
    r.raw(8, body);
    const int patches = in.u8() % 8;
    for (int p = 0; p < patches; ++p) {
        const size_t offset = 8 + in.u8() % 56;
        const uint8_t how = in.u8();
        const uint32_t value = how & 0x80 ? static_cast<uint32_t>(in.u16()) | (static_cast<uint32_t>(in.u16()) << 16)
                                          : kExtremes[how % (sizeof kExtremes / sizeof kExtremes[0])];
        switch ((how >> 4) & 3) {
        case 0: r.u8(offset, static_cast<uint8_t>(value)); break;
        case 1: r.u16(offset, static_cast<uint16_t>(value)); break;
        default: r.u32(offset, value); break;
        }
    }
    return r.length(length);
}

Bytes largestModule()
{
    CalvaneBlob::NvmContent content;
    content.width = 255;
    content.height = 3;
    content.tables.resize(3);
    for (auto& t : content.tables) {
        t.fraction_bits = 10;
        for (auto& channel : t.channel)
            channel.assign(255 * 3, 700);
    }
    content.has_grid = true;
    content.grid = {255, 255, 3, std::vector<int32_t>(255 * 255, 1000)};
    return CalvaneBlob::build_nvm(content);
}

int structured(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t flags = in.u8();
    const int records = 1 + in.u8() % 8;
    std::vector<CalvaneBlob::Record> list;
    for (int i = 0; i < records && !in.empty(); ++i)
        list.push_back(structuredRecord(in));
    const Bytes cmc =
        CalvaneBlob::build_blob(list, flags & 1 ? CalvaneBlob::Checksum::Records : CalvaneBlob::Checksum::Whole);
    static const Bytes sample = CalvaneBlob::sample_nvm();
    static const Bytes largest = largestModule();
    Bytes nvm;
    switch ((flags >> 3) & 3) {
    case 1: nvm = sample; break;
    case 2: nvm = largest; break;
    case 3: nvm = in.rest(); break;
    default: break;
    }
    const cmc_blob cmcBlob = {cmc.data(), static_cast<uint32_t>(cmc.size())};
    const cmc_blob nvmBlob = {nvm.data(), static_cast<uint32_t>(nvm.size())};
    cmc_t* const parsed = calvane_init_v1(&cmcBlob, nvm.empty() ? nullptr : &nvmBlob);
    if (parsed == nullptr)
        __builtin_trap(); /* the container is built valid: it must be accepted */
    calvane_deinit(parsed);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    if (data[0] & 4)
        return structured(data + 1, size - 1);
    bool const repair = data[0] & 1;
    bool const recordsForm = data[0] & 2;
    size_t const split = static_cast<size_t>(data[1] | (data[2] << 8));
    data += 3;
    size -= 3;
    size_t const cmcSize = split < size ? split : size;

    std::vector<uint8_t> cmc(data, data + cmcSize);
    std::vector<uint8_t> const nvm(data + cmcSize, data + size);
    if (repair && cmc.size() >= CMC_BLOB_HEADER_SIZE) {
        /* The size field agrees with the blob, the checksum holds. */
        uint32_t const total = static_cast<uint32_t>(cmc.size());
        for (int i = 0; i < 4; ++i)
            cmc[4 + i] = static_cast<uint8_t>(total >> (8 * i));
        CalvaneBlob::seal(cmc, recordsForm ? CalvaneBlob::Checksum::Records : CalvaneBlob::Checksum::Whole);
    }
    cmc_blob const cmcBlob = {cmc.data(), static_cast<uint32_t>(cmc.size())};
    cmc_blob const nvmBlob = {nvm.data(), static_cast<uint32_t>(nvm.size())};
    cmc_t* const parsed = calvane_init_v1(&cmcBlob, nvm.empty() ? nullptr : &nvmBlob);
    calvane_deinit(parsed);
    return 0;
}
