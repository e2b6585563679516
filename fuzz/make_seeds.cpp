/* Writes the seed corpora of the fuzz targets that take binary input, from
 * the same builder that makes the bundled samples:
 *   make_seeds OUTDIR  ->  OUTDIR/<target>/seed_*
 * The XML targets are seeded from data/ and the test fixtures by the script. */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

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
    ok = ok && writeFile(folder(root, "fuzz_nvm_blob") + "/seed_sample", nvm);
    ok = ok && writeRecords(folder(root, "fuzz_welkob_record"), blob);
    if (!ok)
        std::fprintf(stderr, "make_seeds: cannot write under %s\n", root.c_str());
    return ok ? 0 : 1;
}
