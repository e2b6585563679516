// Lens-shading planes as PGM images. The samples are written as they are
// (16-bit, most significant byte first, as PGM wants), with the plane's
// largest sample as the white point, so that the fall-off towards the
// corners shows in any image viewer.
#include "plane_image.h"

#include "file_input.h"
#include "sections.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace CalvaneTool {
namespace {

// Scans for the smallest and largest sample; hi starts at 1 so that the PGM maxval is never 0, and
// lo is reported as 0 for an empty plane.
std::vector<uint8_t> pgm(const PlaneRef& p, const std::string& stage)
{
    const size_t count = size_t{p.width} * p.height;
    uint16_t lo = UINT16_MAX, hi = 1;
    for (size_t i = 0; i < count; ++i) {
        lo = std::min(lo, p.samples[i]);
        hi = std::max(hi, p.samples[i]);
    }
    if (count == 0)
        lo = 0;
    char header[256];
    // The header's comment line carries the plane's origin, its sample range and the optional
    // stage, and its maxval is the plane's largest sample.
    const int n = std::snprintf(header, sizeof header,
                                "P5\n# calvane %s table %u cell (%d,%d), precision %d, samples %u..%u%s%s\n%u %u\n%u\n",
                                p.section.c_str(), p.table, p.row, p.column, p.precision, lo, hi,
                                stage.empty() ? "" : ", ", stage.c_str(), p.width, p.height, hi);
    std::vector<uint8_t> image(header, header + n);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t v = p.samples[i];
        // PGM stores a sample in one byte when maxval is below 256 and in two bytes, high byte
        // first, otherwise; with hi = 1023 each sample takes two bytes, and with hi = 200 only its
        // low byte is written.
        if (hi > 255)
            image.push_back(static_cast<uint8_t>(v >> 8));
        image.push_back(static_cast<uint8_t>(v));
    }
    return image;
}

// Deleter for the -o file, so it is closed on every early return.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool parse_plane_choice(const std::string& text, bool& ratio, unsigned long& index)
{
    const std::string prefix = "ratio:";
    ratio = text.rfind(prefix, 0) == 0;
    const std::string number = ratio ? text.substr(prefix.size()) : text;
    // Only digits are accepted, so "", "+3" and "-1" are refused; at most 9 digits keep the number
    // below 10^9, so stoul cannot throw or overflow.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9)
        return false;
    index = std::stoul(number);
    return true;
}

int write_plane_image(const DumpOptions& options, const cmc_t& cmc, const std::string& output, const std::string& stage,
                      std::FILE* out, std::FILE* err)
{
    bool ratio = false;
    unsigned long index = 0;
    if (!parse_plane_choice(options.plane, ratio, index)) {
        std::fprintf(err, "calvane: --plane %s: not a plane number (N or ratio:N)\n", options.plane.c_str());
        // A malformed plane choice is a usage error, status 2.
        return 2;
    }
    const char* section = ratio ? "lens_shading_ratio" : "lens_shading4x4";
    const std::vector<PlaneRef> planes = lens_shading_planes(cmc, ratio);
    // An index past the end gets the valid range in the message, or is told there are no planes at
    // all.
    if (index >= planes.size()) {
        if (planes.empty())
            std::fprintf(err, "calvane: %s: no %s planes\n", printable_path(options.blob_path).c_str(), section);
        else
            std::fprintf(err, "calvane: %s: no plane %lu, %s has planes 0 to %zu\n",
                         printable_path(options.blob_path).c_str(), index, section, planes.size() - 1);
        return 1;
    }
    const PlaneRef& plane = planes[index];
    if (plane.samples == nullptr) {
        std::fprintf(err, "calvane: %s: plane %lu of %s is empty (a %ux%u grid)\n",
                     printable_path(options.blob_path).c_str(), index, section, plane.width, plane.height);
        return 1;
    }
    // Refuses to send binary bytes to a terminal; redirected output or -o is needed.
    if (output.empty() && isatty(fileno(out))) {
        std::fprintf(err, "calvane: --plane writes a binary image: name a file with -o FILE, or redirect the output\n");
        return 2;
    }
    const std::vector<uint8_t> image = pgm(plane, stage);

    std::FILE* target = out;
    std::unique_ptr<std::FILE, FileCloser> file;
    if (!output.empty()) {
        file.reset(std::fopen(output.c_str(), "wb"));
        if (!file) {
            std::fprintf(err, "calvane: %s: cannot be written: %s\n", printable_path(output).c_str(),
                         std::strerror(errno));
            return 1;
        }
        target = file.get();
    }
    // fflush is checked so that a buffered write error is caught here; release hands the FILE to
    // fclose, so the deleter does not close it a second time.
    const bool written = std::fwrite(image.data(), 1, image.size(), target) == image.size() && std::fflush(target) == 0;
    if (!written || (file && std::fclose(file.release()) != 0)) {
        std::fprintf(err, "calvane: %s: write error: %s\n",
                     output.empty() ? "standard output" : printable_path(output).c_str(), std::strerror(errno));
        return 1;
    }
    // The note goes to standard error when the image itself is on standard output, so it does not
    // mix into the image bytes.
    std::FILE* note = output.empty() ? err : out;
    std::fprintf(note, "plane %s%lu%s%s: %s table %u cell (%d,%d), %ux%u, written to %s\n", ratio ? "ratio:" : "",
                 index, stage.empty() ? "" : " ", stage.c_str(), section, plane.table, plane.row, plane.column,
                 plane.width, plane.height, output.empty() ? "standard output" : printable_path(output).c_str());
    return 0;
}

} // namespace CalvaneTool
