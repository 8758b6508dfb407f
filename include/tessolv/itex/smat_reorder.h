/* Symmetric orderings of a square sparse matrix. Each fills a caller's permutation with p[old] = new.
 *
 * "Pivot bits" describe 1×1 and 2×2 pivots by position: a set bit k is a 1×1 pivot, and a clear one pairs positions k
 * and k + 1. */
#ifndef TESSOLV_ITEX_SMAT_REORDER_H
#define TESSOLV_ITEX_SMAT_REORDER_H

#include "tessolv/itex/containers.h"
#include "tessolv/itex/perm.h"
#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* The shape of a fill-reducing ordering. */
typedef void smat_ordering_routine(const smat* A, perm* p);

/* The graph of A without loops, counted from 0, into arrays of m + 1 and nnz entries that are allocated when the
 * location holds NULL. The second form symmetrizes the structure first. Both return the largest degree, or -1
 * without memory. */
TESSOLV_API int smat_build_sym_adjacency(const smat* A, int** xadj, int** adjncy);
TESSOLV_API int smat_build_adjacency(const smat* A, int** xadj, int** adjncy);

/* Nested dissection of the structure of A + Aᵀ. A failure gives an error line and the identity. */
TESSOLV_API void smat_reordering_metis(const smat* A, perm* p);
/* The same with ddist->n / 2 subdomains. ddist needs room for two integers for each, their number rounded up to a
 * power of two; it returns the first and last position of each subdomain that is not empty, and counts them in n. */
TESSOLV_API void smat_reordering_metis_ddist(const smat* A, perm* p, perm* ddist);

/* Cuts the cycles of a matching into pivots: their order, and their pivot bits. */
TESSOLV_API void smat_reordering_matching_sym2(const smat* A, const perm* matching, perm* p, bitvec* pivots);
/* Turns the structure of a symmetric A in pivot order into the graph of its pivots; cmap[node] is its first position.
 */
TESSOLV_API void compress_2x2_blocks(smat* A, const bitvec* pivots, perm* cmap);
/* Expands an ordering of that graph, which it inverts in place, to an ordering of the positions. */
TESSOLV_API perm* expand_cond_perm(const bitvec* pivots, const perm* cmap, perm* order);
/* Permutes the structure by p, compresses it, dissects it and expands the result. */
TESSOLV_API perm* condense_metis_perm(const smat* A, const bitvec* pivots, const perm* p);
/* Holds back an index whose diagonal is below 1e-6 until its partner in `cycles` comes. A is symmetric. The test is
 * absolute: it is made on A's values as they stand, in their units. */
TESSOLV_API void enforce_2x2_blocking_order(const smat* A, perm* p, const permcycle* cycles);
/* Moves the 1×1 pivots with a zero diagonal to the end, in reverse order. A is symmetric. */
TESSOLV_API void put_zero_1x1s_to_end(const smat* A, perm* p, const bitvec* pivots);

/* Returns 1. */
TESSOLV_API int smat_reordering_identity(const smat* A, perm* p);
/* For k equations at each node: all first equations, then all second ones, and so on, or in the given order. */
TESSOLV_API void smat_reordering_equations(const smat* A, perm* p, int k);
TESSOLV_API void smat_reordering_equations_expl(const smat* A, perm* p, int k, const int* order);

/* Pulls each index of a real A into the earliest block whose rows reach it through an entry above tol. *new_sizes
 * receives a new array of the resulting block sizes. */
TESSOLV_API void smat_reordering_block_coupling(const smat* A, int num_blocks, const int* sizes, int** new_sizes,
                                                double tol, perm* p);
/* The same for three blocks. With c(k) the sum of the magnitudes in the index's row and column within block k, it
 * moves to an earlier block b when its row or column there sums to more than t1 and
 * c(2) + 1 - t3·(c(0) - 1 + c(1) - 1) > t2. */
TESSOLV_API void smat_reordering_blocknorm_coupling(const smat* A, int num_blocks, const int* sizes, int** new_sizes,
                                                    double t1, double t2, double t3, perm* p);

/* Independent blocks of at most bs indices come first; returns the number of indices in them. */
TESSOLV_API int smat_reordering_block_indset(const smat* A, perm* p, int bs);
/* A greedy independent set comes first; returns the number of indices outside it. */
TESSOLV_API int smat_reordering_indset_greedy(const smat* A, perm* p);

/* Not provided. These three log an error and leave p alone. */
TESSOLV_API void smat_reordering_amd(const smat* A, perm* p);
TESSOLV_API void smat_reordering_rcm(const smat* A, perm* p);
TESSOLV_API void smat_reordering_mc13(const smat* A, perm* p);
/* These two log an error and end the process with status 1. */
TESSOLV_API void smat_reordering_metis_partinf(const smat* A, perm* p);
TESSOLV_API void smat_reordering_metis_partinf2(const smat* A, perm* p);
/* This one fails an assertion. */
TESSOLV_API void smat_reordering_indset_decreasing(const smat* A, perm* p);

TESSOLV_END_C

#endif
