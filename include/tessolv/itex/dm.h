/* Dense real column-major matrices, laid out for BLAS and LAPACK. A caller may lower m and n to work on a leading
 * block. Counts and index lists are not checked. "trans" is 'N' or 'T'. */
#ifndef TESSOLV_ITEX_DM_H
#define TESSOLV_ITEX_DM_H

#include "tessolv/itex/vec.h"

TESSOLV_BEGIN_C

typedef struct dm {
  double* data; /* entry (i, j) at i + j·ld */
  int m, n;
  int ld;          /* the row count at creation */
  int size;        /* the entries allocated */
  int* ipiv;       /* max(m, n) row interchanges, counted from 1 */
  int is_factored; /* data holds LU factors; every routine that writes entries clears this */
} dm;

/* A zero matrix, or NULL. */
TESSOLV_API dm* dm_new(int m, int n);
/* Releases *A, if any, and sets it to NULL. */
TESSOLV_API void dm_free(dm** A);
/* Makes v a view of column j. */
TESSOLV_API void dm_assign_vector(const dm* A, vec* v, int j);

/* Each copy fills the leading block of dst and leaves its counts alone. */
TESSOLV_API void dm_copy(const dm* src, dm* dst);
TESSOLV_API void dm_copy_from_columns(dm* dst, const dm* src, const int* cols, int k);
TESSOLV_API void dm_copy_sub_matrix(const dm* src, dm* dst, int rows, int cols, int r0, int c0);
TESSOLV_API void dm_set(dm* A, double value);
TESSOLV_API void dm_set_sub_matrix(dm* A, int rows, int cols, int r0, int c0, double value);

/* Factors A in place unless it is factored already. Returns 1 if U is singular, else 0. */
TESSOLV_API int dm_check_is_factored(dm* A);
/* v := op(A)⁻¹·v, factoring A as needed. Returns 1, leaving v alone, if that fails. */
TESSOLV_API int dm_solve_vec(dm* A, vec* v, char trans);

/* y := alpha·op(A)·x + beta·y, and C := alpha·op(A)·op(B) + beta·C with the shape of C. Both return 0. */
TESSOLV_API int dm_gemv(char trans, double alpha, const dm* A, const vec* x, double beta, vec* y);
TESSOLV_API int dm_gemm(char transa, char transb, double alpha, const dm* A, const dm* B, double beta, dm* C);

/* Sweeps of modified Gram-Schmidt: v against all columns, or column j against the earlier ones. The coefficients are
 * added to h unless it is NULL. */
TESSOLV_API void dm_orthogonalise_vector(const dm* A, vec* v, double* h, int passes);
TESSOLV_API void dm_orthogonalise_column(dm* A, int j, double* h, int passes);
/* One sweep over all columns, which must be independent. */
TESSOLV_API void dm_orthonormalise(dm* A);

/* Sorts a[lo..hi] ascending, NaN first and equal keys in their order, and moves idx along. */
TESSOLV_API void quicksort_double_int(double* a, int* idx, int lo, int hi);
/* Lists in idx the positions of the n eigenvalues wr + i·wi by increasing modulus, conjugate pairs side by side as
 * LAPACK returns them. mod receives the sorted moduli, one for each real eigenvalue or pair. */
TESSOLV_API void ils_sort_eigenvalues(const double* wr, const double* wi, double* mod, int* idx, int n);

TESSOLV_END_C

#endif
