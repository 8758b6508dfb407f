/* Pieces of a solve, for callers that hold a factor in arrays of their own.
 *
 * Every argument is passed by reference and every index counts from 1. Blocks are n x nb and column-major. The c_
 * routines take complex values, which are pairs of doubles. An argument without a name is not read and may be null.
 * solpart is 0 or less for a whole solve, 1 for the forward half, and 2 or more for the backward half. */
#ifndef TESSOLV_KERNELS_SOLVE_H
#define TESSOLV_KERNELS_SOLVE_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* ---- Between the caller's order and the factor's ----
 *
 * perm holds the caller's index at each position. With a matching (mm > 0) the values are also scaled: scale_rc holds
 * the n factors of the columns and, from type 11 up, the n factors of the rows, and the row at position i is then
 * match_perm(perm(i)). itrans != 0 lets rows and columns change places. */

/* x := the right-hand sides b in the factor's order; a plain copy for the backward half. */
TESSOLV_API void psol_fwgath_tessolv_(const int* itrans, const int*, const int* n, const int* mtype, const int* nb,
                                      double* x, const double* b, const int* perm, const int* match_perm,
                                      const double* scale_rc, const int* mm, const int* solpart);
TESSOLV_API void c_psol_fwgath_tessolv_(const int* itrans, const int*, const int* n, const int* mtype, const int* nb,
                                        double* x, const double* b, const int* perm, const int* match_perm,
                                        const double* scale_rc, const int* mm, const int* solpart);

/* Brings the solution x to the caller's order, or leaves the order alone after the forward half. into_b = 1 writes it
 * to b and keeps x as it is; into_b = 0 rearranges x itself, through the m >= 1 columns of solwork. */
TESSOLV_API void psol_bwscat_tessolv_(const int* itrans, const int* into_b, const int*, const int* n, const int* mtype,
                                      const int* nb, double* x, double* b, double* solwork, const int* perm,
                                      const double* scale_rc, const int* match_perm, const int* m, const int* mm,
                                      const int* solpart);
TESSOLV_API void c_psol_bwscat_tessolv_(const int* itrans, const int* into_b, const int*, const int* n,
                                        const int* mtype, const int* nb, double* x, double* b, double* solwork,
                                        const int* perm, const double* scale_rc, const int* match_perm, const int* m,
                                        const int* mm, const int* solpart);

/* xs := x in single precision, and back. x and xs may be the same storage. tmp holds n values. */
TESSOLV_API void convert64_32_tessolv_(const int* n, const int* nb, const double* x, double* tmp, float* xs);
TESSOLV_API void convert32_64_tessolv_(const int* n, const int* nb, double* x, double* tmp, const float* xs);

/* ---- Interchanges ----
 *
 * For each i < m, exchanges the k values from x(i) on with those from x(|ipiv(i)|) on: luspxm from the last i to the
 * first, luspxmt from the first to the last. */
TESSOLV_API void luspxm_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv);
TESSOLV_API void luspxm_32_tessolv_(const int* k, const int* m, float* x, const int*, const int* ipiv);
TESSOLV_API void c_luspxm_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv);
TESSOLV_API void luspxmt_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv);
TESSOLV_API void c_luspxmt_tessolv_(const int* k, const int* m, double* x, const int*, const int* ipiv);

/* ---- L D L^T ----
 *
 * Solves in place for one right-hand side, on the calling thread, and allocates nothing. Supernode s has the columns
 * from xsuper(s) and the rows from lindx(xlindx(s)), and column j starts at lnz(|xlnz(j)|); a supernode whose first
 * pointer is negative has columns of length xlnz(j + 1) - 1. pivot holds the interchanges of each diagonal block,
 * counted within it. With diagpiv = 0 the blocks are as dsytf2_tessolv_ leaves them; otherwise all pivots are 1 x 1 and
 * the interchanges come before the whole triangle. The backward half includes D. The forward half takes the npart
 * ranges of supernodes in ddist from the last to the first, then the supernodes between them, and then the final range
 * of ddist. */
TESSOLV_API void blkldlslvs1ooc1_tessolv_(const int*, const int*, const int*, const int*, const int* nsuper, const int*,
                                          const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                                          const double* lnz, const int* pivot, double* rhs, double*, const int*,
                                          const int*, const int*, const int*, const int* diagpiv, const int* npart,
                                          const int* ddist, const int*, const int* solpart, int*);
TESSOLV_API void blkldlslvs1ooc1_32tessolv_(const int*, const int*, const int*, const int*, const int* nsuper,
                                            const int*, const int* xsuper, const int* xlindx, const int* lindx,
                                            const int* xlnz, const float* lnz, const int* pivot, float* rhs, float*,
                                            const int*, const int*, const int*, const int*, const int* diagpiv,
                                            const int* npart, const int* ddist, const int*, const int* solpart, int*);

TESSOLV_END_C

#endif
