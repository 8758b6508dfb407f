/* The seven-point Laplacian on a cube of side × side × side points. */
#ifndef TESSOLV_EXAMPLES_LAPLACIAN_H
#define TESSOLV_EXAMPLES_LAPLACIAN_H

/* The upper triangle, counted from 1, each row starting with its diagonal: side³ + 1 entries of ia, and at most 4·side³
 * of ja and a. */
static void assemble(int side, int* ia, int* ja, double* a) {
  const int n = side * side * side;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    ia[i] = k + 1;
    ja[k] = i + 1, a[k++] = 6;
    for (int step = 1; step < n; step *= side)
      if (i / step % side + 1 < side) ja[k] = i + step + 1, a[k++] = -1;
  }
  ia[n] = k + 1;
}

#endif
