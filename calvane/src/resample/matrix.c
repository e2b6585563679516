/* Small dense-matrix routines over strided float views, and the normal
 * equations of the polynomial surface fit. */
#include "resample_internal.h"

#include <stdlib.h>

/* Writes element (i, j) of the a_rows × a_cols view a to (j, i) of out, so out must hold a_cols
   rows of a_rows entries. No element is buffered, so a and out must not overlap. */
int transpose_m(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols, uint32_t a_rows,
                float* out, int32_t out_row_stride, int32_t out_col_stride)
{
    if (a == NULL || out == NULL)
        return cmc_result_argument;
    for (size_t i = 0; i < a_rows; ++i) {
        for (size_t j = 0; j < a_cols; ++j)
            matrix_set(out, out_row_stride, out_col_stride, j, i, matrix_get(a, a_row_stride, a_col_stride, i, j));
    }
    return cmc_result_ok;
}

/* c(i, k) is the float sum over j of a(i, j) · b(j, k), added in ascending j. c gets a_rows rows
   of b_cols entries, and b_rows is used only to check that the inner sizes agree. */
int mul_mm(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols, uint32_t a_rows, const float* b,
           int32_t b_row_stride, int32_t b_col_stride, uint32_t b_cols, uint32_t b_rows, float* c, int32_t c_row_stride,
           int32_t c_col_stride)
{
    if (a == NULL || b == NULL || c == NULL || a_cols != b_rows)
        return cmc_result_argument;
    for (size_t i = 0; i < a_rows; ++i) {
        for (size_t k = 0; k < b_cols; ++k) {
            float sum = 0.0f;
            for (size_t j = 0; j < a_cols; ++j)
                sum +=
                    matrix_get(a, a_row_stride, a_col_stride, i, j) * matrix_get(b, b_row_stride, b_col_stride, j, k);
            matrix_set(c, c_row_stride, c_col_stride, i, k, sum);
        }
    }
    return cmc_result_ok;
}

/* x and y are read and written as column vectors with a column stride of 0, so x_stride and
   y_stride alone step between entries; y receives a_rows values. */
int mul_mv(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t a_cols, uint32_t a_rows, const float* x,
           int32_t x_stride, uint32_t x_len, float* y, int32_t y_stride)
{
    if (a == NULL || x == NULL || y == NULL || a_cols != x_len)
        return cmc_result_argument;
    for (size_t i = 0; i < a_rows; ++i) {
        float sum = 0.0f;
        for (size_t j = 0; j < a_cols; ++j)
            sum += matrix_get(a, a_row_stride, a_col_stride, i, j) * matrix_get(x, x_stride, 0, j, 0);
        matrix_set(y, y_stride, 0, i, 0, sum);
    }
    return cmc_result_ok;
}

/* Doolittle elimination without row exchanges. lu ends up holding U on and above the diagonal and
   the multipliers of L below it; L's unit diagonal is not stored, and perm is always the identity.
   Example: [[2, 1], [4, 3]] gives multiplier 4 / 2 = 2 and U(1, 1) = 3 − 2 · 1 = 1, so lu = [[2,
   1], [2, 1]]. */
int lu_decomposition_m(const float* a, int32_t a_row_stride, int32_t a_col_stride, uint32_t* perm, float* lu,
                       int32_t lu_row_stride, int32_t lu_col_stride, uint32_t n)
{
    if (perm == NULL || lu == NULL)
        return cmc_result_argument;
    if (n == 0)
        return cmc_result_ok;
    /* The byte count n · n · sizeof(float) is checked in 64 bits before malloc, so that it cannot
       wrap. */
    if ((uint64_t)n * n > SIZE_MAX / sizeof(float))
        return cmc_result_no_memory;
    /* Eliminating in a dense copy leaves a untouched and lets lu have any strides; a NULL a is
       taken as the zero matrix. */
    float* w = malloc((size_t)n * n * sizeof *w);
    if (w == NULL)
        return cmc_result_no_memory;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
            w[i * n + j] = a == NULL ? 0.0f : matrix_get(a, a_row_stride, a_col_stride, i, j);
    }

    for (size_t p = 0; p < n; ++p) {
        const float* upper = w + p * n; /* row p of U, final from here on */
        for (size_t c = p; c < n; ++c)
            matrix_set(lu, lu_row_stride, lu_col_stride, p, c, upper[c]);
        for (size_t r = p + 1; r < n; ++r) {
            float* row = w + r * n;
            const float m = row[p] / upper[p];
            matrix_set(lu, lu_row_stride, lu_col_stride, r, p, m);
            for (size_t c = p + 1; c < n; ++c)
                row[c] -= m * upper[c];
        }
    }
    for (uint32_t i = 0; i < n; ++i)
        perm[i] = i;
    free(w);
    return cmc_result_ok;
}

/* The monomials of degree 0 to 4 in the order of the fit's coefficients,
 * each a product of its letters from left to right. */
static void fill_monomials(float x, float y, float* row, size_t terms)
{
    /* Ordered by total degree, so terms of 1, 3, 6, 10 or 15 give a complete polynomial of degree
       0 to 4; the caller keeps terms within 15. */
    const float m[15] = {
        1.0f,          x,         y,         x * x,         x * y,         y * y,         x * x * x,
        x * x * y,     x * y * y, y * y * y, x * x * x * x, x * x * x * y, x * x * y * y, x * y * y * y,
        y * y * y * y,
    };
    for (size_t k = 0; k < terms; ++k)
        row[k] = m[k];
}

/* Fills design with the (grid_width · grid_height) × terms monomial matrix and design_t with its
   transpose. It then factors their terms × terms product design_t · design into lu and perm.
   Buffers must hold points · terms, points · terms and terms · terms floats, and terms indices. */
int lu_decomposition(float* design, float* design_t, float* lu, uint32_t* perm, uint8_t grid_width, uint8_t grid_height,
                     int terms)
{
    if (design == NULL || design_t == NULL || lu == NULL || perm == NULL)
        return cmc_result_general;
    if (terms < 1 || terms > 15 || grid_width == 0 || grid_height == 0)
        return cmc_result_argument;
    const uint32_t t = (uint32_t)terms;
    /* At most 255 · 255 = 65025 points, so point_stride fits in int32_t. */
    const uint32_t points = (uint32_t)grid_width * grid_height;
    const int32_t term_stride = (int32_t)(t * sizeof(float));
    const int32_t point_stride = (int32_t)(points * sizeof(float));

    float* normal = malloc((size_t)t * t * sizeof *normal);
    if (normal == NULL)
        return cmc_result_no_memory;
    /* Grid points take 1-based coordinates and fill design row by row, x fastest. On a 3 × 2 grid
       with 3 terms, point x = 2, y = 1 is row 1: (1, 2, 1). */
    for (uint32_t y = 1; y <= grid_height; ++y) {
        for (uint32_t x = 1; x <= grid_width; ++x)
            fill_monomials((float)x, (float)y, design + ((size_t)(y - 1) * grid_width + (x - 1)) * t, t);
    }
    int rc = transpose_m(design, term_stride, sizeof(float), t, points, design_t, point_stride, sizeof(float));
    if (rc == cmc_result_ok)
        rc = mul_mm(design_t, point_stride, sizeof(float), points, t, design, term_stride, sizeof(float), t, points,
                    normal, term_stride, sizeof(float));
    if (rc == cmc_result_ok)
        rc = lu_decomposition_m(normal, term_stride, sizeof(float), perm, lu, term_stride, sizeof(float), t);
    free(normal);
    /* Only success and allocation failure pass through unchanged; any other code from the helpers
       becomes cmc_result_general. */
    if (rc == cmc_result_ok || rc == cmc_result_no_memory)
        return rc;
    return cmc_result_general;
}
