/* Matchings and scalings that bring large entries onto the diagonal, or into 2×2 pivots.
 *
 * An unsymmetric matching is stored by column: match[j] is the row of column j. Its scalings are logarithms, with
 * exp(r_i)·|a_ij|·exp(c_j) <= 1 and equality on the matched entries. A symmetric matching is its own inverse, and its
 * scaling holds the factors themselves. */
#ifndef TESSOLV_ITEX_SMAT_MATCH_H
#define TESSOLV_ITEX_SMAT_MATCH_H

#include "tessolv/itex/smat_reorder.h"

TESSOLV_BEGIN_C

/* The shape of an unsymmetric matching with its two scalings. */
typedef void smat_matching_routine(const smat* A, perm* match, vec* first, vec* second);

/* The matching of largest product. Note the opposite orders of the scalings. Scalings whose factors would overflow
 * give a warning and zeros. When init is not NULL, c holds starting duals on entry.
 * A structurally singular A still gets a permutation, and scalings within the bound: they come from duals that the
 * search keeps feasible on every stored entry even where it finds no path, so only the entries that complete the
 * matching fall short of 1. */
TESSOLV_API void smat_unsym_reordering_mps(const smat* A, perm* match, vec* c, vec* r);
TESSOLV_API void smat_unsym_reordering_mps_ps(const smat* A, perm* match, vec* r, vec* c, const void* init);
/* The matching of largest weight in the general G, with duals u_i + v_j >= g_ij; v is read when init is not NULL. A
 * row that cannot be matched gives a warning. A square matching is completed to a permutation; otherwise a column
 * without a row holds -1. */
TESSOLV_API void smat_maxmatching(const smat* G, perm* match, vec* u, vec* v, const void* init);
/* Not provided: these log an error and write nothing. */
TESSOLV_API void smat_unsym_reordering_mc64(const smat* A, perm* match, vec* first, vec* second);
TESSOLV_API void smat_unsym_reordering_mps_alt(const smat* A, perm* match, vec* first, vec* second);

/* Matches the symmetric A, cuts the matching into pivots and orders their graph: p[old] = new, the scaling by old
 * index, and the pivot bits of the order before the graph was ordered. Returns 1, or 0 without memory. */
TESSOLV_API int smat_symmetrize_combine_2x2_frr(const smat* A, perm* p, vec* scal, smat_matching_routine* match,
                                                smat_ordering_routine* order, bitvec* pivots);

/* Symmetric matchings: each row with its largest free entry, rows ascending; with its first free entry, rows
 * descending; and from the matching of largest product. `paired` marks the indices in pairs. Each returns 1, or 0
 * without memory. */
TESSOLV_API int smat_symmatch_greedy(const smat* A, perm* match, bitvec* paired, vec* scal);
TESSOLV_API int smat_symmatch_greedy2(const smat* A, perm* match, bitvec* paired, vec* scal);
TESSOLV_API int smat_symmatch_mps(const smat* A, perm* match, bitvec* paired, vec* scal);
/* The last one on symmetric weights in full storage; u and v both receive the symmetric duals. */
TESSOLV_API int smat_symmatch_msd(const smat* G, perm* match, bitvec* paired, vec* u, vec* v);

/* The order, p[old] = new, that puts each pair of a symmetric matching side by side, and its pivot bits. */
TESSOLV_API void build_diag22_reordering(const perm* sm, const bitvec* paired, perm* s22p, bitvec* pivots);
/* The structure of the symmetric A, padded so that the two rows of each 2×2 pivot under p have one pattern.
 * map_o2f receives the new position of each entry of A, and every pivot bit is set on return. */
TESSOLV_API smat* build_padded_2x2_mat(const smat* A, const perm* p, bitvec* pivots, perm* map_o2f);

/* Factors d with |d_i·a_ij·d_j| <= 1 for a symmetric A, from one backward sweep. */
TESSOLV_API vec* smat_equilibrate(const smat* A);
/* That sweep on weights as they stand: u_i + u_j >= w_ij. */
TESSOLV_API void smat_sym_dual(const smat* W, vec* u);
/* Such factors from a forward sweep; every diagonal must be stored. `pairing`, unless NULL, receives a symmetric
 * matching that pairs rows with the partners that set their factors. */
TESSOLV_API vec* smat_equilibrate_ts(const smat* A, perm* pairing);
/* The forward sweep on a dense lower triangle rows[i][j], 1 <= j <= i < n. It divides a_ij by d[i]·d[j] in place. */
TESSOLV_API void symequil(double** rows, int n, double* d);

/* Removes from A and x the listed variables, which ascend and are at least nr. If *R is not NULL on entry, it receives
 * a new matrix of the entries that the first nr rows had in the removed columns. */
TESSOLV_API void smat_remove_vars(smat* A, vec* x, int nr, const jdxlist* list, smat** R);

TESSOLV_END_C

#endif
