/*
 * Implements calvane.resize. resize checks the array's rank and fraction bits, then scans a fixed
 * table of routines for the first whose method name matches and whose dtype equals the array's.
 * Each table entry wraps one library routine in an adapter that puts the arguments in that
 * routine's own order. run does the shared work: C-ordered input, 16-bit size checks, a fresh
 * (height, width) output, the call with the GIL released, and calvane.Error on a nonzero result.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "characterization.h"

namespace py = pybind11;

namespace calvane_python {
namespace {

/* The library's routines take sizes of 16 bits; anything larger is turned
 * away here rather than cut. */
uint16_t size16(py::ssize_t value, char const* what)
{
    // For example, 70000 or 0 raises ValueError before any cast, so no size is silently truncated.
    if (value < 1 || value > UINT16_MAX)
        throw py::value_error(std::string(what) + " must be 1 to 65535, not " + std::to_string(value));
    return static_cast<uint16_t>(value);
}

/* Runs `routine` (the library's signature reduced to source, its size,
 * destination, its size) on `plane` into a new (height, width) array. */
template <typename In, typename Out, typename Routine>
py::array_t<Out> run(py::array const& plane, py::ssize_t width, py::ssize_t height, char const* name,
                     Routine const& routine)
{
    // The dtype was already matched by the caller, so ensure at most copies the input into C
    // order; it yields null when it cannot.
    auto const source = py::array_t<In, py::array::c_style>::ensure(plane);
    if (!source)
        throw py::type_error("the plane cannot be read as a C-ordered array");
    // Axis 0 is the height and axis 1 the width; resize has already checked that there are exactly
    // two axes.
    uint16_t const srcHeight = size16(source.shape(0), "the plane's height");
    uint16_t const srcWidth = size16(source.shape(1), "the plane's width");
    uint16_t const dstWidth = size16(width, "width");
    uint16_t const dstHeight = size16(height, "height");
    // The output is allocated while the GIL is still held, because creating it needs Python.
    py::array_t<Out> result({py::ssize_t(dstHeight), py::ssize_t(dstWidth)});
    In const* const in = source.data();
    Out* const out = result.mutable_data();
    int status = 0;
    {
        py::gil_scoped_release const release;
        // source stays in scope across the call, which keeps the input buffer alive while the GIL
        // is released.
        status = routine(in, srcWidth, srcHeight, out, dstWidth, dstHeight);
    }
    // Any nonzero result counts as a refusal, and the status is passed on as .status with no
    // messages.
    if (status != 0)
        raiseError(std::string(name) + " refused " + std::to_string(srcWidth) + "x" + std::to_string(srcHeight) +
                       " -> " + std::to_string(dstWidth) + "x" + std::to_string(dstHeight) + " (result " +
                       std::to_string(status) + ")",
                   py::int_(status), {});
    return result;
}

// Uses is, an identity test on dtype objects, not equivalence, so only the dtype object numpy
// gives for T matches.
template <typename T> bool isType(py::array const& a) { return a.dtype().is(py::dtype::of<T>()); }

/* Fraction bits of the source and of the result, for the routines that
 * take them. */
struct Bits {
    uint8_t in;
    uint8_t out;
};

/* One routine of one method, for planes of one dtype. */
struct Routine {
    char const* method;
    bool (*accepts)(py::array const&);
    // Takes the plane, the target width and height, and the fraction bits, and returns the
    // resampled array.
    std::function<py::array(py::array const&, py::ssize_t, py::ssize_t, Bits)> call;
};

/* `adapter` takes (source, width, height, destination, width, height,
 * bits) and calls the library routine `name` in its own argument order. */
template <typename In, typename Out, typename Adapter>
Routine routine(char const* method, char const* name, Adapter adapter)
{
    return {method, &isType<In>,
            [name, adapter](py::array const& plane, py::ssize_t width, py::ssize_t height, Bits bits) {
                return py::array(run<In, Out>(plane, width, height, name,
                                              [&](In const* s, uint16_t sw, uint16_t sh, Out* d, uint16_t dw,
                                                  uint16_t dh) { return adapter(s, sw, sh, d, dw, dh, bits); }));
            }};
}

std::vector<Routine> const& routines()
{
    using u8 = uint8_t;
    using u16 = uint16_t;
    using u32 = uint32_t;
    using i32 = int32_t;
    // clang-format off
    static std::vector<Routine> const table = {
        routine<u16, u16>("bilinear", "resize_2d_array_uint16",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return resize_2d_array_uint16(s, sw, sh, d, dw, dh); }),
        routine<u8, u8>("bilinear", "resize_2d_array_uint8",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return resize_2d_array_uint8(s, sw, sh, d, dw, dh); }),
        routine<i32, i32>("bilinear", "resize_2d_array_int32",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return resize_2d_array_int32(s, sw, sh, d, dw, dh); }),
        routine<u32, u32>("bilinear", "resize_2d_array_uint32",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return resize_2d_array_uint32(s, sw, sh, d, dw, dh); }),
        routine<float, float>("bilinear", "resize_2d_array_float",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return resize_2d_array_float(s, sw, sh, d, dw, dh); }),
        routine<u16, u16>("nearest", "image_upscale_nearest_neighbor_uint16",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return image_upscale_nearest_neighbor_uint16(s, d, sw, sh, dw, dh); }),
        routine<u32, u32>("nearest", "image_nearest_neighbor_scale_uint32",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return image_nearest_neighbor_scale_uint32(s, sw, sh, d, dw, dh); }),
        routine<i32, i32>("nearest", "image_nearest_neighbor_scale_interleaved_int32",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return image_nearest_neighbor_scale_interleaved_int32(s, sw, sh, 1, d, dw, dh); }),
        routine<u16, u16>("bicubic", "bicubic_resize_u16_to_u16",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits b) { return bicubic_resize_u16_to_u16(s, sh, sw, b.in, d, dh, dw); }),
        routine<float, u16>("bicubic", "bicubic_resize_32f_to_u16p10",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) { return bicubic_resize_32f_to_u16p10(s, sh, sw, d, dh, dw); }),
        routine<u16, u16>("area", "image_downscale_u16_to_u16",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits b) {
                // The downscale routines take arrays of plane pointers; one plane is passed, with
                // the count 1 given in the call.
                u16 const* const src[1] = {s};
                u16* const dst[1] = {d};
                return image_downscale_u16_to_u16(src, dst, sw, sh, b.in, dw, dh, b.out, 1, nullptr); }),
        routine<float, u16>("area", "image_downscale_32f_to_u16p10",
            [](auto s, auto sw, auto sh, auto d, auto dw, auto dh, Bits) {
                float const* const src[1] = {s};
                u16* const dst[1] = {d};
                return image_downscale_32f_to_u16p10(src, dst, sw, sh, dw, dh, 1, nullptr); }),
    };
    // clang-format on
    return table;
}

py::array resize(py::array const& plane, py::ssize_t width, py::ssize_t height, std::string const& method,
                 int fractionBits, py::object const& outFractionBits)
{
    if (plane.ndim() != 2)
        throw py::value_error("resize takes a 2-d array, not " + std::to_string(plane.ndim()) + "-d");
    if (fractionBits < 0 || fractionBits > 16)
        throw py::value_error("fraction_bits must be 0 to 16");
    // out_fraction_bits defaults to fraction_bits, so an area downscale of uint16 keeps its scale
    // unless told otherwise.
    int const dstBits = outFractionBits.is_none() ? fractionBits : outFractionBits.cast<int>();
    if (dstBits < 0 || dstBits > 16)
        throw py::value_error("out_fraction_bits must be 0 to 16");
    // Both values were checked to be 0 to 16, so they fit the uint8 fields.
    Bits const bits{static_cast<uint8_t>(fractionBits), static_cast<uint8_t>(dstBits)};

    bool known = false;
    for (Routine const& r : routines()) {
        if (method != r.method)
            continue;
        // known separates an unknown method name from a known method without this dtype. For
        // example, 'nearest' on uint8 gives TypeError, while 'cubic' gives ValueError.
        known = true;
        if (r.accepts(plane))
            return r.call(plane, width, height, bits);
    }
    if (!known)
        throw py::value_error("method is 'nearest', 'bilinear', 'bicubic' or 'area', not '" + method + "'");
    throw py::type_error("method '" + method + "' does not take " + py::str(plane.dtype()).cast<std::string>() +
                         " planes");
}

} // namespace

void bindResize(py::module_& module)
{
    // kw_only makes width, height, method and both fraction-bit arguments keyword-only, so a width
    // and height given by position are refused.
    module.def("resize", &resize, py::arg("plane"), py::kw_only(), py::arg("width"), py::arg("height"),
               py::arg("method") = "bilinear", py::arg("fraction_bits") = 0, py::arg("out_fraction_bits") = py::none(),
               R"(Resamples a 2-d array to shape (height, width) with the library's routines,
bit for bit what the C routine gives.

method   dtypes in -> out
nearest  uint16, uint32, int32 -> the same
bilinear uint8, uint16, uint32, int32, float32 -> the same (8.8 fixed point
         for the 8/16-bit ones)
bicubic  uint16 (scaled by 2**-fraction_bits), float32 -> uint16 with 10
         fraction bits
area     uint16 (fraction_bits in, out_fraction_bits out, default the
         same), float32 -> uint16 with 10 fraction bits; downscaling only

Sizes are 1 to 65535. A size the routine refuses raises calvane.Error
with its result code as .status. The GIL is released while it runs.)");
}

} // namespace calvane_python
