// Lens shading from module memory: the upscaled module tables (polynomial
// fit and bicubic), the ratio-based correction, and the correction that
// calvane_init_v1 runs.
#include "section_records.h"
#include "support.h"

#include <vo_nvm/vo_nvm.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace CalvaneTest;

// Parsed module memory with lens-shading tables on a width x height grid.
struct Module {
    Bytes bytes;
    nvm_data* data = nullptr;
    ~Module() { vo_nvm_deinit(data); }
};

std::unique_ptr<Module> module_of(uint8_t width, uint8_t height, const std::vector<CalvaneBlob::NvmTable>& tables)
{
    CalvaneBlob::NvmContent content;
    content.width = width;
    content.height = height;
    content.tables = tables;
    auto m = std::make_unique<Module>();
    m->bytes = CalvaneBlob::build_nvm(content);
    const cmc_blob desc{m->bytes.data(), static_cast<uint32_t>(m->bytes.size())};
    EXPECT_EQ(vo_nvm_parse(&desc, &m->data), VO_NVM_OK);
    return m;
}

// A table whose four channels take f(channel, row, column).
template <typename F> CalvaneBlob::NvmTable table_of(uint8_t bits, int width, int height, F f)
{
    CalvaneBlob::NvmTable t{bits, {}};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < height; ++r) {
            for (int x = 0; x < width; ++x)
                t.channel[c].push_back(static_cast<uint16_t>(f(c, r, x)));
        }
    }
    return t;
}

struct TablesDeleter {
    void operator()(computed_lsc_tables* t) const { deinit_computed_upscale_lsc_tables(t); }
};
using TablesPtr = std::unique_ptr<computed_lsc_tables, TablesDeleter>;

// A smooth, asymmetric gain surface in 10-bit samples: a vignette off the
// centre with a tilt, different per channel.
uint16_t vignette(int c, int r, int x)
{
    const double dx = x - 3.3, dy = r - 2.6;
    return static_cast<uint16_t>(std::lround(1024.0 * (0.5 + 0.02 * (dx * dx + 1.5 * dy * dy) + 0.03 * x + 0.05 * c)));
}

// --- The polynomial fit ------------------------------------------------------

// The fit against an independent least-squares solution: the normal
// equations in long double, solved by Gauss-Jordan elimination with
// partial pivoting.
struct Reference {
    std::array<long double, 15> c{};
    long double at(long double x, long double y) const
    {
        // clang-format off
        const long double m[15] = {1,         x,         y,         x * x,         x * y,
                                   y * y,     x * x * x, x * x * y, x * y * y,     y * y * y,
                                   x * x * x * x, x * x * x * y, x * x * y * y, x * y * y * y, y * y * y * y};
        // clang-format on
        long double v = 0;
        for (int k = 0; k < 15; ++k)
            v += c[k] * m[k];
        return v;
    }
};

Reference least_squares(const std::vector<float>& z, int gw, int gh)
{
    long double n[15][16] = {};
    for (int y = 1; y <= gh; ++y) {
        for (int x = 1; x <= gw; ++x) {
            Reference unit;
            long double row[15];
            for (int k = 0; k < 15; ++k) {
                unit.c.fill(0);
                unit.c[k] = 1;
                row[k] = unit.at(x, y);
            }
            for (int i = 0; i < 15; ++i) {
                for (int j = 0; j < 15; ++j)
                    n[i][j] += row[i] * row[j];
                n[i][15] += row[i] * z[(y - 1) * gw + (x - 1)];
            }
        }
    }
    for (int c = 0; c < 15; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 15; ++r)
            if (std::fabs(n[r][c]) > std::fabs(n[pivot][c]))
                pivot = r;
        std::swap(n[c], n[pivot]);
        for (int r = 0; r < 15; ++r) {
            if (r == c)
                continue;
            const long double f = n[r][c] / n[c][c];
            for (int k = c; k < 16; ++k)
                n[r][k] -= f * n[c][k];
        }
    }
    Reference out;
    for (int k = 0; k < 15; ++k)
        out.c[k] = n[k][15] / n[k][k];
    return out;
}

// Runs lu_decomposition and the evaluation on four planes.
struct Fit {
    int gw, gh;
    std::vector<float> design, design_t, lu;
    std::array<uint32_t, 15> perm{};
    Fit(int w, int h) : gw(w), gh(h), design(static_cast<size_t>(w * h * 15)), design_t(design.size()), lu(225)
    {
        EXPECT_EQ(lu_decomposition(design.data(), design_t.data(), lu.data(), perm.data(), static_cast<uint8_t>(w),
                                   static_cast<uint8_t>(h), 15),
                  0);
    }
    int run(const std::array<const float*, 4>& src, std::array<std::vector<float>, 4>& out, int width, int height)
    {
        float* dst[4];
        for (int p = 0; p < 4; ++p) {
            out[p].assign(static_cast<size_t>(width * height), -1.0f);
            dst[p] = out[p].data();
        }
        return lsc_polynomial_upscale_float(design_t.data(), lu.data(), perm.data(), src.data(), dst,
                                            static_cast<uint8_t>(gw), static_cast<uint8_t>(gh),
                                            static_cast<uint16_t>(width), static_cast<uint16_t>(height), 15);
    }
};

// On a random smooth surface the fitted values are the least-squares
// surface's. The normal equations in float square the condition number of
// the monomial basis, so agreement is to a few parts in 10^4 of the values,
// not to the last bit; the residual is the minimal one as closely.
TEST(CalvaneLscFit, IsTheLeastSquaresSurface)
{
    const std::pair<int, int> grids[] = {{9, 7}, {17, 13}, {5, 5}};
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (const auto& [gw, gh] : grids) {
        SCOPED_TRACE(std::to_string(gw) + "x" + std::to_string(gh));
        std::array<std::vector<float>, 4> src;
        for (auto& plane : src) {
            const float a = u(rng), b = u(rng), c = u(rng), d = u(rng);
            for (int y = 0; y < gh; ++y) {
                for (int x = 0; x < gw; ++x) {
                    const float fx = static_cast<float>(x) / static_cast<float>(gw - 1);
                    const float fy = static_cast<float>(y) / static_cast<float>(gh - 1);
                    plane.push_back(1.5f + 0.5f * a * std::cos(2.0f * fx + b) * std::sin(1.5f * fy + c) +
                                    0.3f * d * fx * fx + 0.01f * u(rng));
                }
            }
        }
        Fit fit(gw, gh);
        std::array<std::vector<float>, 4> out;
        ASSERT_EQ(fit.run({src[0].data(), src[1].data(), src[2].data(), src[3].data()}, out, gw, gh), 0);
        for (int p = 0; p < 4; ++p) {
            const Reference ref = least_squares(src[p], gw, gh);
            long double residual = 0, minimal = 0;
            for (int y = 0; y < gh; ++y) {
                for (int x = 0; x < gw; ++x) {
                    const size_t i = static_cast<size_t>(y * gw + x);
                    const long double best = ref.at(x + 1, y + 1);
                    EXPECT_NEAR(out[p][i], static_cast<double>(best), 1e-3) << "plane " << p << " at " << x << "," << y;
                    residual += (out[p][i] - src[p][i]) * (out[p][i] - src[p][i]);
                    minimal += (best - src[p][i]) * (best - src[p][i]);
                }
            }
            EXPECT_LE(std::sqrt(residual), std::sqrt(minimal) * 1.001L + 1e-6L) << "plane " << p;
        }
    }
}

// The output grid's corners sit on the module grid's corners, and its
// points in between at (n - 1)/(size - 1) steps: a surface that is itself
// a polynomial of degree 4 is reproduced there (as closely as the float
// normal equations allow, see above).
TEST(CalvaneLscFit, EvaluatesOnTheStretchedGrid)
{
    const int gw = 9, gh = 7, width = 17, height = 13;
    const auto poly = [](double x, double y) {
        return 2.0 + 0.1 * x - 0.05 * y + 0.002 * x * x * y - 0.0004 * y * y * y * y;
    };
    std::vector<float> plane;
    for (int y = 1; y <= gh; ++y)
        for (int x = 1; x <= gw; ++x)
            plane.push_back(static_cast<float>(poly(x, y)));
    Fit fit(gw, gh);
    std::array<std::vector<float>, 4> out;
    ASSERT_EQ(fit.run({plane.data(), plane.data(), plane.data(), plane.data()}, out, width, height), 0);
    for (int j = 0; j < height; ++j) {
        for (int k = 0; k < width; ++k) {
            const double x = 1.0 + 8.0 * k / 16.0, y = 1.0 + 6.0 * j / 12.0;
            EXPECT_NEAR(out[3][static_cast<size_t>(j * width + k)], poly(x, y), 1e-3) << k << "," << j;
        }
    }
    EXPECT_EQ(out[0], out[3]) << "every plane is evaluated the same way";
}

TEST(CalvaneLscFit, ArgumentErrors)
{
    Fit fit(5, 5); // the smallest grid on which the 15 terms are independent
    const std::vector<float> plane(25, 1.0f);
    std::array<std::vector<float>, 4> out;
    EXPECT_EQ(fit.run({plane.data(), plane.data(), nullptr, plane.data()}, out, 4, 4), 2);
    EXPECT_EQ(out[1][0], 1.0f) << "the planes before the missing one are done";
    EXPECT_EQ(out[2][0], -1.0f);

    const float* src[4] = {plane.data(), plane.data(), plane.data(), plane.data()};
    std::vector<float> d(16);
    float* dst[4] = {d.data(), d.data(), d.data(), d.data()};
    float* no_dst[4] = {d.data(), nullptr, d.data(), d.data()};
    const struct {
        const char* what;
        const float* design_t;
        float* const* dst;
        uint8_t gw;
        uint16_t width, height;
        int terms;
        // clang-format off
    } cases[] = {
        {"null design_t", nullptr, dst, 5, 4, 4, 15}, {"null dst plane", fit.design_t.data(), no_dst, 5, 4, 4, 15},
        {"no terms", fit.design_t.data(), dst, 5, 4, 4, 0}, {"16 terms", fit.design_t.data(), dst, 5, 4, 4, 16},
        {"empty grid", fit.design_t.data(), dst, 0, 4, 4, 15}, {"width 1", fit.design_t.data(), dst, 5, 1, 4, 15},
        {"height 1", fit.design_t.data(), dst, 5, 4, 1, 15},   {"width 0", fit.design_t.data(), dst, 5, 0, 4, 15},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lsc_polynomial_upscale_float(c.design_t, fit.lu.data(), fit.perm.data(), src, c.dst, c.gw, 5, c.width,
                                               c.height, c.terms),
                  32);
    }
}

// --- The upscaled module tables ----------------------------------------------

// A table of four width x height planes holds expected[p] moved by the
// orientation: mirrored (bit 0) and flipped (bit 1); to within tolerance,
// or exactly for 0.
void expect_oriented(const float* table, int orientation, int width, int height,
                     const std::array<std::vector<float>, 4>& expected, float tolerance)
{
    for (int p = 0; p < 4; ++p) {
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                const int rr = orientation & 2 ? height - 1 - r : r, cc = orientation & 1 ? width - 1 - c : c;
                const float got = table[(p * height + rr) * width + cc], want = expected[p][r * width + c];
                if (tolerance == 0.0f)
                    ASSERT_EQ(got, want) << "plane " << p << " at " << c << "," << r;
                else
                    ASSERT_NEAR(got, want, tolerance) << "plane " << p << " at " << c << "," << r;
            }
        }
    }
}

// Equal gains everywhere fit to a constant: after the normalisation every
// value is 1, or above it only by float rounding, never below.
TEST(CalvaneLscModuleTables, EqualGainsNormaliseToOne)
{
    auto m = module_of(9, 7,
                       {table_of(10, 9, 7, [](int, int, int) { return 512; }),
                        table_of(8, 9, 7, [](int c, int, int) { return 10 * c; })});
    TablesPtr t(compute_upscaled_lsc_tables_polynom4th(17, 13, m->data, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 2);
    int exact = 0;
    for (int i = 0; i < 2; ++i) {
        for (size_t k = 0; k < 4 * 17 * 13; ++k) {
            EXPECT_GE(t->tables[i][k], 1.0f);
            EXPECT_LE(t->tables[i][k], 1.0f + 1e-5f);
            exact += t->tables[i][k] == 1.0f;
        }
    }
    EXPECT_GT(exact, 17 * 13) << "at least the minimum of each plane is exactly 1";
}

// The polynomial tables are the fit of the gains s / 2^b + 1, normalised by
// each plane's minimum, and placed by the orientation.
TEST(CalvaneLscModuleTables, PolynomialTablesAreTheNormalisedFitOfTheGains)
{
    const int gw = 9, gh = 7, width = 21, height = 15;
    auto m = module_of(gw, gh, {table_of(10, gw, gh, vignette)});
    std::array<std::vector<float>, 4> gains;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < gh; ++r)
            for (int x = 0; x < gw; ++x)
                gains[c].push_back(static_cast<float>(vignette(c, r, x)) / 1024.0f + 1.0f);
    Fit fit(gw, gh);
    std::array<std::vector<float>, 4> expected;
    ASSERT_EQ(fit.run({gains[0].data(), gains[1].data(), gains[2].data(), gains[3].data()}, expected, width, height),
              0);
    for (auto& plane : expected) {
        float minimum = plane[0];
        for (float v : plane)
            minimum = std::min(minimum, v);
        for (float& v : plane)
            v = std::max(v / minimum, 1.0f);
    }

    TablesPtr t(compute_upscaled_lsc_tables_polynom4th(width, height, m->data, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 1);
    for (int p = 0; p < 4; ++p) {
        const std::vector<float> got(t->tables[0] + p * width * height, t->tables[0] + (p + 1) * width * height);
        EXPECT_EQ(got, expected[p]) << "plane " << p;
    }

    // Oriented: the fit of the mirrored or flipped gains, which is the
    // mirrored or flipped fit up to the fit's rounding.
    for (int orientation = 1; orientation <= 3; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        TablesPtr o(compute_upscaled_lsc_tables_polynom4th(width, height, m->data, orientation));
        ASSERT_NE(o, nullptr);
        expect_oriented(o->tables[0], orientation, width, height, expected, 5e-4f);
    }
}

// The bicubic tables are not normalised: a sample 0 with 10 fraction bits
// is the gain 1, 1024 the gain 2; 8-bit samples below 9 fraction bits.
// The orientation moves every output value exactly.
TEST(CalvaneLscModuleTables, BicubicTablesAreGainsAtTheirOrientedPositions)
{
    auto constant = module_of(4, 3,
                              {table_of(10, 4, 3, [](int c, int, int) { return 1024 * c / 2; }),
                               table_of(4, 4, 3, [](int c, int, int) { return 16 * c; })});
    TablesPtr k(compute_upscaled_lsc_tables_bicubic(7, 5, constant->data, 0));
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->count, 2);
    for (int p = 0; p < 4; ++p) {
        for (int i = 0; i < 35; ++i) {
            EXPECT_EQ(k->tables[0][p * 35 + i], 1.0f + 0.5f * static_cast<float>(p));
            EXPECT_EQ(k->tables[1][p * 35 + i], 1.0f + static_cast<float>(p));
        }
    }

    const int gw = 9, gh = 7, width = 17, height = 13;
    auto m = module_of(gw, gh, {table_of(10, gw, gh, vignette)});
    std::vector<uint16_t> raw[4];
    std::vector<float> up[4];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < gh; ++r)
            for (int x = 0; x < gw; ++x)
                raw[c].push_back(vignette(c, r, x));
        up[c].resize(width * height);
    }
    const uint16_t* src[4] = {raw[0].data(), raw[1].data(), raw[2].data(), raw[3].data()};
    float* dst[4] = {up[0].data(), up[1].data(), up[2].data(), up[3].data()};
    ASSERT_EQ(image_bicubic_upscale_uint16_to_float(src, dst, gw, gh, width, height, 4), 0);
    std::array<std::vector<float>, 4> gains;
    for (int p = 0; p < 4; ++p)
        for (float v : up[p])
            gains[p].push_back(v / 1024.0f + 1.0f);
    for (int orientation = 0; orientation <= 3; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        TablesPtr t(compute_upscaled_lsc_tables_bicubic(width, height, m->data, orientation));
        ASSERT_NE(t, nullptr);
        expect_oriented(t->tables[0], orientation, width, height, gains, 0.0f);
    }
}

TEST(CalvaneLscModuleTables, RefusedInputsGiveNull)
{
    auto m = module_of(6, 5, {table_of(10, 6, 5, vignette)});
    auto flat = module_of(0, 5, {});
    auto none = module_of(6, 5, {});
    using Upscaler = computed_lsc_tables* (*)(uint16_t, uint16_t, const nvm_data*, int);
    const std::pair<const char*, Upscaler> upscalers[] = {{"polynomial", compute_upscaled_lsc_tables_polynom4th},
                                                          {"bicubic", compute_upscaled_lsc_tables_bicubic}};
    const struct {
        const char* what;
        uint16_t width, height;
        const nvm_data* nvm;
        int orientation;
        // clang-format off
    } cases[] = {
        {"width 0", 0, 8, m->data, 0},          {"height 0", 8, 0, m->data, 0},      {"width 1", 1, 8, m->data, 0},
        {"height 1", 8, 1, m->data, 0},         {"no module data", 8, 8, nullptr, 0}, {"orientation 4", 8, 8, m->data, 4},
        {"orientation -1", 8, 8, m->data, -1}, {"empty grid", 8, 8, flat->data, 0},
    };
    // clang-format on
    for (const auto& [name, upscale] : upscalers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            EXPECT_EQ(upscale(c.width, c.height, c.nvm, c.orientation), nullptr);
        }
    }
    // Only the bicubic upscaler refuses a module grid larger than its output.
    TablesPtr smaller(compute_upscaled_lsc_tables_polynom4th(3, 3, m->data, 0));
    EXPECT_NE(smaller, nullptr);
    EXPECT_EQ(compute_upscaled_lsc_tables_bicubic(3, 3, m->data, 0), nullptr);

    // Without tables: an empty result from the fit; the bicubic upscaler
    // needs the module's table array.
    TablesPtr empty(compute_upscaled_lsc_tables_polynom4th(8, 8, none->data, 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(compute_upscaled_lsc_tables_bicubic(8, 8, none->data, 0), nullptr);
    deinit_computed_upscale_lsc_tables(nullptr);
}

// --- The ratio-based correction ----------------------------------------------

// Tables and ratios of `count` entries on a 3 x 2 grid with a plane in every
// cell of the 4 x 4 array: table samples 7, ratio samples 1024 (cell + 1),
// so that a cell that took the wrong ratio plane shows.
struct Correction {
    static constexpr int kW = 3, kH = 2, kN = kW * kH;
    cmc_lens_shading4x4 tables{};
    cmc_lens_shading_ratio ratio{};
    std::vector<cmc_lens_shading_entry> entries;
    std::vector<cmc_lens_shading_ratio_entry> ratios;
    std::vector<std::vector<uint16_t>> planes;
    // Module tables: planes P0..P3 of gains.
    std::vector<std::vector<float>> module_planes;
    std::vector<float*> module_pointers;
    computed_lsc_tables module{};

    explicit Correction(int count, const std::vector<std::array<float, 4>>& gains)
        : entries(count), ratios(count), planes(2 * 16 * count)
    {
        size_t next = 0;
        for (int i = 0; i < count; ++i) {
            entries[i].id = 100 + i;
            ratios[i] = {static_cast<uint32_t>(2800 + i), 0.5f, 1.5f, 2.5f, -1.0f, 12, {}, 1};
            for (int cell = 0; cell < 16; ++cell) {
                planes[next].assign(kN, 7);
                entries[i].plane[cell / 4][cell % 4] = planes[next++].data();
                planes[next].assign(kN, static_cast<uint16_t>(1024 * (cell + 1)));
                ratios[i].plane[cell / 4][cell % 4] = planes[next++].data();
            }
        }
        for (const auto& g : gains) {
            module_planes.emplace_back();
            for (int p = 0; p < 4; ++p)
                module_planes.back().insert(module_planes.back().end(), kN, g[p]);
        }
        for (auto& t : module_planes)
            module_pointers.push_back(t.data());
        module.count = static_cast<uint8_t>(gains.size());
        module.tables = module_pointers.empty() ? nullptr : module_pointers.data();
        tables.table_count = ratio.table_count = static_cast<uint16_t>(count);
        tables.width = ratio.width = kW;
        tables.height = ratio.height = kH;
        tables.entries = entries.data();
        ratio.entries = ratios.data();
    }
    int run(int colour_code, int bayer_order)
    {
        return ratio_based_sample_to_sample_correction(&tables, &ratio, &module, colour_code, bayer_order);
    }
    uint16_t sample(int entry, int cell) const { return entries[entry].plane[cell / 4][cell % 4][kN - 1]; }
};

// The layouts by colour code, written out: rows of the 4 x 4 cell array,
// each character the role of a cell ('-': none; cells beyond a row's text
// have none).
const std::pair<int, std::vector<std::string>> kLayouts[] = {
    {0, {"23", "01"}},
    {1, {"32", "10"}},
    {2, {"01", "23"}},
    {3, {"10", "32"}},
    {128, {"2233", "0011"}},
    {129, {"3322", "1100"}},
    {130, {"0011", "2233"}},
    {131, {"1100", "3322"}},
    {256, {"0232", "1-1-", "3202", "1-1-"}},
    {257, {"2320", "-1-1", "2023", "-1-1"}},
    {258, {"3202", "1-1-", "0232", "1-1-"}},
    {259, {"2023", "-1-1", "2320", "-1-1"}},
    {260, {"1-1-", "3202", "1-1-", "0232"}},
    {261, {"-1-1", "2023", "-1-1", "2320"}},
    {262, {"1-1-", "0232", "1-1-", "3202"}},
    {263, {"-1-1", "2320", "-1-1", "2023"}},
};

// The module plane (P0 top left .. P3 bottom right of the quad) that each
// role comes from, by Bayer order.
const std::array<std::array<int, 4>, 4> kPlaneOfRole = {{
    {2, 3, 0, 1}, // order 0: quad 2 3 / 0 1
    {3, 2, 1, 0}, // order 1: quad 3 2 / 1 0
    {0, 1, 2, 3}, // order 2: quad 0 1 / 2 3
    {1, 0, 3, 2}, // order 3: quad 1 0 / 3 2
}};

TEST(CalvaneLscCorrection, RolesFollowBayerOrderAndColourCode)
{
    const std::array<float, 4> gains = {1.25f, 1.5f, 2.0f, 3.0f}; // P0..P3
    for (int order = 0; order < 4; ++order) {
        for (const auto& [code, rows] : kLayouts) {
            SCOPED_TRACE("Bayer order " + std::to_string(order) + ", colour code " + std::to_string(code));
            Correction c(1, {gains});
            ASSERT_EQ(c.run(code, order), 0);
            float role_gain[4];
            for (int role = 0; role < 4; ++role)
                role_gain[role] = gains[kPlaneOfRole[order][role]];
            if (code >= 256) // the two averaged cells
                role_gain[1] = role_gain[2] = (role_gain[1] + role_gain[2]) * 0.5f;
            for (int cell = 0; cell < 16; ++cell) {
                const int row = cell / 4, column = cell % 4;
                const char role = row < static_cast<int>(rows.size()) && column < static_cast<int>(rows[row].size())
                                      ? rows[row][column]
                                      : '-';
                const uint16_t expected =
                    role == '-' ? 7
                                : static_cast<uint16_t>(1024.0f * static_cast<float>(cell + 1) * role_gain[role - '0']);
                EXPECT_EQ(c.sample(0, cell), expected) << "cell " << row << "," << column << " role " << role;
            }
        }
    }
}

TEST(CalvaneLscCorrection, ProductsMeansAndTheEntryHead)
{
    Correction c(2, {{1.5f, 1.5f, 1.5f, 1.5f}, {1.0f, 2.0f, 4.0f, 1.0f}});
    c.ratios[0].plane[0][0][0] = 4096;
    c.ratios[1].module_table = 2;
    c.ratios[1].plane[0][0][0] = 4096;
    ASSERT_EQ(c.run(256, 2), 0); // order 2: roles are the planes themselves
    EXPECT_EQ(c.entries[0].plane[0][0][0], 6144) << "4096 x 1.5";
    // Code 256 averages roles 1 (2.0) and 2 (4.0) into the module table.
    EXPECT_EQ(c.module_planes[1][1 * Correction::kN], 3.0f);
    EXPECT_EQ(c.module_planes[1][2 * Correction::kN], 3.0f);
    EXPECT_EQ(c.entries[1].plane[0][1][0], static_cast<uint16_t>(1024 * 2 * 3)); // cell (0,1): role 2
    EXPECT_EQ(c.entries[1].plane[1][0][0], static_cast<uint16_t>(1024 * 5 * 3)); // cell (1,0): role 1
    EXPECT_EQ(c.entries[1].plane[0][0][0], 4096);                                // role 0: gain 1
    // The head comes from the ratio entry.
    const cmc_lens_shading_entry& e = c.entries[1];
    EXPECT_EQ(e.id, 2801u);
    EXPECT_EQ(e.value_a, 0.5f);
    EXPECT_EQ(e.value_b, 1.5f);
    EXPECT_EQ(e.value_c, 2.5f);
    EXPECT_EQ(e.value_d, -1.0f);
    EXPECT_EQ(e.precision, 12);
    // Products past 16 bits wrap, as every 16-bit store of the library does.
    Correction big(1, {{40.0f, 40.0f, 40.0f, 40.0f}});
    ASSERT_EQ(big.run(2, 2), 0);
    EXPECT_EQ(big.sample(0, 0), 40960);
    EXPECT_EQ(big.sample(0, 1), 81920 - 65536);
}

TEST(CalvaneLscCorrection, ErrorsStopAtTheirEntry)
{
    const std::array<float, 4> g = {2.0f, 2.0f, 2.0f, 2.0f};
    {
        Correction c(1, {g});
        EXPECT_EQ(ratio_based_sample_to_sample_correction(nullptr, &c.ratio, &c.module, 0, 0), 32);
        EXPECT_EQ(ratio_based_sample_to_sample_correction(&c.tables, nullptr, &c.module, 0, 0), 32);
        EXPECT_EQ(ratio_based_sample_to_sample_correction(&c.tables, &c.ratio, nullptr, 0, 0), 32);
    }
    const struct {
        const char* what;
        void (*spoil)(Correction&);
    } mismatches[] = {
        {"count", [](Correction& c) { c.ratio.table_count = 2; }},
        {"width", [](Correction& c) { c.ratio.width = 4; }},
        {"height", [](Correction& c) { c.tables.height = 1; }},
    };
    for (const auto& m : mismatches) {
        SCOPED_TRACE(m.what);
        Correction c(3, {g});
        m.spoil(c);
        EXPECT_EQ(c.run(0, 0), 8);
        EXPECT_EQ(c.sample(0, 0), 7);
    }
    {
        Correction none(0, {});
        EXPECT_EQ(none.run(999, 9), 0) << "no tables: nothing to check";
    }
    // Module-table indices: entry 1 fails, entry 0 stays corrected, entries
    // 1 and 2 are untouched (head included).
    const struct {
        const char* what;
        int16_t module_table;
    } indices[] = {{"module table 0", 0}, {"past the module's tables", 3}, {"negative", -1}};
    for (const auto& i : indices) {
        SCOPED_TRACE(i.what);
        Correction c(3, {g, g});
        c.ratios[1].module_table = i.module_table;
        EXPECT_EQ(c.run(2, 2), 8);
        EXPECT_EQ(c.sample(0, 0), 2048);
        EXPECT_EQ(c.entries[0].id, 2800u);
        for (int e = 1; e < 3; ++e) {
            EXPECT_EQ(c.sample(e, 0), 7);
            EXPECT_EQ(c.entries[e].id, 100u + e);
        }
    }
    {
        Correction c(2, {g, g});
        c.ratios[1].module_table = 2;
        EXPECT_EQ(c.run(2, 2), 0) << "the last module table is a valid index";
    }
    // Codes and orders outside the tables refuse at the first entry.
    const std::pair<int, int> refused[] = {{4, 0}, {127, 0}, {132, 0}, {255, 0}, {264, 0}, {-1, 0}, {0, 4}, {0, -1}};
    for (const auto& [code, order] : refused) {
        SCOPED_TRACE("colour code " + std::to_string(code) + ", Bayer order " + std::to_string(order));
        Correction c(1, {g});
        EXPECT_EQ(c.run(code, order), 8);
        EXPECT_EQ(c.sample(0, 0), 7);
        EXPECT_EQ(c.entries[0].id, 100u);
    }
}

// --- calvane_init_v1 ----------------------------------------------------------

std::vector<std::vector<uint16_t>> lens_planes(const cmc_t& cmc)
{
    std::vector<std::vector<uint16_t>> out;
    const cmc_lens_shading4x4* t = cmc.lens_shading4x4;
    const size_t n = static_cast<size_t>(t->width) * t->height;
    for (int i = 0; i < t->table_count; ++i)
        for (int cell = 0; cell < 16; ++cell)
            if (const uint16_t* p = t->entries[i].plane[cell / 4][cell % 4])
                out.emplace_back(p, p + n);
    return out;
}

// With module memory, init corrects the tables with the fit of the module
// tables, oriented and laid out as records 17 and 2 say.
TEST(CalvaneLscInit, CorrectsTheTablesWithTheModuleFit)
{
    const Bytes nvm = CalvaneBlob::sample_nvm();
    const cmc_blob nvm_desc{nvm.data(), static_cast<uint32_t>(nvm.size())};
    const Bytes blob = CalvaneBlob::sample_blob();
    const cmc_blob desc{blob.data(), static_cast<uint32_t>(blob.size())};
    CmcPtr plain(calvane_init_v1(&desc, nullptr));
    CmcPtr corrected(calvane_init_v1(&desc, &nvm_desc));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(corrected, nullptr);
    ASSERT_NE(plain->lens_shading4x4, nullptr);

    Module m;
    m.data = nullptr;
    ASSERT_EQ(vo_nvm_parse(&nvm_desc, &m.data), VO_NVM_OK);
    const uint8_t* r17 = reinterpret_cast<const uint8_t*>(plain->record_17);
    const int order = r17[10] | r17[11] << 8, orientation = r17[12] | r17[13] << 8;
    TablesPtr module(compute_upscaled_lsc_tables_polynom4th(plain->lens_shading4x4->width,
                                                            plain->lens_shading4x4->height, m.data, orientation));
    ASSERT_NE(module, nullptr);
    const auto before = lens_planes(*plain);
    ASSERT_EQ(ratio_based_sample_to_sample_correction(plain->lens_shading4x4, plain->lens_shading_ratio, module.get(),
                                                      plain->record_2_descriptor->colour_pattern, order),
              0);
    EXPECT_EQ(lens_planes(*corrected), lens_planes(*plain));
    EXPECT_NE(lens_planes(*corrected), before);
    EXPECT_EQ(corrected->lens_shading4x4->entries[1].id, plain->lens_shading_ratio->entries[1].id);
}

// Without any of the four sections the correction does not run.
TEST(CalvaneLscInit, NeedsTablesRatiosRecord17AndRecord2)
{
    const CalvaneBlob::PlaneMap map = {0, 1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<CalvaneBlob::LscTable> tables(1);
    tables[0].planes.assign(4, CalvaneBlob::Plane(6 * 5, 4096));
    const Record r2 = Record(2, 103).u16(14, 2).length(40);
    const Record r17 = Record(17, 100).u16(10, 2).u16(12, 0).length(16);
    const Record r28 = CalvaneBlob::record28(map, 6, 5, tables);
    const Record r33 = CalvaneBlob::record33(map, 6, 5, tables);
    const Bytes nvm = CalvaneBlob::build_nvm([] {
        CalvaneBlob::NvmContent content;
        content.width = 5;
        content.height = 5;
        content.tables = {table_of(10, 5, 5, vignette)};
        return content;
    }());
    const cmc_blob nvm_desc{nvm.data(), static_cast<uint32_t>(nvm.size())};
    const std::vector<Record> all = {r2, r17, r28, r33};
    {
        auto p = parse(all, CalvaneBlob::Checksum::Whole, &nvm_desc);
        ASSERT_NE(p->cmc, nullptr);
        EXPECT_NE(p->cmc->lens_shading4x4->entries[0].plane[0][0][0], 4096) << "all four there: corrected";
    }
    for (size_t skip = 0; skip < all.size(); ++skip) {
        SCOPED_TRACE("without record " + std::to_string(skip));
        std::vector<Record> some;
        for (size_t i = 0; i < all.size(); ++i)
            if (i != skip)
                some.push_back(all[i]);
        auto p = parse(some, CalvaneBlob::Checksum::Whole, &nvm_desc);
        ASSERT_NE(p->cmc, nullptr);
        if (p->cmc->lens_shading4x4 != nullptr) {
            EXPECT_EQ(p->cmc->lens_shading4x4->entries[0].plane[0][0][0], 4096);
        }
    }
}

} // namespace
