#include <math.h>
#include <stdio.h>
#include <tessolv.h>

int main(void) {
  /* 4 1 0     The upper triangle of a symmetric matrix,
     1 5 2     by rows and counted from 1.
     0 2 6 */
  const int n = 3, ia[] = {1, 3, 5, 6}, ja[] = {1, 2, 2, 3, 3};
  const double a[] = {4, 1, 5, 2, 6};
  double b[] = {6, 17, 22}, x[3] = {0};

  const int type = 2 /* positive definite */, one = 1, silent = 0;
  void* handle[64];
  int iparam[64], error, phase;
  tessolvinit_(handle, &type, iparam);
  iparam[2] = 0; /* threads: all cores */

  phase = 13; /* analyse, factorize and solve */
  tessolv_(handle, &one, &one, &type, &phase, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  printf("error %d, x = %g %g %g\n", error, x[0], x[1], x[2]);

  phase = -1; /* release */
  tessolv_(handle, &one, &one, &type, &phase, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  return !(fabs(x[0] - 1) + fabs(x[1] - 2) + fabs(x[2] - 3) < 1e-12);
}
