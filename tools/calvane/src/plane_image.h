// `calvane dump --plane N`: one lens-shading plane as a PGM image.
#pragma once

#include "dump.h"

#include <calvane/calvane.h>

#include <cstdio>
#include <string>

namespace CalvaneTool {

// Parses a --plane argument: "N" for the planes of lens_shading4x4,
// "ratio:N" for those of lens_shading_ratio. False when it is neither.
bool parse_plane_choice(const std::string& text, bool& ratio, unsigned long& index);

// Writes the chosen plane as a binary PGM (P5) image to `output`, or to out
// when that is empty; a line saying what was written goes to the terminal
// (out when the image went to a file, err otherwise). `stage`, when not
// empty, says which state of the tables the image shows ("before the
// module correction"). Returns the exit status: 1, with one line on err,
// when there is no such plane or the file cannot be written.
int write_plane_image(const DumpOptions& options, const cmc_t& cmc, const std::string& output, const std::string& stage,
                      std::FILE* out, std::FILE* err);

} // namespace CalvaneTool
