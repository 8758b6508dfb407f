/* libtessolv: solves sparse linear systems A·X = B.
 *
 * The routines follow the Fortran calling convention: every argument is passed by address, integers have 32 bits,
 * indices start at 1, and dense arrays are column-major. A complex value is a pair of doubles, real part first.
 * docs/reference.md describes every entry of iparam and every error. */
#ifndef TESSOLV_H
#define TESSOLV_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* Makes a handle fresh and fills iparam with the defaults of a matrix type.
 *
 *   handle       64 pointer-sized words; all are set to 0. Release a used handle (ido = -1) first.
 *   matrix_type  as for tessolv_.
 *   iparam       64 integers. iparam(3), the thread count, is left as it is: set it, 0 for all cores. */
TESSOLV_API void tessolvinit_(void* handle, const int* matrix_type, int* iparam);

/* Analyses, factorizes, solves or releases. One handle serves one thread at a time; handles are independent.
 *
 *   handle         64 pointer-sized words that hold all state between calls; all 0 when fresh.
 *   max_fac_store  how many factors of this pattern the handle can keep; fixed by the analysis.
 *   matrix_number  the factor that this call works on, 1..max_fac_store.
 *   matrix_type    real:     1 structurally symmetric, 2 positive definite, -2 symmetric indefinite, 11 unsymmetric;
 *                  complex:  3 structurally symmetric, 4 Hermitian positive definite, -4 Hermitian indefinite,
 *                            6 symmetric, 13 unsymmetric.
 *   ido            10 · first stage + last stage, where 1 is analysis, 2 factorization and 3 solution:
 *                  11, 12, 13, 22, 23 or 33. 0 releases factor matrix_number, -1 everything.
 *                  -2 and -3 return fixed version numbers in error.
 *   neqns          n, the order of A.
 *   a, ia, ja      A by rows: ia(1..n+1) are the row starts in ja (columns) and a (values). Types 2, -2, 4, -4 and 6
 *                  pass the upper triangle, each row starting with its diagonal entry. Never written.
 *   perm           n integers: the order to use if iparam(5) > 0, the order found if iparam(5) < 0; else not touched.
 *   nb             the number of right-hand sides.
 *   iparam         64 integers: settings in, results out.
 *   message_level  0 is silent, but for one line: ido = -1 on a handle that was never used, or is released already,
 *                  prints "*** error tessolv: internal error" to stderr, and returns -1; on the iterative path
 *                  (iparam(49) = 1) it returns 0 silently. Any other value prints statistics to stdout and errors
 *                  to stderr. On the iterative path a negative value prints the errors alone: the statistics come
 *                  from 1 on, and 2 adds the layer's log on stderr.
 *   b              n × nb right-hand sides; also receives the solution if iparam(6) = 1, but for a solution that
 *                  is not finite (error -4), which leaves b as it was.
 *   x              n × nb values: the solution. Must not overlap b.
 *   error          0, or the category of the failure.
 *
 * Arguments that a phase has no use for may be null: b and x unless it solves, perm unless iparam(5) asks for it, and
 * in a release everything from matrix_type to nb but ido. A null a, ia, ja, perm, b or x that the phase reads is
 * refused as bad input. The others are not checked: handle, iparam, error and the scalars that the phase reads must
 * point to valid memory. */
TESSOLV_API void tessolv_(void* handle, const int* max_fac_store, const int* matrix_number, const int* matrix_type,
                          const int* ido, const int* neqns, const void* a, const int* ia, const int* ja, int* perm,
                          const int* nb, int* iparam, const int* message_level, void* b, void* x, int* error);

/* Does nothing. Only a threaded build exports it, so its presence tells the two kinds of build apart. */
TESSOLV_API void tessolv_exist_parallel_(void);

TESSOLV_END_C

#endif
