/* Permutations: old index i moves to new index p[i]. The record also serves as a plain array of integers. */
#ifndef TESSOLV_ITEX_PERM_H
#define TESSOLV_ITEX_PERM_H

#include "tessolv/export.h"
#include "tessolv/records.h"

TESSOLV_BEGIN_C

typedef struct perm perm;

/* Records that own their entries; release them with perm_free, which ignores NULL. */
TESSOLV_API perm* perm_new(int n);
TESSOLV_API perm* perm_new_copy_from(int n, const int* array);
TESSOLV_API void perm_free(perm* p);
/* A wrapper over the caller's array; release it with free. */
TESSOLV_API perm* perm_new_from(int n, int* array);

TESSOLV_API perm* perm_copy(perm* dst, const perm* src);
TESSOLV_API perm* perm_copy_invert(perm* dst, const perm* src);
TESSOLV_API void perm_invert(perm* p);
/* p1[i] = p2[p1[i]]: first p1, then p2. */
TESSOLV_API void perm_permute(perm* p1, const perm* p2);
/* The permutation of the blocks of bs indices that pi moves whole. Aborts if it tears one. */
TESSOLV_API perm* perm_copy_condense(const perm* pi, int bs);

TESSOLV_API void perm_ident(perm* p);
TESSOLV_API perm* perm_set(perm* p, int value);
TESSOLV_API void perm_clear(perm* p);
TESSOLV_API void perm_mirror(perm* p); /* reverses the entries */

TESSOLV_API int perm_is_ident(const perm* p);
TESSOLV_API int perm_equal(const perm* p1, const perm* p2);
/* The smallest and the largest entry; INT_MAX and INT_MIN if there is none. */
TESSOLV_API void perm_range(const perm* p, int* min, int* max);
/* 1 for a permutation of 0 .. n - 1; otherwise 0, after error lines. */
TESSOLV_API int perm_is_consistent(const perm* p);
/* On standard output; of a long one only both ends. */
TESSOLV_API void perm_print(const perm* p);

TESSOLV_END_C

#endif
