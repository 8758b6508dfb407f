/* A program as a user writes one, in C or C++: it reads and writes the library's public variables, and prints on both
 * streams. The library and the program must see one object for each variable, however the program is compiled. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tessolv.h>
#include <tessolv/kernels.h>
#if CALLER_ITERATIVE
#include <tessolv/itex.h>

#include "tridiagonal.h"
#endif

static int failures = 0;

static void expect(int holds, const char* what) {
  if (!holds) fprintf(stderr, "caller: %s\n", what), ++failures;
}

/* The list that METIS_GKfree frees ends at the library's &METIS_dummy: ours must be the same address. */
static void free_list_ends_at_our_dummy(void) {
  METIS_dummy = 7;
  int *first = METIS_idxmalloc(10, "first"), *second = METIS_idxmalloc(20, "second");
  METIS_GKfree(first, second, &METIS_dummy);
  expect(METIS_dummy == 7, "METIS_dummy changed");
}

#if CALLER_ITERATIVE
enum { N = 200 };
static int ia[N + 1], ja[2 * N];
static double a[2 * N], b[N], x[N];

/* tessolv_ leaves copies of its parameters and results of the iterative path in itexPars and itexInfo. */
static void records_of_the_iterative_path(void) {
  void* handle[64];
  int iparam[64], type = -2, n = N, one = 1, silent = 0, solve = 13, release = -1, error;
  itexInfo.iterations = -1;
  itexPars.maxiter = -1;
  tessolvinit_(handle, &type, iparam);
  iparam[38] = 10; /* rows below which no level is made */
  iparam[48] = 1;  /* the iterative path */
  tessolv_(handle, &one, &one, &type, &solve, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  expect(error == 0, "the iterative path failed");
  expect(fabs(x[0] - 1) < 1e-5 && fabs(x[N - 1] - 1) < 1e-5, "the iterative path gave a wrong x");
  expect(itexInfo.iterations > 0 && itexInfo.rel_residual < 1e-5, "itexInfo does not hold the solve");
  expect(itexPars.maxiter > 0 && itexPars.solver_type == ITEX_SQMR, "itexPars does not hold the parameters");
  tessolv_(handle, &one, &one, &type, &release, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
}

/* IterativeItexScalar keeps its preconditioner in `precon`, which the program may take away and give back. */
static void preconditioner_of_the_scalar_driver(void) {
  itexPars_t pars;
  itexInfo_t info;
  int expected = 0, perturbed, positive, negative, entries;
  InitItexPars(0, &pars);
  pars.precon_type = ITEX_DIAG;
  pars.verbosity = 0;
  IterativeItexScalar(0, &pars, N, 0, ia, ja, a, b, 12, 0, x, &info, &expected, &perturbed, &positive, &negative,
                      &entries);
  precon_t* const made = precon;
  expect(made != NULL && strcmp(made->name, "DIAG") == 0, "precon does not hold the preconditioner");
  precon = NULL; /* the next solve runs without it */
  memset(x, 0, sizeof x);
  IterativeItexScalar(0, &pars, N, 0, ia, ja, a, b, 33, 0, x, &info, &expected, &perturbed, &positive, &negative,
                      &entries);
  expect(precon == NULL && fabs(x[N / 2] - 1) < 1e-4, "the solve without a preconditioner went wrong");
  precon = made;
  IterativeItexScalar(0, &pars, N, 0, ia, ja, a, b, -1, 0, x, &info, &expected, &perturbed, &positive, &negative,
                      &entries);
  expect(precon == NULL, "the release did not clear precon");
}

static void class_tables(void) {
  const precon_kind* ilut = NULL;
  for (int k = 0; k < ITEX_PRECON_KINDS; ++k)
    if (strcmp(preconditioners[k].name, "ILUT") == 0) ilut = &preconditioners[k];
  expect(ilut != NULL && strcmp(ilut_class.name, "ILUT") == 0, "the class tables are not the library's");
  if (ilut) {
    precon_t* made = ilut->create();
    expect(made != NULL && made->apply == ilut_class.apply, "a made object does not have its class's slots");
    precon_free(made);
  }
  expect(strcmp(itex_drop_style_names[ITEX_DROP_INVERSE], "inverse-based") == 0, "the name tables are wrong");
}
#endif

int main(void) {
  free_list_ends_at_our_dummy();
#if CALLER_ITERATIVE
  tridiagonal_problem(N, ia, ja, a, b);
  records_of_the_iterative_path();
  preconditioner_of_the_scalar_driver();
  class_tables();
  printf("caller: %d steps on the iterative path\n", itexInfo.iterations);
#endif
  printf("caller: %s\n", failures ? "failed" : "passed");
  fflush(stdout);
  fprintf(stderr, "caller: done\n");
  return failures ? EXIT_FAILURE : EXIT_SUCCESS;
}
