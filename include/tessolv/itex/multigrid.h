/* Three multigrid methods for real square matrices, on one kind of hierarchy:
 *   AML     eliminates an independent set of fine points on each level;
 *   AMG     is classical Ruge-Stueben multigrid, smoothed by five steps of GMRES;
 *   SMAGGR  is smoothed aggregation, with symmetric Gauss-Seidel sweeps.
 * The coarsest level is solved exactly.
 *
 * A hierarchy is made by its method's constructor, given parameters, set up, cycled any number of times and freed. It
 * owns all that it builds, and borrows the caller's matrix; symmetric storage stands for the full matrix. A second
 * set-up replaces the first. The levels keep work vectors, so only one thread at a time may run a cycle. */
#ifndef TESSOLV_ITEX_MULTIGRID_H
#define TESSOLV_ITEX_MULTIGRID_H

#include "tessolv/itex/direct.h"
#include "tessolv/itex/perm.h"
#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

/* The options of AML, each with the table of its names. */
enum aml_projection { AML_PROJECTION_GALERKIN = 0, AML_PROJECTION_LEFT_SCHUR = 1 };
enum aml_coarsening { AML_COARSENING_IS_GREEDY = 0, AML_COARSENING_BLOCK_IS = 1 };
enum aml_aff_inversion { AML_AFF_INVERSION_DIAG = 0 };
enum aml_smoothing { AML_SMOOTHING_NONE = 0, AML_SMOOTHING_ILUT = 1, AML_SMOOTHING_GS = 2 };
enum aml_correction {
  AML_CORRECTION_AMG = 0,  /* x += P e */
  AML_CORRECTION_ML_LU = 1 /* ... and the fine points also gain inv(D_ff) times their residual */
};
TESSOLV_DATA extern const char* const projection_str[2];
TESSOLV_DATA extern const char* const coarsening_str[2];
TESSOLV_DATA extern const char* const aff_inversion_str[1];
TESSOLV_DATA extern const char* const smoothing_str[3];
TESSOLV_DATA extern const char* const correction_str[2];

typedef struct aml_param {
  int projection_method;
  double sparsify_fact; /* AML: the drop threshold of the coarse matrices. SMAGGR: the strength threshold of level 0 */
  double sparsify_base; /* SMAGGR: its factor from one level to the next */
  double omega;         /* SMAGGR: the damping of the Jacobi step on the prolongation */
  double strong_pos, strong_neg; /* AMG: the strength thresholds of positive and of negative couplings */
  int coarsening_method;
  int coarsening_bis_bsize; /* the largest block of AML_COARSENING_BLOCK_IS */
  int aff_inversion_method;
  int smoothing_method;
  int pre_smooth, pst_smooth; /* AML and SMAGGR: the steps before and after the coarse correction */
  double ilut_thresh;
  int ilut_fill;
  int correction_method;
} aml_param;

/* What a method does not use is NULL or 0. */
typedef struct aml_level {
  smat* A;                      /* AML: in the order of perm, except on the coarsest level */
  smat *R, *P;                  /* to and from the next level, in the order of perm */
  smat* P_f;                    /* AML: the fine rows of P */
  precon_t* smoother;           /* AML: ILUT, if that smooths. AMG: the diagonal */
  double threshold;             /* SMAGGR: of strength */
  int nc;                       /* AML, AMG: the coarse points */
  struct perm* perm;            /* AML, AMG: fine points first, then coarse ones */
  smat *A_ff, *A_fc;            /* AML, AMG: blocks of the permuted matrix */
  smat *A_cf, *A_cc;            /* AML */
  smat* D_ff_inv;               /* AML: the inverted diagonal of A_ff */
  direct_factorization* direct; /* on the coarsest level */
  aml_param* param;
} aml_level;

typedef struct aml {
  aml_level** levels; /* nlevels, the finest first */
  int nlevels;        /* 0 unless set up */
  int max_levels;
  int coarse_limit; /* a level of at most this many rows (AMG: blocks) is not coarsened */
  aml_param* param;
} aml;

/* A set-up returns 1. It returns 0 without memory, and after an error line for a complex matrix, a block size that
 * does not divide the order, or a coarsest level that cannot be factorized. A block size below 1 counts as 1. A level
 * that cannot be coarsened (an unknown option, a zero on a diagonal that must be inverted) gives an error line and
 * becomes the coarsest.
 *
 * A cycle improves x, which is not b. Those of AMG and SMAGGR return the norm of the residual after pre-smoothing, and
 * 0 on the coarsest level. amg_solve and smaggr_solve repeat cycles, at least one, until that norm is at most eps, and
 * return their number. A cycle that leaves x not finite ends them, and they return one more than they may run
 * (maxiter + 1, or 2 when maxiter is below 1), which no solve that converged returns. */

/* 5 levels, coarse_limit 100, sparsify_fact 1e-4, ML_LU correction, and no steps of ILUT(0.001, 30) smoothing. */
TESSOLV_API aml* aml_new(void);
TESSOLV_API int aml_setup(aml* ml, smat* A);
TESSOLV_API void aml_solve(aml* ml, vec* x, const vec* b);
TESSOLV_API void aml_solve_rec(aml* ml, int level, vec* x, const vec* b);
/* `count` steps of an aml_smoothing on vectors in the order of the level's matrix. */
TESSOLV_API void smoothing(aml_level* level, vec* x, const vec* b, int method, int count);
TESSOLV_API void aml_param_print(const aml* ml);
TESSOLV_API void aml_free(aml* ml);
/* One cycle, with Gauss-Seidel smoothing, of a hierarchy that is built for it. Returns as the set-up does. */
TESSOLV_API int solve_aml(smat* A, vec* x, const vec* b);

/* 4 levels, coarse_limit 200, strong_pos 0.5, strong_neg 0.25. */
TESSOLV_API aml* amg_new(void);
TESSOLV_API int amg_setup_matrix(aml* ml, smat* A, int block_size);
TESSOLV_API double amg_solve_rec(aml* ml, int level, vec* x, const vec* b, int unused);
TESSOLV_API int amg_solve(aml* ml, vec* x, const vec* b, void* unused, int maxiter, double eps);
TESSOLV_API void amg_free(aml* ml);
TESSOLV_API void save_level_mat(const smat* A, const char* name_format, int level); /* does nothing */

/* 5 levels, coarse_limit 10000, sparsify_fact 0.08, sparsify_base 0.5, omega 2/3, and 2 + 2 sweeps. The threshold
 * applies to squares (see aml_aggregate_vmb): a five-point Laplacian needs one of at most 1/16 to converge well. */
TESSOLV_API aml* smaggr_new(void);
TESSOLV_API int smaggr_setup_matrix(aml* ml, smat* A, int block_size);
TESSOLV_API double smaggr_solve_rec(aml* ml, int level, vec* x, const vec* b);
TESSOLV_API int smaggr_solve(aml* ml, vec* x, const vec* b, void* unused, int maxiter, double eps);
TESSOLV_API void smaggr_free(aml* ml);

/* The three as preconditioners. An application is one cycle, which starts from what x holds. M is the hierarchy; for
 * SMAGGR it points at a pointer to it. iparam[0] of AMG and SMAGGR is the block size. */

/* By default a single level, which is an exact solve. With more, set a smoothing_method or the ML_LU correction in M
 * before the set-up: the class starts with neither, and the coarse correction alone is a singular operator. */
TESSOLV_DATA extern const precon_t aml_class;
TESSOLV_API precon_t* precon_aml_create(void);
TESSOLV_API precon_t* precon_aml_create_param(int max_levels, int coarse_limit, double sparsify_fact, int pre_smooth,
                                              int pst_smooth);
TESSOLV_API int precon_aml_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_aml(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_aml_free(precon_t* self);

/* By default 3 levels, coarse_limit 3 and block size 1. strong_pos is `strength`, and strong_neg half of it.
 * The smoother makes the cycle nonlinear, so the residual that GMRES estimates with this class is not the true one. */
TESSOLV_DATA extern const precon_t amg_class;
TESSOLV_API precon_t* precon_amg_create(void);
TESSOLV_API precon_t* precon_amg_create_param(int max_levels, int coarse_limit, double strength, int pre_smooth,
                                              int pst_smooth, int block_size);
TESSOLV_API int precon_amg_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_amg(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_amg_free(precon_t* self);

/* By default as smaggr_new, with block size 5. The transposed application is the plain one. */
TESSOLV_DATA extern const precon_t smaggr_class;
TESSOLV_API precon_t* precon_smaggr_create(void);
TESSOLV_API precon_t* precon_smaggr_create_param(int block_size, int max_levels, int coarse_limit, double sparsify_fact,
                                                 double sparsify_base, double omega, int pre_smooth, int pst_smooth);
TESSOLV_API int precon_smaggr_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_smaggr_apply(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_smaggr_free(precon_t* self);

TESSOLV_END_C

#endif
