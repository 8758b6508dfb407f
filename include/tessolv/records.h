/* The small records that the solver's support routines and the iterative layer have in common.
 * Indices count from 0. A record and the arrays that it owns come from malloc. */
#ifndef TESSOLV_RECORDS_H
#define TESSOLV_RECORDS_H

/* A permutation, which takes i to p[i], or any other array of n integers. */
struct perm {
  unsigned n;
  int* p;
};

/* A set of indices below `size`: i is bit (i & 31) of word (i >> 5). Size 0 is the empty set. */
struct bitvec {
  unsigned size;
  unsigned nwords;
  unsigned owns_words; /* 1 if the words are freed with the record */
  unsigned* words;
};

/* A binary max-heap over the elements 0 .. elems_prealloc - 1. */
struct prioq {
  int* oind;            /* the element at each place of the heap */
  double* prio;         /* the priority of each element */
  struct perm* invperm; /* the place of each element, or -1 if it is not queued */
  unsigned elems_prealloc;
  unsigned owns_arrays; /* 1 if oind and prio are freed with the record */
  unsigned size;        /* the number of elements queued */
};

/* The cycles of a permutation of n: cycle c is elems[start[c]] .. elems[start[c + 1] - 1]. */
struct permcycle {
  unsigned n;
  unsigned ncycles;
  int* elems; /* n */
  int* start; /* n + 1 */
};

/* Integers in no particular order. Append by writing items[count++], within the capacity. */
struct jdxlist {
  unsigned capacity;
  int count;
  int* items;
};

#endif
