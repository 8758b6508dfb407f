/* Bit vectors, priority queues, the cycles of a permutation, and index lists. The print routines write to standard
 * output. */
#ifndef TESSOLV_ITEX_CONTAINERS_H
#define TESSOLV_ITEX_CONTAINERS_H

#include "tessolv/itex/vec.h"

TESSOLV_BEGIN_C

typedef struct bitvec bitvec;
typedef struct prioq prioq;
typedef struct permcycle permcycle;
typedef struct jdxlist jdxlist;

TESSOLV_API bitvec* bitvec_new(unsigned size);                         /* all clear */
TESSOLV_API bitvec* bitvec_new_from(unsigned size, unsigned* storage); /* over the caller's words, which it keeps */
TESSOLV_API bitvec* bitvec_copy(const bitvec* src);
TESSOLV_API void bitvec_release(bitvec* bv);
TESSOLV_API void bitvec_copy_to(bitvec* dst, const bitvec* src);
TESSOLV_API void bitvec_clear(bitvec* bv);
TESSOLV_API void bitvec_invert(bitvec* bv);
TESSOLV_API void bitvec_set(bitvec* bv, unsigned i);
TESSOLV_API void bitvec_unset(bitvec* bv, unsigned i);
TESSOLV_API int bitvec_is_set(const bitvec* bv, unsigned i);
/* Both set the bits lo .. hi; the second returns how many of them were clear. */
TESSOLV_API void bitvec_set_range(bitvec* bv, unsigned lo, unsigned hi);
TESSOLV_API unsigned bitvec_add_range(bitvec* bv, unsigned lo, unsigned hi);
/* Clear the whole words that hold the bit, or the bits lo .. hi. */
TESSOLV_API void bitvec_unset_sloppily(bitvec* bv, unsigned i);
TESSOLV_API void bitvec_unset_range_sloppily(bitvec* bv, unsigned lo, unsigned hi);
/* The first clear bit from `start` on, or the size if there is none; a start past the end is returned as it is. */
TESSOLV_API unsigned bitvec_first_zero(const bitvec* bv, unsigned start);
TESSOLV_API int bitvec_is_zero(const bitvec* bv);
TESSOLV_API void bitvec_print(const bitvec* bv);

/* A queue of the elements 0 .. capacity - 1: empty, or with all n of them queued. */
TESSOLV_API prioq* prioq_new(unsigned capacity);
TESSOLV_API prioq* pq_new_from_array(const double* priorities, unsigned n);
TESSOLV_API void pq_free(prioq* pq);
TESSOLV_API void prioq_clear(prioq* pq);
/* e must not be queued. */
TESSOLV_API void prioq_insert(prioq* pq, int e, double priority);
/* Queues e or raises its priority, and returns 1; returns 0 if it is queued with at least this priority. */
TESSOLV_API int prioq_insert_replace_larger(prioq* pq, int e, double priority);
/* Raise or lower the priority of a queued element by 1. One below 0 must not be lowered. */
TESSOLV_API void pq_inc1(prioq* pq, int e);
TESSOLV_API void pq_dec1(prioq* pq, int e);
/* Restores the order after the caller raised the priority of the element at heap position pos. */
TESSOLV_API void pq_heap_shiftup(prioq* pq, int pos);
/* The element of the largest priority in a queue that is not empty. */
TESSOLV_API int pq_remove_max(prioq* pq);
TESSOLV_API int pq_get_max_index(const prioq* pq);
TESSOLV_API double pq_get_max_priority(const prioq* pq);
TESSOLV_API void pq_print(const prioq* pq);
/* Sorts a private copy of the values, and drops it: v is unchanged. */
TESSOLV_API void pq_heap_sort(const vec* v);

TESSOLV_API permcycle* permcycle_new(unsigned n); /* without cycles */
TESSOLV_API permcycle* permcycle_new_copy_from(unsigned n, unsigned ncycles, const int* elems, const int* start);
TESSOLV_API permcycle* permcycle_new_from(const perm* p); /* each cycle starts at its smallest member */
TESSOLV_API void permcycle_free(permcycle* pc);
TESSOLV_API perm* permcycle_to_new_perm(const permcycle* pc);
/* Cuts every cycle into pairs; one of odd length leaves its first member single. */
TESSOLV_API permcycle* permcycle_split_2(const permcycle* pc);
/* Marks the singles in mark_1x1 and maps the members of each pair to each other. Returns the number of cycles. */
TESSOLV_API int permcycle_map_2_cycles(const permcycle* pc, perm* map, bitvec* mark_1x1);
TESSOLV_API void permcycle_print(const permcycle* pc);
/* Logs how often each length occurs. */
TESSOLV_API void permcycle_print_hist(const permcycle* pc);

TESSOLV_API jdxlist* jdxlist_new(unsigned capacity);
TESSOLV_API void jdxlist_free(jdxlist* list);
TESSOLV_API int jdxlist_contains(const jdxlist* list, int item);
/* Moves the last item into the place of the first that equals `item`; 0 if there is none. */
TESSOLV_API int jdxlist_contains_remove(jdxlist* list, int item);
TESSOLV_API void jdxlist_print_as_int(const jdxlist* list);

TESSOLV_END_C

#endif
