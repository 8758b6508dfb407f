// The names under which Fortran compilers look for the orderings. Each forwards its arguments unchanged.
#include "tessolv/ordering.h"

// The seven parameters with which the ordering entries begin. Names and order must agree with
// ORDER_ARGUMENTS, which passes them on by name.
#define ORDER_PARAMETERS \
  const int *n, const int *xadj, const int *adjncy, const int *numflag, const int *options, int *perm, int *iperm
#define ORDER_ARGUMENTS n, xadj, adjncy, numflag, options, perm, iperm

// A name as it is, and with one and with two underscores.
#define THREE_SPELLINGS(define, name) define(name) define(name##_) define(name##__)

// Takes the entry as a second parameter, because the default and the threaded orderings have the
// same signature.
#define SUBTREE_ORDERING(name, entry)                                                  \
  void name(ORDER_PARAMETERS, const int* ndomains, int* ddist, int* npart, int* err) { \
    entry(ORDER_ARGUMENTS, ndomains, ddist, npart, err);                               \
  }
// THREE_SPELLINGS hands its macro a name and nothing else, so the entry has to be bound here.
#define DEFAULT_ORDERING(name) SUBTREE_ORDERING(name, METIS41TESSOLV_NodeND_tessolv)
#define THREADED_ORDERING(name) SUBTREE_ORDERING(name, METIS_NodeND_tessolv)

// Here err stands between leaf_size and imbalance, not at the end; the order is that of
// METIS_NodeND_tessolv_ord.
#define TUNED_ORDERING(name)                                                                                  \
  void name(ORDER_PARAMETERS, const int* ndomains, int* ddist, int* npart, const int* leafmethod,             \
            const int* leaf_size, int* err, const float* imbalance) {                                         \
    METIS_NodeND_tessolv_ord(ORDER_ARGUMENTS, ndomains, ddist, npart, leafmethod, leaf_size, err, imbalance); \
  }

// levels is passed by value, unlike the scalars among the shared parameters.
#define TREE_ORDERING(name)                                         \
  void name(ORDER_PARAMETERS, int* table, int levels) {             \
    METIS41TESSOLV_NodeND_partinf2(ORDER_ARGUMENTS, table, levels); \
  }

#define PLAIN_ORDERING(name) \
  void name(ORDER_PARAMETERS) { METIS41TESSOLV_NodeND(ORDER_ARGUMENTS); }

// Shares no parameter list with the orderings: the weights come before numflag, and there is no
// permutation.
#define PARTITIONING(name)                                                                                            \
  void name(const int* n, const int* xadj, const int* adjncy, const int* vwgt, const int* adjwgt, const int* wgtflag, \
            const int* numflag, const int* nparts, const int* options, int* edgecut, int* part) {                     \
    METIS41TESSOLV_PartGraphKway(n, xadj, adjncy, vwgt, adjwgt, wgtflag, numflag, nparts, options, edgecut, part);    \
  }

// Defines three functions: metis41tessolv_nodend_tessolv and the same name ending in _ and in __.
// Spellings in mixed case are defined singly, without underscores.
THREE_SPELLINGS(DEFAULT_ORDERING, metis41tessolv_nodend_tessolv)
THREE_SPELLINGS(DEFAULT_ORDERING, METIS41TESSOLV_NODEND_TESSOLV)
DEFAULT_ORDERING(METIS41TESSOLV_NODEND_tessolv)

THREE_SPELLINGS(THREADED_ORDERING, metis_nodend_tessolv)
THREADED_ORDERING(METIS_NODEND_tessolv)

THREE_SPELLINGS(TUNED_ORDERING, metis_nodend_tessolv_ord)
TUNED_ORDERING(METIS_NODEND_tessolv_ord)

THREE_SPELLINGS(TREE_ORDERING, metis41tessolv_nodend_partinf2)
THREE_SPELLINGS(TREE_ORDERING, METIS41TESSOLV_NODEND_PARTINF2)

THREE_SPELLINGS(PLAIN_ORDERING, metis41tessolv_nodend)
PLAIN_ORDERING(METIS41TESSOLV_NODEND)

THREE_SPELLINGS(PARTITIONING, metis41tessolv_partgraphkway)
PARTITIONING(METIS41TESSOLV_PARTGRAPHKWAY)
