/* Fill-reducing orderings and partitions of a graph.
 *
 * A graph has n vertices; the neighbours of vertex i are adjncy[xadj[i]] .. adjncy[xadj[i + 1] - 1]. Each edge is
 * listed under both ends and there are no loops. If *numflag is 1, the graph and the results count from 1, else from 0.
 * The graph is never written. The results are perm[new] = old and iperm[old] = new.
 *
 * options[0] = 0 selects the defaults, shown in brackets. Otherwise:
 *   options[1]  matching: 1 first fit, 2 heavy edge, [3] sorted heavy edge after a first fit, 4 sorted heavy edge
 *   options[2]  first separator: [1] from a grown edge bisection, 2 grown directly, 3 from a plain edge bisection
 *   options[3]  refinement: 1 two-sided, [2] one-sided, 3 two-sided then one-sided, 4 the reverse, 5 equal weights,
 *               15 neither refinement nor balancing
 *   options[4]  traces on standard output [0], a sum of 1 timers, 4 coarsening, 8 refinement, 16 first cuts, 32 moves
 *               and 128 separators. A traced ordering runs on one thread.
 *   options[5]  flags [1], a sum of 1 merge identical vertices and 2 order connected components separately
 *   options[6]  pruning [-1]: if positive, vertices of at least this many tenths of the mean degree are numbered last,
 *               and no vertices are merged
 *   options[7]  separator trials [1]
 * An unknown matching or first separator ends the process with a message.
 *
 * The library's own orderings use the default OpenMP team and give the same result on any team. They may be called
 * from several threads at once. A routine without `err` prints a message and aborts if it runs out of memory; the
 * message names the array that could not be had, and its size in bytes, where that is known. */
#ifndef TESSOLV_ORDERING_H
#define TESSOLV_ORDERING_H

#include "tessolv/export.h"

TESSOLV_BEGIN_C

/* Nested dissection that also returns independent subtrees. With P the least power of two not below *ndomains, ddist
 * has room for 2 P values and receives *npart <= P ascending pairs (first, last) of new positions; no edge joins two
 * of these ranges. *err is 0, or 1 if memory ran out. */
typedef void tessolv_subtree_ordering(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                      const int* options, int* perm, int* iperm, const int* ndomains, int* ddist,
                                      int* npart, int* err);

/* The solver's default ordering. */
TESSOLV_API tessolv_subtree_ordering METIS41TESSOLV_NodeND_tessolv, METIS41TESSOLV_NODEND_tessolv,
    METIS41TESSOLV_NODEND_TESSOLV, METIS41TESSOLV_NODEND_TESSOLV_, METIS41TESSOLV_NODEND_TESSOLV__,
    metis41tessolv_nodend_tessolv, metis41tessolv_nodend_tessolv_, metis41tessolv_nodend_tessolv__;

/* The ordering of iparam(28) = 1. It never prunes, does not bisect a graph of at most 200 vertices, and P <= 128. */
TESSOLV_API tessolv_subtree_ordering METIS_NodeND_tessolv, METIS_NODEND_tessolv, metis_nodend_tessolv,
    metis_nodend_tessolv_, metis_nodend_tessolv__;

/* METIS_NodeND_tessolv with more choices. Identical vertices are looked for only if options[8] is not 0. Subgraphs of
 * at most *leaf_size [200] vertices are ordered by minimum degree, or by reverse Cuthill-McKee if *leafmethod is 0.
 * A half may weigh *imbalance [1.1] times its share; 1.1 if components are ordered separately. */
typedef void tessolv_tuned_ordering(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                    const int* options, int* perm, int* iperm, const int* ndomains, int* ddist,
                                    int* npart, const int* leafmethod, const int* leaf_size, int* err,
                                    const float* imbalance);
TESSOLV_API tessolv_tuned_ordering METIS_NodeND_tessolv_ord, METIS_NODEND_tessolv_ord, metis_nodend_tessolv_ord,
    metis_nodend_tessolv_ord_, metis_nodend_tessolv_ord__;

/* The default ordering without subtrees, with the choices above. (The name METIS_NodeND belongs to METIS.) */
TESSOLV_API void METIS_NodeND_ord(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                  const int* options, int* perm, int* iperm, int leafmethod, int leaf_size,
                                  float imbalance);

/* The default ordering with the top of its separator tree. Node c has the children 2 c + 1 and 2 c + 2, and table has
 * room for 2^(levels + 1) - 1 nodes of four positions: the first of the lower half, of the upper half and of the
 * separator, and the last of the separator. They always count from 0, and are -1 for a node that was not split. */
typedef void tessolv_tree_ordering(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                   const int* options, int* perm, int* iperm, int* table, int levels);
TESSOLV_API tessolv_tree_ordering METIS41TESSOLV_NodeND_partinf2, METIS41TESSOLV_NODEND_PARTINF2,
    METIS41TESSOLV_NODEND_PARTINF2_, METIS41TESSOLV_NODEND_PARTINF2__, metis41tessolv_nodend_partinf2,
    metis41tessolv_nodend_partinf2_, metis41tessolv_nodend_partinf2__;

/* METIS_NodeND_tessolv if *selector is 1, else the default ordering, for a graph counted from 1 and five option words;
 * the other three are 1, 0, 1. Writes *ddist_length values of ddist, -1 where there is no range. Returns the error
 * word of the orderings above, and writes it to *err too unless err is NULL. */
TESSOLV_API int i8metis_(const int* n, const int* adjacency_length, const int* xadj, const int* adjncy,
                         const int* options, int* perm, int* iperm, const int* ndomains, const int* ddist_length,
                         int* ddist, int* npart, int* err, const int* selector);

/* The graph of the pattern of A + A', counted from 0, with ascending lists. The caller frees *xadj and *adjncy. */
TESSOLV_API void METIS41TESSOLV_MakeSymmetric(int n, const int* rowptr, const int* colind, int** xadj, int** adjncy);

/* The routines below call METIS, one call at a time, and leave rand() and the signal handlers as they were. */

/* Domain decomposition of the pattern of A + A', counted from 0, into *part_count parts: the interior of each part,
 * then the interface. ptr[p] is the first position of part p and ptr[*part_count] that of the interface.
 * *cut_weight is the number of edges between parts. */
TESSOLV_API void METIS41TESSOLV_ddecomp_(const int* n, const int* xadj, const int* adjncy, const int* part_count,
                                         int* perm, int* iperm, int* ptr, int* cut_weight);

/* The nested dissection of METIS, with the options above translated to their nearest counterparts. */
typedef void tessolv_plain_ordering(const int* n, const int* xadj, const int* adjncy, const int* numflag,
                                    const int* options, int* perm, int* iperm);
TESSOLV_API tessolv_plain_ordering METIS41TESSOLV_NodeND, METIS41TESSOLV_NODEND, metis41tessolv_nodend,
    metis41tessolv_nodend_, metis41tessolv_nodend__;

/* The k-way partition of METIS: part[i] is the part of vertex i, and *edgecut the weight of the edges between parts.
 * *wgtflag is a sum of 1 if adjwgt is given and 2 if vwgt is. Unless options[0] is 0, options[1] is the matching. */
typedef void tessolv_partitioning(const int* n, const int* xadj, const int* adjncy, const int* vwgt, const int* adjwgt,
                                  const int* wgtflag, const int* numflag, const int* nparts, const int* options,
                                  int* edgecut, int* part);
TESSOLV_API tessolv_partitioning METIS41TESSOLV_PartGraphKway, METIS41TESSOLV_PARTGRAPHKWAY,
    metis41tessolv_partgraphkway, metis41tessolv_partgraphkway_, metis41tessolv_partgraphkway__;

TESSOLV_END_C

#endif
