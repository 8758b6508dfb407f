/* The whole iterative path in one routine: a preconditioner of a symmetric matrix, then a Krylov method. tessolv_ runs
 * the same steps when iparam(49) is 1, but keeps its preconditioners in the handle. */
#ifndef TESSOLV_ITEX_DRIVER_H
#define TESSOLV_ITEX_DRIVER_H

#include "tessolv/itex/solver.h"

TESSOLV_BEGIN_C

/* Complex matrices need ITEX_SQMR, with no preconditioner, ITEX_DIAG or ITEX_MILDLT. */
enum itex_solver_type { ITEX_PCG, ITEX_BICGSTAB, ITEX_GMRES, ITEX_GMRESDR, ITEX_QMR, ITEX_SQMR };
enum itex_precon_type {
  ITEX_NO_PRECON = 0,
  ITEX_DIAG = 1,
  ITEX_ILDLT_BK = 2,
  ITEX_ILDLT_PM = 3,
  ITEX_MILDLT = 5,
  ITEX_AUGBLOCK = 6
};

/* With the values that InitItexPars gives in mode 0. */
typedef struct itexPars {
  int solver_type;         /* ITEX_SQMR */
  int maxiter;             /* 300 */
  int max_no_improve;      /* 5 */
  int restart;             /* 50 */
  double epsilon;          /* 1e-6 */
  int stopping_criterion;  /* ITEX_SC_RESIDUAL_REDUCTION */
  int aux_option;          /* 0; has no effect */
  int scale_flag;          /* 0; has no effect */
  int precon_type;         /* ITEX_MILDLT */
  double drop_thresh;      /* 0.01 */
  int condest_strat;       /* 3 */
  double pivot_2x2_strat;  /* 1; of ILDLT_BK */
  double kappa;            /* 50: the bound on the inverse factor of a level */
  int max_levels;          /* 10 */
  int min_level_size;      /* 5000 */
  double fill_ratio;       /* 4 */
  double sparsify_schur;   /* 0.01 */
  double pivot_1x1_thresh; /* 1e-8 */
  double pivot_2x2_thresh; /* 0.616 */
  int fill_max_mode;       /* must be 0 */
  int verbosity;           /* 2. From 1 on, fill, status and residual are printed; from 2 on, the layer logs too */
  struct perm* pars_perm;  /* NULL. These two are the caller's to set, and FreeItexPars releases them */
  void* pars_buffer;
} itexPars_t;

typedef struct itexInfo {
  int iterations;      /* of the last solve */
  double rel_residual; /* |b - A x| / |b| for its best iterate; not divided if b = 0 */
  int reserved3;
  int nnz_factor; /* of ILDLT_PM */
  int reserved5, reserved6;
  double mem_kbytes; /* an estimate of what the last call allocated, MILDLT aside */
  int unused[7];
} itexInfo_t;

/* Copies of the parameters and results of tessolv_'s last call on the iterative path, by any thread. */
TESSOLV_DATA extern itexPars_t itexPars;
TESSOLV_DATA extern itexInfo_t itexInfo;
/* The preconditioner of IterativeItexScalar, which is therefore not reentrant. tessolv_ does not use it. */
TESSOLV_DATA extern precon_t* precon;

/* These return 1. A mode other than 0 gives epsilon 1e-11, drops nothing, leaves condest_strat as it is, and sets a
 * precon_type (4) that the caller must replace. */
TESSOLV_API int InitItexPars(int mode, itexPars_t* pars);
TESSOLV_API int SetItexPars(itexPars_t* pars, int solver_type, int maxiter, int max_no_improve, int restart,
                            double epsilon, int stopping_criterion, int aux_option, int scale_flag, int precon_type,
                            double drop_thresh, int fill_ratio, int fill_max_mode, int verbosity);
TESSOLV_API int FreeItexPars(itexPars_t* pars);

/* ia, ja and a are the upper triangle, counted from 1, with ascending rows and a stored diagonal. `mode` has no effect.
 *   Phases 12, 13 and 22 replace `precon`. For MILDLT they store its perturbed pivots, inertia and entries; of a matrix
 *     larger than min_level_size, a count of negative eigenvalues up to 0.1 % below or 0.05 % above *expected_neg is
 *     taken for that number.
 *   Phases 13, 23 and 33 solve from the given x, with `precon` if there is one. x receives the last iterate and, if
 *     solution_in_b is 1, b the best.
 *   Phase -1 releases `precon`.
 * Returns 3 without memory or if the set-up fails, otherwise the status of a solve by symmetric QMR, or 0. It also
 * returns 0 when it refuses the matrix or a parameter, which it says on standard output. ITEX_QMR with a preconditioner
 * that has no transposed solve, such as ITEX_DIAG, is refused before anything is set up. info may be NULL, and so may
 * what the phase does not read: b and x of a set-up, and expected_neg and the figures unless it sets up MILDLT. */
TESSOLV_API int IterativeItexScalar(int mode, const itexPars_t* pars, int n, int is_complex, const int* ia,
                                    const int* ja, const double* a, double* b, int phase, int solution_in_b, double* x,
                                    itexInfo_t* info, const int* expected_neg, int* perturbed, int* pos, int* neg,
                                    int* nnz);

TESSOLV_END_C

#endif
