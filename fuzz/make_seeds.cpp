/* Writes the seed corpora of the fuzz targets that take binary input, from
 * the same builder that makes the bundled samples:
 *   make_seeds OUTDIR  ->  OUTDIR/<target>/seed_*
 * The XML targets are seeded from data/ and the test fixtures by the script. */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "blob_builder.h"

namespace {

using CalvaneBlob::Bytes;

bool writeFile(std::string const& path, Bytes const& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::string folder(std::string const& root, const char* name)
{
    std::string const path = root + "/" + name;
    mkdir(path.c_str(), 0755);
    return path;
}

/* The fuzz_calvane_blob input: flags, where module memory starts, bytes. */
Bytes calvaneInput(uint8_t flags, Bytes const& cmc, Bytes const& nvm)
{
    Bytes input = {flags, static_cast<uint8_t>(cmc.size() & 0xff), static_cast<uint8_t>((cmc.size() >> 8) & 0xff)};
    input.insert(input.end(), cmc.begin(), cmc.end());
    input.insert(input.end(), nvm.begin(), nvm.end());
    return input;
}

/* The structured form of fuzz_calvane_blob (see there): records by id,
 * version and length, with fields patched to the values given. */
struct SeedPatch {
    uint8_t offset, width;
    uint32_t value;
};
struct SeedRecord {
    uint16_t id;
    uint8_t version;
    uint16_t length;
    std::vector<SeedPatch> patches;
};
Bytes structuredSeed(uint8_t flags, std::vector<SeedRecord> const& records)
{
    static const uint16_t ids[] = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38};
    Bytes out = {4, flags, static_cast<uint8_t>(records.size() - 1)};
    for (SeedRecord const& r : records) {
        uint8_t index = 0;
        while (ids[index] != r.id)
            ++index;
        const uint16_t length = static_cast<uint16_t>(r.length - 8);
        out.insert(out.end(), {index, static_cast<uint8_t>(r.version - 100), static_cast<uint8_t>(length & 0xff),
                               static_cast<uint8_t>(length >> 8), 0, static_cast<uint8_t>(r.patches.size())});
        for (SeedPatch const& p : r.patches) {
            const uint8_t width = p.width == 1 ? 0 : p.width == 2 ? 1 : 2;
            out.insert(out.end(), {static_cast<uint8_t>(p.offset - 8), static_cast<uint8_t>(0x80 | (width << 4)),
                                   static_cast<uint8_t>(p.value), static_cast<uint8_t>(p.value >> 8),
                                   static_cast<uint8_t>(p.value >> 16), static_cast<uint8_t>(p.value >> 24)});
        }
    }
    return out;
}

/* One file per record of the sample whose id the record reader handles. */
bool writeRecords(std::string const& dir, Bytes const& blob)
{
    size_t offset = CalvaneBlob::kHeaderSize;
    int written = 0;
    while (offset + 8 <= blob.size()) {
        uint32_t size = 0;
        uint16_t id = 0;
        std::memcpy(&size, blob.data() + offset, 4);
        std::memcpy(&id, blob.data() + offset + 6, 2);
        if (size < 8 || size > blob.size() - offset)
            break;
        if (id == 9 || id == 31 || id == 32 || id == 34) {
            Bytes const record(blob.begin() + static_cast<long>(offset),
                               blob.begin() + static_cast<long>(offset + size));
            if (!writeFile(dir + "/seed_" + std::to_string(written++), record))
                return false;
        }
        offset += size;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR\n");
        return 2;
    }
    std::string const root = argv[1];
    mkdir(root.c_str(), 0755);
    Bytes const blob = CalvaneBlob::sample_blob();
    Bytes const nvm = CalvaneBlob::sample_nvm();
    std::string const calvane = folder(root, "fuzz_calvane_blob");
    bool ok = writeFile(calvane + "/seed_plain", calvaneInput(0, blob, {})) &&
              writeFile(calvane + "/seed_repaired", calvaneInput(1, blob, {})) &&
              writeFile(calvane + "/seed_with_nvm", calvaneInput(1, blob, nvm));
    /* Structured inputs (byte 0 bit 2): the record 27 whose entry size
     * wraps, a record 30 whose grid two u16 fields size, and records 2, 17,
     * 28 and 33 with the sample's module memory. */
    ok = ok &&
         writeFile(
             calvane + "/seed_structured_27",
             structuredSeed(0, {{27, 100, 720, {{24, 2, 45926}, {26, 2, 54867}, {28, 2, 59503}, {30, 2, 61515}}}})) &&
         writeFile(calvane + "/seed_structured_30",
                   structuredSeed(0, {{30, 102, 40, {{16, 2, 1}, {22, 2, 0xffff}, {24, 2, 0xffff}}}})) &&
         writeFile(calvane + "/seed_structured_lens_shading",
                   structuredSeed(1 << 3, {{2, 103, 40, {}},
                                           {17, 100, 16, {{10, 2, 2}}},
                                           {28, 100, 120, {{8, 4, 0xffffff00}, {24, 2, 1}, {28, 2, 3}, {30, 2, 3}}},
                                           {33, 100, 120, {{8, 4, 0xffffff00}, {24, 2, 1}, {28, 2, 3}, {30, 2, 3}}}}));
    ok = ok && writeFile(folder(root, "fuzz_nvm_blob") + "/seed_sample", nvm);
    ok = ok && writeRecords(folder(root, "fuzz_welkob_record"), blob);
    if (!ok)
        std::fprintf(stderr, "make_seeds: cannot write under %s\n", root.c_str());
    return ok ? 0 : 1;
}
