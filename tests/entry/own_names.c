/* A program whose own functions have names of the library's. Neither may call the other's. (Its globals are tried by
 * tests/interface/programs/own_tables.c.) */
#include <math.h>
#include <stdio.h>

#include "tessolv.h"
#include "tridiagonal.h"

enum { N = 200 };

int calls_of_own_functions = 0;

int vec_new(void) { return ++calls_of_own_functions; }
int precon_free(void) { return ++calls_of_own_functions; }

int main(void) {
  static int ia[N + 1], ja[2 * N];
  static double a[2 * N], b[N], x[N];
  void* handle[64];
  int iparam[64], type = -2, n = N, one = 1, silent = 0, solve = 13, release = -1, error;

  tridiagonal_problem(N, ia, ja, a, b);

  tessolvinit_(handle, &type, iparam);
  iparam[38] = 10; /* rows below which no level is made */
  iparam[48] = 1;  /* the iterative path */
  tessolv_(handle, &one, &one, &type, &solve, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  int failed = error != 0;
  for (int i = 0; i < N; ++i) failed |= !(fabs(x[i] - 1) < 1e-5);
  tessolv_(handle, &one, &one, &type, &release, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  if (failed || error != 0) return puts("not solved"), 1;
  if (calls_of_own_functions != 0) return puts("the library called our functions"), 1;
  return 0;
}
