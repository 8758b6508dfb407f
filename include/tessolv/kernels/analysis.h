/* Graphs, elimination trees and entry maps, for callers that do their own symbolic analysis.
 *
 * Every argument is passed by reference and every index counts from 1. A graph (xadj, adjncy) lists each edge under
 * both ends and has no loops. perm holds the node at each position and invp is its inverse. Trees are over positions:
 * a parent follows its children, and a root has parent 0. An argument without a name is not read and may be null.
 * A routine that runs out of memory ends the process. */
#ifndef TESSOLV_KERNELS_ANALYSIS_H
#define TESSOLV_KERNELS_ANALYSIS_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* ---- Graphs ---- */

/* The graph of B + B^T for the pattern B = (ia, ja), with ascending lists. */
TESSOLV_API void diafree_adj_tessolv_(const int* n, const int*, const int*, const int* ia, const int* ja, int* xadj,
                                      int* adjncy);

/* The graph of the entries right of the diagonal. A node lists the rows that hold it, then its own row as stored. */
TESSOLV_API void ladj_tessolv_(const int* n, const int*, const int*, const int* ia, const int* ja, const int*,
                               int* xadj, int* adjncy, int*);

/* Numbers the pieces that breadth-first searches along the stored rows find, each from the lowest node left.
 * component (n) receives the piece of each node and queue (n) the nodes as they were reached. count is the capacity of
 * sizes and seeds on entry, and the number of pieces on return. largest is the first piece of the greatest size, and
 * after_largest the place in queue that follows it. flag is 0, as every node is reached. */
TESSOLV_API void connected_sets_fc_(const int* n, const int* ia, const int* ja, int* component, int* queue, int* count,
                                    int* sizes, int* seeds, int* largest, int* largest_size, int* after_largest,
                                    int* longest_row, int* flag);

/* Searches from position `start` through the earlier positions, which it marks with `tag`, and lists in `reach` the
 * `count` later positions that it meets, which it marks with reach_tag. A position that already bears the mark it
 * would get is passed over. marks is indexed by position; queue is work of n. */
TESSOLV_API void reachp_tessolv_(const int* start, const int* xadj, const int* adjncy, const int* perm, const int* invp,
                                 int* marks, const int* tag, int* queue, const int* reach_tag, int* count, int* reach);

/* ---- Trees ---- */

/* The children of each node, ascending, from child_start (n + 1), and a breadth-first order of the forest that begins
 * with its `roots` roots, descending. */
TESSOLV_API void son_tessolv_(const int* n, const int* parent, int* child_start, int* children, int* order, int*,
                              int* roots);

/* Numbers a forest in postorder, and rewrites parent in the new numbers. fson and brother hold the first child and the
 * next sibling, or 0; the roots are the siblings that begin with `root`. */
TESSOLV_API void etst_tessolv_(const int* root, const int* fson, const int* brother, int* new_position, int* parent,
                               int*);

/* level (n) is 1 for a leaf and else 1 more than the highest child's; height is the largest level. */
TESSOLV_API void treeht_tessolv_(const int* n, const int* parent, int* height, int* level);

/* An order of the tree from the bottom up: the leaves, negated, then each parent as soon as its last child is listed.
 * waiting is work of nsuper. */
TESSOLV_API void sched_tessolv_(const int* nsuper, const int* sparent, int* pnlsch, int* waiting);

/* The elimination tree when node[j] is eliminated as number label[j]; parent is over the labels, which ascend along
 * every path. Only the npart (first, last) ranges of j in ddist and the j after the last of them take part.
 * node_label (n) receives the label of each node. */
TESSOLV_API void etee2_tessolv_(const int* n, const int* npart, const int*, const int* ddist, const int* xadj,
                                const int* adjncy, const int* node, const int* label, int* node_label, int* parent,
                                int*);

/* ---- Reorderings ---- */

/* Moves position k to new_position[k]: updates invp, and writes its inverse to perm. */
TESSOLV_API void invinv_tessolv_(const int* n, int* invp, const int* new_position, int* perm);

/* Rotates the elimination tree at position `node`, which adds no fill: its ancestors move to the end, those that its
 * subtree touches last. Updates perm and invp, but not parent. list and marks are work of n. */
TESSOLV_API void etrotn_tessolv_(const int* n, const int* xadj, const int* adjncy, int* perm, int* invp,
                                 const int* parent, const int* node, int* list, int* marks);

/* Rotates at the first position of the longest path, from its leaf up, where that lowers the tree, if there is one.
 * Updates perm and invp, but not parent. colcnt (n) receives the column counts of L in the order given. */
TESSOLV_API void petrot_tessolv_(const int* n, const int*, const int* xadj, const int* adjncy, int* perm, int* invp,
                                 const int* parent, int* colcnt);

/* Rotates for as long as that lowers the tree. Updates perm and invp, and writes their tree to parent. */
TESSOLV_API void genhtd_tessolv_(const int* n, const int*, const int* xadj, const int* adjncy, int* perm, int* invp,
                                 int* parent);

/* On entry the npart (first, last) pairs delimit groups in `list`. Rewrites list as the nodes of `order` sorted stably
 * by group, those of no group last, and the pairs to match; if their `length` has room, one more pair delimits those
 * last nodes. source (n) receives where each node of list stands in order. group is work of n. */
TESSOLV_API void prtee_tessolv_(const int* n, const int* npart, const int* length, int* pairs, int* list,
                                const int* order, int* source, int* group);

/* ---- Rows of keys with values ---- */

/* Sorts by ascending key. */
TESSOLV_API void keysort_tessolv_(const int* length, int* keys, int* values, int*, int*);

/* Merges a sorted run of `left` keys with the sorted run of `right` keys that follows it. Equal keys keep their order.
 */
TESSOLV_API void keymerge_(const int* left, const int* right, int* keys, int* values);

/* Sorts distinct keys in 1..n: by comparison if there are fewer than scan_from, and else through by_key and marks, both
 * work of n. clean is non-zero while marks is all 0; a row shorter than clean_below leaves it so. */
TESSOLV_API void ipermuted_row_tessolv_(const int* length, const int* n, const int* scan_from, int* clean,
                                        const int* clean_below, int* keys, int* values, int* by_key, int*, int* marks);

/* out lists 1..n by ascending key, equal keys in their order. For a permutation that is its inverse. */
TESSOLV_API void dcsort_tessolv_(const int* n, const int* keys, int* out);

/* Exchanges the values at (i, j) and (j, i) in a symmetric pattern with ascending rows. cursor is work of n. */
TESSOLV_API void transp_str_ia_tessolv_(const int* n, const int*, const int* ia, const int* ja, int* values,
                                        int* cursor);

/* ---- Maps indexed by the matrix's entries ----
 *
 * Supernode s has the columns from xsuper[s] and the ascending rows from lindx[xlindx[s]], its own columns first.
 * Column j of L starts at xlnz[j] and has one value for each row of its supernode. Row j of U starts at xunz[j] and has
 * one for each row below the diagonal block. map[k] is the place of entry k in one array that holds L and then U, or 0
 * if the structure has no such place. */

/* For an upper triangle. The place is negative if it holds the entry's mirror image. */
TESSOLV_API void invs_perm_tessolv_(const int* n, const int* ia, const int* ja, const int* invp, const int* nsuper,
                                    const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz, int* map);

/* For a matrix stored in full. */
TESSOLV_API void inv_perm_mod_tessolv_(const int* n, const int* ia, const int* ja, const int* invp, const int* nsuper,
                                       const int* xsuper, const int* xlindx, const int* lindx, const int* xlnz,
                                       const int* xunz, int* map);

/* For any matrix type. From type 11 up, row i of the matrix that is factorized is row match_perm[i]. luperm lists the
 * entries by the column of L or row of U that takes them, from xmap (n + 1). missing is 1 if an entry has no place,
 * and else 0. */
TESSOLV_API void inv_perm_tessolv_(const int* n, const int* type, const int* ia, const int* ja, const int* match_perm,
                                   const int* invp, const int* nsuper, const int* xsuper, const int* xlindx,
                                   const int* lindx, const int* xlnz, const int* xunz, int* map, int* xmap, int* luperm,
                                   int* missing);

/* Copies the complex entries a to their places in lnz; from type 11 up, times their real row and column factors. */
TESSOLV_API void c_scat_cmplx_(const int* n, const int* type, const int* ia, const int* ja, const double* a,
                               const int* map, const double* row_factor, const double* column_factor, double* lnz);

TESSOLV_END_C

#endif
