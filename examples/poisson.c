/* Solves Poisson's equation on a cube with the direct solver, and prints the statistics and the residual.
 * usage: poisson [points along an edge] */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <tessolv.h>

#include "laplacian.h"

/* The largest entry of b - A·x. Overwrites b. */
static double residual(int n, const int* ia, const int* ja, const double* a, const double* x, double* b) {
  /* One pass is enough: the rows before i have already subtracted their share from b[i] through
     the mirrored update, so b[i] is final once row i is done. */
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    for (int k = ia[i] - 1; k < ia[i + 1] - 1; ++k) {
      const int j = ja[k] - 1;
      b[i] -= a[k] * x[j];
      /* A stored off-diagonal entry stands for two of the matrix, while the diagonal must count
         once. */
      if (j != i) b[j] -= a[k] * x[i];
    }
    if (!(fabs(b[i]) <= largest)) largest = fabs(b[i]);
  }
  return largest;
}

int main(int argc, char** argv) {
  const int side = argc > 1 ? atoi(argv[1]) : 40;
  /* At 500 there are 125,000,000 unknowns, and 4·n is 500,000,000, which still fits an int. Text
     that is no number gives 0 and is refused. */
  if (side < 2 || side > 500) return fprintf(stderr, "usage: poisson [2..500]\n"), 2;
  const int n = side * side * side;
  int *ia = malloc(sizeof(int) * (n + 1)), *ja = malloc(sizeof(int) * 4 * n);
  /* x starts at zero because the residual is computed even if the solve fails. */
  double *a = malloc(sizeof(double) * 4 * n), *b = malloc(sizeof(double) * n), *x = calloc(n, sizeof(double));
  if (!ia || !ja || !a || !b || !x) abort();
  assemble(side, ia, ja, a);
  for (int i = 0; i < n; ++i) b[i] = 1;

  const int positive_definite = 2, one = 1, messages = 1, solve = 13, release = -1;
  void* handle[64];
  int iparam[64], error, release_error;
  tessolvinit_(handle, &positive_definite, iparam);
  iparam[2] = 0; /* iparam(3): all cores */

  tessolv_(handle, &one, &one, &positive_definite, &solve, &n, a, ia, ja, NULL, &one, iparam, &messages, b, x, &error);
  /* A separate error variable keeps the result of the solve for the report and the exit status. */
  tessolv_(handle, &one, &one, &positive_definite, &release, &n, a, ia, ja, NULL, &one, iparam, &messages, b, x,
           &release_error);

  const double largest = residual(n, ia, ja, a, x, b);
  printf("\n%d unknowns: error %d, residual %.1e\n", n, error, largest);
  free(ia), free(ja), free(a), free(b), free(x);
  return error == 0 && largest < 1e-9 ? EXIT_SUCCESS : EXIT_FAILURE;
}
