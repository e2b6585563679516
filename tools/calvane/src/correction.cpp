/*
 * Measures what the module-memory correction changed by pairing, by position, the lens-shading
 * planes of a parse without module memory with those of a parse with it. For each table of the
 * corrected structure, it counts the planes it owns and those whose samples differ, and tracks the
 * sample range before and after over the changed planes. The status line comes from the messages
 * of the parse with module memory. correction_lines turns the report into the text dump's lines,
 * showing per-table detail only when some sample changed.
 */
#include "correction.h"

#include "messages.h"
#include "sections.h"

#include <algorithm>
#include <cstdio>

namespace CalvaneTool {
namespace {

// The library's word on the correction: its last message about lens shading
// that is not about one record.
std::string status_of(const std::vector<std::string>& messages)
{
    // Walks newest first, skips per-record messages by their prefix, and accepts either spelling
    // of lens shading.
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->rfind("calvane: record", 0) == 0)
            continue;
        if (m->find("lens shading") != std::string::npos || m->find("lens-shading") != std::string::npos)
            return reason(*m);
    }
    return "no word from the library";
}

void widen(uint16_t v, uint16_t& lo, uint16_t& hi)
{
    lo = std::min(lo, v);
    hi = std::max(hi, v);
}

} // namespace

CorrectionReport correction_report(const cmc_t& before, const cmc_t& after, const std::vector<std::string>& messages)
{
    CorrectionReport report;
    report.status = status_of(messages);
    const std::vector<PlaneRef> old_planes = lens_shading_planes(before, false);
    const std::vector<PlaneRef> new_planes = lens_shading_planes(after, false);
    // Planes are paired by position, so when the counts differ no pairing is attempted; the report
    // keeps only the status, with no tables and applied left false.
    if (old_planes.size() != new_planes.size() || after.lens_shading4x4 == nullptr)
        return report;
    const cmc_lens_shading4x4* t = after.lens_shading4x4;
    const cmc_lens_shading_ratio* ratio = after.lens_shading_ratio;
    for (unsigned i = 0; i < t->table_count; ++i) {
        TableCorrection c;
        c.table = i;
        c.id = t->entries[i].id;
        if (ratio != nullptr && i < ratio->table_count)
            c.module_table = ratio->entries[i].module_table;
        // The lows start at the maximum so the first sample lowers them; the highs start at 0 from
        // the struct.
        c.before_lo = c.after_lo = UINT16_MAX;
        for (size_t p = 0; p < new_planes.size(); ++p) {
            const PlaneRef &o = old_planes[p], &n = new_planes[p];
            if (n.table != i)
                continue;
            ++c.planes;
            // A plane with a null sample pointer gets count 0; std::equal over empty ranges is
            // true, so the plane counts toward planes but not corrected.
            const size_t count = o.samples != nullptr && n.samples != nullptr ? size_t{n.width} * n.height : 0;
            if (std::equal(o.samples, o.samples + count, n.samples))
                continue;
            ++c.corrected;
            for (size_t k = 0; k < count; ++k) {
                widen(o.samples[k], c.before_lo, c.before_hi);
                widen(n.samples[k], c.after_lo, c.after_hi);
            }
        }
        // With no changed plane the lows go back to 0 so the range reads 0..0 rather than
        // 65535..0.
        if (c.corrected == 0)
            c.before_lo = c.after_lo = 0;
        report.applied = report.applied || c.corrected != 0;
        report.tables.push_back(c);
    }
    return report;
}

std::vector<std::string> correction_lines(const CorrectionReport& report)
{
    // The status line always comes first; table lines follow only when some sample changed.
    std::vector<std::string> lines = {"lens-shading correction from module memory: " + report.status};
    if (!report.applied)
        return lines;
    for (const TableCorrection& c : report.tables) {
        // snprintf truncates any line longer than the 255 characters the buffer holds.
        char line[256];
        std::snprintf(line, sizeof line,
                      "  table %u: id %u, module table %d, %zu of %zu planes corrected, samples %u..%u -> %u..%u",
                      c.table, c.id, c.module_table, c.corrected, c.planes, c.before_lo, c.before_hi, c.after_lo,
                      c.after_hi);
        lines.push_back(line);
    }
    return lines;
}

} // namespace CalvaneTool
