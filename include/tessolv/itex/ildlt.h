/* The incomplete L * D * L' classes, for symmetric matrices. Of a matrix in general storage they read the upper
 * triangle. A diagonal entry that is not stored is 0. A pivot that is exactly 0 when no rule has changed it becomes
 * the class's pivot threshold (1e-8 if that is 0), and counts as perturbed. The absolute figures of the parameters,
 * thresholds and floors alike, are meant for entries near 1: they hold at the unit size of A, a power of two near the
 * geometric mean of its stored entries, so that 2^k times A is factorized as A is.
 *
 * Only ILDLT_STPIV and MILDLT take complex (symmetric) matrices. The set-up of the others logs an error and returns 0.
 * An option that a class does not provide ends the process, unless its description says otherwise. */
#ifndef TESSOLV_ITEX_ILDLT_H
#define TESSOLV_ITEX_ILDLT_H

#include "tessolv/itex/precon.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

/* ILDLT_STPIV, ILDLT_COLPIV, ILDLT_WSPIV and PARILDLT share these parameters:
 *
 *   dparam[0]  drop_tol          1e-3  entries below this fraction of the pivot are dropped
 *   dparam[1]  fill_ratio        10    see ITEX_FILL_MAX_AVERAGE; no limit if not positive
 *   dparam[2]  thresh_1x1        1e-8  a smaller pivot is "small"
 *   dparam[3]  thresh_2x2        0.1   the larger, the sooner a 2x2 pivot is taken
 *   iparam[0]  drop_style        ITEX_DROP_DIAG, or ITEX_DROP_INVERSE
 *   iparam[1]  max_fill_strat    ITEX_FILL_MAX_AVERAGE
 *   iparam[2]  small_pivot_mode  ITEX_SMALL_PIVOT_DELAY
 *   iparam[3]  pivot_2x2_mode    ITEX_PIVOT_TRIDIAGONAL
 *   iparam[4]  compens_mode      ITEX_COMPENS_NONE */
enum itex_small_pivot_mode { ITEX_SMALL_PIVOT_IGNORE = 0, ITEX_SMALL_PIVOT_PERTURB = 1, ITEX_SMALL_PIVOT_DELAY = 2 };
enum itex_pivot_2x2_mode {
  ITEX_PIVOT_TRIDIAGONAL = 1, /* the next row, if a(k,k+1)^2 * thresh_2x2 > |a(k,k)| */
  ITEX_PIVOT_COLUMN = 2,      /* ILDLT_COLPIV: the row i of the largest entry, if |a(i,k)| * thresh_2x2 > |a(k,k)| */
  ITEX_PIVOT_DOMINANCE = 3    /* ILDLT_STPIV, real: the next row, by a comparison of the two columns' sums */
};
/* What is dropped goes to the diagonal, so that M * t = A * t for a target t without zeros. */
enum itex_compens_mode { ITEX_COMPENS_NONE = 0, ITEX_COMPENS_TARGET = 1, ITEX_COMPENS_EIGENVECTOR = 2 };

/* The index stored with the second multiplier of a 2x2 pivot. */
#define ITEX_PAIR_PLACEHOLDER 2147483647

/* A factor: P * A * P' is about L * D * L'. It is the `M` of every class here but ICHOL, ILDLT and MILDLT.
 * A caller's own record must come from calloc. */
typedef struct ildlt_info {
  vec* D;
  vec* D_offdiag; /* at the first index of each 2x2 pivot */
  /* Row j holds column j of the unit factor below the diagonal, ascending. A 2x2 pivot (j, j+1) interleaves its two
   * columns in row j, and row j+1 is empty. */
  smat* L;
  int num_delayed;           /* the last rows of L and D, which hold the upper triangle of a Schur complement */
  struct bitvec* is_pivot22; /* both indices of each 2x2 pivot */
  struct perm* perm;         /* in: an order, or NULL; out: the index in the factor of each row of A */
  int owns_perm;
  vec* compens_target; /* borrowed */
  vec* work_x;
  vec* work_y;
  int num_pos_eig, num_neg_eig; /* of D; 0 if complex */
  int is_complex;
} ildlt_info;

/* ILDLT_STPIV: 1x1 pivots, and 2x2 pivots on neighbours. A real pivot below 0.01 is delayed if it can be, so scale the
 * matrix first; so is a complex one that is zero but for rounding. The set-up returns the number of entries of L, or 1
 * if there are none. */
TESSOLV_DATA extern const precon_t ildlt_stpiv_class;
TESSOLV_API precon_t* precon_ildlt_stpiv_create(void);
/* The target and the permutation are borrowed; the set-up updates the latter, and takes is_complex from the matrix. */
TESSOLV_API precon_t* precon_ildlt_stpiv_create_param(int drop_style, double drop_tol, double thresh_1x1,
                                                      int small_pivot_mode, double thresh_2x2, int pivot_2x2_mode,
                                                      double fill_ratio, int max_fill_strat, int compens_mode,
                                                      vec* compens_target, struct perm* p, int is_complex);
TESSOLV_API int precon_ildlt_stpiv_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ildlt_stpiv_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ildlt_stpiv_free(precon_t* self);
TESSOLV_API struct perm* precon_ildlt_stpiv_get_perm(const precon_t* self); /* the record's own */
TESSOLV_API double precon_ildlt_stpiv_get_mem(const precon_t* self);        /* bytes */

/* Fills the record; on failure its L is NULL. A pivot is also delayed if the estimate of its row of inv(L) exceeds a
 * positive kappa. With build_schur the delayed rows are not factored, but left as a Schur complement. */
TESSOLV_API void precon_ildlt_stpiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                              int max_fill_strat, double thresh_1x1, int small_pivot_mode,
                                              double thresh_2x2, int pivot_2x2_mode, int compens_mode,
                                              const vec* compens_target, int condest_strat, int build_schur,
                                              double kappa, const smat* A);
/* Cuts such a record, where nF = n - num_delayed, down to the factor of the first nF rows. The caller receives the
 * Schur complement S and the multipliers V(j, i) = L(nF + i, j). Returns info; without memory NULL, changing nothing.
 */
TESSOLV_API ildlt_info* precon_ildlt_stpiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S);
TESSOLV_API smat* precon_ildlt_stpiv_get_D(const ildlt_info* info); /* symmetric */
TESSOLV_API smat* precon_ildlt_stpiv_get_L(const ildlt_info* info); /* L', with its unit diagonal */
TESSOLV_API void precon_ildlt_stpiv_fact_free(ildlt_info* info);
/* y = inv(L) * P * b, x = P' * inv(L') * y and x = P' * inv(L * D * L') * P * b. A NULL p is the identity. */
TESSOLV_API void ildlt_stpiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p);
TESSOLV_API vec* ildlt_stpiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p);
TESSOLV_API vec* ildlt_stpiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p);

/* ILDLT_COLPIV: the partner of a 2x2 pivot may come from anywhere in the column. The routines are as above. */
TESSOLV_DATA extern const precon_t ildlt_colpiv_class;
TESSOLV_API precon_t* precon_ildlt_colpiv_create(void);
TESSOLV_API precon_t* precon_ildlt_colpiv_create_param(int drop_style, double drop_tol, double thresh_1x1,
                                                       int small_pivot_mode, double thresh_2x2, int pivot_2x2_mode,
                                                       double fill_ratio, int max_fill_strat, int compens_mode,
                                                       vec* compens_target, struct perm* p);
TESSOLV_API int precon_ildlt_colpiv_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ildlt_colpiv_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ildlt_colpiv_free(precon_t* self);
TESSOLV_API struct perm* precon_ildlt_colpiv_get_perm(const precon_t* self);
TESSOLV_API double precon_ildlt_colpiv_get_mem(const precon_t* self);
TESSOLV_API void precon_ildlt_colpiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                               int max_fill_strat, double thresh_1x1, int small_pivot_mode,
                                               double thresh_2x2, int pivot_2x2_mode, int compens_mode,
                                               const vec* compens_target, int build_schur, double kappa, const smat* A);
TESSOLV_API ildlt_info* precon_ildlt_colpiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S);
TESSOLV_API smat* precon_ildlt_colpiv_get_D(const ildlt_info* info);
TESSOLV_API smat* precon_ildlt_colpiv_get_L(const ildlt_info* info);
TESSOLV_API void precon_ildlt_colpiv_fact_free(ildlt_info* info);
TESSOLV_API void ildlt_colpiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p);
TESSOLV_API vec* ildlt_colpiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p);
TESSOLV_API vec* ildlt_colpiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p);

/* ILDLT_WSPIV: 1x1 pivots only, of which the small ones are skipped and factored last. The routines are as above,
 * and the factorization also lists the order, the matrix and the factor on standard output. */
TESSOLV_DATA extern const precon_t ildlt_wspiv_class;
TESSOLV_API precon_t* precon_ildlt_wspiv_create(void);
TESSOLV_API precon_t* precon_ildlt_wspiv_create_param(int drop_style, double drop_tol, double thresh_1x1,
                                                      int small_pivot_mode, double thresh_2x2, int pivot_2x2_mode,
                                                      double fill_ratio, int max_fill_strat, int compens_mode,
                                                      vec* compens_target, struct perm* p);
TESSOLV_API int precon_ildlt_wspiv_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ildlt_wspiv_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ildlt_wspiv_free(precon_t* self);
TESSOLV_API struct perm* precon_ildlt_wspiv_get_perm(const precon_t* self);
TESSOLV_API double precon_ildlt_wspiv_get_mem(const precon_t* self);
TESSOLV_API void precon_ildlt_wspiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                              int max_fill_strat, double thresh_1x1, int small_pivot_mode,
                                              double thresh_2x2, int pivot_2x2_mode, int compens_mode,
                                              const vec* compens_target, int build_schur, double kappa, const smat* A);
TESSOLV_API ildlt_info* precon_ildlt_wspiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S);
TESSOLV_API smat* precon_ildlt_wspiv_get_D(const ildlt_info* info);
TESSOLV_API smat* precon_ildlt_wspiv_get_L(const ildlt_info* info);
TESSOLV_API void precon_ildlt_wspiv_fact_free(ildlt_info* info);
TESSOLV_API void ildlt_wspiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p);
TESSOLV_API vec* ildlt_wspiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p);
TESSOLV_API vec* ildlt_wspiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p);

/* PARILDLT: 1x1 pivots over a nested-dissection tree; small pivots are perturbed and never delayed. It needs the order
 * p and the table ddist, both borrowed. Of the table's x records (a, b, s, e) the first x/2 are read: record t gives
 * node t the rows s .. e, and its children 2t+1 and 2t+2 the rows a .. b-1 and b .. s-1. The set-up returns 0 unless
 * the nodes' rows tile the matrix. It reads iparam[4] as the estimator's strategy, and prints the tree. */
TESSOLV_DATA extern const precon_t parildlt_class;
TESSOLV_API precon_t* precon_parildlt_create(void);
TESSOLV_API precon_t* precon_parildlt_create_param(const struct perm* ddist, int iparam5, int drop_style,
                                                   double drop_tol, double thresh_1x1, int small_pivot_mode,
                                                   double dparam3, int iparam3, int iparam4, double fill_ratio,
                                                   int max_fill_strat, struct perm* p);
TESSOLV_API int precon_parildlt_setup(precon_t* self, smat* A);
TESSOLV_API int precon_parildlt_factorize(precon_t* self, const smat* A, const struct perm* ddist);
TESSOLV_API vec* precon_parildlt_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_parildlt_free(precon_t* self);
TESSOLV_API struct perm* precon_parildlt_get_perm(const precon_t* self);
TESSOLV_API double precon_parildlt_get_mem(const precon_t* self); /* -1: there is no estimate */
TESSOLV_API smat* precon_parildlt_get_D(const precon_t* self);
TESSOLV_API smat* precon_parildlt_get_L(const precon_t* self);
TESSOLV_API void precon_parildlt_fact_free(ildlt_info* info);
TESSOLV_API void parildlt_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p);
/* Append the nodes below `bound` of a subtree to list[*count ..], in preorder and in postorder. */
TESSOLV_API void build_subtree_list(int node, int bound, int* list, int* count);
TESSOLV_API void build_subtree_list_postorder(int node, int bound, int* list, int* count);

/* ILDLT_BK: the given order, with 2x2 pivots on neighbours if pivot22_strategy is 1. Any drop style acts as 0.
 *   dparam: [0] drop_tol 1e-4, [1] pivot_floor 1e-4, to which smaller 1x1 pivots are raised, [2] fill_ratio 10
 *   iparam: [0] drop_style, [2] max_fill_strat 1, [3] update_mode 2 (no effect), [4] pivot22_strategy 0 */
TESSOLV_DATA extern const precon_t ildlt_bk_class;
TESSOLV_API precon_t* precon_ildlt_bk_create(void);
TESSOLV_API precon_t* precon_ildlt_bk_create_param(int drop_style, int pivot22_strategy, double fill_ratio,
                                                   int max_fill_strat, int update_mode, double drop_tol,
                                                   double pivot_floor);
TESSOLV_API int precon_ildlt_bk_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ildlt_bk_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ildlt_bk_free(precon_t* self);
TESSOLV_API smat* precon_ildlt_bk_get_L(const precon_t* self);
TESSOLV_API smat* precon_ildlt_bk_get_D(const precon_t* self);
TESSOLV_API double precon_ildlt_bk_get_mem(const precon_t* self);

/* ILDLT_PM, which is not in the registry: 1x1 pivots of at least 1e-8 in the borrowed order p, or NULL for the given
 * one. ITEX_DROP_INVERSE drops only zeros, and for an unknown style the set-up returns 0.
 *   dparam: [0] drop_tol 0.0015, [1] fill_ratio 10;  iparam: [0] drop_style 0, [1] max_fill_strat 1 */
TESSOLV_DATA extern const precon_t ildltpm_class;
TESSOLV_API precon_t* precon_ildltpm_create(void);
TESSOLV_API precon_t* precon_ildltpm_create_param(int drop_style, double drop_tol, double fill_ratio,
                                                  int max_fill_strat, struct perm* p);
TESSOLV_API int precon_ildltpm_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ildltpm_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ildltpm_free(precon_t* self);
TESSOLV_API double precon_ildltpm_get_mem(const precon_t* self);

/* ICHOL and ILDLT: the given order, no pivoting and no limit on a column. ITEX_DROP_INVERSE acts as ITEX_DROP_DIAG, and
 * an unknown style drops only zeros. ICHOL's set-up returns 0 at a negative pivot. Its `M` is G with G' * G about A,
 * each row starting with its diagonal entry; ILDLT's is an `ldu` without U.
 *   dparam[0] drop_tol 0.0015;  iparam[0] drop_style 0 */
TESSOLV_DATA extern const precon_t cholesky_class;
TESSOLV_API precon_t* precon_cholesky_create(void);
TESSOLV_API precon_t* precon_cholesky_create_param(int drop_style, double drop_tol);
TESSOLV_API int precon_cholesky_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_cholesky_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_cholesky_free(precon_t* self);
TESSOLV_API void smat_fw_bw_solve_llt(const smat* G, vec* x, const vec* b); /* G' * G * x = b */

TESSOLV_DATA extern const precon_t ldlt_class;
TESSOLV_API precon_t* precon_ldlt_create(void);
TESSOLV_API precon_t* precon_ldlt_create_param(int drop_style, double drop_tol);
TESSOLV_API int precon_ldlt_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ldlt_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ldlt_free(precon_t* self);

/* MILDLT, for symmetric storage: each level is ordered, scaled and factored by ILDLT_STPIV, and the sparsified Schur
 * complement of its delayed rows is the next level. The direct solver factors the last one.
 *
 *   dparam[0]  drop_tol        1e-4     iparam[0]  drop_style        0
 *   dparam[1]  thresh_1x1      1e-4     iparam[1]  small_pivot_mode  0
 *   dparam[2]  fill_ratio      10       iparam[2]  max_fill_strat    1
 *   dparam[3]  kappa           0        iparam[3]  pivot_2x2_mode    0: set it before allowing levels
 *   dparam[4]  sparsify_schur  0        iparam[4]  preorder_style    0: index into itex_preorder_style_names
 *   dparam[5]  thresh_2x2      0        iparam[5]  max_levels        0: the last, direct level included
 *   dparam[7]  condest_strat   0        iparam[6]  min_level_size    0: only a larger matrix gets a level
 *                                       iparam[7]  compens_mode      0
 *
 * Entries of a Schur complement up to sparsify_schur / kappa are dropped; up to sparsify_schur if kappa sets no limit.
 * The set-up leaves in iparam [7] the entries of all levels, [10] and [11] the positive and negative eigenvalues of the
 * preconditioner and [12] the perturbed pivots of the last level. A later set-up remembers compens_mode. */
TESSOLV_DATA extern const precon_t mildlt_class;
TESSOLV_DATA extern const char* const itex_preorder_style_names[5];
TESSOLV_API precon_t* precon_mildlt_create(void);
TESSOLV_API precon_t* precon_mildlt_create_param(int drop_style, double kappa, int preorder_style, int max_levels,
                                                 int min_level_size, double fill_ratio, int max_fill_strat,
                                                 int compens_mode, vec* compens_target, int condest_strat,
                                                 double drop_tol, double sparsify_schur, double thresh_1x1,
                                                 int small_pivot_mode, double thresh_2x2, int pivot_2x2_mode,
                                                 int is_complex);
TESSOLV_API int precon_mildlt_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_mildlt_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_mildlt_free(precon_t* self);
TESSOLV_API double precon_mildlt_get_mem(const precon_t* self); /* bytes of the level records, without their factors */

TESSOLV_END_C

#endif
