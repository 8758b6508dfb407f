/* Tools of the nested dissection for callers who work on graphs of their own: graph records, checks, matchings and
 * small array routines. Everything counts from 0. The orderings themselves are in tessolv/ordering.h. */
#ifndef TESSOLV_KERNELS_DISSECTION_H
#define TESSOLV_KERNELS_DISSECTION_H

#include <stddef.h>

#include "tessolv/export.h"

TESSOLV_BEGIN_C

typedef struct NDGraph {
  int *gdata, *rdata; /* the blocks that the record owns: for the graph's arrays, and for a partition's */
  int nvtxs, nedges;  /* nedges counts each edge under both ends */
  int *xadj, *vwgt, *adjncy, *adjwgt; /* null weights are all 1 */
  int* wdegree;                       /* the weight of each vertex's edges */
  int* label;                         /* from malloc; the caller frees it */
  int* cmap;                          /* each vertex's number in coarser_graph */
  int* where;                         /* 0 or 1 for the halves, 2 for the separator */
  int ncon;                           /* weights for each vertex */
  float* nvwgt;                       /* if ncon > 1, those weights as fractions of their totals; owned */
  struct NDGraph *coarser_graph, *finer_graph;
} NDGraph;

typedef struct NDControl {
  int debug_bits; /* 1 runs the timers */
  int vwgt_limit; /* the most that a matched pair may weigh */
  /* Seconds: total, initial partition, matching, contraction, coarsening, uncoarsening, separator, refinement,
   * projection, splitting, and six spare. */
  double timers[16];
  double vfrac; /* the fraction of its vertices that a coarsening should keep */
} NDControl;

/* Graph records. */

TESSOLV_API void METIS_InitGraph(NDGraph* graph); /* null pointers, and counts of -1 */
TESSOLV_API NDGraph* METIS_CreateGraph(void);
TESSOLV_API void METIS_FreeGraph(NDGraph* graph); /* gdata, rdata, nvwgt and the record */

/* A record over the caller's arrays. wgtflag is a sum of 1 if adjwgt is given and 2 if vwgt is; missing weights become
 * arrays of 1. The k-way operations (op_kind 2 and 6) get no labels; op_kind 2 without weights is METIS_SetUpGraphKway,
 * which makes no weight arrays either. */
TESSOLV_API void METIS_SetUpGraph(NDGraph* graph, int op_kind, int n, int ncon, int* xadj, int* adjncy, int* vwgt,
                                  int* adjwgt, int wgtflag);
TESSOLV_API void METIS_SetUpGraphKway(NDGraph* graph, int n, int* xadj, int* adjncy);

/* Checks: at the first violation they print a line that starts with `label` on standard output, and abort. */

TESSOLV_API void TestGraph(const NDGraph* graph, const char* label);            /* xadj and adjncy are in range */
TESSOLV_API void TestCMap(const NDGraph* graph, int cnvtxs, const char* label); /* cmap is in range */
TESSOLV_API void TestPartition(const NDGraph* graph, const char* label);        /* no edge joins the halves */

/* Matchings. Each fills graph->cmap and hangs the contracted graph, for METIS_FreeGraph, on graph->coarser_graph.
 * Those with a result return 0, or -1 if memory ran out. */

/* First fit, without a weight limit. */
TESSOLV_API void METIS_Match_RM_NVW(NDControl* ctrl, NDGraph* graph);

/* First fit within each of *blocks runs of vertices, then across them. *blocks is halved, and the matching made again,
 * while more than vfrac of the vertices remain; and once more if over (vfrac + 0.5) / 2 remain in the end. */
TESSOLV_API int Match_RM_tessolv_parallel(NDControl* ctrl, NDGraph* graph, int* blocks);

/* Heavy edges, the vertices of least degree first. They print the numbers of pairs and of single vertices, and the
 * time taken. `blocks` is not read. */
TESSOLV_API int Match_SHEM_tessolv_parallel(NDControl* ctrl, NDGraph* graph, int* blocks);
TESSOLV_API int Match_SHEM_tessolv_parallel2(NDControl* ctrl, NDGraph* graph, int* blocks);

/* Numbering: subtract 1 from a graph, or add 1 to a graph and its order, in place. */

TESSOLV_API void METIS_Change2CNumbering(int n, int* xadj, int* adjncy);
TESSOLV_API void Change2CNumbering_tessolv(int n, int* xadj, int* adjncy);
TESSOLV_API void METIS_Change2FNumberingOrder(int n, int* xadj, int* adjncy, int* perm, int* iperm);
TESSOLV_API void Change2FNumberingOrder_tessolv(int n, int* xadj, int* adjncy, int* perm, int* iperm);

/* Memory. A request for nothing gives null; a failure ends the process through METIS_errexit, naming `message`. */

TESSOLV_API void* METIS_GKmalloc(size_t nbytes, const char* message);
TESSOLV_API int* METIS_idxmalloc(int n, const char* message);
TESSOLV_API float* METIS_fmalloc(int n, const char* message);
TESSOLV_API int* METIS_idxsmalloc(int n, int value, const char* message); /* filled with value */
TESSOLV_API int* METIS_idxsmalloc_parallel(int n, int value, const char* message);

/* Frees each pointer of a list that ends with &METIS_dummy. */
TESSOLV_API void METIS_GKfree(void* first, ...);
extern TESSOLV_DATA int METIS_dummy;

/* Prints "Error! " and at most 255 characters of the formatted message on standard output, and aborts. */
TESSOLV_API void METIS_errexit(const char* format, ...);

/* Estimates in ints for n vertices and m adjacency entries: of the graph itself, and of the graph and its dissection
 * when each coarsening keeps the fractions vfrac and efrac. estmem_graph does not read nthreads or compressed. */
TESSOLV_API long long estmem_level1(int n, int m, int compressed);
TESSOLV_API long long estmem_graph(int n, int m, int nthreads, double vfrac, double efrac, int compressed);

/* Arrays. A routine named _parallel has the result of the plain one. */

TESSOLV_API int* METIS_idxset(int n, int value, int* x); /* returns x */
TESSOLV_API int* METIS_idxset_parallel(int n, int value, int* x);
TESSOLV_API int METIS_idxamax(int n, const int* x); /* the index of the first largest; 0 if n < 1 */
TESSOLV_API int METIS_idxsum(int n, const int* x);
TESSOLV_API int METIS_idxsum_parallel(int n, const int* x, int chunks);
TESSOLV_API int METIS_idxsum_strd(int n, const int* x, int stride);
TESSOLV_API void METIS_saxpy(int n, float a, const float* x, int xstride, float* y, int ystride); /* y += a x */

/* perm becomes the vertices of tperm, stably sorted by their keys, which lie in 0 .. max. */
TESSOLV_API void METIS_BucketSortKeysInc(int n, int max, const int* keys, const int* tperm, int* perm);
TESSOLV_API void METIS_BucketSortKeysInc_ctrl(NDControl* ctrl, int n, int max, const int* keys, const int* tperm,
                                              int* perm);
TESSOLV_API void METIS_BucketSortKeysInc_ctrl_parallel(NDControl* ctrl, int n, int max, const int* keys,
                                                       const int* tperm, int* perm);

/* The orderings' stand-in for a shuffle: p becomes the identity if flag is 1, and is otherwise left alone. */
TESSOLV_API void METIS_RandomPermute(int n, int* p, int flag);
TESSOLV_API void RandomPermute_parallel(int n, int* p, int flag);

/* Seeds drand48 and rand, with 7654321 and 4321 if seed is -1. No routine of the library calls this one. */
TESSOLV_API void METIS_InitRandom(int seed);

/* Timers. */

TESSOLV_API void METIS_InitTimers(NDControl* ctrl);
TESSOLV_API void METIS_AddTimers(NDControl* ctrl, const NDControl* other);
TESSOLV_API void METIS_PrintTimers(const NDControl* ctrl);
TESSOLV_API double my_timer(void); /* wall-clock seconds from an arbitrary origin */

TESSOLV_END_C

#endif
