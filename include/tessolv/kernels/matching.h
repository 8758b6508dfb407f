/* Weighted matchings, scalings and orderings with 2x2 pivots, on the matrix of sparse_matrix.h. Indices count from 0.
 */
#ifndef TESSOLV_KERNELS_MATCHING_H
#define TESSOLV_KERNELS_MATCHING_H

#include "tessolv/export.h"
#include "tessolv/kernels/sparse_matrix.h"

TESSOLV_BEGIN_C

/* The order of the trailing zero block of a saddle-point matrix, or 0. The last row is not examined. The block starts
 * at the first row whose only entry from the diagonal on is at most 1e-8 times the largest magnitude off the diagonal
 * in its row of the whole matrix (with sym, that includes its column above the diagonal), or, in a row with nothing off
 * the diagonal, 1e-8 times the matrix's unit size: a power of two near the geometric mean of its entries. So the guess
 * is the same for 2^k·A. */
TESSOLV_API int AUXLTSLV_smat_guess_constraint_size(const AUXLTSLV_smat* A);

/* A new matrix with the logarithms of the moduli, in both triangles and without the zeros. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_smat_copy_log_to_full(const AUXLTSLV_smat* B);

/* The matching of largest weight: match receives the row of each column, or -1; a square one is completed to a
 * permutation. The duals have u[i] + v[j] >= w(i, j), with equality where matched. If use_v, v holds those to start
 * from. */
TESSOLV_API void AUXLTSLV_smat_maxmatching(const AUXLTSLV_smat* W, AUXLTSLV_perm* match, double* u, double* v,
                                           int use_v);

/* The same for the largest product of moduli. On return u and v are the logarithms of the row and column factors that
 * make the matched moduli 1 and no other larger; all are 0 if they would overflow. */
TESSOLV_API void AUXLTSLV_smat_unsym_reordering_mps(const AUXLTSLV_smat* B, AUXLTSLV_perm* match, double* u, double* v,
                                                    int use_v);

/* Scale column `start` of an m x n coupling matrix B by 1 / sqrt(alpha), and pass the change on through the matched
 * entries to wherever a scaled modulus then exceeds 1. r and c are the row and column factors; the pairing joins
 * column j with n + i for row i. The first reads the transpose BT, the second only B. */
TESSOLV_API void adapt_symscaling_smaller(int m, int n, int start, double alpha, double* r, double* c,
                                          const AUXLTSLV_perm* pairing, const AUXLTSLV_smat* BT);
TESSOLV_API void AUXLTSLV_adapt_symscaling_greater(int m, int n, int start, double alpha, double* r, double* c,
                                                   const AUXLTSLV_perm* pairing, const AUXLTSLV_smat* BT,
                                                   const AUXLTSLV_smat* B);

/* Factors d that bring the largest modulus of each row of a symmetric matrix to 1. Every diagonal must be stored. */
TESSOLV_API void AUXLTSLV_smat_equilibrate_ts(const AUXLTSLV_smat* A, double* d);

/* The graph of A plus its transpose, with ascending lists. An array that is NULL is allocated, for the caller to free.
 */
TESSOLV_API void AUXLTSLV_smat_build_adjacency(const AUXLTSLV_smat* A, int** xadj, int** adjncy);

/* Fill-reducing orderings of that graph: p receives the position of each vertex. They return 1, or 0 on failure.
 * The last also writes the first and last position of each subdomain to ddist, and their number of ints to ddist->n;
 * use_copy_b = 1 selects METIS_NodeND_tessolv. Up to 8 vertices keep their order, with ddist = 0, m - 1, m, m and n
 * = 1. */
TESSOLV_API int AUXLTSLV_smat_reordering_gepmmd(const AUXLTSLV_smat* A, AUXLTSLV_perm* p);
TESSOLV_API int AUXLTSLV_smat_reordering_gepcmd(const AUXLTSLV_smat* A, AUXLTSLV_perm* p, int part_count);
TESSOLV_API int AUXLTSLV_smat_reordering_metis_ddist(const AUXLTSLV_smat* A, AUXLTSLV_perm* p, int ndomains,
                                                     AUXLTSLV_perm* ddist, int use_copy_b);

/* Turns a matching of a symmetric matrix, given by its upper triangle, into a fill-reducing order in which the halves
 * of each 2x2 pivot are neighbours. A pair both of whose diagonal entries exceed 1e-8 times the largest magnitude off
 * the diagonal in their rows becomes two 1x1 pivots. Returns 1, or 0 on failure.
 *   selector  0 minimum degree, 1 constrained minimum degree, 2 nested dissection
 *   order     in: the matching; out: the variable at each position
 *   pivots    out: the positions that hold a 1x1 pivot
 *   ddist     out: the first and last position of each of *npart_out subdomains; at least four ints */
TESSOLV_API int AUXLTSLV_mps_sym_tessolv(int n, const int* ia, const int* ja, const double* a, int selector,
                                         const int* npart_in, int* order, AUXLTSLV_bitvec* pivots, int* npart_out,
                                         int* ddist, const int* use_copy_b);

/* The alternative that orders the whole graph first and joins pairs afterwards. Prints two lines on the cycles. */
TESSOLV_API int AUXLTSLV_mps_sym_2(int n, const int* ia, const int* ja, const double* a, int selector,
                                   const int* npart_in, int* order, int* npart_out, int* ddist, const int* use_copy_b);

/* Moves each member of a pair whose diagonal is below 1e-4 to its later partner. `positions` is by variable. The test
 * is absolute: it is made on the caller's values as they stand, in their units. */
TESSOLV_API void AUXLTSLV_enforce_2x2_blocking_order(const AUXLTSLV_smat* A, AUXLTSLV_perm* positions,
                                                     const AUXLTSLV_permcycle* pieces);

/* A new pattern in which each 2x2 pivot of AUXLTSLV_mps_sym_tessolv is full and its rows have the same columns.
 * map_o2f receives the place in it of each entry of A. Sets every bit of pivots. */
TESSOLV_API AUXLTSLV_smat* AUXLTSLV_build_padded_2x2_mat(const AUXLTSLV_smat* A, const AUXLTSLV_perm* order,
                                                         AUXLTSLV_bitvec* pivots, AUXLTSLV_perm* map_o2f);

TESSOLV_END_C

#endif
