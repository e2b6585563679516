// `calvane dump`: what a characterization blob holds and what the parser made
// of each record.
#pragma once

#include <cstdio>
#include <string>

namespace CalvaneTool {

struct DumpOptions {
    std::string blob_path; // "-": standard input
    std::string nvm_path;  // empty: no module memory; "-": standard input
    int verbosity = 0;     // 1: the library's errors and warnings, 2: everything
    bool json = false;     // one JSON document instead of the text
    std::string plane;     // --plane: write this lens-shading plane as an image instead
    std::string output;    // -o: the image's file; empty: standard output
    std::string before;    // --before: also the plane before the module correction, to this file
};

// Prints the dump to out; returns the process exit status (0 when the blob
// was accepted).
int dump(const DumpOptions& options, std::FILE* out, std::FILE* err);

} // namespace CalvaneTool
