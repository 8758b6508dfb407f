/* Gauss-Seidel sweeps over a real matrix. They update x in place. A row whose diagonal entry is zero or not stored
 * gives values that are not finite. */
#ifndef TESSOLV_ITEX_GAUSS_SEIDEL_H
#define TESSOLV_ITEX_GAUSS_SEIDEL_H

#include "tessolv/itex/solver.h"

TESSOLV_BEGIN_C

/* A forward sweep over a matrix in general storage: all rows, or those from `from` to `to` - 1. The second returns
 * `to`, or the row count if the range is empty. */
TESSOLV_API void gs_iter(const smat* A, vec* x, const vec* b);
TESSOLV_API int gs_iter_from_to(const smat* A, vec* x, const vec* b, int from, int to);
/* A forward and a backward sweep, in general or symmetric storage. */
TESSOLV_API void sgs_iter(const smat* A, vec* x, const vec* b);

/* Forward sweeps, at least one, until |b - A x| <= epsilon; returns their number. Each prints a line on standard
 * output. The preconditioner and the report are not used. A sweep that would leave x not finite is undone and ends
 * them, and the result is then one more than they may run (maxiter + 1, or 2 when maxiter is below 1). */
TESSOLV_API solver_entry solve_gs;

TESSOLV_END_C

#endif
