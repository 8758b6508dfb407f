/* The Krylov methods, and the object that selects one by name.
 *
 * Every method has a short entry, which tests the relative residual. Most also have a worker with all the controls:
 *   x               the first iterate on entry, and the last on return;
 *   x_best          NULL, or receives the iterate with the smallest residual, which on convergence is x;
 *   M               the preconditioner, or NULL;
 *   max_no_improve  the method gives up after more steps than this without a smaller residual;
 *   criterion       an itex_stopping_criterion; with any other value only an exact solution ends the iteration early;
 *   report          NULL, or receives rel_residual and iterations.
 * The result is the count of iterations, by the convention stated for each method. A breakdown, or a step that would
 * leave x not finite, ends a method with its last finite iterate. Only symmetric QMR takes complex data.
 * All but PCG2 and GS iterate on b divided by the power of two 2^e that brings its largest entry into [1, 2), and on x
 * divided by 2^e too, so that b times 2^k gives x times 2^k, to the bit; ITEX_SC_RESIDUAL is divided by 2^e with b. A
 * solution that is not finite in your units leaves x as it came, and the method reports its residual. */
#ifndef TESSOLV_ITEX_SOLVER_H
#define TESSOLV_ITEX_SOLVER_H

#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

enum itex_stopping_criterion {
  ITEX_SC_RELATIVE_RESIDUAL = 0, /* |r| < epsilon |b|, where 1 stands in for |b| = 0 */
  ITEX_SC_RESIDUAL = 1,          /* |r| < epsilon */
  ITEX_SC_RESIDUAL_REDUCTION = 2 /* |r| < epsilon |r0| */
};
TESSOLV_DATA extern const char* const itex_sc_names[3];

typedef struct solver solver;
typedef int solver_entry(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon, solver* report);

typedef struct solver_method {
  char name[28];
  solver_entry* solve;
} solver_method;

enum { ITEX_METHODS = 11 };
/* GS, BICGSTAB, QMR, SQMR, QMRPACK, PCG, PCG2, GMRES, GMRESDR, SYMMLQ and MINRES. */
TESSOLV_DATA extern const solver_method methods[ITEX_METHODS];

struct solver {
  solver_entry* solve;
  void* param; /* the caller's own */
  const solver_method* method;
  precon_t* precon; /* borrowed */
  double epsilon;
  int maxiter;
  double rel_residual; /* of the last solve */
  int iterations;
  vec* residual_history; /* owned; a solve sets its length to the iterations, and leaves its values zero */
};

/* Names ignore case. An unknown one logs an error and selects BICGSTAB. epsilon is 1e-8, and maxiter 100. */
TESSOLV_API solver* solver_new(const char* name);
/* Returns the method's index in the table plus 1, or 0 for an unknown name, which changes nothing. */
TESSOLV_API int solver_set_method_by_name(solver* self, const char* name);
TESSOLV_API void solver_set_maxiter(solver* self, int maxiter);
TESSOLV_API void solver_set_epsilon(solver* self, double epsilon);
TESSOLV_API void solver_set_precon(solver* self, precon_t* M);
TESSOLV_API solver* solver_set_param(solver* self, void* param);
/* Replaces the history by a zero vector of length maxiter, and returns that. */
TESSOLV_API vec* solver_set_residual_history(solver* self);
/* A matrix that is only a structure aborts with an assertion report in every method, as a NULL argument does. */
TESSOLV_API int solver_solve(solver* self, const smat* A, vec* x, const vec* b);
TESSOLV_API void solver_free(solver* self); /* ignores NULL */

/* Conjugate gradients. At most maxiter - 1 steps: a run that the limit ends returns maxiter, and one that starts from
 * the solution returns 0. */
TESSOLV_API solver_entry solve_pcg;
TESSOLV_API int solve_pcg_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                int max_no_improve, double epsilon, int criterion, solver* report);
/* The same until |r|^2 <= epsilon^2 |b|. Returns the steps made, and reports |r| itself. */
TESSOLV_API solver_entry solve_pcg2;

/* BiCGSTAB, and QMR, which needs the transposed preconditioner. A run that the limit ends returns maxiter + 1. */
TESSOLV_API solver_entry solve_bicgstab;
TESSOLV_API int solve_bicgstab_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                     int max_no_improve, double epsilon, int criterion, solver* report);
TESSOLV_API solver_entry solve_qmr;
TESSOLV_API int solve_qmr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                int max_no_improve, double epsilon, int criterion, solver* report);
/* Not available: logs an error and ends the process with status 1. */
TESSOLV_API int solve_qmrpack(void);

/* Symmetric QMR for a real or complex symmetric A and M. It counts like QMR, and returns 0 without a report if b = 0
 * (then x = 0) or x is exact. From step 6 on it gives up when max_no_improve of the last five steps changed the
 * residual by less than 0.1 % (1 % below a relative residual of 1e-8); the short entry asks for all five. status: 0
 * converged or gave up, 1 iteration limit or q'Aq = 0, 2 r' inv(M) r = 0. */
TESSOLV_API solver_entry solve_sqmr;
TESSOLV_API int solve_sqmr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                 int max_no_improve, int* status, double epsilon, int criterion, solver* report);
/* On any real operator; x_best and max_no_improve are not used. It breaks down where r' inv(M) r or q' A q is below
 * 1e-32 times the product of the two vectors' norms. */
TESSOLV_API int solve_sqmr_lo_param(const linop* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                    int max_no_improve, double epsilon, int criterion, solver* report);
/* Real, with M on the right. This and the next test the residual of the underlying conjugate gradients. */
TESSOLV_API int solve_sqmr_right_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                       int max_no_improve, double epsilon, int criterion, solver* report);
/* Starts from inv(M) (b - A x), counts like conjugate gradients, and gives up with status 1. */
TESSOLV_API int solve_sqmr_param_alt(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                     int max_no_improve, int* status, double epsilon, int criterion, solver* report);

/* GMRES with M on the left: the criteria measure inv(M) r and inv(M) b. A claim that rests on inv(M) r = 0, or where
 * b - A x is not finite, stands only if |b - A x| meets the test too, to 1000 epsilon; otherwise the run has broken
 * down and reports |b - A x| / |b|. Returns the steps made, or one more if the test at a restart ended the run. The
 * short entries restart after 50 steps; a restart below 1 counts as 1. */
TESSOLV_API solver_entry solve_gmres;
TESSOLV_API int solve_gmres_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                  int max_no_improve, double epsilon, int criterion, int restart, solver* report);
/* GMRES with M on the right, whose restarts keep up to 20 approximate eigenvectors. Returns the steps made. It never
 * gives up, and x_best receives x. Every claim is checked against |b - A x| as in GMRES. */
TESSOLV_API solver_entry solve_gmresdr;
TESSOLV_API int solve_gmresdr_param(const smat* A, vec* x, vec* x_best, const vec* b, precon_t* M, int maxiter,
                                    int max_no_improve, double epsilon, int criterion, int restart, solver* report);
TESSOLV_API int do_gmresdr(const smat* A, precon_t* M, const vec* b, vec* x, vec* x_best, int maxiter,
                           int max_no_improve, double epsilon, int criterion, int restart, solver* report);

/* SYMMLQ and MINRES for a symmetric A and a positive definite M. They start from x = 0 whatever x holds, stop when
 * |r| <= epsilon |b|, both in the norm of inv(M), and report that quotient: NaN if they end before the first step, as
 * SYMMLQ does for a maxiter below 1, leaving x = 0 (MINRES makes one step even then). A quotient below epsilon stands
 * only if |b - A x| meets the test too, to 1000 epsilon; otherwise the run has broken down and reports |b - A x| / |b|.
 * An r that inv(M) maps to 0 ends them as M not positive definite. */
TESSOLV_API solver_entry solve_symmlq;
TESSOLV_API solver_entry solve_minres;
/* Solves (A - shift I) x = b. */
TESSOLV_API int solve_symmlq_shift(const smat* A, vec* x, const vec* b, precon_t* M, int maxiter, double epsilon,
                                   double shift, solver* report);

/* Writes v to a text file, one number to a line; the imaginary parts follow the real ones. Returns 1, or logs an error
 * and returns 0. */
TESSOLV_API int vec_save_debug(const vec* v, int is_complex, const char* path);

TESSOLV_END_C

#endif
