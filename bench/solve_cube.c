/* One process of a batch: phase 13 of type 2 on the seven-point Laplacian of a 30³ grid, on one thread, through the
 * shared library of this configuration, as a program that runs one solve per core would call it. Prints the seconds
 * that the call took. */
#include <stdio.h>
#include <stdlib.h>
#include <tessolv.h>
#include <time.h>

#include "laplacian.h"

enum { side = 30, n = side * side * side };
static int ia[n + 1], ja[4 * n];
static double a[4 * n], b[n], x[n];

static double seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

int main(void) {
  assemble(side, ia, ja, a);
  for (int i = 0; i < n; ++i) b[i] = 1;
  const int type = 2, one = 1, silent = 0, size = n;
  void* handle[64];
  int iparam[64], error, phase = 13;
  tessolvinit_(handle, &type, iparam);
  iparam[2] = 1; /* iparam(3) */

  const double start = seconds();
  tessolv_(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  const double taken = seconds() - start;
  if (error != 0) return fprintf(stderr, "solve_cube: error %d\n", error), EXIT_FAILURE;

  phase = -1;
  tessolv_(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  printf("%.6f\n", taken);
  return error == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
