// The resampling routines, checked bit for bit against references written
// here from the documented arithmetic (float where the routine is float,
// 64-bit integers where it is fixed point), against hand-worked cases, and
// with buffers of exactly the image size, so that the sanitizer build
// catches any read or write past a plane.
#include <calvane/calvane.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A float stored as 16 bits: truncated toward zero, modulo 2^16.
uint16_t stored_u16(float v)
{
    // Converting a NaN or an infinity to an integer is undefined, so those values map to 0. An
    // unfilled NaN cell of the padded plane therefore shows up as a stored 0.
    if (!std::isfinite(v))
        return 0;
    // trunc drops the fraction toward zero, and fmod keeps the sign of its first argument, so a
    // negative remainder is lifted by 2^16. For example, -1.7 becomes -1 and is stored as 65535,
    // and 70000.9 becomes 70000 and is stored as 4464.
    double m = std::fmod(std::trunc(double(v)), 65536.0);
    if (m < 0)
        m += 65536.0;
    return uint16_t(m);
}

// Fills a plane of n samples drawn uniformly between lo and hi. The caller's generator carries on
// from call to call, so each plane of a test differs, while the fixed seeds keep runs repeatable.
template <typename T> std::vector<T> random_plane(size_t n, std::mt19937& rng, double lo, double hi)
{
    std::vector<T> v(n);
    // Float planes take values in [lo, hi) from a real distribution; integer planes take values in
    // [lo, hi] inclusive.
    if constexpr (std::is_floating_point_v<T>) {
        std::uniform_real_distribution<T> d{T(lo), T(hi)};
        for (auto& x : v)
            x = d(rng);
    } else {
        // The integer draw is made in int64_t and cast down, so one distribution covers the full
        // int32_t and uint32_t ranges used below. It also serves 8-bit types, which the standard
        // integer distributions do not accept.
        std::uniform_int_distribution<int64_t> d{int64_t(lo), int64_t(hi)};
        for (auto& x : v)
            x = T(d(rng));
    }
    return v;
}

// Builds the "sw x sh -> dw x dh" text that SCOPED_TRACE attaches to every failure for a size.
std::string size_text(int sw, int sh, int dw, int dh)
{
    return std::to_string(sw) + "x" + std::to_string(sh) + " -> " + std::to_string(dw) + "x" + std::to_string(dh);
}

// ---- Bicubic ---------------------------------------------------------------

// The padded plane as described: source (r, c) at (r + 1, c + 1), linear
// extrapolation 2 near - far outwards, corners the mean of the vertical and
// horizontal extrapolations in the described order; a source of one column
// or row is repeated. Unfilled cells stay NaN, so using one shows.
template <typename F> struct Padded {
    // w and h are the source size. Each padded row holds w + 3 cells, one border column before the
    // samples and two after, and there are h + 3 rows.
    int w, h;
    std::vector<F> v;
    // Row-major access with stride w + 3 and no bounds check; callers stay within columns 0 to w +
    // 2 and rows 0 to h + 2.
    F& at(int r, int c) { return v[size_t(r) * (w + 3) + c]; }
};

template <typename F> Padded<F> reference_pad(const std::vector<F>& samples, int w, int h)
{
    // Every cell starts as NaN, so any cell the fill below misses carries NaN into the spline
    // instead of a plausible number.
    Padded<F> p{w, h, std::vector<F>(size_t(w + 3) * (h + 3), F(NAN))};
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            p.at(r + 1, c + 1) = samples[size_t(r) * w + c];
    // Linear extrapolation one step outward: with near 5 and far 3 the next cell is 7, continuing
    // the straight line through both.
    auto extra = [](F near, F far) { return 2 * near - far; };
    // A corner cell can be reached both down a column and along a row, and the two extrapolations
    // are averaged.
    auto mean = [](F vertical, F horizontal) { return (vertical + horizontal) / 2; };
    // With one source column there is no second sample to extrapolate from, so cells 0, 2 and 3 of
    // the row (w + 2 is 3) copy the single sample.
    auto repeat_column = [&](int r) { p.at(r, 0) = p.at(r, 2) = p.at(r, 3) = p.at(r, 1); };
    // Rows 1 to h hold the source rows. The border cells to their left and right are filled first
    // because the top and bottom rows and the corners below read them.
    for (int r = 1; r <= h; ++r) {
        if (w == 1) {
            repeat_column(r);
            continue;
        }
        p.at(r, 0) = extra(p.at(r, 1), p.at(r, 2));
        // The first right border cell extends samples w and w - 1. The second must come after it,
        // because it extends from that new cell.
        p.at(r, w + 1) = extra(p.at(r, w), p.at(r, w - 1));
        p.at(r, w + 2) = extra(p.at(r, w + 1), p.at(r, w));
    }
    // A single source row is copied, with its border cells, to rows 0, 2 and 3 (h + 2 is 3). That
    // fills every corner too, so the function stops here.
    if (h == 1) {
        for (int c = 0; c < w + 3; ++c)
            p.at(0, c) = p.at(2, c) = p.at(3, c) = p.at(1, c);
        return p;
    }
    // The top border row extrapolates each column from rows 1 and 2. It has to exist before the
    // top corners, whose horizontal term reads it.
    for (int c = 1; c <= w; ++c)
        p.at(0, c) = extra(p.at(1, c), p.at(2, c));
    if (w == 1) {
        repeat_column(0);
    } else {
        // The top-left corner is the mean of column 0 extended upward from rows 1 and 2 and row 0
        // extended leftward from columns 1 and 2.
        p.at(0, 0) = mean(extra(p.at(1, 0), p.at(2, 0)), extra(p.at(0, 1), p.at(0, 2)));
        p.at(0, w + 1) = mean(extra(p.at(1, w + 1), p.at(2, w + 1)), extra(p.at(0, w), p.at(0, w - 1)));
        p.at(0, w + 2) = mean(extra(p.at(1, w + 2), p.at(2, w + 2)), extra(p.at(0, w + 1), p.at(0, w)));
    }
    // The two bottom rows are built one on the other, the same way the right border columns are.
    for (int c = 1; c <= w; ++c) {
        p.at(h + 1, c) = extra(p.at(h, c), p.at(h - 1, c));
        p.at(h + 2, c) = extra(p.at(h + 1, c), p.at(h, c));
    }
    // With one column the bottom border rows, like the top one, are copies of their single sample.
    if (w == 1) {
        repeat_column(h + 1);
        repeat_column(h + 2);
    } else {
        // The remaining corners each combine an upward or downward extension of a border column
        // with a sideways extension of a border row, both already filled above.
        p.at(h + 1, 0) = mean(extra(p.at(h, 0), p.at(h - 1, 0)), extra(p.at(h + 1, 1), p.at(h + 1, 2)));
        p.at(h + 2, 0) = mean(extra(p.at(h + 1, 0), p.at(h, 0)), extra(p.at(h + 2, 1), p.at(h + 2, 2)));
        p.at(h + 1, w + 1) = mean(extra(p.at(h, w + 1), p.at(h - 1, w + 1)), extra(p.at(h + 1, w), p.at(h + 1, w - 1)));
        p.at(h + 1, w + 2) = mean(extra(p.at(h, w + 2), p.at(h - 1, w + 2)), extra(p.at(h + 1, w + 1), p.at(h + 1, w)));
        p.at(h + 2, w + 1) = mean(extra(p.at(h + 1, w + 1), p.at(h, w + 1)), extra(p.at(h + 2, w), p.at(h + 2, w - 1)));
        p.at(h + 2, w + 2) = mean(extra(p.at(h + 1, w + 2), p.at(h, w + 2)), extra(p.at(h + 2, w + 1), p.at(h + 2, w)));
    }
    return p;
}

// Catmull-Rom interpolation between p1 and p2 in nested (Horner) form: t = 0 gives p1 and t = 1
// gives p2. The tests compare float results bit for bit, so the grouping of this expression is
// part of what is checked.
template <typename F> F catmull_rom(F p0, F p1, F p2, F p3, F t)
{
    return p1 + (p2 - p0 + (2 * p0 - 5 * p1 + 4 * p2 - p3 + (3 * (p1 - p2) + p3 - p0) * t) * t) * t / 2;
}

// The Catmull-Rom value at padded position (y, x) + (1, 1), along x first.
template <typename F> F bicubic_at(Padded<F>& p, F y, F x)
{
    // Padded cells iy to iy + 3 hold source rows iy - 1 to iy + 2. At the last source position, y
    // = sh - 1, iy + 3 reaches padded row h + 2, which is why the pad has two rows and columns
    // after the samples and one before.
    const int iy = int(std::floor(y)), ix = int(std::floor(x));
    const F fy = y - F(iy), fx = x - F(ix);
    F rows[4];
    // Interpolates along x within each of the four rows, then along y across the four results;
    // doing y first could round differently in float.
    for (int b = 0; b < 4; ++b)
        rows[b] = catmull_rom(p.at(iy + b, ix), p.at(iy + b, ix + 1), p.at(iy + b, ix + 2), p.at(iy + b, ix + 3), fx);
    return catmull_rom(rows[0], rows[1], rows[2], rows[3], fy);
}

// Output (i, j) samples the source at y = i / (dh - 1) * (sh - 1) in float, dividing before
// multiplying: for sh 4 and dh 7, i = 3 gives 1.5. The result times 1024 is stored with 10
// fraction bits. dh and dw must be at least 2, or the division is by zero.
std::vector<uint16_t> reference_bicubic_resize(const std::vector<float>& scaled, int sw, int sh, int dw, int dh)
{
    Padded<float> p = reference_pad(scaled, sw, sh);
    std::vector<uint16_t> out;
    for (int i = 0; i < dh; ++i) {
        const float y = float(i) / float(dh - 1) * float(sh - 1);
        for (int j = 0; j < dw; ++j) {
            const float x = float(j) / float(dw - 1) * float(sw - 1);
            out.push_back(stored_u16(bicubic_at(p, y, x) * 1024));
        }
    }
    return out;
}

// Source width and height, then destination width and height.
struct Size {
    int sw, sh, dw, dh;
};

// The sizes include enlargements, reductions, an unchanged size, a single source column, a single
// source row and a 1 x 1 source, so every padding branch of the reference is used.
const Size kBicubicSizes[] = {
    {5, 4, 9, 7}, {17, 13, 65, 49}, {6, 6, 3, 4}, {2, 2, 5, 5}, {13, 17, 2, 2},
    {1, 5, 3, 4}, {5, 1, 7, 2},     {1, 1, 2, 3}, {3, 2, 3, 2}, {40, 3, 7, 11},
};

TEST(CalvaneBicubic, ResizeOfIntegerSamplesMatchesTheDescribedArithmetic)
{
    // A fixed seed keeps every plane, and so every failure, repeatable.
    std::mt19937 rng(1);
    for (const Size& s : kBicubicSizes) {
        // Samples the 10 fractional output bits can hold after scaling, and
        // (full) samples of any size without fraction bits, whose stored
        // values wrap but show every bit of the float result.
        for (const auto& [bits, top] :
             {std::pair{0, 40}, std::pair{4, 40 << 4}, std::pair{10, 40 << 10}, std::pair{0, 65535}}) {
            SCOPED_TRACE(size_text(s.sw, s.sh, s.dw, s.dh) + " fraction bits " + std::to_string(bits) +
                         ", samples up to " + std::to_string(top));
            // Integer samples run from 0 to top inclusive; for top 65535 the whole 16-bit range is
            // drawn.
            const auto src = random_plane<uint16_t>(size_t(s.sw) * s.sh, rng, 0, top);
            std::vector<float> scaled;
            // The reference sees each sample divided by 2^bits, so with 4 fraction bits a stored
            // 640 stands for 40. The output carries 10 fraction bits whatever the input carries.
            for (uint16_t v : src)
                scaled.push_back(float(v) * std::ldexp(1.0f, -bits));
            std::vector<uint16_t> dst(size_t(s.dw) * s.dh);
            // The resize routines take height before width for both source and destination, unlike
            // the upscale routines further down. A return of 0 means success.
            ASSERT_EQ(bicubic_resize_u16_to_u16(src.data(), uint16_t(s.sh), uint16_t(s.sw), uint8_t(bits), dst.data(),
                                                uint16_t(s.dh), uint16_t(s.dw)),
                      0);
            // The whole destination is compared at once, so any differing output fails that size.
            EXPECT_EQ(dst, reference_bicubic_resize(scaled, s.sw, s.sh, s.dw, s.dh));
        }
    }
}

// The float routine takes its samples as they are, so the unscaled plane goes straight into the
// same reference.
TEST(CalvaneBicubic, ResizeOfFloatSamplesMatchesTheDescribedArithmetic)
{
    std::mt19937 rng(2);
    for (const Size& s : kBicubicSizes) {
        SCOPED_TRACE(size_text(s.sw, s.sh, s.dw, s.dh));
        // Negative values too: they wrap when stored as 16 bits. Large ones
        // wrap as well, and show every bit of the float result.
        for (double top : {50.0, 60000.0}) {
            // Samples run from -1 up to top, so some outputs are negative and wrap when stored.
            const auto src = random_plane<float>(size_t(s.sw) * s.sh, rng, -1.0, top);
            std::vector<uint16_t> dst(size_t(s.dw) * s.dh);
            ASSERT_EQ(bicubic_resize_32f_to_u16p10(src.data(), uint16_t(s.sh), uint16_t(s.sw), dst.data(),
                                                   uint16_t(s.dh), uint16_t(s.dw)),
                      0);
            EXPECT_EQ(dst, reference_bicubic_resize(src, s.sw, s.sh, s.dw, s.dh)) << "samples up to " << top;
        }
    }
}

TEST(CalvaneBicubic, ResizeReproducesConstantsAndPlanes)
{
    // A constant c below 64 comes out as c * 1024 everywhere.
    for (uint16_t c : {0, 1, 37, 63}) {
        // 20 samples, 5 wide and 4 high, because the routine is given height 4 and width 5. The 11
        // x 6 destination is likewise given as height 6 and width 11.
        const std::vector<uint16_t> src(5 * 4, c);
        std::vector<uint16_t> dst(11 * 6);
        ASSERT_EQ(bicubic_resize_u16_to_u16(src.data(), 4, 5, 0, dst.data(), 6, 11), 0);
        // 63 * 1024 is 64512, the largest such product that fits; a constant of 64 would give
        // 65536 and wrap to 0.
        EXPECT_EQ(dst, std::vector<uint16_t>(dst.size(), uint16_t(c * 1024))) << c;
    }
    // The plane 4r + 8c: linear extrapolation keeps the border (corners
    // included) on the plane, and the spline reproduces planes, so every
    // output is 4y + 8x. Halfway points are exact in float.
    std::vector<uint16_t> src;
    // A 3 x 3 plane whose samples rise by 4 per row and 8 per column.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            src.push_back(uint16_t(4 * r + 8 * c));
    std::vector<uint16_t> dst(5 * 5);
    // With 3 samples and 5 outputs per axis, output k sits at k / 4 * 2 = k / 2.
    ASSERT_EQ(bicubic_resize_u16_to_u16(src.data(), 3, 3, 0, dst.data(), 5, 5), 0);
    // For example, output (1, 3) sits at (0.5, 1.5) and must be (2 + 12) * 1024 = 14336.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(dst[i * 5 + j], (4 * i / 2.0 + 8 * j / 2.0) * 1024) << i << "," << j;
}

// Upscale reference: the nested spline in double at the documented float
// positions; the routine's coefficient form may differ from it by rounding.
template <typename T> std::vector<double> reference_upscale(const std::vector<T>& src, int sw, int sh, int dw, int dh)
{
    // The reference works in double, so the tolerance below has to cover the rounding of the
    // routine's float coefficients.
    std::vector<double> samples(src.begin(), src.end());
    Padded<double> p = reference_pad(samples, sw, sh);
    std::vector<double> out;
    for (int i = 0; i < dh; ++i) {
        // Unlike the resize reference, the upscale position multiplies first, then does one float
        // division. The product is taken in 64 bits because (dh - 1) * (sh - 1) can exceed the int
        // range for 16-bit sizes. Both coordinates are then widened to double.
        const float y = float(int64_t(i) * (sh - 1)) / float(dh - 1);
        for (int j = 0; j < dw; ++j) {
            const float x = float(int64_t(j) * (sw - 1)) / float(dw - 1);
            // Results are held between -255 and 65535, the bounds the clamping test below checks.
            out.push_back(std::clamp(bicubic_at<double>(p, y, x), -255.0, 65535.0));
        }
    }
    return out;
}

// Collects the plane pointers and calls the 16-bit or 8-bit upscale routine. The plane count comes
// from src, so dst must hold at least as many planes. These routines take width before height.
template <typename T>
int upscale(const std::vector<std::vector<T>>& src, std::vector<std::vector<float>>& dst, int sw, int sh, int dw,
            int dh)
{
    std::vector<const T*> in;
    std::vector<float*> out;
    for (auto& plane : src)
        in.push_back(plane.data());
    for (auto& plane : dst)
        out.push_back(plane.data());
    // Any T other than uint16_t goes to the 8-bit routine.
    if constexpr (std::is_same_v<T, uint16_t>)
        return image_bicubic_upscale_uint16_to_float(in.data(), out.data(), uint16_t(sw), uint16_t(sh), uint16_t(dw),
                                                     uint16_t(dh), uint32_t(src.size()));
    else
        return image_bicubic_upscale_uint8_to_float(in.data(), out.data(), uint16_t(sw), uint16_t(sh), uint16_t(dw),
                                                    uint16_t(dh), uint32_t(src.size()));
}

// Checks three random planes per size against the reference within the tolerance. It then requires
// exact copies wherever an output lands on a source sample.
template <typename T> void check_upscale(double max_sample, double tolerance)
{
    std::mt19937 rng(3);
    // Every destination is at least as large as its source in both directions, since the upscale
    // routines reject a smaller one. One pair keeps its size, and two have a single source column
    // or row.
    const Size sizes[] = {{17, 13, 65, 49}, {4, 3, 7, 5},  {2, 2, 9, 2},   {5, 4, 5, 4},
                          {1, 3, 4, 5},     {6, 1, 11, 3}, {5, 7, 12, 10}, {3, 4, 8, 13}};
    for (const Size& s : sizes) {
        // Three planes per size, each a fresh random draw, with destinations of exactly dw * dh
        // floats so any write past a plane reaches outside its buffer.
        SCOPED_TRACE(size_text(s.sw, s.sh, s.dw, s.dh));
        std::vector<std::vector<T>> src;
        std::vector<std::vector<float>> dst;
        for (int n = 0; n < 3; ++n) {
            src.push_back(random_plane<T>(size_t(s.sw) * s.sh, rng, 0, max_sample));
            dst.emplace_back(size_t(s.dw) * s.dh);
        }
        ASSERT_EQ(upscale(src, dst, s.sw, s.sh, s.dw, s.dh), 0);
        for (size_t n = 0; n < src.size(); ++n) {
            // ASSERT_NEAR stops at the first output out of tolerance and reports its plane and
            // index.
            const auto expected = reference_upscale(src[n], s.sw, s.sh, s.dw, s.dh);
            for (size_t k = 0; k < expected.size(); ++k)
                ASSERT_NEAR(dst[n][k], expected[k], tolerance) << "plane " << n << " output " << k;
            // Where the output grid meets a source sample, the sample comes
            // out exactly.
            for (int i = 0; i < s.dh; ++i)
                for (int j = 0; j < s.dw; ++j) {
                    // Output row i lands on a source row when i * (sh - 1) is a multiple of dh -
                    // 1. With sh 13 and dh 49 that is every fourth row, on source row i / 4. A
                    // single source row (sh - 1 = 0) makes every output row qualify, on row 0. The
                    // dh == 1 test keeps the division defined.
                    if ((s.dh == 1 || (i * (s.sh - 1)) % (s.dh - 1) == 0) &&
                        (s.dw == 1 || (j * (s.sw - 1)) % (s.dw - 1) == 0)) {
                        const int r = s.dh == 1 ? 0 : i * (s.sh - 1) / (s.dh - 1);
                        const int c = s.dw == 1 ? 0 : j * (s.sw - 1) / (s.dw - 1);
                        // Exact float equality: at these positions the output must be the sample's
                        // own value, with no rounding at all.
                        EXPECT_EQ(dst[n][size_t(i) * s.dw + j], float(src[n][size_t(r) * s.sw + c]))
                            << "plane " << n << " at " << i << "," << j;
                    }
                }
        }
    }
}

// Larger samples carry larger float rounding, so 16-bit planes are allowed 0.02 and 8-bit planes
// 1e-4.
TEST(CalvaneBicubic, UpscaleOfSixteenBitPlanesFollowsTheSpline) { check_upscale<uint16_t>(65535, 0.02); }

TEST(CalvaneBicubic, UpscaleOfEightBitPlanesFollowsTheSpline) { check_upscale<uint8_t>(255, 1e-4); }

TEST(CalvaneBicubic, UpscaleIsExactOnPlanesAndClampsOvershoot)
{
    // The plane 3r + 2c in 8 bits: exact everywhere the position is.
    std::vector<std::vector<uint8_t>> ramp(1);
    // A 4 x 3 plane of 3r + 2c. Its largest value is 3 * 2 + 2 * 3 = 12, so it fits in 8 bits.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            ramp[0].push_back(uint8_t(3 * r + 2 * c));
    // Seven columns and five rows of outputs put output (i, j) at (i * 2 / 4, j * 3 / 6) = (i / 2,
    // j / 2). Float holds those halves exactly, so the plane value must match to the bit.
    std::vector<std::vector<float>> out{std::vector<float>(5 * 7)};
    ASSERT_EQ(upscale(ramp, out, 4, 3, 7, 5), 0);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j)
            EXPECT_EQ(out[0][i * 7 + j], 3 * (i / 2.0f) + 2 * (j / 2.0f)) << i << "," << j;

    // 0 65535 65535 0 overshoots above 65535 between the middle samples;
    // 65535 0 0 65535 undershoots below -255.
    const std::vector<std::vector<uint16_t>> bumps{{0, 65535, 65535, 0, 0, 65535, 65535, 0},
                                                   {65535, 0, 0, 65535, 65535, 0, 0, 65535}};
    // Both bump planes have two identical rows, and 2 rows into 2 give whole positions, so only
    // the x spline matters. Four columns into 7 put output j at j / 2.
    std::vector<std::vector<float>> clamped{std::vector<float>(7 * 2), std::vector<float>(7 * 2)};
    ASSERT_EQ(upscale(bumps, clamped, 4, 2, 7, 2), 0);
    // At x = 1.5, with neighbours 0, 65535, 65535, 0, the spline gives 65535 + 8191.875 =
    // 73726.875, which is held at 65535. The mirrored plane gives -8191.875, which is held at
    // -255. At x = 1 the output is sample 1 itself and must stay 65535.
    EXPECT_EQ(clamped[0][3], 65535.0f); // x = 1.5
    EXPECT_EQ(clamped[1][3], -255.0f);
    EXPECT_EQ(clamped[0][2], 65535.0f); // x = 1: the sample itself
}

// Each rejected call must return 32 and leave both destination buffers exactly as filled. An empty
// destination, or no planes, returns 0, also without writing.
TEST(CalvaneBicubic, ArgumentErrors)
{
    const std::vector<uint16_t> src(4 * 4, 7);
    const std::vector<float> fsrc(4 * 4, 7.0f);
    // Provides one 16-bit plane, a 16-byte 8-bit plane and a two-plane list whose second entry is
    // null. Both destination pointers share fdst, so a write through either one shows.
    const uint16_t* planes16[1] = {src.data()};
    const uint8_t small[16] = {};
    const uint8_t* planes8[1] = {small};
    const uint16_t* no_plane16[2] = {src.data(), nullptr};
    // Filled with marker values, so the comparisons after each call reveal any element written.
    std::vector<uint16_t> dst(64, 0xABCD);
    std::vector<float> fdst(64, -1.0f);
    float* fplanes[2] = {fdst.data(), fdst.data()};
    // Each case names the call, wraps it in a lambda over the buffers above, and gives the return
    // value it must produce.
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
        // clang-format off
    } cases[] = {
        {"u16 destination width 1", [&] { return bicubic_resize_u16_to_u16(src.data(), 4, 4, 0, dst.data(), 4, 1); }, 32},
        {"u16 destination height 1", [&] { return bicubic_resize_u16_to_u16(src.data(), 4, 4, 0, dst.data(), 1, 4); }, 32},
        {"u16 empty source", [&] { return bicubic_resize_u16_to_u16(src.data(), 0, 4, 0, dst.data(), 4, 4); }, 32},
        {"u16 null source", [&] { return bicubic_resize_u16_to_u16(nullptr, 4, 4, 0, dst.data(), 4, 4); }, 32},
        {"u16 null destination", [&] { return bicubic_resize_u16_to_u16(src.data(), 4, 4, 0, nullptr, 4, 4); }, 32},
        {"u16 empty destination", [&] { return bicubic_resize_u16_to_u16(src.data(), 4, 4, 0, dst.data(), 0, 4); }, 0},
        {"f32 destination width 1", [&] { return bicubic_resize_32f_to_u16p10(fsrc.data(), 4, 4, dst.data(), 3, 1); }, 32},
        {"f32 destination height 1", [&] { return bicubic_resize_32f_to_u16p10(fsrc.data(), 4, 4, dst.data(), 1, 3); }, 32},
        {"f32 empty source", [&] { return bicubic_resize_32f_to_u16p10(fsrc.data(), 4, 0, dst.data(), 3, 3); }, 32},
        {"upscale narrower", [&] { return image_bicubic_upscale_uint16_to_float(planes16, fplanes, 4, 4, 3, 5, 1); }, 32},
        {"upscale lower", [&] { return image_bicubic_upscale_uint16_to_float(planes16, fplanes, 4, 4, 5, 3, 1); }, 32},
        {"upscale to width 1", [&] { return image_bicubic_upscale_uint8_to_float(planes8, fplanes, 1, 1, 1, 4, 1); }, 32},
        {"upscale to height 1", [&] { return image_bicubic_upscale_uint8_to_float(planes8, fplanes, 1, 1, 4, 1, 1); }, 32},
        {"upscale empty source", [&] { return image_bicubic_upscale_uint8_to_float(planes8, fplanes, 0, 1, 4, 4, 1); }, 32},
        {"upscale null plane", [&] { return image_bicubic_upscale_uint16_to_float(no_plane16, fplanes, 4, 4, 5, 5, 2); }, 32},
        {"upscale null sources", [&] { return image_bicubic_upscale_uint16_to_float(nullptr, fplanes, 4, 4, 5, 5, 1); }, 32},
        {"upscale null destinations", [&] { return image_bicubic_upscale_uint8_to_float(planes8, nullptr, 4, 4, 5, 5, 1); }, 32},
        {"upscale no planes", [&] { return image_bicubic_upscale_uint16_to_float(planes16, fplanes, 4, 4, 5, 5, 0); }, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Rejected here: a destination of width or height 1, an empty source, a null pointer, and
        // an upscale target smaller than its source.
        EXPECT_EQ(c.call(), c.expected) << c.name;
        // Checked after every case, so a stray write is traced to the case that made it.
        EXPECT_EQ(dst, std::vector<uint16_t>(64, 0xABCD)) << c.name << " wrote";
        EXPECT_EQ(fdst, std::vector<float>(64, -1.0f)) << c.name << " wrote";
    }
}

// ---- Fixed-point and float bilinear ----------------------------------------

// Arithmetic shift right of a signed value, written as a floor division.
int64_t floor_shift(int64_t v, int bits)
{
    // C++ integer division truncates toward zero, so negatives are floored by hand. For example,
    // -5 with 2 bits gives -((5 + 3) / 4) = -2, the floor of -1.25, where -5 / 4 would give -1.
    const int64_t d = int64_t(1) << bits;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// The described 8.8 (bits 8) or 20.12 (bits 12) interpolation of one
// output, from the crop origin (x0, y0) and the crop size.
template <typename T>
int64_t reference_bilinear(const std::vector<T>& src, int sw, int x0, int y0, int cw, int ch, int dw, int dh, int i,
                           int j, int bits)
{
    // one is 1.0 in the fixed-point format: 256 for 8.8 and 4096 for 20.12.
    const uint64_t one = uint64_t(1) << bits;
    // The step between outputs is truncated: a 2-sample crop into 3 outputs at 8 bits gives 1 *
    // 256 / 2 = 128.
    const uint64_t sx = uint64_t(cw - 1) * one / uint64_t(dw - 1);
    const uint64_t sy = uint64_t(ch - 1) * one / uint64_t(dh - 1);
    // The position of output j is the crop origin plus j steps, all in fixed point.
    const uint64_t px = uint64_t(x0) * one + uint64_t(j) * sx;
    const uint64_t py = uint64_t(y0) * one + uint64_t(i) * sy;
    // The cell is found from position - 1. A position exactly on sample k ≥ 1 then uses cell k - 1
    // with full weight on its right sample, so cx + 1 stays inside the crop at its last column.
    // Position 0 stays in cell 0.
    const uint64_t cx = px > 0 ? (px - 1) >> bits : 0;
    const uint64_t cy = py > 0 ? (py - 1) >> bits : 0;
    // The two weights always add to one: at position 128 they are 128 and 128, and at 256 they are
    // 0 and 256.
    const int64_t wx1 = int64_t(px - cx * one), wx0 = int64_t(one) - wx1;
    const int64_t wy1 = int64_t(py - cy * one), wy0 = int64_t(one) - wy1;
    // src.at() checks bounds, so a position that leaves the plane throws instead of reading past
    // it.
    auto s = [&](uint64_t r, uint64_t c) { return int64_t(src.at(r * sw + c)); };
    // The 8-bit weights multiply to 16 fraction bits, and 32768 adds half a unit before the shift
    // drops them. The sum is reduced to 32 bits first, as the described arithmetic holds it; for
    // 16-bit samples the largest sum, 65535 * 65536 + 32768, still fits.
    if (bits == 8) {
        const uint32_t v = uint32_t(wy0 * (s(cy, cx) * wx0 + s(cy, cx + 1) * wx1) +
                                    wy1 * (s(cy + 1, cx) * wx0 + s(cy + 1, cx + 1) * wx1) + 32768);
        return v >> 16;
    }
    // The 12-bit weights give 24 fraction bits, and 2^23 is half a unit. Signed sums, up to about
    // 2^55 in magnitude, fit in int64_t and are floored rather than truncated.
    if (std::is_signed_v<T>)
        return floor_shift(wy0 * (s(cy, cx) * wx0 + s(cy, cx + 1) * wx1) +
                               wy1 * (s(cy + 1, cx) * wx0 + s(cy + 1, cx + 1) * wx1) + 8388608,
                           24);
    // Unsigned 32-bit samples take the same sum in uint64_t, up to about 2^56, followed by a plain
    // shift.
    const uint64_t u = uint64_t(wy0) * (uint64_t(s(cy, cx)) * wx0 + uint64_t(s(cy, cx + 1)) * wx1) +
                       uint64_t(wy1) * (uint64_t(s(cy + 1, cx)) * wx0 + uint64_t(s(cy + 1, cx + 1)) * wx1) + 8388608;
    return int64_t(u >> 24);
}

// The last two are wider than the blocks of columns the routines work in,
// one enlarged and one reduced by at least two rows per output row.
const Size kBilinearSizes[] = {{2, 2, 3, 3}, {2, 2, 2, 2},   {7, 5, 19, 3},  {17, 13, 65, 49},  {40, 30, 7, 9},
                               {5, 9, 5, 9}, {3, 3, 100, 2}, {64, 2, 3, 17}, {600, 4, 1100, 7}, {1300, 9, 700, 3}};

TEST(CalvaneBilinear, TwoByTwoToThreeByThree)
{
    const std::vector<uint16_t> src{0, 256, 512, 768};
    std::vector<uint16_t> dst(9);
    // Traced through the reference: output (0, 1) is at x = 128, where equal weights mix 0 and 256
    // into 256 * 32768 + 32768. Shifted by 16 that is 128.5, which truncates to 128. The middle
    // output mixes all four samples to 384.5, stored as 384.
    ASSERT_EQ(resize_2d_array_uint16(src.data(), 2, 2, dst.data(), 3, 3), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{0, 128, 256, 256, 384, 512, 512, 640, 768}));
}

// Runs one fixed-point resize over every bilinear size and compares each output with the
// reference, using the whole plane as the crop and 8 or 12 fraction bits as given.
template <typename T>
void check_fixed(const char* name, int bits, double lo, double hi,
                 const std::function<int(const T*, int, int, T*, int, int)>& resize)
{
    std::mt19937 rng(4);
    for (const Size& s : kBilinearSizes) {
        SCOPED_TRACE(std::string(name) + " " + size_text(s.sw, s.sh, s.dw, s.dh));
        const auto src = random_plane<T>(size_t(s.sw) * s.sh, rng, lo, hi);
        std::vector<T> dst(size_t(s.dw) * s.dh);
        // The resize is called through a std::function with int sizes, so the same loop serves
        // every sample type.
        ASSERT_EQ(resize(src.data(), s.sw, s.sh, dst.data(), s.dw, s.dh), 0);
        // Outputs are widened to int64_t so they compare with the reference for signed and
        // unsigned types alike.
        for (int i = 0; i < s.dh; ++i)
            for (int j = 0; j < s.dw; ++j)
                ASSERT_EQ(int64_t(dst[size_t(i) * s.dw + j]),
                          reference_bilinear(src, s.sw, 0, 0, s.sw, s.sh, s.dw, s.dh, i, j, bits))
                    << i << "," << j;
        // The first output is the first sample.
        EXPECT_EQ(dst.front(), src.front());
    }
}

TEST(CalvaneBilinear, FixedPointFamilyMatchesTheDescribedArithmetic)
{
    // 16-bit and 8-bit samples use 8.8 weights; 32-bit samples use 20.12.
    check_fixed<uint16_t>("uint16", 8, 0, 65535, resize_2d_array_uint16);
    check_fixed<uint8_t>("uint8", 8, 0, 255, resize_2d_array_uint8);
    check_fixed<int32_t>("int32", 12, INT32_MIN, INT32_MAX, resize_2d_array_int32);
    // Small signed samples make many sums negative near zero, where flooring and truncating
    // differ.
    check_fixed<int32_t>("int32 small", 12, -40, 40, resize_2d_array_int32);
    check_fixed<uint32_t>("uint32", 12, 0, UINT32_MAX, resize_2d_array_uint32);
}

// The _v1 variants write output k at index step * k and must leave the elements in between
// untouched.
TEST(CalvaneBilinear, SteppedOutputLeavesTheGapsAlone)
{
    std::mt19937 rng(5);
    const auto src16 = random_plane<uint16_t>(7 * 5, rng, 0, 65535);
    const auto src8 = random_plane<uint8_t>(7 * 5, rng, 0, 255);
    // The 8-bit stepped buffer has 2 * 24 - 1 elements, just enough to reach index 46 for the last
    // output, so a write into a trailing gap would fall outside it for the sanitizer to catch. The
    // 16-bit buffer keeps its two trailing gaps, which are checked to stay as filled.
    std::vector<uint16_t> plain16(4 * 6), stepped16(4 * 6 * 3, 0xBEEF);
    std::vector<uint8_t> plain8(4 * 6), stepped8(4 * 6 * 2 - 1, 0xEE);
    ASSERT_EQ(resize_2d_array_uint16(src16.data(), 7, 5, plain16.data(), 4, 6), 0);
    ASSERT_EQ(resize_2d_array_uint16_v1(src16.data(), 7, 5, stepped16.data(), 4, 6, 3), 0);
    ASSERT_EQ(resize_2d_array_uint8(src8.data(), 7, 5, plain8.data(), 4, 6), 0);
    ASSERT_EQ(resize_2d_array_uint8_v1(src8.data(), 7, 5, stepped8.data(), 4, 6, 2), 0);
    for (size_t k = 0; k < plain16.size(); ++k) {
        EXPECT_EQ(stepped16[3 * k], plain16[k]);
        EXPECT_EQ(stepped16[3 * k + 1], 0xBEEF);
        EXPECT_EQ(stepped16[3 * k + 2], 0xBEEF);
        EXPECT_EQ(stepped8[2 * k], plain8[k]);
        // Index 2 * k + 1 exists for every output except the last.
        if (2 * k + 1 < stepped8.size()) {
            EXPECT_EQ(stepped8[2 * k + 1], 0xEE);
        }
    }
}

// The crop is given by margins: left_top skips columns and rows before it, and right_bottom skips
// those after. Its size is the plane size less both margins.
TEST(CalvaneBilinear, CropStartsAtItsOriginAndStaysInside)
{
    std::mt19937 rng(6);
    const int sw = 11, sh = 9;
    const auto src = random_plane<uint16_t>(size_t(sw) * sh, rng, 0, 65535);
    // The cases are the whole plane, a 6 x 6 crop enlarged, a 2 x 2 crop in the far corner, and a
    // 2 x 2 crop squeezed between wide margins.
    const struct {
        cmc_xy left_top, right_bottom;
        int dw, dh;
    } crops[] = {{{0, 0}, {0, 0}, 5, 4}, {{2, 1}, {3, 2}, 13, 7}, {{9, 7}, {0, 0}, 3, 3}, {{1, 3}, {8, 4}, 2, 2}};
    for (const auto& c : crops) {
        // For example, left 2 and right 3 leave 11 - 2 - 3 = 6 columns.
        const int cw = sw - c.left_top.x - c.right_bottom.x, ch = sh - c.left_top.y - c.right_bottom.y;
        SCOPED_TRACE("crop at " + std::to_string(c.left_top.x) + "," + std::to_string(c.left_top.y) + " " +
                     size_text(cw, ch, c.dw, c.dh));
        std::vector<uint16_t> dst(size_t(c.dw) * c.dh);
        // The crop routine gets the full plane size and both margins. The reference gets the
        // origin and the crop size, and reads with the full stride sw.
        ASSERT_EQ(crop_resize_2d_array_uint16(src.data(), sw, sh, c.left_top, c.right_bottom, dst.data(),
                                              uint16_t(c.dw), uint16_t(c.dh)),
                  0);
        for (int i = 0; i < c.dh; ++i)
            for (int j = 0; j < c.dw; ++j)
                ASSERT_EQ(dst[size_t(i) * c.dw + j],
                          reference_bilinear(src, sw, c.left_top.x, c.left_top.y, cw, ch, c.dw, c.dh, i, j, 8))
                    << i << "," << j;
        // The first output is the crop's first sample.
        EXPECT_EQ(dst.front(), src[size_t(c.left_top.y) * sw + c.left_top.x]);
    }
}

// The float routine is compared exactly, so the reference repeats the described position
// arithmetic and order of terms.
TEST(CalvaneBilinear, FloatMatchesTheDescribedEvaluation)
{
    std::mt19937 rng(7);
    for (const Size& s : kBilinearSizes) {
        SCOPED_TRACE(size_text(s.sw, s.sh, s.dw, s.dh));
        const auto src = random_plane<float>(size_t(s.sw) * s.sh, rng, -100.0, 100.0);
        std::vector<float> dst(size_t(s.dw) * s.dh);
        ASSERT_EQ(resize_2d_array_float(src.data(), s.sw, s.sh, dst.data(), s.dw, s.dh), 0);
        for (int i = 0; i < s.dh; ++i) {
            // The position is the integer product i * (sh - 1) followed by one float division.
            const float y = float(i * (s.sh - 1)) / float(s.dh - 1);
            // The next row is held to the last one. At the bottom output, y is exactly sh - 1 and
            // fy is 0, so y1 repeats y0 rather than reading past the plane.
            const int y0 = int(std::floor(y)), y1 = std::min(y0 + 1, s.sh - 1);
            const float fy = y - std::floor(y);
            for (int j = 0; j < s.dw; ++j) {
                const float x = float(j * (s.sw - 1)) / float(s.dw - 1);
                const int x0 = int(std::floor(x)), x1 = std::min(x0 + 1, s.sw - 1);
                const float fx = x - std::floor(x);
                const float g = src[y0 * s.sw + x0], h = src[y0 * s.sw + x1];
                const float e = src[y1 * s.sw + x0], f = src[y1 * s.sw + x1];
                // Bilinear blend of the upper neighbours g, h and the lower neighbours e, f,
                // written in the described order; rearranging the terms could change the last bit.
                const float expected = fx * f * fy + (h * fx * (1 - fy) + g * (1 - fx) * (1 - fy) + (1 - fx) * e * fy);
                ASSERT_EQ(dst[size_t(i) * s.dw + j], expected) << i << "," << j;
            }
        }
    }
}

// Every bilinear rejection must return 32 without touching the output.
TEST(CalvaneBilinear, ArgumentErrors)
{
    const std::vector<uint16_t> s16(16, 1);
    const std::vector<uint8_t> s8(16, 1);
    const std::vector<int32_t> s32(16, 1);
    const std::vector<uint32_t> u32(16, 1);
    const std::vector<float> f(16, 1.0f);
    // One byte buffer, viewed through each element type, is the destination of every case, so a
    // single comparison sees a write of any width.
    std::vector<uint8_t> out(256, 0x5A);
    auto d16 = reinterpret_cast<uint16_t*>(out.data());
    auto d8 = out.data();
    auto d32 = reinterpret_cast<int32_t*>(out.data());
    auto du32 = reinterpret_cast<uint32_t*>(out.data());
    auto df = reinterpret_cast<float*>(out.data());
    const struct {
        const char* name;
        std::function<int()> call;
        // clang-format off
    } cases[] = {
        {"source width 1", [&] { return resize_2d_array_uint16(s16.data(), 1, 4, d16, 3, 3); }},
        {"source height 1", [&] { return resize_2d_array_uint8(s8.data(), 4, 1, d8, 3, 3); }},
        {"destination width 1", [&] { return resize_2d_array_int32(s32.data(), 4, 4, d32, 1, 3); }},
        {"destination height 1", [&] { return resize_2d_array_uint32(u32.data(), 4, 4, du32, 3, 1); }},
        {"negative size", [&] { return resize_2d_array_uint16(s16.data(), -4, 4, d16, 3, 3); }},
        {"null source", [&] { return resize_2d_array_uint16(nullptr, 4, 4, d16, 3, 3); }},
        {"null destination", [&] { return resize_2d_array_int32(s32.data(), 4, 4, nullptr, 3, 3); }},
        {"step 0", [&] { return resize_2d_array_uint16_v1(s16.data(), 4, 4, d16, 3, 3, 0); }},
        {"negative step", [&] { return resize_2d_array_uint8_v1(s8.data(), 4, 4, d8, 3, 3, -1); }},
        {"stepped null destination", [&] { return resize_2d_array_uint8_v1(s8.data(), 4, 4, nullptr, 3, 3, 1); }},
        {"float destination width 1", [&] { return resize_2d_array_float(f.data(), 4, 4, df, 1, 3); }},
        {"float source height 1", [&] { return resize_2d_array_float(f.data(), 4, 1, df, 3, 3); }},
        {"crop narrower than 2", [&] { return crop_resize_2d_array_uint16(s16.data(), 4, 4, {2, 0}, {1, 0}, d16, 3, 3); }},
        {"crop lower than 2", [&] { return crop_resize_2d_array_uint16(s16.data(), 4, 4, {0, 1}, {0, 2}, d16, 3, 3); }},
        {"crop negative margin", [&] { return crop_resize_2d_array_uint16(s16.data(), 4, 4, {-1, 0}, {0, 0}, d16, 3, 3); }},
        {"crop to width 1", [&] { return crop_resize_2d_array_uint16(s16.data(), 4, 4, {0, 0}, {0, 0}, d16, 1, 3); }},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Every case here is a rejection: a source or destination side of 1, a negative size, a
        // null pointer, a step of 0 or below, or a crop narrower or lower than 2 samples or with a
        // negative margin.
        EXPECT_EQ(c.call(), 32) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>(256, 0x5A)) << c.name << " wrote";
    }
}

// ---- Nearest neighbour ------------------------------------------------------

// Last source index of each window along an axis, as described: float
// o = size / outputs * k, trunc(o), less 1 when o is whole. Where that
// lands past the plane the last sample is taken, and `overshoot` is set.
std::vector<int> window_ends(int size, int outputs, bool& overshoot)
{
    // For example, 4 samples into 2 outputs gives a ratio of 2 and o = 2 and 4. Both are whole, so
    // the windows end on samples 1 and 3.
    std::vector<int> ends;
    const float ratio = float(size) / float(outputs);
    for (int k = 1; k <= outputs; ++k) {
        const float o = ratio * float(k);
        int end = int(std::trunc(o));
        // A whole o is the first sample of the next window, so this window ends one sample before
        // it.
        if (o == std::trunc(o) && o >= 1)
            --end;
        // The flag is only ever set, never cleared, so a caller can share it across both axes and
        // several calls.
        if (end >= size) {
            overshoot = true;
            end = size - 1;
        }
        ends.push_back(end);
    }
    return ends;
}

// With use_max false, each output copies the last sample of its window. Otherwise it takes the
// largest sample in the window, which starts one past the previous window's end.
std::vector<int32_t> reference_block_downscale(const std::vector<int32_t>& src, int sw, int sh, int dw, int dh,
                                               bool use_max, bool& overshoot)
{
    // Rows and columns are computed independently, and both can set the shared overshoot flag.
    const auto rows = window_ends(sh, dh, overshoot), cols = window_ends(sw, dw, overshoot);
    std::vector<int32_t> out;
    for (int i = 0; i < dh; ++i)
        for (int k = 0; k < dw; ++k) {
            if (!use_max) {
                out.push_back(src.at(size_t(rows[i]) * sw + cols[k]));
                continue;
            }
            // The largest starts at 0, so a window of negative samples yields 0. When enlarging,
            // two windows can end on the same sample; the later one then visits no sample and also
            // yields 0.
            int32_t largest = 0;
            for (int r = i == 0 ? 0 : rows[i - 1] + 1; r <= rows[i]; ++r)
                for (int c = k == 0 ? 0 : cols[k - 1] + 1; c <= cols[k]; ++c)
                    largest = std::max(largest, src.at(size_t(r) * sw + c));
            out.push_back(largest);
        }
    return out;
}

TEST(CalvaneNearest, BlockDownscaleOfQuadrants)
{
    const std::vector<int32_t> src{1, 9, 2, 3, 4, 5, 8, 6, 7, 1, 0, 2, 3, 0, 9, 4};
    std::vector<int32_t> dst(4);
    // The rows are [1 9 2 3], [4 5 8 6], [7 1 0 2] and [3 0 9 4]. The quadrant maxima are 9 from
    // {1, 9, 4, 5}, 8 from {2, 3, 8, 6}, 7 from {7, 1, 3, 0} and 9 from {0, 2, 9, 4}.
    ASSERT_EQ(image_downscale_nearest_neighbor_int32(src.data(), dst.data(), 4, 4, 2, 2, 1), 0);
    EXPECT_EQ(dst, (std::vector<int32_t>{9, 8, 7, 9}));
    // Without use_max, each quadrant gives its bottom-right sample: 5, 6, 0 and 4.
    ASSERT_EQ(image_downscale_nearest_neighbor_int32(src.data(), dst.data(), 4, 4, 2, 2, 0), 0);
    EXPECT_EQ(dst, (std::vector<int32_t>{src[1 * 4 + 1], src[1 * 4 + 3], src[3 * 4 + 1], src[3 * 4 + 3]}));
    // The largest sample starts from 0.
    const std::vector<int32_t> negative(16, -5);
    // All samples are -5, yet each maximum is 0, because the search starts from 0.
    ASSERT_EQ(image_downscale_nearest_neighbor_int32(negative.data(), dst.data(), 4, 4, 2, 2, 1), 0);
    EXPECT_EQ(dst, std::vector<int32_t>(4, 0));
}

TEST(CalvaneNearest, BlockDownscaleFourteenToThirteenStaysInThePlane)
{
    // 14.0f / 13 * 13 is 14.000001: the described last window would end on
    // row and column 14 of a 14 x 14 plane. Samples hold their own index.
    std::vector<int32_t> src(14 * 14);
    // Samples hold their own index and rise with it, so the largest sample of a window is its last
    // one and both modes must give the same outputs.
    for (size_t k = 0; k < src.size(); ++k)
        src[k] = int32_t(k);
    for (uint8_t use_max : {0, 1}) {
        std::vector<int32_t> dst(13 * 13);
        ASSERT_EQ(image_downscale_nearest_neighbor_int32(src.data(), dst.data(), 14, 14, 13, 13, use_max), 0);
        // The last output must be sample 195, the plane's last, not one past it.
        EXPECT_EQ(dst.back(), 14 * 14 - 1) << int(use_max);
        // Windows end on 1, 2, ... 12, then 13: only the first is two wide.
        EXPECT_EQ(dst[0], 1 * 14 + 1);
        EXPECT_EQ(dst[11 * 13 + 11], 12 * 14 + 12);
        EXPECT_EQ(dst[12 * 13 + 11], 13 * 14 + 12);
    }
}

TEST(CalvaneNearest, BlockDownscaleOfEverySizePairUpTo41)
{
    // Counts the size pairs whose reference had to clamp a window end to the plane. The expected
    // total ties the test to the float evaluation of the window ends, so a change there shows.
    int overshooting_pairs = 0;
    // Every square plane from 2 to 41 samples a side, reduced to every smaller or equal size down
    // to 2.
    for (int s = 2; s <= 41; ++s) {
        std::vector<int32_t> src(size_t(s) * s);
        for (size_t k = 0; k < src.size(); ++k)
            src[k] = int32_t(k);
        for (int d = 2; d <= s; ++d) {
            SCOPED_TRACE(size_text(s, s, d, d));
            // One flag per size pair, shared by both modes, so a pair is counted once.
            bool overshoot = false;
            for (uint8_t use_max : {0, 1}) {
                std::vector<int32_t> dst(size_t(d) * d);
                ASSERT_EQ(image_downscale_nearest_neighbor_int32(src.data(), dst.data(), uint16_t(s), uint16_t(s),
                                                                 uint16_t(d), uint16_t(d), use_max),
                          0);
                // Matching the reference here also confirms that the routine holds the last window
                // where the reference does.
                ASSERT_EQ(dst, reference_block_downscale(src, s, s, d, d, use_max != 0, overshoot));
                // Every window ends inside the plane, the last on its last sample.
                ASSERT_EQ(dst.back(), s * s - 1);
            }
            // A bool adds as 0 or 1.
            overshooting_pairs += overshoot;
        }
    }
    // The pairs whose described last window would leave the plane.
    EXPECT_EQ(overshooting_pairs, 19);
}

// Non-square sizes in every combination, including enlargements such as 2 to 13, with samples of
// either sign.
TEST(CalvaneNearest, BlockDownscaleOfOtherShapesAndEnlargements)
{
    std::mt19937 rng(8);
    const int sizes[] = {2, 3, 5, 8, 13};
    for (int sw : sizes)
        for (int sh : sizes)
            for (int dw : sizes)
                for (int dh : {2, 4, 9}) {
                    SCOPED_TRACE(size_text(sw, sh, dw, dh));
                    const auto src = random_plane<int32_t>(size_t(sw) * sh, rng, -1000, 1000);
                    bool overshoot = false;
                    // 7 is passed as well as 0, so any nonzero value must select the maximum.
                    for (uint8_t use_max : {0, 7}) {
                        std::vector<int32_t> dst(size_t(dw) * dh);
                        ASSERT_EQ(image_downscale_nearest_neighbor_int32(src.data(), dst.data(), uint16_t(sw),
                                                                         uint16_t(sh), uint16_t(dw), uint16_t(dh),
                                                                         use_max),
                                  0);
                        ASSERT_EQ(dst, reference_block_downscale(src, sw, sh, dw, dh, use_max != 0, overshoot));
                    }
                }
}

// Source index of output k (1-based) of the float-positioned upscale, kept
// inside the plane.
int upscale_source(int size, int outputs, int k)
{
    // For example, 3 samples into 5 outputs gives g = 0.6 k. k = 1 gives index 0; k = 5 gives
    // about 3, which counts as whole within 0.0001 and gives index 2.
    const float g = float(size) / float(outputs) * float(k);
    int index = int(std::trunc(g));
    if (g - std::trunc(g) < 0.0001f && g >= 1)
        --index;
    // The index is held to the last sample. With 1084 columns and 2082 outputs the last g is
    // 1084.000122, above the allowance, so it truncates to 1084 and is brought back to 1083.
    return std::min(index, size - 1);
}

void check_upscale_nearest(int sw, int sh, int dw, int dh)
{
    SCOPED_TRACE(size_text(sw, sh, dw, dh));
    std::vector<uint16_t> src(size_t(sw) * sh);
    // Samples hold a value that changes with every index, wrapping at 16 bits, so copying a wrong
    // sample shows.
    for (size_t k = 0; k < src.size(); ++k)
        src[k] = uint16_t(k * 7919);
    std::vector<uint16_t> dst(size_t(dw) * dh);
    // The upscale routine takes source, then destination, then the source width and height, then
    // the destination width and height.
    ASSERT_EQ(image_upscale_nearest_neighbor_uint16(src.data(), dst.data(), uint16_t(sw), uint16_t(sh), uint16_t(dw),
                                                    uint16_t(dh)),
              0);
    // Outputs are numbered from 1 to match k in upscale_source.
    for (int i = 1; i <= dh; ++i)
        for (int k = 1; k <= dw; ++k)
            ASSERT_EQ(dst[size_t(i - 1) * dw + (k - 1)],
                      src[size_t(upscale_source(sh, dh, i)) * sw + upscale_source(sw, dw, k)])
                << i << "," << k;
}

TEST(CalvaneNearest, UpscaleCopiesTheDescribedSamples)
{
    // Every source width from 2 to 12 against every output width from 2 to 25, so reductions are
    // included, with 3 rows upscaled to 5.
    for (int s = 2; s <= 12; ++s)
        for (int d = 2; d <= 25; ++d)
            check_upscale_nearest(s, 3, d, 5);
    // 1084.0f / 2082 * 2082 is 1084.000122, past the 0.0001 allowance: the
    // described last column would be 1084 of 1084.
    const float g = 1084.0f / 2082.0f * 2082.0f;
    // Confirms that the float product really lands past the allowance, so the check that follows
    // reaches the clamped last column.
    ASSERT_GE(g - 1084.0f, 0.0001f);
    check_upscale_nearest(1084, 2, 2082, 3);
}

uint32_t fixed_source(int64_t size, int64_t outputs, int64_t j)
{
    // The step from source to output is in 16.16 fixed point: size 3 into 2 outputs gives (3 <<
    // 16) / 2 = 98304, which is 1.5.
    const uint64_t step = (uint64_t(size) << 16) / uint64_t(outputs);
    // The step is used with 1 added and the product truncated, so j = 1 gives 98305 >> 16 = 1. The
    // min keeps enlargements inside the plane.
    return uint32_t(std::min<uint64_t>((uint64_t(j) * (step + 1)) >> 16, uint64_t(size - 1)));
}

TEST(CalvaneNearest, FixedPointScaleCopiesTheDescribedSamples)
{
    std::mt19937 rng(9);
    // Source widths are odd, from 1 up. Unlike the other nearest-neighbour routines, this one
    // accepts sides of 1 on both ends.
    for (int sw = 1; sw <= 9; sw += 2)
        for (int sh = 1; sh <= 6; ++sh)
            for (int dw : {1, 2, 5, 9, 20})
                for (int dh : {1, 3, 7}) {
                    SCOPED_TRACE(size_text(sw, sh, dw, dh));
                    const auto src = random_plane<uint32_t>(size_t(sw) * sh, rng, 0, UINT32_MAX);
                    std::vector<uint32_t> dst(size_t(dw) * dh);
                    // Arguments: source, its width and height, destination, its width and height.
                    ASSERT_EQ(image_nearest_neighbor_scale_uint32(src.data(), sw, sh, dst.data(), dw, dh), 0);
                    for (int i = 0; i < dh; ++i)
                        for (int j = 0; j < dw; ++j)
                            ASSERT_EQ(dst[size_t(i) * dw + j],
                                      src[size_t(fixed_source(sh, dh, i)) * sw + fixed_source(sw, dw, j)]);
                }
    // Wider than the blocks of columns the routine works in.
    const int sw = 700, sh = 3, dw = 2500, dh = 7;
    const auto src = random_plane<uint32_t>(size_t(sw) * sh, rng, 0, UINT32_MAX);
    std::vector<uint32_t> dst(size_t(dw) * dh);
    // A single wide case, so the mapping is checked beyond the column blocks the routine works in.
    ASSERT_EQ(image_nearest_neighbor_scale_uint32(src.data(), sw, sh, dst.data(), dw, dh), 0);
    for (int i = 0; i < dh; ++i)
        for (int j = 0; j < dw; ++j)
            ASSERT_EQ(dst[size_t(i) * dw + j], src[size_t(fixed_source(sh, dh, i)) * sw + fixed_source(sw, dw, j)])
                << size_text(sw, sh, dw, dh) << " at " << i << "," << j;
}

TEST(CalvaneNearest, FixedPointScaleStaysInThePlaneWhenEnlargingALot)
{
    // 2 -> 1000: the step 131 + 1 reaches 999 * 132 >> 16 = 2, one past the
    // last column and row.
    ASSERT_EQ((999u * 132u) >> 16, 2u);
    // A 2 x 2 plane enlarged to 1000 x 1000.
    const std::vector<uint32_t> src{10, 11, 12, 13};
    std::vector<uint32_t> dst(1000 * 1000);
    ASSERT_EQ(image_nearest_neighbor_scale_uint32(src.data(), 2, 2, dst.data(), 1000, 1000), 0);
    // The output corners must be the source corners. Output 999 of the first row maps to column 1,
    // clamped from 2, so dst[999] is 11 and the last output is 13.
    EXPECT_EQ(dst.front(), 10u);
    EXPECT_EQ(dst.back(), 13u);
    EXPECT_EQ(dst[999], 11u);

    // Two pixels of three channels each, in one row.
    const std::vector<int32_t> pixels{1, 2, 3, 4, 5, 6};
    std::vector<int32_t> wide(3 * 1000);
    // Interleaved arguments: source, width, height, channels, destination, width, height.
    ASSERT_EQ(image_nearest_neighbor_scale_interleaved_int32(pixels.data(), 2, 1, 3, wide.data(), 1000, 1), 0);
    // The last output pixel must be the last source pixel with its three channels in order, not a
    // mix of pixels or a read past the source.
    EXPECT_EQ(std::vector<int32_t>(wide.end() - 3, wide.end()), (std::vector<int32_t>{4, 5, 6}));
}

// Each output pixel copies all channels of one source pixel, chosen by the same fixed-point
// mapping on both axes.
TEST(CalvaneNearest, InterleavedScaleCopiesWholePixels)
{
    std::mt19937 rng(10);
    const uint32_t channels = 3;
    for (uint32_t sw : {1u, 4u, 7u})
        for (uint32_t sh : {1u, 5u})
            for (uint32_t dw : {1u, 3u, 11u})
                for (uint32_t dh : {2u, 9u}) {
                    SCOPED_TRACE(size_text(int(sw), int(sh), int(dw), int(dh)));
                    // Samples span the full int32_t range, so mixing up a channel changes the
                    // value.
                    const auto src = random_plane<int32_t>(size_t(sw) * sh * channels, rng, INT32_MIN, INT32_MAX);
                    std::vector<int32_t> dst(size_t(dw) * dh * channels);
                    ASSERT_EQ(image_nearest_neighbor_scale_interleaved_int32(src.data(), sw, sh, channels, dst.data(),
                                                                             dw, dh),
                              0);
                    for (uint32_t i = 0; i < dh; ++i)
                        for (uint32_t j = 0; j < dw; ++j)
                            for (uint32_t c = 0; c < channels; ++c)
                                ASSERT_EQ(
                                    dst[(size_t(i) * dw + j) * channels + c],
                                    src[(size_t(fixed_source(sh, dh, i)) * sw + fixed_source(sw, dw, j)) * channels +
                                        c]);
                }
}

// Nearest-neighbour rejections return 32. The interleaved routine returns 0, writing nothing, when
// the output is empty or there are no channels, yet still rejects an empty source when outputs are
// asked for.
TEST(CalvaneNearest, ArgumentErrors)
{
    const std::vector<int32_t> s32(16, 1);
    const std::vector<uint16_t> s16(16, 1);
    const std::vector<uint32_t> u32(16, 1);
    // One byte buffer, viewed as each element type, is the destination of every case, so one
    // comparison detects a write of any width.
    std::vector<uint8_t> out(256, 0x5A);
    auto d32 = reinterpret_cast<int32_t*>(out.data());
    auto d16 = reinterpret_cast<uint16_t*>(out.data());
    auto du32 = reinterpret_cast<uint32_t*>(out.data());
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
        // clang-format off
    } cases[] = {
        {"block source width 1", [&] { return image_downscale_nearest_neighbor_int32(s32.data(), d32, 1, 4, 2, 2, 0); }, 32},
        {"block source height 1", [&] { return image_downscale_nearest_neighbor_int32(s32.data(), d32, 4, 1, 2, 2, 1); }, 32},
        {"block destination width 1", [&] { return image_downscale_nearest_neighbor_int32(s32.data(), d32, 4, 4, 1, 2, 0); }, 32},
        {"block destination height 1", [&] { return image_downscale_nearest_neighbor_int32(s32.data(), d32, 4, 4, 2, 1, 0); }, 32},
        {"block null source", [&] { return image_downscale_nearest_neighbor_int32(nullptr, d32, 4, 4, 2, 2, 0); }, 32},
        {"upscale source width 1", [&] { return image_upscale_nearest_neighbor_uint16(s16.data(), d16, 1, 4, 8, 8); }, 32},
        {"upscale destination height 1", [&] { return image_upscale_nearest_neighbor_uint16(s16.data(), d16, 4, 4, 8, 1); }, 32},
        {"upscale null destination", [&] { return image_upscale_nearest_neighbor_uint16(s16.data(), nullptr, 4, 4, 8, 8); }, 32},
        {"scale source width 0", [&] { return image_nearest_neighbor_scale_uint32(u32.data(), 0, 4, du32, 2, 2); }, 32},
        {"scale negative height", [&] { return image_nearest_neighbor_scale_uint32(u32.data(), 4, -4, du32, 2, 2); }, 32},
        {"scale destination width 0", [&] { return image_nearest_neighbor_scale_uint32(u32.data(), 4, 4, du32, 0, 2); }, 32},
        {"scale null source", [&] { return image_nearest_neighbor_scale_uint32(nullptr, 4, 4, du32, 2, 2); }, 32},
        {"interleaved source width 0", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 0, 4, 1, d32, 2, 2); }, 32},
        {"interleaved destination height 0", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 4, 1, d32, 2, 0); }, 32},
        {"interleaved null destination", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 4, 1, nullptr, 2, 2); }, 32},
        {"interleaved destination width 0", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 4, 1, d32, 0, 2); }, 0},
        {"interleaved no channels", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 4, 0, d32, 2, 2); }, 0},
        {"interleaved source height 0", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 0, 1, d32, 2, 2); }, 32},
        {"interleaved nothing from nothing", [&] { return image_nearest_neighbor_scale_interleaved_int32(s32.data(), 4, 0, 1, d32, 0, 2); }, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The return value is checked first, then the buffer, so a case that returns the expected
        // value but still writes is caught.
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>(256, 0x5A)) << c.name << " wrote";
    }
}

// ---- Area average -------------------------------------------------------------

// Weights of the samples each output covers along one axis, as documented:
// windows [e(k - 1), e(k)), e(k) = min(scale * k, size), the first sample
// weighing 1 - frac(e(k - 1)), a last partly covered one frac(e(k)).
struct Window {
    // first is the index of the first sample the window touches; weights holds one weight per
    // sample from there on, in order.
    int first;
    std::vector<float> weights;
};

// For example, scale 2.5 with 4 outputs over 10 samples gives windows starting at 0 (1, 1, 0.5), 2
// (0.5, 1, 1), 5 (1, 1, 0.5) and 7 (0.5, 1, 1). Each weighs 2.5 in all, and sample 2 is split half
// and half.
std::vector<Window> area_windows(float scale, int outputs, float size)
{
    std::vector<Window> windows;
    float begin = 0;
    for (int k = 1; k <= outputs; ++k) {
        // The end is held to the edge: 14.0f / 13 * 13 is 14.000001 and becomes 14.
        const float end = std::min(scale * float(k), size);
        const int a = int(begin), b = int(end);
        const float begin_frac = begin - float(a), end_frac = end - float(b);
        // A whole end means sample b belongs to the next window, so this window stops before it.
        const int last = end_frac > 0 ? b : b - 1;
        Window w{a, {}};
        for (int c = a; c <= last; ++c) {
            // A one-sample window: with scale 0.5, begin 0.5 and end 1.0 give a weight of 1 - 0.5
            // = 0.5.
            if (c == a && c == last)
                w.weights.push_back((end_frac > 0 ? end_frac : 1.0f) - begin_frac);
            else if (c == a)
                w.weights.push_back(1 - begin_frac);
            else if (c == last && end_frac > 0)
                w.weights.push_back(end_frac);
            else
                w.weights.push_back(1);
        }
        windows.push_back(w);
        // The next window begins exactly at this one's end, fractional part included.
        begin = end;
    }
    return windows;
}

template <typename T>
std::vector<uint16_t> reference_area(const std::vector<T>& src, int sw, cmc_crop crop, int dw, int dh, int in_bits,
                                     int out_bits)
{
    // s and t are the window width and height in source samples, taken from the crop rather than
    // the plane.
    const float s = float(crop.width) / float(dw), t = float(crop.height) / float(dh);
    // Each output is 1 / area times the weighted sum, in that order.
    const float area = s * t;
    const auto cols = area_windows(s, dw, crop.width), rows = area_windows(t, dh, crop.height);
    std::vector<uint16_t> out;
    for (const Window& rw : rows)
        for (const Window& cw : cols) {
            float sum = 0;
            // Each window row is weighted along x first, then the row sums are weighted along y.
            // This order decides the float result.
            for (size_t r = 0; r < rw.weights.size(); ++r) {
                float row = 0;
                // Samples are read at the crop origin plus the window offset, with the plane
                // stride sw.
                for (size_t c = 0; c < cw.weights.size(); ++c)
                    row += cw.weights[c] * float(src.at(size_t(crop.y + rw.first + r) * sw + crop.x + cw.first + c));
                sum += rw.weights[r] * row;
            }
            // For float planes, 2^-11 is added to the mean and the result times 1024 gives 10
            // fraction bits, so the truncating store rounds to nearest. Integer planes first drop
            // in_bits fraction bits and then scale to out_bits, with the same 2^-11 added.
            if constexpr (std::is_same_v<T, float>)
                out.push_back(stored_u16((1 / area * sum + std::ldexp(1.0f, -11)) * 1024));
            else
                out.push_back(stored_u16((1 / area * sum * std::ldexp(1.0f, -in_bits) + std::ldexp(1.0f, -11)) *
                                         std::ldexp(1.0f, out_bits)));
        }
    return out;
}

TEST(CalvaneArea, HandWorkedWindows)
{
    // 6 x 6 -> 3 x 3: whole 2 x 2 blocks, area 4; (mean / 4 + 2^-11) * 16.
    std::vector<uint16_t> blocks(36, 0);
    blocks[0] = 1, blocks[1] = 2, blocks[6] = 3, blocks[7] = 4; // mean 2.5
    blocks[4 * 6 + 4] = 40;                                     // mean 10
    std::vector<uint16_t> dst(9);
    const uint16_t* in[1] = {blocks.data()};
    uint16_t* out[1] = {dst.data()};
    // Arguments: input planes, output planes, source width and height, source fraction bits (2),
    // destination width and height, destination fraction bits (4), plane count and crop (none).
    // Mean 2.5 gives 2.5 / 4 = 0.625, plus 2^-11, times 16 = 10.0078, stored as 10; mean 10 gives
    // 40.
    ASSERT_EQ(image_downscale_u16_to_u16(in, out, 6, 6, 2, 3, 3, 4, 1, nullptr), 0);
    EXPECT_EQ(dst, (std::vector<uint16_t>{10, 0, 0, 0, 0, 0, 0, 0, 40}));

    // 10 x 10 -> 4 x 4: windows 2.5 wide, so sample 2 of each axis is shared
    // half and half by outputs 0 and 1. A spike of 1000 there gives each of
    // the four outputs 250 / 6.25 = 40, times 16.
    std::vector<uint16_t> spike(100, 0);
    // The spike sits at row 2, column 2, on the sample both axes share between outputs 0 and 1.
    spike[2 * 10 + 2] = 1000;
    std::vector<uint16_t> dst16(16);
    in[0] = spike.data();
    out[0] = dst16.data();
    // 1000 * 0.5 * 0.5 = 250 reaches each of the four outputs, which are indices 0, 1, 4 and 5 of
    // the 4-wide result.
    ASSERT_EQ(image_downscale_u16_to_u16(in, out, 10, 10, 0, 4, 4, 4, 1, nullptr), 0);
    std::vector<uint16_t> expected(16, 0);
    expected[0] = expected[1] = expected[4] = expected[5] = 640;
    EXPECT_EQ(dst16, expected);

    // Float planes: a constant comes out as itself with 10 fraction bits.
    const std::vector<float> half(100, 1.5f);
    const float* fin[1] = {half.data()};
    // The float routine takes no fraction-bit arguments, and 1.5 comes out as 1.5 * 1024 = 1536.
    ASSERT_EQ(image_downscale_32f_to_u16p10(fin, out, 10, 10, 4, 4, 1, nullptr), 0);
    EXPECT_EQ(dst16, std::vector<uint16_t>(16, 1536));
}

TEST(CalvaneArea, MatchesTheDocumentedWeightsAndOrder)
{
    std::mt19937 rng(11);
    const struct {
        int sw, sh, dw, dh;
        cmc_crop crop;
        bool cropped;
        // clang-format off
    } cases[] = {
        {17, 13, 5, 3, {}, false},          {65, 49, 17, 13, {}, false},   {10, 7, 3, 6, {}, false},
        {40, 40, 39, 3, {}, false},         {20, 15, 6, 4, {3, 2, 11, 9}, true},
        {20, 15, 6, 4, {0, 0, 20, 15}, true}, {30, 30, 12, 9, {25, 26, 5, 4}, true}, // crop smaller than the output
        // 14.0f / 13 * 13 is 14.000001: the last window end is held to the
        // plane's (or the crop's) edge.
        {14, 14, 13, 13, {}, false},        {20, 20, 13, 13, {3, 3, 14, 14}, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(size_text(c.sw, c.sh, c.dw, c.dh) + (c.cropped ? " cropped" : ""));
        // The reference always needs a crop, so uncropped cases give it the whole plane.
        const cmc_crop whole = c.cropped ? c.crop : cmc_crop{0, 0, uint16_t(c.sw), uint16_t(c.sh)};
        const size_t n = size_t(c.sw) * c.sh;
        // Two planes: one over the full 16-bit range and one of small values.
        std::vector<std::vector<uint16_t>> src16{random_plane<uint16_t>(n, rng, 0, 65535),
                                                 random_plane<uint16_t>(n, rng, 0, 1023)};
        std::vector<std::vector<float>> src32{random_plane<float>(n, rng, 0.0, 60.0)};
        // Pairs of input and output fraction bits that are equal, that reduce (12 to 8) and that
        // add (4 to 10).
        for (auto [in_bits, out_bits] : {std::pair{0, 0}, std::pair{10, 10}, std::pair{12, 8}, std::pair{4, 10}}) {
            SCOPED_TRACE("fraction bits " + std::to_string(in_bits) + " -> " + std::to_string(out_bits));
            std::vector<std::vector<uint16_t>> dst(2, std::vector<uint16_t>(size_t(c.dw) * c.dh));
            // Both planes go through one call with a plane count of 2.
            const uint16_t* in[2] = {src16[0].data(), src16[1].data()};
            uint16_t* out[2] = {dst[0].data(), dst[1].data()};
            ASSERT_EQ(image_downscale_u16_to_u16(in, out, uint16_t(c.sw), uint16_t(c.sh), uint8_t(in_bits),
                                                 uint16_t(c.dw), uint16_t(c.dh), uint8_t(out_bits), 2,
                                                 c.cropped ? &c.crop : nullptr),
                      0);
            for (int p = 0; p < 2; ++p)
                EXPECT_EQ(dst[p], reference_area(src16[p], c.sw, whole, c.dw, c.dh, in_bits, out_bits)) << p;
        }
        std::vector<uint16_t> dst(size_t(c.dw) * c.dh);
        const float* in[1] = {src32[0].data()};
        uint16_t* out[1] = {dst.data()};
        ASSERT_EQ(image_downscale_32f_to_u16p10(in, out, uint16_t(c.sw), uint16_t(c.sh), uint16_t(c.dw), uint16_t(c.dh),
                                                1, c.cropped ? &c.crop : nullptr),
                  0);
        // The float plane always comes out with 10 fraction bits.
        EXPECT_EQ(dst, reference_area(src32[0], c.sw, whole, c.dw, c.dh, 0, 10));
    }
}

TEST(CalvaneArea, CropIsTakenFromItsOrigin)
{
    // Only the crop holds 500; everything around it 60000.
    const int sw = 12, sh = 10;
    // cmc_crop holds x, y, width and height in that order, as the reference reads it.
    const cmc_crop crop{3, 2, 6, 6};
    std::vector<uint16_t> src(size_t(sw) * sh, 60000);
    for (int r = crop.y; r < crop.y + crop.height; ++r)
        for (int c = crop.x; c < crop.x + crop.width; ++c)
            src[size_t(r) * sw + c] = 500;
    std::vector<uint16_t> dst(9);
    const uint16_t* in[1] = {src.data()};
    uint16_t* out[1] = {dst.data()};
    // A 6 x 6 crop to 3 x 3 with no fraction bits averages four 500s per window, and 500 + 2^-11
    // truncates to 500. Any sample read from outside the crop would pull the mean toward 60000.
    ASSERT_EQ(image_downscale_u16_to_u16(in, out, sw, sh, 0, 3, 3, 0, 1, &crop), 0);
    EXPECT_EQ(dst, std::vector<uint16_t>(9, 500));
}

// Area-average rejections return 32 and must leave dst as filled.
TEST(CalvaneArea, ArgumentErrors)
{
    const std::vector<uint16_t> src(100, 1);
    const std::vector<float> fsrc(100, 1.0f);
    std::vector<uint16_t> dst(100, 0xABCD);
    // The second plane entry is null, so a plane count of 2 meets a null plane.
    const uint16_t* in[2] = {src.data(), nullptr};
    const float* fin[1] = {fsrc.data()};
    uint16_t* out[2] = {dst.data(), dst.data()};
    // Fixes both fraction-bit counts at 0, so each case varies only the sizes, the plane count and
    // the crop.
    auto run = [&](uint16_t sw, uint16_t sh, uint16_t dw, uint16_t dh, uint32_t planes, const cmc_crop* crop) {
        return image_downscale_u16_to_u16(in, out, sw, sh, 0, dw, dh, 0, planes, crop);
    };
    // The crops start at the plane's edge, run past a 10-sample side (2 + 9 or 3 + 8), or have no
    // width.
    const cmc_crop beyond_x{10, 0, 0, 5}, beyond_y{0, 10, 5, 0}, too_wide{2, 0, 9, 10}, too_high{0, 3, 10, 8},
        no_width{0, 0, 0, 10};
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
        // clang-format off
    } cases[] = {
        {"destination as wide as the source", [&] { return run(10, 10, 10, 5, 1, nullptr); }, 32},
        {"destination as high as the source", [&] { return run(10, 10, 5, 10, 1, nullptr); }, 32},
        {"destination width 2", [&] { return run(10, 10, 2, 5, 1, nullptr); }, 32},
        {"destination height 2", [&] { return run(10, 10, 5, 2, 1, nullptr); }, 32},
        {"crop x outside", [&] { return run(10, 10, 5, 5, 1, &beyond_x); }, 32},
        {"crop y outside", [&] { return run(10, 10, 5, 5, 1, &beyond_y); }, 32},
        {"crop past the right edge", [&] { return run(10, 10, 5, 5, 1, &too_wide); }, 32},
        {"crop past the bottom", [&] { return run(10, 10, 5, 5, 1, &too_high); }, 32},
        {"crop of no width: no area", [&] { return run(10, 10, 5, 5, 1, &no_width); }, 32},
        {"a null plane", [&] { return run(10, 10, 5, 5, 2, nullptr); }, 32},
        {"no source planes", [&] { return image_downscale_u16_to_u16(nullptr, out, 10, 10, 0, 5, 5, 0, 1, nullptr); }, 32},
        {"no destination planes", [&] { return image_downscale_32f_to_u16p10(fin, nullptr, 10, 10, 5, 5, 1, nullptr); }, 32},
        {"float destination width 2", [&] { return image_downscale_32f_to_u16p10(fin, out, 10, 10, 2, 5, 1, nullptr); }, 32},
        {"no planes", [&] { return run(10, 10, 5, 5, 0, nullptr); }, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A destination must be smaller than its source on both sides, and a side of 2 is rejected
        // too. No planes at all returns 0 without writing.
        EXPECT_EQ(c.call(), c.expected) << c.name;
        EXPECT_EQ(dst, std::vector<uint16_t>(100, 0xABCD)) << c.name << " wrote";
    }
}

} // namespace
