/* Small dense real matrices, stored row by row. Constructors return NULL without memory. */
#ifndef TESSOLV_ITEX_DMAT_H
#define TESSOLV_ITEX_DMAT_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

typedef struct dmat {
  int m, n;
  double* a; /* entry (i, j) at i·n + j */
  int* perm; /* the m pivots that a factorization left, or NULL */
} dmat;

/* Records. dmat_new leaves the values unset. The next three wrap a caller's array, or none. */
TESSOLV_API dmat* dmat_new(int m, int n);
TESSOLV_API dmat* dmat_new_from(int m, int n, double* values);
TESSOLV_API void dmat_init_from(dmat* A, int m, int n, double* values);
TESSOLV_API void dmat_init(dmat* A, int m, int n);
TESSOLV_API void dmat_free(dmat* A);
TESSOLV_API void dmat_free_struct(dmat* A); /* the record alone */

/* Copies take the pivots along; dmat_clear and dmat_ident release them. */
TESSOLV_API dmat* dmat_copy(const dmat* A);
TESSOLV_API void dmat_copy_to(dmat* B, const dmat* A);
TESSOLV_API void dmat_copy_trans_to(dmat* B, const dmat* A);
TESSOLV_API void dmat_clear(dmat* A);
TESSOLV_API void dmat_ident(dmat* A);
/* Between a full symmetric F and its upper triangle packed row by row in P. F takes the dimensions of P. */
TESSOLV_API void dmat_copy_to_full_from_sym(dmat* F, const dmat* P);
TESSOLV_API void dmat_copy_to_sym_from_full(dmat* P, const dmat* F);
/* B := A, or Aᵀ when trans is 1, for a real A in general storage. */
TESSOLV_API void dmat_from_smat(dmat* B, const smat* A, int trans);
/* The stored entries of the real A in rows and columns start .. start + size - 1. */
TESSOLV_API dmat* dmat_get_diag_block_from_smat(const smat* A, int size, int start);

TESSOLV_API double dmat_inf_norm(const dmat* A);
/* Whether the shapes agree and no two entries differ by more than 1e-14. */
TESSOLV_API int dmat_equal(const dmat* A, const dmat* B);
TESSOLV_API void dmat_print(const dmat* A);

/* A := A + B. The 5×5 form returns the values of A. */
TESSOLV_API void dmat_add(dmat* A, const dmat* B);
TESSOLV_API double* dmat_add_5x5(dmat* A, const dmat* B);
/* A := s·A, A := diag(r)·A·diag(c) and, despite its name, A := A·diag(v). */
TESSOLV_API void dmat_scale_scalar(dmat* A, double s);
TESSOLV_API void dmat_scale(dmat* A, const vec* r, const vec* c);
TESSOLV_API void dmat_scale_left(dmat* A, const vec* v);

/* Products of square matrices of one order; R is neither A nor B. R := A·B, where the 5×5 form returns the values of
 * B; R := A·Bᵀ; R := alpha·op(A)·op(B) + beta·R with op 'N' or 'T'. */
TESSOLV_API void dmat_matmul(const dmat* A, const dmat* B, dmat* R);
TESSOLV_API double* dmat_matmul_5x5(const dmat* A, const dmat* B, dmat* R);
TESSOLV_API void dmat_matmul_blas(const dmat* A, const dmat* B, dmat* R);
TESSOLV_API void dmat_matmul_ABt(const dmat* A, const dmat* B, dmat* R);
TESSOLV_API void dmat_dgemm(char transA, char transB, double alpha, const dmat* A, const dmat* B, double beta, dmat* R);
/* y := alpha·op(A)·x + beta·y. dmat_gemv transposes when trans is 1, dmat_gemv_blas when it is 0. */
TESSOLV_API void dmat_gemv(double alpha, int trans, const dmat* A, const vec* x, double beta, vec* y);
TESSOLV_API void dmat_gemv_blas(double alpha, int trans, const dmat* A, const vec* x, double beta, vec* y);

/* LU factors in place, then b := A⁻¹·b from them. */
TESSOLV_API void dmat_lu(dmat* A);
TESSOLV_API void dmat_lu_solve(const dmat* A, vec* b);

/* The routines that return an int return LAPACK's info, 0 on success, or this. */
#define DMAT_NO_MEMORY (-1000)

/* A := A⁻¹. The symmetric form reads the upper triangle and keeps no pivots. */
TESSOLV_API int dmat_invert(dmat* A);
TESSOLV_API int dmat_invert_sym(dmat* A);
/* The least-squares or minimum-norm solution of A·x = b, left in the first n entries of b, which has max(m, n).
 * Destroys A; a positive result means that it is rank deficient. With lwork = 0 the routine finds its own workspace. */
TESSOLV_API int dmat_solve_least_squares(dmat* A, vec* b, double* work, int lwork);
/* The eigenvalues of a symmetric A, ascending, and eigenvector k in row k of Z. Destroys A. */
TESSOLV_API int dmat_sym_eigenvalues(dmat* A, vec* w, dmat* Z);
/* The eigenvalues of the pencil (A, B). Destroys both. */
TESSOLV_API void dmat_generalized_eigenvalues(dmat* A, dmat* B, vec* eig_real, vec* eig_imag);

/* No sparse eigensolver is provided: these log an error and end the process with status 1. */
TESSOLV_API void smat_eigenvalues(void);
TESSOLV_API void smat_eigenvalues_jdbsym(void);

TESSOLV_END_C

#endif
