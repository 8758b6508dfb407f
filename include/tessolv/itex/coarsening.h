/* What the multigrid methods build their levels from: the choice of coarse points or of aggregates, and the
 * prolongations. The matrices are real and in general storage. Without memory a result is NULL. */
#ifndef TESSOLV_ITEX_COARSENING_H
#define TESSOLV_ITEX_COARSENING_H

#include "tessolv/itex/perm.h"
#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

enum aml_marker { AML_UNDECIDED = -1, AML_FINE = -2, AML_COARSE = -3 };

/* The first pass of Ruge and Stueben: a marker, fine or coarse, for every row. Every stored entry counts as a
 * connection; theta is only logged. */
TESSOLV_API perm* aml_coarsen_rs(const smat* A, double theta);
/* The coarse points, ascending. */
TESSOLV_API perm* aml_get_coarse_set(const perm* markers);
/* The fine points first, then the coarse ones, where in the second form a point stands for block_size unknowns. nc
 * receives the number of coarse unknowns. Any other marker gives an error line, and -1 from that point on. */
TESSOLV_API perm* aml_get_coarsening_permutation(const perm* markers, int* nc);
TESSOLV_API perm* aml_get_block_coarsening_permutation(const perm* markers, int* nc, int block_size);
/* The largest magnitude of a negative entry in each row, or column; 0 where there is none. */
TESSOLV_API vec* neg_row_inf_norms(const smat* A);
TESSOLV_API vec* neg_col_inf_norms(const smat* A);

/* The fine rows of a prolongation, from the fine rows [A_ff A_fc] of the matrix. Entry i of eta is the scale against
 * which the couplings of row i are strong. */

/* -alpha a_ij / d where -a_ij > theta_neg eta_i, and a stored 0 where a_ij > theta_pos eta_i. alpha is the sum of the
 * row's negative couplings over that of the strong ones. d is a_ii, plus the positive couplings if none is strong. A
 * row with d = 0 stays empty. */
TESSOLV_API smat* rs_standard_interpolation(const smat* A_ff, const smat* A_fc, const vec* eta, double theta_neg,
                                            double theta_pos);
/* Weights that sum to 1, in proportion to the couplings with -a_ij > theta eta_i. */
TESSOLV_API smat* exact_constant_interpolation(const smat* A_ff, const smat* A_fc, const vec* eta, double theta);
/* -inv(D) N inv(S) A_ij for the blocks of A_fc with an infinity norm of at least theta eta_i. S is their sum, N that
 * of all off-diagonal blocks of the block row, and D its diagonal block. A row with a singular S or D stays empty,
 * with a warning. */
TESSOLV_API smat* amg_block_interpolation(const smat* A_ff, const smat* A_fc, const vec* eta, double theta,
                                          int block_size);

/* The aggregate of every point, and in nagg their number. A coupling is strong if a_ij^2 >= |epsilon a_ii a_jj|. */
TESSOLV_API perm* aml_aggregate_vmb(const smat* A, double epsilon, int* nagg);
/* The prolongation that is constant on each aggregate, for n points of one unknown or of block_size. */
TESSOLV_API smat* aml_build_tentative_prolong(int n, int nagg, const perm* aggregate);
TESSOLV_API smat* aml_build_tentative_block_prolong(int n, int nagg, const perm* aggregate, int block_size);
/* (I - omega inv(D) S) tentative, where S holds the diagonal D and the strong couplings of A. A row with a zero
 * diagonal is not smoothed. */
TESSOLV_API smat* aml_build_aggregate_vmb_prolong(const smat* A, const smat* tentative, double epsilon, double omega);

TESSOLV_END_C

#endif
