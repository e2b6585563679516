// Writes the bundled sample blobs into a directory:
//   calvane_mkblob OUTDIR   ->  OUTDIR/sample_module.cmc, OUTDIR/sample_module.nvm
#include "blob_builder.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The stream is checked only after close(), so a failed open, write or flush all end in the same
// message and false.
bool write_file(const std::string& path, const CalvaneBlob::Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "calvane_mkblob: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

// Exits 2 on bad usage and 1 when a file cannot be written; && skips the module-memory file once
// the blob fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: calvane_mkblob OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = write_file(dir + "/sample_module.cmc", CalvaneBlob::sample_blob()) &&
                    write_file(dir + "/sample_module.nvm", CalvaneBlob::sample_nvm());
    return ok ? 0 : 1;
}
