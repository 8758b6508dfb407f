/* The preconditioner object, which is all that an iterative method sees of any class, and the registry of classes.
 *
 * An object is created, given parameters, set up, applied any number of times and freed. In every class
 *   - parameters are read by the set-up, and a second set-up replaces the first;
 *   - an application takes a NULL x, for which it makes a new vector, and x == b;
 *   - the object may be freed in any state.
 * An object keeps work vectors, so only one thread at a time may apply it. */
#ifndef TESSOLV_ITEX_PRECON_H
#define TESSOLV_ITEX_PRECON_H

#include "tessolv/itex/smat.h"

TESSOLV_BEGIN_C

/* The name `precon` alone belongs to the variable of IterativeItexScalar. */
typedef struct precon precon_t;

enum { ITEX_PRECON_NAME_SIZE = 32, ITEX_PRECON_PARAMETERS = 64, ITEX_PRECON_KINDS = 29 };

struct precon {
  char name[ITEX_PRECON_NAME_SIZE];
  vec* (*apply)(vec* x, precon_t* self, const vec* b);       /* x = inv(M) * b */
  vec* (*apply_trans)(vec* x, precon_t* self, const vec* b); /* x = inv(M') * b; NULL if the class has none */
  precon_t* (*create)(void);
  int (*setup)(precon_t* self, smat* A); /* 0 on failure; NULL if the class needs none */
  void (*free)(precon_t* self);
  void (*spare1)(void);
  void (*spare2)(void);
  smat* A; /* borrowed: the matrix of the last set-up, in the classes that keep it */
  void* M; /* owned: the class's own record */
  double dparam[ITEX_PRECON_PARAMETERS];
  int iparam[ITEX_PRECON_PARAMETERS]; /* also results: a factorization leaves its number of entries in iparam[7] */
  int is_complex;
};

typedef struct precon_kind {
  char name[ITEX_PRECON_NAME_SIZE];
  precon_t* (*create)(void);
} precon_kind;

/* Some classes select another by its index here. */
TESSOLV_DATA extern const precon_kind preconditioners[ITEX_PRECON_KINDS];

/* An object with its class's defaults, or NULL if the registry has no such name. Case is ignored. */
TESSOLV_API precon_t* precon_new_by_name(const char* name);
/* Returns 0 on failure, also for want of memory. Every class in the registry but DUMMY refuses a matrix that is only a
 * structure, with an error line and changing nothing; one without entries needs no values. */
TESSOLV_API int precon_setup(precon_t* self, smat* A);
/* A NULL object stands for the identity. precon_solve_trans aborts if the class has no apply_trans. */
TESSOLV_API vec* precon_solve(vec* x, precon_t* self, const vec* b);
TESSOLV_API vec* precon_solve_trans(vec* x, precon_t* self, const vec* b);
TESSOLV_API void precon_free(precon_t* self); /* ignores NULL */

/* Options that the incomplete factorizations share. */
enum itex_drop_style {
  ITEX_DROP_DIAG = 0,    /* relative to the pivot */
  ITEX_DROP_INVERSE = 1, /* relative to the pivot, and the less the more the inverse factor has grown */
  ITEX_DROP_INF_NORM = 2 /* relative to the largest magnitude in the column */
};
enum itex_max_fill_strat {
  ITEX_FILL_MAX_AVERAGE = 1, /* a column keeps at most fill_ratio times the average length of a row of A */
  ITEX_FILL_MAX_PER_COL = 2  /* ... times the length of its own row */
};
TESSOLV_DATA extern const char* const itex_drop_style_names[3];

TESSOLV_END_C

#endif
