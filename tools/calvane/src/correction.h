// What the module memory's lens-shading correction did to the tables, for
// `calvane dump --nvm`: the tables as the blob gave them against the tables
// calvane_init_v1 corrected.
#pragma once

#include <calvane/calvane.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CalvaneTool {

struct TableCorrection {
    unsigned table = 0;
    uint32_t id = 0;                  // after the correction (the ratio's id when corrected)
    int module_table = 0;             // the module table the ratio names (0: no ratio)
    size_t planes = 0, corrected = 0; // the table's planes, those the correction changed
    uint16_t before_lo = 0, before_hi = 0, after_lo = 0, after_hi = 0; // over the corrected planes
};

struct CorrectionReport {
    std::string status;   // what the library said about the correction
    bool applied = false; // some sample changed
    std::vector<TableCorrection> tables;
};

// Compares the lens_shading4x4 tables of `before` (parsed without module
// memory) and `after` (with it); `messages` are the library's messages of
// the parse with module memory.
CorrectionReport correction_report(const cmc_t& before, const cmc_t& after, const std::vector<std::string>& messages);

// The report as the text dump prints it.
std::vector<std::string> correction_lines(const CorrectionReport& report);

} // namespace CalvaneTool
