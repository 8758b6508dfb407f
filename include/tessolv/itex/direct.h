/* Exact factorizations for the layer, made by the library's own direct solver. The matrix's arrays are only read.
 *
 * When the direct solver fails, the routines here log an error line and end the process with status 9. Refinement
 * that stops short of its goal, with a finite x, is no failure. A solve that leaves x not finite (b too large for the
 * factor, or not finite itself) does not end the process: the routines that return a code return -4, and x holds what
 * the solver left. Only one thread at a time may use a record. */
#ifndef TESSOLV_ITEX_DIRECT_H
#define TESSOLV_ITEX_DIRECT_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* What is passed to tessolv_ in every call. */
typedef struct direct_backend {
  void* handle[64];
  int iparam[64]; /* iparam[k] is the solver's iparam(k + 1) */
  int mtype;      /* 11, -2, 13 or 6, after the matrix's storage and kind */
  int msglvl;
} direct_backend;

typedef struct direct_factorization direct_factorization;

struct direct_factorization {
  char short_name[8];
  char name[32];
  smat* A; /* borrowed: the matrix last analysed or factorized, which the solves read */
  direct_backend* backend;
  struct perm* perm; /* the inverse, counted from 1, of the order given to itex_tessolv_setup; or NULL */
  int (*solve)(direct_factorization* self, vec* x, const vec* b);
  void (*free)(direct_factorization* self);
  smat* completed; /* private: stands in for a symmetric A whose rows do not all start with their diagonal */
};

TESSOLV_API direct_factorization* direct_factorization_new(void); /* all zero */
/* Analyses and factorizes. The only name is "TESSOLV", in any case; another logs an error and gives NULL or -1. */
TESSOLV_API direct_factorization* direct_factorize(smat* A);
TESSOLV_API direct_factorization* direct_factorize_using(smat* A, const char* name);
/* x may be b. Returns 0, -4 if x is not finite, or -1 for a NULL record. */
TESSOLV_API int direct_solve(direct_factorization* self, vec* x, const vec* b);
TESSOLV_API void direct_free(direct_factorization* self); /* ignores NULL */
/* Factorizes, solves and frees; returns as direct_solve does. */
TESSOLV_API int direct_fact_solve(smat* A, vec* x, const vec* b);
TESSOLV_API int direct_fact_solve_using(smat* A, vec* x, const vec* b, const char* name);

/* The layer's 64 parameters and the type for A. The thread count is the value of OMP_NUM_THREADS, and without that
 * variable the process ends with status 9. The records below use the runtime's default team instead. */
TESSOLV_API void tessolv_set_default(const smat* A, int* iparam, int* mtype);
/* Logs the refinement steps of the last solve. */
TESSOLV_API void tessolv_print_solv_stats(const direct_backend* backend);

/* A record that is not yet analysed, with a fill-reducing order or NULL; itex_tessolv_analyse_fct analyses it and
 * returns 1. */
TESSOLV_API direct_factorization* itex_tessolv_setup(smat* A, const struct perm* order);
TESSOLV_API int itex_tessolv_analyse_fct(direct_factorization* self, smat* A);
/* A new, analysed record. `settings` is NULL or a list such as "3:1,10:8" of entries of backend->iparam and values. */
TESSOLV_API direct_factorization* itex_tessolv_analyse(smat* A);
TESSOLV_API direct_factorization* itex_tessolv_analyse_iparam(smat* A, const char* settings, int msglvl);
/* A has the analysed pattern. If it is real and symmetric it receives its inertia and the perturbed pivots, otherwise
 * zeros. Returns 0. */
TESSOLV_API int itex_tessolv_factorize(direct_factorization* self, smat* A);
/* Returns 0, or -4 if x is not finite. */
TESSOLV_API int itex_tessolv_solve(direct_factorization* self, vec* x, const vec* b);
/* CGS on the present values of A, preconditioned by the factor. Returns the solver's error, -4 also for an x that is
 * not finite, and never exits. */
TESSOLV_API int itex_tessolv_solve_iterative(direct_factorization* self, vec* x, const vec* b);
TESSOLV_API void itex_tessolv_free(direct_factorization* self);
/* Overwrites b with the solution, and returns 0, or -4 if it is not finite. */
TESSOLV_API int itex_tessolv_fact_solve(smat* A, vec* b);

TESSOLV_END_C

#endif
