/* Building blocks of a supernodal factorization, for callers that keep a factor in arrays of their own.
 *
 * Arguments are passed by reference, indices count from 1, blocks are column-major and complex values (the c_ and ch_
 * routines) are pairs of doubles. Column c of a factor ends just before values(|xp(c + 1)|), and the relative index of
 * a row counts upwards from there: 0 is the supernode's last row. */
#ifndef TESSOLV_KERNELS_SUPERNODAL_H
#define TESSOLV_KERNELS_SUPERNODAL_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* indmap(rows(i)) := length - i, the relative indices of a supernode's rows. */
TESSOLV_API void ldindx_tessolv_(const int* length, const int* rows, int* indmap);

/* y(i) := x(idx(i)) for i = 1..n. */
TESSOLV_API void igtr_tessolv_(const int* n, const int* idx, const int* x, int* y);

/* Adds the m x q block temp to a supernode of `height` rows, and clears it. colrel and rowrel are the relative indices
 * of its columns and rows; xp starts at the supernode's first column. */
TESSOLV_API void scatt_tessolv_(const int* m, const int* q, double* temp, const int* colrel, const int* rowrel,
                                const int* xp, double* values, const int* height);
TESSOLV_API void scatt_32_tessolv_(const int* m, const int* q, float* temp, const int* colrel, const int* rowrel,
                                   const int* xp, float* values, const int* height);
TESSOLV_API void c_scatt_tessolv_(const int* m, const int* q, double* temp, const int* colrel, const int* rowrel,
                                  const int* xp, double* values, const int* height);

/* Subtracts x(i) y(j) from the entry in row rows(i) and column columns(j), for i = 1..m and j = 1..q.
 * ch_mmpyi_tessolv_ conjugates y. */
TESSOLV_API void mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x,
                                const double* y, const int* xp, double* values, const int* indmap);
TESSOLV_API void mmpyi_32_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const float* x,
                                   const float* y, const int* xp, float* values, const int* indmap);
TESSOLV_API void c_mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x,
                                  const double* y, const int* xp, double* values, const int* indmap);
TESSOLV_API void ch_mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x,
                                   const double* y, const int* xp, double* values, const int* indmap);

/* Exchanges columns i and |ipiv(i)| of an m x n block, for i = 1..n-1 in turn. */
TESSOLV_API void lusp_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv);
TESSOLV_API void luspym_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv);
TESSOLV_API void lusp_32_tessolv_(const int* m, const int* n, float* a, const int* lda, const int* ipiv);
TESSOLV_API void luspym_32_tessolv_(const int* m, const int* n, float* a, const int* lda, const int* ipiv);
TESSOLV_API void c_lusp_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv);
TESSOLV_API void c_luspym_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv);

/* dst(|idx(i)|) := src(i) for n complex values, conjugated where idx(i) < 0. No place may be named twice. */
TESSOLV_API void ch_scat_cmplx_(const int* n, const int* idx, const double* src, double* dst);

/* Y := X on m x n blocks. */
TESSOLV_API void conv84_(const int* m, const int* n, const double* x, const int* ldx, float* y, const int* ldy);
TESSOLV_API void conv44_(const int* m, const int* n, const float* x, const int* ldx, float* y, const int* ldy);

/* Y := beta Y + alpha X on m x n blocks. Y is read even if beta is 0. */
TESSOLV_API void add48_(const int* m, const int* n, const double* alpha, const float* x, const int* ldx,
                        const double* beta, double* y, const int* ldy);
TESSOLV_API void add44_(const int* m, const int* n, const float* alpha, const float* x, const int* ldx,
                        const float* beta, float* y, const int* ldy);

/* The serial L D L' factorization of a real symmetric matrix, with column pointers of either sign: a supernode whose
 * first pointer in xlnz is negative lies at the start of lnz.
 *
 *   xsuper, snode, xlindx, lindx   the supernodes and their ascending rows; nmod counts the sources of each
 *   xlmap, lmap, luperm            entry k of column j, xlmap(j) <= k < xlmap(j+1), puts a(luperm(k)) at lnz(|lmap(k)|)
 *   scale, luprow, lupcol, ja      if scaled > 0, that entry is multiplied by scale(luprow(k)), and by scale(lupcol(j))
 *                                  or, if lmap(k) > 0, by scale(ja(luperm(k)))
 *   diagonal_pivoting, eps         the diagonal blocks and pivot are those of dgetf2_tessolv_, or, if the switch is 0,
 *                                  those of dsytf2_tessolv_
 *   link (n), length (nsuper)      work
 *   tsize                          the room granted to one update
 *   error                          0; -1 for a pivot that is not finite; -2 if an update has no room
 *
 * ia, nproc, nnzl, nsub, indmap, relind, temp, pnlsch and unused are not touched. */
TESSOLV_API void blkldlooc1_tessolv_(const int* ia, const int* ja, const double* a, const int* nsuper, const int* nproc,
                                     const int* n, const int* nnzl, const int* nsub, const int* xlindx,
                                     const int* lindx, const int* xlnz, double* lnz, int* pivot, int* indmap,
                                     int* relind, double* temp, const int* tsize, const int* pnlsch, const int* nmod,
                                     int* link, const int* snode, const int* xsuper, int* length, int* error,
                                     int* nperturbed, const double* eps, const int* diagonal_pivoting, int* npos,
                                     int* nneg, const int* xlmap, const int* lmap, const double* scale,
                                     const int* luperm, const int* luprow, const int* lupcol, const int* unused,
                                     const int* scaled);

TESSOLV_END_C

#endif
