/* The incomplete LU classes, for real square matrices. Symmetric storage stands for the full matrix, and a diagonal
 * entry that is not stored is 0. None has a transposed application. Their absolute figures are meant for entries near
 * 1: they hold at the unit size of A, a power of two near the geometric mean of its stored entries. */
#ifndef TESSOLV_ITEX_ILU_H
#define TESSOLV_ITEX_ILU_H

#include "tessolv/itex/precon.h"

TESSOLV_BEGIN_C

/* ILUT: row by row, with a threshold and a limit on the fill. The set-up fails on a row that is all zero.
 *
 *   dparam[0]  drop_tol  1e-4: absolute for a multiplier, relative to the pivot for an entry of U
 *   iparam[0]  lfil      30: the most entries in a row of L, and in a row of U with its pivot; at least 1 */
TESSOLV_DATA extern const precon_t ilut_class;
TESSOLV_API precon_t* precon_ilut_create(void);
TESSOLV_API precon_t* precon_ilut_create_param(double drop_tol, int lfil);
TESSOLV_API int precon_ilut_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ilut(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ilut_free(precon_t* self);

/* ILUC: in Crout order, dropping in the rows of U and the columns of L alike. M is an `ldu`.
 *
 *   dparam[0]  drop_tol     0.005      iparam[0]  drop_style      0; there is no inverse-based dropping
 *   dparam[1]  fill_ratio   10         iparam[1]  max_fill_strat  1; any other aborts
 *   dparam[2]  pivot_floor  1e-8: a smaller pivot is raised to this magnitude
 *
 * The set-up leaves the entries of L, D and U in iparam[7]. */
TESSOLV_DATA extern const precon_t iluc_class;
TESSOLV_API precon_t* precon_iluc_create(void);
TESSOLV_API precon_t* precon_iluc_create_param(int drop_style, double drop_tol, double fill_ratio, int max_fill_strat,
                                               double pivot_floor);
TESSOLV_API int precon_iluc_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_iluc(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_iluc_free(precon_t* self);

/* ILU0: on the pattern of the matrix, with 1 in place of a pivot below 1e-20. M is an `ldu`. The set-up prints a
 * matrix of at most 40 rows, and its factors, on standard output. */
TESSOLV_DATA extern const precon_t ilu0_class;
TESSOLV_API precon_t* precon_ilu0_create(void);
TESSOLV_API int precon_ilu0_setup(precon_t* self, smat* A);
TESSOLV_API vec* precon_ilu0(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_ilu0_free(precon_t* self);

TESSOLV_END_C

#endif
