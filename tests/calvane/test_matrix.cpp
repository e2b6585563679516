// The strided matrix routines and the LU factorisation of the polynomial
// surface fit, checked against hand-worked cases and against references
// written here from the documented arithmetic.
#include <calvane/calvane.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

// Every test buffer starts filled with this sentinel, so any cell a routine writes outside its
// intended elements shows up as a changed value, and any intended cell left unwritten still holds
// it.
constexpr float kUntouched = -777.0f;
// All strides given to the library are in bytes, so they are built as multiples of this float
// size.
constexpr int32_t kF = sizeof(float);

// A plain row-major matrix for writing expectations.
struct Dense {
    uint32_t rows, cols;
    std::vector<float> v;
    // Missing values are padded with zeros, so Dense(2, 2) is a zero matrix.
    Dense(uint32_t r, uint32_t c, std::vector<float> values = {}) : rows(r), cols(c), v(std::move(values))
    {
        v.resize(size_t(r) * c, 0.0f);
    }
    // Row-major indexing in size_t, so i * cols cannot wrap in 32 bits.
    float& at(uint32_t i, uint32_t j) { return v[size_t(i) * cols + j]; }
    float at(uint32_t i, uint32_t j) const { return v[size_t(i) * cols + j]; }
};

// The generator is taken by reference, so successive calls draw different values while the fixed
// seed in each test keeps them repeatable.
Dense random_dense(uint32_t rows, uint32_t cols, std::mt19937& rng, float lo = -2.0f, float hi = 2.0f)
{
    std::uniform_real_distribution<float> d(lo, hi);
    Dense m(rows, cols);
    for (auto& x : m.v)
        x = d(rng);
    return m;
}

// A strided view into a buffer that is larger than the matrix, so that
// writes outside the view show up and reads need the strides.
struct View {
    std::vector<float> buffer;
    // Points at element (0, 0), which lies inside buffer but is not always its first float.
    float* origin;
    int32_t row_stride, col_stride; // bytes
    float& at(uint32_t i, uint32_t j)
    {
        // The offset is added to a char pointer because strides are in bytes and may be negative,
        // as in flipped views.
        return *reinterpret_cast<float*>(reinterpret_cast<char*>(origin) + ptrdiff_t(i) * row_stride +
                                         ptrdiff_t(j) * col_stride);
    }
    // Cells that are not element (i, j) for i < rows, j < cols.
    size_t untouched_cells() const
    {
        size_t n = 0;
        for (float x : buffer)
            n += x == kUntouched;
        // The tests compare this with buffer.size() minus the element count, which holds only if
        // every element was written (with a value other than the sentinel) and nothing else was.
        return n;
    }
};

// rows x cols elements, every other column (col stride 2 floats), rows
// padded by 3 floats; with flip, the rows run backwards (negative stride).
View make_view(uint32_t rows, uint32_t cols, bool flip = false)
{
    View view;
    // For cols = 4 a row spans 11 floats, with elements at floats 0, 2, 4 and 6, leaving 7
    // sentinel cells per row.
    const int32_t row_floats = int32_t(2 * cols + 3);
    view.buffer.assign(size_t(row_floats) * rows, kUntouched);
    view.col_stride = 2 * kF;
    view.row_stride = flip ? -row_floats * kF : row_floats * kF;
    // With flip, the origin is the start of the last buffer row and the row stride is negative, so
    // row i of the view is buffer row rows - 1 - i.
    view.origin = view.buffer.data() + (flip ? size_t(row_floats) * (rows - 1) : 0);
    return view;
}

View view_of(const Dense& m, bool flip = false)
{
    // Only the element cells are overwritten; padding and gaps keep the sentinel.
    View view = make_view(m.rows, m.cols, flip);
    for (uint32_t i = 0; i < m.rows; ++i)
        for (uint32_t j = 0; j < m.cols; ++j)
            view.at(i, j) = m.at(i, j);
    return view;
}

TEST(CalvaneMatrix, TransposeWritesOnlyTheTransposedView)
{
    const Dense a(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    View in = view_of(a);
    View out = make_view(4, 3, /*flip=*/true);
    // The count arguments are given columns first, then rows, as in every call in this file: 4, 3
    // describes the 3 x 4 input.
    ASSERT_EQ(transpose_m(in.origin, in.row_stride, in.col_stride, 4, 3, out.origin, out.row_stride, out.col_stride),
              0);
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 4; ++j)
            EXPECT_EQ(out.at(j, i), a.at(i, j)) << i << "," << j;
    // Exactly the 12 transposed elements were written into the flipped 4 x 3 output.
    EXPECT_EQ(out.untouched_cells(), out.buffer.size() - 12);
}

TEST(CalvaneMatrix, TransposeOfATransposedViewIsACopy)
{
    // The stored 3 x 4 matrix read with swapped strides is its 4 x 3
    // transpose; transposing that view gives the stored matrix back.
    const Dense a(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    View in = view_of(a);
    std::vector<float> out(12, kUntouched);
    // Swapping the strides makes the input a 4 x 3 matrix (3 columns, 4 rows); the dense output
    // has 4 floats per row, so a correct transpose reproduces a.v element for element.
    ASSERT_EQ(transpose_m(in.origin, in.col_stride, in.row_stride, 3, 4, out.data(), 4 * kF, kF), 0);
    EXPECT_EQ(out, a.v);
}

// c = a . b with a float accumulator from 0 over increasing j.
Dense reference_product(const Dense& a, const Dense& b)
{
    Dense c(a.rows, b.cols);
    for (uint32_t i = 0; i < a.rows; ++i)
        for (uint32_t k = 0; k < b.cols; ++k) {
            float sum = 0.0f;
            for (uint32_t j = 0; j < a.cols; ++j)
                sum = sum + a.at(i, j) * b.at(j, k);
            c.at(i, k) = sum;
        }
    return c;
}

TEST(CalvaneMatrix, ProductOfSmallIntegersOnStridedViews)
{
    // a . b^T, with b^T read from the stored b through swapped strides.
    const Dense a(2, 3, {1, 2, 3, 4, 5, 6});
    const Dense b(4, 3, {1, 0, -1, 2, 1, 0, 0, 3, 1, -2, 1, 1});
    View av = view_of(a);
    View bv = view_of(b);
    View cv = make_view(2, 4, /*flip=*/true);
    // b is 4 x 3, and reading it with row and column strides swapped gives b^T as a 3 x 4 operand,
    // hence 4 columns and 3 rows.
    ASSERT_EQ(mul_mm(av.origin, av.row_stride, av.col_stride, 3, 2, bv.origin, bv.col_stride, bv.row_stride, 4, 3,
                     cv.origin, cv.row_stride, cv.col_stride),
              0);
    // For example c(1, 2) = 4 * 0 + 5 * 3 + 6 * 1 = 21, the dot product of a's second row with b's
    // third row.
    const float expected[2][4] = {{-2, 4, 9, 3}, {-2, 13, 21, 3}};
    for (uint32_t i = 0; i < 2; ++i)
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(cv.at(i, k), expected[i][k]) << i << "," << k;
    // Only the 8 elements of the 2 x 4 product may have changed.
    EXPECT_EQ(cv.untouched_cells(), cv.buffer.size() - 8);
}

TEST(CalvaneMatrix, ProductSumsInIndexOrderInFloat)
{
    std::mt19937 rng(7);
    const Dense a = random_dense(5, 9, rng);
    const Dense b = random_dense(9, 4, rng);
    View av = view_of(a, /*flip=*/true);
    View bv = view_of(b);
    Dense c(5, 4);
    // The left operand is a flipped view with a negative row stride, and the result is written
    // densely with 4 floats per row.
    ASSERT_EQ(mul_mm(av.origin, av.row_stride, av.col_stride, 9, 5, bv.origin, bv.row_stride, bv.col_stride, 4, 9,
                     c.v.data(), 4 * kF, kF),
              0);
    // Random floats make rounding visible, so this equality checks the order of summation, not
    // just the value.
    EXPECT_EQ(c.v, reference_product(a, b).v);
}

TEST(CalvaneMatrix, MatrixVectorProductOnStridedVectors)
{
    std::mt19937 rng(11);
    const Dense a = random_dense(6, 5, rng);
    const Dense x = random_dense(5, 1, rng);
    View av = view_of(a);
    // x every third float, y every other float.
    std::vector<float> xs(15, kUntouched), ys(12, kUntouched);
    for (uint32_t j = 0; j < 5; ++j)
        xs[3 * j] = x.v[j];
    // x is read with a stride of 3 floats and length 5, and y is written with a stride of 2
    // floats, 6 entries in all.
    ASSERT_EQ(mul_mv(av.origin, av.row_stride, av.col_stride, 5, 6, xs.data(), 3 * kF, 5, ys.data(), 2 * kF), 0);
    const Dense y = reference_product(a, x);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ys[2 * i], y.v[i]) << i;
        // The odd slots between y entries must keep the sentinel, showing the output stride was
        // honoured.
        EXPECT_EQ(ys[2 * i + 1], kUntouched) << i;
    }
}

TEST(CalvaneMatrix, RefusedArgumentsWriteNothing)
{
    float a[6] = {1, 2, 3, 4, 5, 6};
    float out[6];
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
        // clang-format off
    } cases[] = {
        {"mul_mm a_cols != b_rows",
         [&] { return mul_mm(a, 3 * kF, kF, 3, 2, a, 3 * kF, kF, 3, 2, out, 3 * kF, kF); }, 32},
        {"mul_mm null c", [&] { return mul_mm(a, 2 * kF, kF, 2, 3, a, 3 * kF, kF, 3, 2, nullptr, 3 * kF, kF); }, 32},
        {"mul_mm null a", [&] { return mul_mm(nullptr, 2 * kF, kF, 2, 3, a, 3 * kF, kF, 3, 2, out, 3 * kF, kF); }, 32},
        {"mul_mv a_cols != x_len", [&] { return mul_mv(a, 3 * kF, kF, 3, 2, a, kF, 2, out, kF); }, 32},
        {"mul_mv null x", [&] { return mul_mv(a, 3 * kF, kF, 3, 2, nullptr, kF, 3, out, kF); }, 32},
        {"mul_mv null y", [&] { return mul_mv(a, 3 * kF, kF, 3, 2, a, kF, 3, nullptr, kF); }, 32},
        {"transpose_m null a", [&] { return transpose_m(nullptr, 3 * kF, kF, 3, 2, out, 2 * kF, kF); }, 32},
        {"transpose_m null out", [&] { return transpose_m(a, 3 * kF, kF, 3, 2, nullptr, 2 * kF, kF); }, 32},
        {"lu_decomposition_m null lu",
         [&] {
             uint32_t perm[2];
             return lu_decomposition_m(a, 2 * kF, kF, perm, nullptr, 2 * kF, kF, 2);
         },
         32},
        {"lu_decomposition_m null perm",
         [&] { return lu_decomposition_m(a, 2 * kF, kF, nullptr, out, 2 * kF, kF, 2); }, 32},
    };
    // clang-format on
    for (const auto& c : cases) {
        // out is refilled before each case, so a write made by one case cannot hide or be blamed
        // on another.
        std::fill(std::begin(out), std::end(out), kUntouched);
        EXPECT_EQ(c.call(), c.expected) << c.name;
        for (float x : out)
            EXPECT_EQ(x, kUntouched) << c.name;
    }
}

TEST(CalvaneMatrix, LuOfTheTwoByTwoExample)
{
    const float a[4] = {4, 3, 6, 3};
    float lu[4];
    // perm starts at 9 so that the identity result shows the routine wrote it.
    uint32_t perm[2] = {9, 9};
    // The argument order is input, its two strides, perm, output, its two strides, then n.
    ASSERT_EQ(lu_decomposition_m(a, 2 * kF, kF, perm, lu, 2 * kF, kF, 2), 0);
    EXPECT_EQ(lu[0], 4.0f);
    EXPECT_EQ(lu[1], 3.0f);
    // 6 / 4 = 1.5, and the diagonal of L is an implicit 1 that is never stored.
    EXPECT_EQ(lu[2], 1.5f); // the multiplier, below the diagonal
    // 3 - 1.5 * 3 = -1.5; row 1 is not swapped with row 0 even though |6| > |4|, so no pivoting
    // takes place and perm stays the identity.
    EXPECT_EQ(lu[3], -1.5f);
    EXPECT_EQ(perm[0], 0u);
    EXPECT_EQ(perm[1], 1u);
}

TEST(CalvaneMatrix, LuOfAThreeByThreeSystemSolvesIt)
{
    // A = L U with L = {1; 2 1; 4 3 1}, U = {2 1 1; 1 1; 2}.
    const float a[9] = {2, 1, 1, 4, 3, 3, 8, 7, 9};
    View lu = make_view(3, 3);
    uint32_t perm[3];
    ASSERT_EQ(lu_decomposition_m(a, 3 * kF, kF, perm, lu.origin, lu.row_stride, lu.col_stride, 3), 0);
    // The lower triangle holds L's multipliers and the rest holds U; for example 8 - 4 * 2 = 0 and
    // 7 - 4 * 1 - 3 * 1 = 0 show that row 2 reduces to (0, 0, 2).
    const float expected[3][3] = {{2, 1, 1}, {2, 1, 1}, {4, 3, 2}};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(perm[i], i);
        for (uint32_t j = 0; j < 3; ++j)
            EXPECT_EQ(lu.at(i, j), expected[i][j]) << i << "," << j;
    }
    EXPECT_EQ(lu.untouched_cells(), lu.buffer.size() - 9);

    // A x = (7, 19, 49) has the solution (1, 2, 3).
    const float b[3] = {7, 19, 49};
    float y[3], x[3];
    // Forward substitution needs no division because L's diagonal is one: y = (7, 19 - 14, 49 - 28
    // - 15) = (7, 5, 6).
    for (int i = 0; i < 3; ++i) {
        y[i] = b[i];
        for (int k = 0; k < i; ++k)
            y[i] -= lu.at(i, k) * y[k];
    }
    // Back substitution divides by U's diagonal: x2 = 6 / 2 = 3, then x1 = 5 - 3 = 2, then x0 = (7
    // - 2 - 3) / 2 = 1.
    for (int i = 2; i >= 0; --i) {
        x[i] = y[i];
        for (int k = i + 1; k < 3; ++k)
            x[i] -= lu.at(i, k) * x[k];
        x[i] /= lu.at(i, i);
    }
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[1], 2.0f);
    EXPECT_EQ(x[2], 3.0f);
}

// Doolittle without pivoting in float, as documented.
Dense reference_lu(const Dense& a)
{
    const uint32_t n = a.rows;
    Dense w = a, lu(n, n);
    // At each step p, row p of U is copied from the working matrix, column p of L is divided by
    // the pivot, and the trailing block is reduced; a zero pivot yields inf or NaN rather than an
    // error.
    for (uint32_t p = 0; p < n; ++p) {
        for (uint32_t c = p; c < n; ++c)
            lu.at(p, c) = w.at(p, c);
        for (uint32_t r = p + 1; r < n; ++r)
            lu.at(r, p) = w.at(r, p) / lu.at(p, p);
        for (uint32_t r = p + 1; r < n; ++r)
            for (uint32_t c = p + 1; c < n; ++c)
                w.at(r, c) = w.at(r, c) - lu.at(r, p) * lu.at(p, c);
    }
    return lu;
}

TEST(CalvaneMatrix, LuFollowsTheEliminationOrderAndTheInputStrides)
{
    std::mt19937 rng(3);
    Dense a = random_dense(7, 7, rng);
    for (uint32_t i = 0; i < 7; ++i)
        a.at(i, i) += 8.0f;
    // The input is the transpose of what is stored, read through swapped
    // strides; the output a flipped view.
    Dense stored(7, 7);
    for (uint32_t i = 0; i < 7; ++i)
        for (uint32_t j = 0; j < 7; ++j)
            stored.at(j, i) = a.at(i, j);
    View lu = make_view(7, 7, /*flip=*/true);
    std::vector<uint32_t> perm(7, 99);
    // A row stride of one float and a column stride of 7 floats make element (i, j) the float at
    // stored[j * 7 + i], which is a(i, j).
    ASSERT_EQ(lu_decomposition_m(stored.v.data(), kF, 7 * kF, perm.data(), lu.origin, lu.row_stride, lu.col_stride, 7),
              0);
    const Dense expected = reference_lu(a);
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(perm[i], i);
        for (uint32_t j = 0; j < 7; ++j)
            EXPECT_EQ(lu.at(i, j), expected.at(i, j)) << i << "," << j;
    }
}

TEST(CalvaneMatrix, LuOfNoMatrixIsTheZeroMatrix)
{
    float lu[9];
    uint32_t perm[3];
    ASSERT_EQ(lu_decomposition_m(nullptr, 0, 0, perm, lu, 3 * kF, kF, 3), 0);
    EXPECT_EQ(lu[0], 0.0f);
    EXPECT_EQ(lu[1], 0.0f);
    EXPECT_EQ(lu[2], 0.0f);
    // As this shows, a null input with zero strides is read as the zero matrix, so the first pivot
    // is 0 and its column of L divides 0 by 0.
    EXPECT_TRUE(std::isnan(lu[3])); // 0 / 0: a zero pivot is not an error
    EXPECT_EQ(perm[2], 2u);
    // n = 0 with null pointers and zero strides is accepted and returns 0.
    EXPECT_EQ(lu_decomposition_m(nullptr, 0, 0, perm, lu, 0, 0, 0), 0); // nothing to do
}

// The monomials 1, x, y, x^2, xy, y^2, ... y^4 at a grid point, exactly.
std::vector<double> monomials(double x, double y)
{
    std::vector<double> m;
    // Terms are ordered by degree and, within a degree, by increasing power of y: degree 2 gives
    // x^2, xy, y^2, for 15 terms up to degree 4.
    for (int degree = 0; degree <= 4; ++degree)
        for (int py = 0; py <= degree; ++py)
            m.push_back(std::pow(x, degree - py) * std::pow(y, py));
    return m;
}

TEST(CalvaneMatrix, SurfaceFitDesignAndNormalMatrix)
{
    const uint8_t gw = 5, gh = 4;
    const int terms = 15;
    const size_t points = gw * gh;
    std::vector<float> design(points * terms, kUntouched), design_t(points * terms, kUntouched);
    std::vector<float> lu(terms * terms, kUntouched);
    std::vector<uint32_t> perm(terms, 99);
    // The arguments are design (points x terms), its transpose, lu, perm, the grid width and
    // height, and the term count.
    ASSERT_EQ(lu_decomposition(design.data(), design_t.data(), lu.data(), perm.data(), gw, gh, terms), 0);

    // On a grid this small every monomial and every sum of products is an
    // integer below 2^24, so the float design and normal matrix are exact.
    Dense exact_design(points, terms);
    // Grid coordinates start at 1, and x runs fastest, so point (x, y) is row (y - 1) * gw + (x -
    // 1).
    for (uint32_t y = 1; y <= gh; ++y)
        for (uint32_t x = 1; x <= gw; ++x) {
            const auto m = monomials(x, y);
            for (int k = 0; k < terms; ++k)
                exact_design.at((y - 1) * gw + (x - 1), k) = float(m[k]);
        }
    EXPECT_EQ(design, exact_design.v);
    for (size_t p = 0; p < points; ++p)
        for (int k = 0; k < terms; ++k)
            EXPECT_EQ(design_t[k * points + p], design[p * terms + k]);

    Dense normal(terms, terms);
    for (int i = 0; i < terms; ++i)
        for (int j = 0; j < terms; ++j) {
            double sum = 0;
            for (size_t p = 0; p < points; ++p)
                sum += double(exact_design.at(p, i)) * exact_design.at(p, j);
            normal.at(i, j) = float(sum);
        }
    // The stored lu is the elimination of design^T design, checked with the same float reference
    // used for the 7 x 7 case.
    EXPECT_EQ(lu, reference_lu(normal).v);
    for (int i = 0; i < terms; ++i)
        EXPECT_EQ(perm[i], uint32_t(i));
}

// Solves the normal equations of a fit with lu and design_t.
std::vector<float> solve_fit(const std::vector<float>& design_t, const std::vector<float>& lu, size_t points, int terms,
                             const std::vector<float>& values)
{
    std::vector<float> rhs(terms), y(terms), c(terms);
    // The right-hand side is design^T · values: terms rows of points columns, with one row every
    // points floats; EXPECT_EQ reports a refusal without stopping the solve.
    EXPECT_EQ(mul_mv(design_t.data(), int32_t(points) * kF, kF, uint32_t(points), uint32_t(terms), values.data(), kF,
                     uint32_t(points), rhs.data(), kF),
              0);
    // This solves L y = rhs, then U c = y, with both factors read row-major from lu at terms
    // floats per row.
    for (int j = 0; j < terms; ++j) {
        y[j] = rhs[j];
        for (int k = 0; k < j; ++k)
            y[j] -= lu[j * terms + k] * y[k];
    }
    for (int k = terms - 1; k >= 0; --k) {
        c[k] = y[k];
        for (int m = k + 1; m < terms; ++m)
            c[k] -= lu[k * terms + m] * c[m];
        c[k] /= lu[k * terms + k];
    }
    return c;
}

TEST(CalvaneMatrix, SurfaceFitOfFewerTermsRecoversAKnownPolynomial)
{
    // Samples of 2 + 3x - y + 0.5x^2 - 0.25xy + 0.125y^2 on a 6 x 5 grid: the
    // least-squares quadratic (6 terms) is that polynomial.
    const uint8_t gw = 6, gh = 5;
    // Six terms take the first six monomials: 1, x, y, x^2, xy, y^2.
    const int terms = 6;
    const size_t points = gw * gh;
    std::vector<float> design(points * terms), design_t(points * terms), lu(terms * terms);
    std::vector<uint32_t> perm(terms);
    ASSERT_EQ(lu_decomposition(design.data(), design_t.data(), lu.data(), perm.data(), gw, gh, terms), 0);
    const double truth[terms] = {2, 3, -1, 0.5, -0.25, 0.125};
    std::vector<float> values;
    for (int y = 1; y <= gh; ++y)
        for (int x = 1; x <= gw; ++x) {
            const auto m = monomials(x, y);
            double v = 0;
            for (int k = 0; k < terms; ++k)
                v += truth[k] * m[k];
            // The samples lie exactly on a quadratic, so the least-squares residual is zero and
            // the fit differs from truth only by float rounding in the normal equations.
            values.push_back(float(v));
        }
    const auto c = solve_fit(design_t, lu, points, terms, values);
    for (int k = 0; k < terms; ++k)
        EXPECT_NEAR(c[k], truth[k], 2e-3) << "coefficient " << k;
}

TEST(CalvaneMatrix, SurfaceFitArgumentErrors)
{
    std::vector<float> design(15 * 16), design_t(15 * 16), lu(15 * 15);
    std::vector<uint32_t> perm(15);
    const struct {
        const char* name;
        float *design, *design_t, *lu;
        uint32_t* perm;
        uint8_t gw, gh;
        int terms;
        int expected;
        // clang-format off
    } cases[] = {
        {"no design", nullptr, design_t.data(), lu.data(), perm.data(), 4, 4, 15, 2},
        {"no design_t", design.data(), nullptr, lu.data(), perm.data(), 4, 4, 15, 2},
        {"no lu", design.data(), design_t.data(), nullptr, perm.data(), 4, 4, 15, 2},
        {"no perm", design.data(), design_t.data(), lu.data(), nullptr, 4, 4, 15, 2},
        {"no terms", design.data(), design_t.data(), lu.data(), perm.data(), 4, 4, 0, 32},
        {"16 terms", design.data(), design_t.data(), lu.data(), perm.data(), 4, 4, 16, 32},
        {"empty grid row", design.data(), design_t.data(), lu.data(), perm.data(), 0, 4, 15, 32},
        {"empty grid column", design.data(), design_t.data(), lu.data(), perm.data(), 4, 0, 15, 32},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(lu_decomposition(c.design, c.design_t, c.lu, c.perm, c.gw, c.gh, c.terms), c.expected) << c.name;
}

} // namespace
