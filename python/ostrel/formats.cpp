/*
 * Exposes the library's pixel-format catalogue to Python as one list of dicts. The catalogue is
 * read by index, and formatDict turns each vo_format_t into a dict with the printed field names.
 */
#include <string>

#include <ostrel/ostrel_formats.h>

#include "graphs.h"

namespace py = pybind11;

using Ostrel::vo_format_t;
namespace OstrelFormats = Ostrel::OstrelFormats;

namespace ostrel_python {
namespace {

/* The fields `ostrel --json formats` prints, under the same names, then
 * the two it leaves out. */
py::dict formatDict(vo_format_t const& format)
{
    py::list planes;
    for (Ostrel::vo_format_plane_t const& plane : format.planes)
        planes.append(py::dict(py::arg("name") = plane.name, py::arg("bits") = plane.sampleBits));
    std::string code;
    // Takes the four bytes high byte first, so a fourcc of 0x41424344 gives "ABCD".
    for (int shift = 24; shift >= 0; shift -= 8)
        code += static_cast<char>((format.fourcc >> shift) & 0xFFu);
    py::dict d;
    d["name"] = format.name;
    // Latin-1 maps each byte to one code point, so a byte above 0x7F still decodes where UTF-8
    // could fail. The call returns a new reference, hence reinterpret_steal.
    d["fourcc"] = py::reinterpret_steal<py::object>(PyUnicode_DecodeLatin1(code.data(), 4, nullptr));
    d["code"] = format.fourcc;
    d["family"] = format.type;
    d["bpp"] = format.bpp;
    d["bit_depth"] = format.bitDepth;
    d["storage_bits"] = format.storageBits;
    d["planes"] = planes;
    d["compressed"] = format.isCompressed;
    d["layout_param"] = format.layoutParam;
    d["id"] = format.id;
    return d;
}

} // namespace

void bindFormats(py::module_& module)
{
    module.def(
        "formats",
        []() {
            // The catalogue is initialised on every call, before it is counted.
            OstrelFormats::initOstrelFormats();
            py::list formats;
            unsigned const count = OstrelFormats::getFormatCount();
            for (unsigned i = 0; i < count; ++i) {
                vo_format_t format;
                // An index the catalogue fails to return is skipped, so the list can be shorter
                // than the count.
                if (OstrelFormats::getFormatByIndex(i, format) == OSTREL_OK)
                    formats.append(formatDict(format));
            }
            return formats;
        },
        R"(The pixel-format catalogue, in catalogue order: a list of dicts with
name, fourcc (four characters), code (its number), family, bpp, bit_depth,
storage_bits, planes [{name, bits}], compressed, layout_param and id.)");
}

} // namespace ostrel_python
