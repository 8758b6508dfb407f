/* Incremental estimates of how large the rows of inv(L) are, for a unit triangular L that is built column by column.
 *
 * All solve L * y = b while choosing each b[k] = +1 or -1 so that y grows. The vector x holds, for every row not yet
 * reached, its part of L * y so far; step k = 0 clears it. Estimates are magnitudes.
 *
 * A column is a list idx[0 .. count) in any order and a dense array of values by row. Listed rows up to the pivot are
 * ignored. The "delayed" routines take the column before its division by the pivot col[k], and keep the state of row
 * c at position offset + c of x and cnt, which must have the room. cnt counts updates and decides nothing. */
#ifndef TESSOLV_ITEX_CONDEST_H
#define TESSOLV_ITEX_CONDEST_H

#include "tessolv/itex/smat.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

/* On a stored real factor, whose row k holds column k of L below the diagonal. The first two return the estimate
 * times the infinity norm of the stored matrix; condest_L also prints the result of each step. */
TESSOLV_API double condest_L(const smat* L);
TESSOLV_API double condest_L_simple(const smat* L);
TESSOLV_API double condest_L_k(const smat* L, vec* est, vec* x, int k);

/* One step on real values that are already divided by the pivot, or become so when multiplied by `scale`. */
TESSOLV_API double condest_U_k_indexed(const int* idx, const double* val, int count, double scale, vec* est, vec* x,
                                       int k);
TESSOLV_API double condest_L_k_indexed(const int* idx, const double* val, int count, vec* x, struct perm* cnt, int k,
                                       double* chosen);
TESSOLV_API void condest_L_k_indexed_undo(const int* idx, const double* val, int count, vec* x, struct perm* cnt, int k,
                                          double chosen);

/* One real step that updates x at once, and its reversal with the y that the step stored. */
TESSOLV_API double condest_L_k_delayed(const int* idx, const double* col, int count, vec* x, struct perm* cnt, int k,
                                       double* y, int offset);
TESSOLV_API void condest_L_k_delayed_undo(const int* idx, const double* col, int count, vec* x, struct perm* cnt, int k,
                                          double y, int offset);

/* Steps in two halves. The estimate leaves x alone, and stores in y the step for the commit and in g the growth of the
 * pivot's own row. Strategy 3 stores a zero step, and no g, if the estimate exceeds `threshold`; so does a strategy
 * that is not in the table, whose estimate is 0. The 2x2 pivot is [col1[k] col1[k+1]; col1[k+1] col2[k+1]]. */
TESSOLV_DATA extern const char* const itex_condest_strat_names[6];
TESSOLV_API double cond_Lk11_delayed_est(const int* idx, const double* col, int count, int strategy, vec* x,
                                         struct perm* cnt, int k, double* y, int offset, double* g, double threshold,
                                         int is_complex);
TESSOLV_API void cond_Lk11_delayed_commit(const int* idx, const double* col, int count, vec* x, struct perm* cnt, int k,
                                          const double* y, int offset, int is_complex);
TESSOLV_API double cond_Lk22_delayed_est(const int* idx, const double* col1, const double* col2, int count,
                                         int strategy, vec* x, struct perm* cnt, int k, double* y1, double* y2,
                                         int offset, double* g1, double* g2, double threshold, int is_complex);
TESSOLV_API void cond_Lk22_delayed_commit(const int* idx, const double* col1, const double* col2, int count, vec* x,
                                          struct perm* cnt, int k, const double* y1, const double* y2, int offset,
                                          int is_complex);

/* The estimator of a factorization that has none: 0, and nothing to commit. */
TESSOLV_API double cond_Lk11_skipped_est(void);
TESSOLV_API double cond_Lk22_skipped_est(void);
TESSOLV_API void cond_Lk11_skipped_commit(void);
TESSOLV_API void cond_Lk22_skipped_commit(void);

TESSOLV_END_C

#endif
