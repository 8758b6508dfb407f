/* A problem for the C programs that test the library from outside, big enough that a threaded build solves it on a
   team: the upper triangle of the 5-point Laplacian on a side × side grid, counted from 1, in ia (side² + 1 entries),
   ja and a (3·side² each), and in b the right-hand side whose solution is 1. */
#pragma once

static inline void grid_problem(int side, int* ia, int* ja, double* a, double* b) {
  int entries = 0;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const int i = row * side + column;
      ia[i] = entries + 1;
      ja[entries] = i + 1, a[entries++] = 4;
      if (column + 1 < side) ja[entries] = i + 2, a[entries++] = -1;
      if (row + 1 < side) ja[entries] = i + side + 1, a[entries++] = -1;
      b[i] = (column == 0) + (column + 1 == side) + (row == 0) + (row + 1 == side);
    }
  }
  ia[side * side] = entries + 1;
}
