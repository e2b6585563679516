// `calvane dump`: what a characterization blob holds and what the parser made
// of each record.
#pragma once

#include <cstdio>
#include <string>

namespace CalvaneTool {

struct DumpOptions {
    std::string blob_path;
    std::string nvm_path; // empty: no module memory
    bool verbose = false;
    std::string plane;  // --plane: write this lens-shading plane as an image instead
    std::string output; // -o: the image's file; empty: standard output
};

// Prints the dump to out; returns the process exit status (0 when the blob
// was accepted).
int dump(const DumpOptions &options, std::FILE *out, std::FILE *err);

} // namespace CalvaneTool
