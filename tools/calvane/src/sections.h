// What `calvane dump` says about the sections libcalvane unpacks into
// structures of their own: lens-shading tables and ratios, and the compound
// sections.
#pragma once

#include <calvane/calvane.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace CalvaneTool {

// A one-line summary of the slot at index when it holds one of these
// sections (sizes, counts, curve lengths), or an empty text.
std::string describe_section(const cmc_t& cmc, size_t index);

// Lines that do not fit on a slot's line: the plane maps as 4 x 4 grids,
// one line per table with its plane numbers. Empty without lens shading.
std::vector<std::string> section_details(const cmc_t& cmc);

// One lens-shading plane, as `--plane` numbers them: table by table, and
// within a table cell by cell, row by row, skipping cells without a plane.
struct PlaneRef {
    std::string section; // "lens_shading4x4" or "lens_shading_ratio"
    unsigned table = 0;
    int row = 0, column = 0;
    int16_t precision = 0;
    uint16_t width = 0, height = 0;
    const uint16_t* samples = nullptr;
};
std::vector<PlaneRef> lens_shading_planes(const cmc_t& cmc, bool ratio);

} // namespace CalvaneTool
