// The four resampling families and the matrix routines on a fixed set of
// sizes: upscales and downscales, odd sizes, and a width past the
// bilinear family's column block.
#include "float_digest.h"

#include <calvane/calvane_resample.h>

#include <stdexcept>

namespace FloatDigest {

// Turns a nonzero result code into a std::runtime_error whose message names the call and its code,
// e.g. "mul_mv returned 4". The digest's main catches it and exits with 1, so a refused case never
// produces a hash that would match everywhere.
void expect_ok(int rc, const std::string& what)
{
    if (rc != 0)
        throw std::runtime_error(what + " returned " + std::to_string(rc));
}

namespace {

// Source or destination dimensions of one case.
struct Size {
    uint16_t width, height;
    // The multiplication is done in size_t: two uint16_t operands would otherwise be promoted to
    // int, and 65535 × 65535 overflows int. Example: 640 × 8 gives 5120 values.
    size_t area() const { return size_t{width} * height; }
};
struct Case {
    Size src, dst;
    // Label appended to failure messages, e.g. "13x5->600x9" for the third upscale case.
    std::string name() const
    {
        return std::to_string(src.width) + "x" + std::to_string(src.height) + "->" + std::to_string(dst.width) + "x" +
               std::to_string(dst.height);
    }
};

// clang-format off
const std::vector<Case> kUp = {
    {{9, 7}, {64, 48}},
    {{17, 13}, {33, 25}},
    {{13, 5}, {600, 9}},   // more columns than one bilinear block
};
// The same families run in the other direction. The last case shrinks a long, short image (640 × 8
// to 100 × 3), so each output row and column draws on many source values.
const std::vector<Case> kDown = {
    {{64, 48}, {9, 7}},
    {{101, 77}, {33, 25}},
    {{640, 8}, {100, 3}},
};
// clang-format on

std::vector<Case> both()
{
    // Upscales come first, then downscales. Each group draws its inputs from one Samples stream in
    // this order, so reordering or adding cases changes every later input and therefore the
    // committed hash.
    std::vector<Case> all = kUp;
    all.insert(all.end(), kDown.begin(), kDown.end());
    return all;
}

// Each result is hashed right after its call. Any change in output, order or count therefore
// changes the group's hash.
Line bicubic()
{
    Hash h;
    Samples s(0xb1c0b1c);
    for (const Case& c : both()) {
        // Twelve-bit samples (below 4096) feed the u16 resize. Note that these two bicubic_resize
        // routines take height before width, unlike most others here.
        const auto u16 = s.below<uint16_t>(c.src.area(), 4096);
        std::vector<uint16_t> out(c.dst.area());
        expect_ok(
            bicubic_resize_u16_to_u16(u16.data(), c.src.height, c.src.width, 6, out.data(), c.dst.height, c.dst.width),
            "bicubic_resize_u16_to_u16 " + c.name());
        h.values(out);

        // Floats in [-4, 36) on a 1/256 grid, so negative inputs are covered too. The same out
        // buffer is reused and rehashed.
        const auto f = s.floats(c.src.area(), -4.0f, 40);
        expect_ok(
            bicubic_resize_32f_to_u16p10(f.data(), c.src.height, c.src.width, out.data(), c.dst.height, c.dst.width),
            "bicubic_resize_32f_to_u16p10 " + c.name());
        h.values(out);
    }
    // The plane-array upscalers run only on the kUp cases.
    for (const Case& c : kUp) {
        // The two planes differ in range: the first spans the full 16 bits, the second stays below
        // 1024.
        std::vector<uint16_t> wide[2] = {s.below<uint16_t>(c.src.area(), 65536), s.below<uint16_t>(c.src.area(), 1024)};
        std::vector<uint8_t> narrow[2] = {s.below<uint8_t>(c.src.area(), 256), s.below<uint8_t>(c.src.area(), 256)};
        // Both upscalers write into the same pair of float planes; each plane is hashed after each
        // call.
        std::vector<float> out[2] = {std::vector<float>(c.dst.area()), std::vector<float>(c.dst.area())};
        const uint16_t* wide_src[2] = {wide[0].data(), wide[1].data()};
        const uint8_t* narrow_src[2] = {narrow[0].data(), narrow[1].data()};
        float* dst[2] = {out[0].data(), out[1].data()};
        expect_ok(image_bicubic_upscale_uint16_to_float(wide_src, dst, c.src.width, c.src.height, c.dst.width,
                                                        c.dst.height, 2),
                  "image_bicubic_upscale_uint16_to_float " + c.name());
        h.values(out[0]);
        h.values(out[1]);
        expect_ok(image_bicubic_upscale_uint8_to_float(narrow_src, dst, c.src.width, c.src.height, c.dst.width,
                                                       c.dst.height, 2),
                  "image_bicubic_upscale_uint8_to_float " + c.name());
        h.values(out[0]);
        h.values(out[1]);
    }
    return {"bicubic", h.state()};
}

Line bilinear()
{
    Hash h;
    Samples s(0xb111);
    for (const Case& c : both()) {
        const std::string at = " " + c.name();
        const size_t n = c.dst.area();
        const auto u16 = s.below<uint16_t>(c.src.area(), 65536);
        // The _v1 outputs are sized 2 × n here and 3 × n for the uint8 variant, matching the last
        // argument passed to each.
        std::vector<uint16_t> o16(n), o16_step(2 * n);
        expect_ok(resize_2d_array_uint16(u16.data(), c.src.width, c.src.height, o16.data(), c.dst.width, c.dst.height),
                  "resize_2d_array_uint16" + at);
        h.values(o16);
        expect_ok(resize_2d_array_uint16_v1(u16.data(), c.src.width, c.src.height, o16_step.data(), c.dst.width,
                                            c.dst.height, 2),
                  "resize_2d_array_uint16_v1" + at);
        h.values(o16_step);
        const cmc_xy left_top{1, 1}, right_bottom{0, 1};
        std::vector<uint16_t> cropped(n);
        expect_ok(crop_resize_2d_array_uint16(u16.data(), c.src.width, c.src.height, left_top, right_bottom,
                                              cropped.data(), c.dst.width, c.dst.height),
                  "crop_resize_2d_array_uint16" + at);
        h.values(cropped);

        const auto u8 = s.below<uint8_t>(c.src.area(), 256);
        std::vector<uint8_t> o8(n), o8_step(3 * n);
        expect_ok(resize_2d_array_uint8(u8.data(), c.src.width, c.src.height, o8.data(), c.dst.width, c.dst.height),
                  "resize_2d_array_uint8" + at);
        h.values(o8);
        expect_ok(resize_2d_array_uint8_v1(u8.data(), c.src.width, c.src.height, o8_step.data(), c.dst.width,
                                           c.dst.height, 3),
                  "resize_2d_array_uint8_v1" + at);
        h.values(o8_step);

        // Values in [0, 2^24) shifted down by 2^23 give signed inputs in [-2^23, 2^23), so both
        // negative and positive values pass through the int32 resize.
        std::vector<int32_t> i32 = s.below<int32_t>(c.src.area(), 1u << 24);
        for (int32_t& v : i32)
            v -= 1 << 23;
        std::vector<int32_t> oi(n);
        expect_ok(resize_2d_array_int32(i32.data(), c.src.width, c.src.height, oi.data(), c.dst.width, c.dst.height),
                  "resize_2d_array_int32" + at);
        h.values(oi);
        // Range 0xffffffff lets samples reach 2^32 − 2, close to the top of uint32_t.
        const auto u32 = s.below<uint32_t>(c.src.area(), 0xffffffffu);
        std::vector<uint32_t> ou(n);
        expect_ok(resize_2d_array_uint32(u32.data(), c.src.width, c.src.height, ou.data(), c.dst.width, c.dst.height),
                  "resize_2d_array_uint32" + at);
        h.values(ou);

        const auto f = s.floats(c.src.area(), -100.0f, 1000);
        std::vector<float> of(n);
        expect_ok(resize_2d_array_float(f.data(), c.src.width, c.src.height, of.data(), c.dst.width, c.dst.height),
                  "resize_2d_array_float" + at);
        h.values(of);
    }
    return {"bilinear", h.state()};
}

Line nearest()
{
    Hash h;
    Samples s(0x4ea4);
    for (const Case& c : both()) {
        const std::string at = " " + c.name();
        const size_t n = c.dst.area();
        const auto u32 = s.below<uint32_t>(c.src.area(), 0xffffffffu);
        std::vector<uint32_t> ou(n);
        expect_ok(image_nearest_neighbor_scale_uint32(u32.data(), c.src.width, c.src.height, ou.data(), c.dst.width,
                                                      c.dst.height),
                  "image_nearest_neighbor_scale_uint32" + at);
        h.values(ou);
        // Three interleaved channels per pixel: both input and output hold three values per
        // position.
        const auto i32 = s.below<int32_t>(3 * c.src.area(), 1u << 30);
        std::vector<int32_t> oi(3 * n);
        expect_ok(image_nearest_neighbor_scale_interleaved_int32(i32.data(), c.src.width, c.src.height, 3, oi.data(),
                                                                 c.dst.width, c.dst.height),
                  "image_nearest_neighbor_scale_interleaved_int32" + at);
        h.values(oi);
    }
    for (const Case& c : kUp) {
        const auto u16 = s.below<uint16_t>(c.src.area(), 65536);
        std::vector<uint16_t> out(c.dst.area());
        expect_ok(image_upscale_nearest_neighbor_uint16(u16.data(), out.data(), c.src.width, c.src.height, c.dst.width,
                                                        c.dst.height),
                  "image_upscale_nearest_neighbor_uint16 " + c.name());
        h.values(out);
    }
    for (const Case& c : kDown) {
        const auto i32 = s.below<int32_t>(c.src.area(), 1u << 30);
        std::vector<int32_t> out(c.dst.area());
        // The same downscale runs with use_max 0 and then 1; out is hashed after each, so both
        // modes are covered.
        for (uint8_t use_max = 0; use_max < 2; ++use_max) {
            expect_ok(image_downscale_nearest_neighbor_int32(i32.data(), out.data(), c.src.width, c.src.height,
                                                             c.dst.width, c.dst.height, use_max),
                      "image_downscale_nearest_neighbor_int32 " + c.name());
            h.values(out);
        }
    }
    return {"nearest", h.state()};
}

Line area()
{
    Hash h;
    Samples s(0xa4ea);
    for (const Case& c : kDown) {
        // The whole source, then a crop that leaves a margin on every side.
        const cmc_crop crop{3, 1, static_cast<uint16_t>(c.src.width - 5), static_cast<uint16_t>(c.src.height - 3)};
        // A null crop is passed first, then the crop, so each case yields two pairs of output
        // hashes.
        for (const cmc_crop* part : {static_cast<const cmc_crop*>(nullptr), &crop}) {
            const std::string at = " " + c.name() + (part ? " cropped" : "");
            std::vector<uint16_t> u16[2] = {s.below<uint16_t>(c.src.area(), 65536),
                                            s.below<uint16_t>(c.src.area(), 4096)};
            // Float planes lie in [0, 64) and [0, 4) on the 1/256 grid, so the two planes cover
            // different ranges.
            std::vector<float> f[2] = {s.floats(c.src.area(), 0.0f, 64), s.floats(c.src.area(), 0.0f, 4)};
            std::vector<uint16_t> out[2] = {std::vector<uint16_t>(c.dst.area()), std::vector<uint16_t>(c.dst.area())};
            const uint16_t* u16_src[2] = {u16[0].data(), u16[1].data()};
            const float* f_src[2] = {f[0].data(), f[1].data()};
            uint16_t* dst[2] = {out[0].data(), out[1].data()};
            expect_ok(image_downscale_u16_to_u16(u16_src, dst, c.src.width, c.src.height, 12, c.dst.width, c.dst.height,
                                                 10, 2, part),
                      "image_downscale_u16_to_u16" + at);
            h.values(out[0]);
            h.values(out[1]);
            // This call overwrites the same out planes as the u16 downscale before them.
            expect_ok(image_downscale_32f_to_u16p10(f_src, dst, c.src.width, c.src.height, c.dst.width, c.dst.height, 2,
                                                    part),
                      "image_downscale_32f_to_u16p10" + at);
            h.values(out[0]);
            h.values(out[1]);
        }
    }
    return {"area", h.state()};
}

// Products, a transpose and a factorisation of a diagonally dominant
// 15 x 15 matrix (the size the lens-shading fit uses), plus a 7 x 4 view
// through strides.
Line matrix()
{
    Hash h;
    Samples s(0x3a7);
    constexpr uint32_t n = 15;
    // Strides are given in multiples of sizeof(float): a dense 15 × 15 matrix steps 15 × 4 = 60
    // per row and 4 per element.
    const int32_t f = sizeof(float);
    std::vector<float> a = s.floats(n * n, -8.0f, 16);
    // Off-diagonal entries lie in [-8, 8), so a row's 14 of them sum in magnitude to below 112.
    // Each diagonal entry is at least -8 + 200 = 192, which makes a strictly diagonally dominant.
    for (uint32_t i = 0; i < n; ++i)
        a[i * n + i] += 200.0f;
    const std::vector<float> x = s.floats(n, -2.0f, 4);
    std::vector<float> y(n), t(n * n), c(n * n), lu(n * n);
    std::vector<uint32_t> perm(n);

    expect_ok(mul_mv(a.data(), n * f, f, n, n, x.data(), f, n, y.data(), f), "mul_mv");
    h.values(y);
    expect_ok(transpose_m(a.data(), n * f, f, n, n, t.data(), n * f, f), "transpose_m");
    h.values(t);
    // t holds a's transpose, so c = a × aᵀ.
    expect_ok(mul_mm(a.data(), n * f, f, n, n, t.data(), n * f, f, n, n, c.data(), n * f, f), "mul_mm");
    h.values(c);
    // Both the factors and the permutation are hashed, so a change in pivot choice shows up even
    // when lu happens to match.
    expect_ok(lu_decomposition_m(c.data(), n * f, f, perm.data(), lu.data(), n * f, f, n), "lu_decomposition_m");
    h.values(lu);
    h.values(perm);

    // The transposed view of a's top left 4 x 7 block times x's first four.
    std::vector<float> v(7);
    // Swapping the two steps (element step n × 4, row step 4) reads a's columns as rows without
    // copying a.
    expect_ok(mul_mv(a.data(), f, n * f, 4, 7, x.data(), f, 4, v.data(), f), "mul_mv through strides");
    h.values(v);
    return {"matrix", h.state()};
}

} // namespace

// Each group seeds its own Samples stream, so its inputs do not depend on what the other groups
// drew. The digest's main appends the lens-shading groups after these five.
std::vector<Line> resample_lines() { return {bicubic(), bilinear(), nearest(), area(), matrix()}; }

} // namespace FloatDigest
