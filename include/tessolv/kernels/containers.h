/* Permutations, cycles, bit vectors, index lists and the priority queue of the solver's support routines.
 * A routine that makes a record returns NULL if memory runs out. Printing goes to standard output. */
#ifndef TESSOLV_KERNELS_CONTAINERS_H
#define TESSOLV_KERNELS_CONTAINERS_H

#include "tessolv/export.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

typedef struct perm AUXLTSLV_perm;
typedef struct permcycle AUXLTSLV_permcycle;
typedef struct bitvec AUXLTSLV_bitvec;
typedef struct jdxlist AUXLTSLV_jdxlist;
typedef struct prioq AUXLTSLV_prioq;

/* Permutations */
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_perm_new(unsigned n);              /* not initialised */
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_perm_new_from(unsigned n, int* p); /* over the caller's array: release with free */
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_perm_new_copy_from(unsigned n, const int* src);
TESSOLV_API void AUXLTSLV_perm_free(AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_perm_ident(AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_perm_set(AUXLTSLV_perm* p, int value);
TESSOLV_API void AUXLTSLV_perm_clear(AUXLTSLV_perm* p);
/* Both return dst, or a new record if dst is NULL. */
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_perm_copy(AUXLTSLV_perm* dst, const AUXLTSLV_perm* src);
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_perm_copy_invert(AUXLTSLV_perm* dst, const AUXLTSLV_perm* src);
TESSOLV_API void AUXLTSLV_perm_invert(AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_perm_permute(AUXLTSLV_perm* p1, const AUXLTSLV_perm* p2); /* p1[i] := p2[p1[i]] */
TESSOLV_API int AUXLTSLV_perm_equal(const AUXLTSLV_perm* perm1, const AUXLTSLV_perm* perm2);
TESSOLV_API void AUXLTSLV_perm_mirror(AUXLTSLV_perm* p); /* reverses the elements */
/* dst[p[i]] := src[i] */
TESSOLV_API void AUXLTSLV_vec_copy_permute_dstsrc(double* dst, const double* src, const AUXLTSLV_perm* p);
/* 1 for a permutation; else prints what is wrong and returns 0. */
TESSOLV_API int AUXLTSLV_perm_is_consistent(const AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_perm_print(const AUXLTSLV_perm* p);

/* Cycles */
TESSOLV_API AUXLTSLV_permcycle* AUXLTSLV_permcycle_new(unsigned n);
/* Each cycle begins with its smallest member, and they ascend by it. NULL also if p is no permutation. */
TESSOLV_API AUXLTSLV_permcycle* AUXLTSLV_permcycle_new_from(const AUXLTSLV_perm* p);
TESSOLV_API AUXLTSLV_permcycle* AUXLTSLV_permcycle_new_copy_from(unsigned n, unsigned ncycles, const int* elems,
                                                                 const int* start);
TESSOLV_API void AUXLTSLV_permcycle_free(AUXLTSLV_permcycle* pc);
TESSOLV_API AUXLTSLV_perm* AUXLTSLV_permcycle_to_new_perm(const AUXLTSLV_permcycle* pc);
/* The cycles cut into pairs; one of odd length leaves its first member single. */
TESSOLV_API AUXLTSLV_permcycle* AUXLTSLV_permcycle_split_2(const AUXLTSLV_permcycle* pc);
TESSOLV_API void AUXLTSLV_permcycle_print(const AUXLTSLV_permcycle* pc);
TESSOLV_API void AUXLTSLV_permcycle_print_hist(const AUXLTSLV_permcycle* pc); /* how often each length occurs */

/* Bit vectors */
TESSOLV_API AUXLTSLV_bitvec* AUXLTSLV_bitvec_new(unsigned size);
TESSOLV_API AUXLTSLV_bitvec* AUXLTSLV_bitvec_new_from(unsigned size, unsigned* words); /* over the caller's words */
TESSOLV_API void AUXLTSLV_bitvec_free(AUXLTSLV_bitvec* bv);
TESSOLV_API void AUXLTSLV_bitvec_clear(AUXLTSLV_bitvec* bv);
TESSOLV_API void AUXLTSLV_bitvec_invert(AUXLTSLV_bitvec* bv); /* whole words */
TESSOLV_API int AUXLTSLV_bitvec_is_set(const AUXLTSLV_bitvec* bv, unsigned bit);
TESSOLV_API void AUXLTSLV_bitvec_set(AUXLTSLV_bitvec* bv, unsigned bit);
TESSOLV_API void AUXLTSLV_bitvec_unset(AUXLTSLV_bitvec* bv, unsigned bit);
TESSOLV_API void AUXLTSLV_bitvec_unset_sloppily(AUXLTSLV_bitvec* bv, unsigned bit); /* and the rest of its word */
/* Bit i moves to p[i], in a new vector or in place. */
TESSOLV_API AUXLTSLV_bitvec* AUXLTSLV_bitvec_copy_permute(const AUXLTSLV_bitvec* src, const AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_bitvec_permute(AUXLTSLV_bitvec* bv, const AUXLTSLV_perm* p);
TESSOLV_API void AUXLTSLV_bitvec_print(const AUXLTSLV_bitvec* bv);

/* Index lists */
TESSOLV_API AUXLTSLV_jdxlist* AUXLTSLV_jdxlist_new(unsigned capacity);
TESSOLV_API void AUXLTSLV_jdxlist_free(AUXLTSLV_jdxlist* list);
TESSOLV_API int AUXLTSLV_jdxlist_contains(const AUXLTSLV_jdxlist* list, int key);
/* As the last, and the last item takes the place of the key. */
TESSOLV_API int AUXLTSLV_jdxlist_contains_remove(AUXLTSLV_jdxlist* list, int key);
TESSOLV_API void AUXLTSLV_jdxlist_print_as_int(const AUXLTSLV_jdxlist* list);

/* The priority queue. An element passes another only if its priority is strictly larger. */
TESSOLV_API AUXLTSLV_prioq* AUXLTSLV_prioq_new(unsigned capacity);
TESSOLV_API AUXLTSLV_prioq* AUXLTSLV_pq_new_from_array(const double* priorities, unsigned n); /* all n queued */
TESSOLV_API void AUXLTSLV_pq_free(AUXLTSLV_prioq* pq);
TESSOLV_API void AUXLTSLV_prioq_clear(AUXLTSLV_prioq* pq);
TESSOLV_API void AUXLTSLV_prioq_insert(AUXLTSLV_prioq* pq, int elem, double priority); /* elem is not queued */
/* Inserts elem or raises its priority, and returns 1; returns 0 if it is queued with at least this priority. */
TESSOLV_API int AUXLTSLV_prioq_insert_replace_larger(AUXLTSLV_prioq* pq, int elem, double priority);
/* After the caller raised the priority of the element at place k of the heap. */
TESSOLV_API void AUXLTSLV_pq_heap_shiftup(AUXLTSLV_prioq* pq, int k);
/* Change the priority of a queued element by 1. */
TESSOLV_API void AUXLTSLV_pq_inc1(AUXLTSLV_prioq* pq, int elem);
TESSOLV_API void AUXLTSLV_pq_dec1(AUXLTSLV_prioq* pq, int elem);
/* The queue must not be empty. */
TESSOLV_API int AUXLTSLV_pq_get_max_index(AUXLTSLV_prioq* pq);
TESSOLV_API double AUXLTSLV_pq_get_max_priority(AUXLTSLV_prioq* pq);
TESSOLV_API int AUXLTSLV_pq_remove_max(AUXLTSLV_prioq* pq);
TESSOLV_API void AUXLTSLV_pq_print(const AUXLTSLV_prioq* pq);

/* Sorts n integers, ascending. */
TESSOLV_API void AUXLTSLV_qsort_int(int* v, int n);

TESSOLV_END_C

#endif
