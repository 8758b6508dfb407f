/* Sparse approximate inverses of real square matrices, which are applied by products alone. */
#ifndef TESSOLV_ITEX_APPROXIMATE_INVERSE_H
#define TESSOLV_ITEX_APPROXIMATE_INVERSE_H

#include "tessolv/itex/precon.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

/* SPAIONE and SPAINDIAG minimise |A M - I| column by column on a fixed pattern. The object's M is that `smat`.
 * Symmetric storage stands for the full matrix. 2^k A gives 2^-k M, to the bit, while the entries of both are normal
 * numbers; the set-up fails on an entry of A that is not finite.
 *
 * SPAIONE has the pattern of A. Its registered set-up takes a few steps of LSQR; the other solves each column by QR. */
TESSOLV_DATA extern const precon_t spaione_class;
TESSOLV_API precon_t* precon_spaione_create(void);
TESSOLV_API int precon_spaione_setup_sparse(precon_t* self, smat* A);
TESSOLV_API int precon_spaione_setup_dense(precon_t* self, smat* A);
TESSOLV_API vec* precon_spaione_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API vec* precon_spaione_apply_trans(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_spaione_free(precon_t* self);

/* SPAINDIAG is a band with iparam[0] = n_diag (1) diagonals on either side of the main one. */
TESSOLV_DATA extern const precon_t spaindiag_class;
TESSOLV_API precon_t* precon_spaindiag_create(void);
TESSOLV_API precon_t* precon_spaindiag_create_param(int n_diag);
TESSOLV_API int precon_spaindiag_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_spaindiag(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_spaindiag_free(precon_t* self);

/* XFSAI and MFSAI are factorized: Ls' Ds Ls, with Ls unit lower triangular and Ds made of 1x1 and 2x2 blocks. They are
 * meant for a symmetric matrix, which must be in general storage.
 *
 *   dparam[0]  drop_tol       0: a smaller product of entries adds nothing to a pattern
 *   dparam[1]  size_factor    1    } row i keeps at most size_factor (i - row_lo[i])^size_exponent coefficients
 *   dparam[2]  size_exponent  0.5  }
 *   dparam[3]  pivot_eps      1e-4: a smaller pivot is paired with the next row
 *   level                     2: the power of A that gives the pattern; 0 for the whole lower triangle
 *   block_flags               NULL, or a bit for each row, which is clear in both rows of a prescribed 2x2 block
 *   row_lo                    NULL, or for each row i the lowest column of its pattern, at most i
 *
 * The last two are borrowed, and the set-up records in block_flags the pairs that it makes. It fails on an option
 * outside its range and on an incomplete pair.
 *
 * The symbolic patterns may lack some of the fill, so even XFSAI_SYMBOLIC_INVERSE is in general not exact. */
enum xfsai_pattern_kind { XFSAI_MATRIX_EXPONENT, XFSAI_SYMBOLIC_INVERSE, XFSAI_APPROXIMATE_SYMBOLIC_INVERSE };
enum xfsai_solution_method {
  XFSAI_QR,
  XFSAI_RESTRICTED_LSQR,
  XFSAI_LSQR,
  XFSAI_NE, /* normal equations are not implemented: ends the process with status 1 */
  XFSAI_SUBSYSTEM_ITERATIVE,
  XFSAI_SUBSYSTEM_DIRECT
};

/* iparam: [2] level, [3] solution_method XFSAI_LSQR, [4] pattern_kind XFSAI_MATRIX_EXPONENT */
TESSOLV_DATA extern const precon_t xfsai_class;
TESSOLV_API precon_t* precon_xfsai_create(void);
TESSOLV_API precon_t* precon_xfsai_create_param(struct bitvec* block_flags, struct perm* row_lo, int level,
                                                double drop_tol, double size_factor, double size_exponent,
                                                double pivot_eps, int pattern_kind, int solution_method);
TESSOLV_API int precon_xfsai_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_xfsai_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_xfsai_free(precon_t* self);

/* XFSAI with its default method and pattern.
 * iparam: [0] level, [1] solution_method and [2] pattern_kind, both 0, [3] pivot_mode 0 to 4, which is only logged */
TESSOLV_DATA extern const precon_t mfsai_class;
TESSOLV_API precon_t* precon_mfsai_create(void);
TESSOLV_API precon_t* precon_mfsai_create_param(int level, double drop_tol, double size_factor, double size_exponent,
                                                double pivot_eps, struct bitvec* block_flags, struct perm* row_lo,
                                                int pivot_mode, int pattern_kind, int solution_method);
TESSOLV_API int precon_mfsai_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_mfsai_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_mfsai_free(precon_t* self);

TESSOLV_END_C

#endif
