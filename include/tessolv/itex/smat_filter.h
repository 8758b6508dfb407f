/* Work on the values of a sparse matrix: dropping, scalings, magnitudes, block-diagonal inverses, the residual.
 * The magnitude of a complex value is its modulus. A routine that returns a record returns NULL without memory. */
#ifndef TESSOLV_ITEX_SMAT_FILTER_H
#define TESSOLV_ITEX_SMAT_FILTER_H

#include "tessolv/itex/containers.h"
#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* Dropping in place. The diagonal is always kept, and thresholds use its values on entry. */

/* Drops a_ij when a_ij² (complex: |a_ij|) < tol·|a_ii|·|a_jj|, and changes a_ii and a_jj so that A·target stays the
 * same. A is symmetric; target is of its kind and has no zero. */
TESSOLV_API void smat_sparsify_compens_sym(smat* A, double tol, const vec* target);
/* Drops the entries of magnitude at most thresh. */
TESSOLV_API void smat_filter(smat* A, double thresh);
/* Drops a_ij of a real A when a_ij² < tol·|a_ii|·|a_jj|. With compensate, the row sums stay the same. */
TESSOLV_API void smat_sparsify_thresh_diag(smat* A, double tol, int compensate);
/* A copy in which the leading block, of order m - nc, keeps only its diagonal. */
TESSOLV_API smat* smat_diagonalize_11(const smat* A, int nc);

/* For a real square matrix: 1/sqrt of the diagonal, and of the largest magnitude in each row. */
TESSOLV_API vec* smat_get_diag_scaling(const smat* mat);
TESSOLV_API vec* smat_get_inf_norm_scaling(const smat* mat);

/* Real matrices of the magnitudes, or of their logarithms, without the zero entries. The last is in full storage. */
TESSOLV_API smat* smat_copy_abs(const smat* A);
TESSOLV_API smat* smat_copy_log(const smat* A);
TESSOLV_API smat* smat_copy_log_to_full(const smat* A);
/* One entry for each non-zero block of a real A: its value of largest magnitude. */
TESSOLV_API smat* smat_block_condense_max(const smat* A, int block_size);

/* The stored entries of a real symmetric A that lie in its 5×5 diagonal blocks. */
TESSOLV_API smat* smat_get_sym_block_diag(const smat* A);
/* B⁻¹, or its symmetric square root, for every block B of a real block-diagonal matrix that stores the whole upper
 * triangle of each. A singular block gives an error line and NULL. */
TESSOLV_API smat* smat_inv_sym_block_diag(const smat* BD);
TESSOLV_API smat* smat_invroot_sym_block_diag(const smat* BD);

/* Of a real A, counting stored entries only: the weakly dominant rows and columns, and the largest magnitude. */
TESSOLV_API int smat_get_num_diag_dominant_rows(const smat* A);
TESSOLV_API int smat_get_num_diag_dominant_cols(const smat* A);
TESSOLV_API double smat_maxval(const smat* A);
/* The rows with |a_ii| <= thresh and at most maxnnz entries in the lower triangle. Every diagonal must be stored. */
TESSOLV_API bitvec* smat_get_precious_rows(const smat* A, int maxnnz, double thresh);

/* r := b - A·x, into a new vector when r is NULL. */
TESSOLV_API vec* smat_calc_residual(vec* r, const smat* A, const vec* x, const vec* b);

TESSOLV_END_C

#endif
