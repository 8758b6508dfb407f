/* A problem for the C programs that test the library from outside: the upper triangle of tridiag(-1, 3, -1) of order
   n, counted from 1, in ia (n + 1 entries), ja and a (2n each), and in b the right-hand side whose solution is 1. */
#pragma once

static inline void tridiagonal_problem(int n, int* ia, int* ja, double* a, double* b) {
  int entries = 0;
  for (int i = 0; i < n; ++i) {
    ia[i] = entries + 1;
    for (int j = i; j <= i + 1 && j < n; ++j, ++entries) {
      ja[entries] = j + 1;
      a[entries] = j == i ? 3 : -1;
    }
    b[i] = i == 0 || i == n - 1 ? 2 : 1;
  }
  ia[n] = entries + 1;
}
