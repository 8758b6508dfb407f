/* The iterative layer by itself: solves a five-point Laplacian with a method and a preconditioner chosen by name. Then
 * the same system through tessolv_'s iterative path, whose steps and residual the layer leaves in itexInfo.
 * usage: preconditioned [points along an edge] [method] [preconditioner] */
#include <stdio.h>
#include <stdlib.h>
#include <tessolv.h>
#include <tessolv/itex.h>

/* In general storage, counted from 0, with ascending rows. */
static smat* laplacian(int side) {
  const int n = side * side;
  smat* A = smat_new_nnz(n, n, 5 * n - 4 * side, SMAT_GENERAL);
  if (!A) abort();
  for (int i = 0, k = 0; i < n; A->ia[++i] = k) {
    const int columns[] = {i - side, i % side > 0 ? i - 1 : -1, i, (i + 1) % side > 0 ? i + 1 : -1, i + side};
    for (int c = 0; c < 5; ++c)
      if (columns[c] >= 0 && columns[c] < n) A->ja[k] = columns[c], A->a[k++] = columns[c] == i ? 4 : -1;
  }
  return A;
}

/* tessolv_ takes the upper triangle, counted from 1. Returns whether it solved. */
static int solve_on_the_path(const smat* A) {
  const int n = A->m;
  int *ia = malloc((n + 1) * sizeof *ia), *ja = malloc(A->ia[n] * sizeof *ja);
  double *a = malloc(A->ia[n] * sizeof *a), *b = malloc(n * sizeof *b), *x = malloc(n * sizeof *x);
  if (!ia || !ja || !a || !b || !x) abort();
  int entries = 0;
  for (int i = 0; i < n; ++i) {
    ia[i] = entries + 1;
    for (int k = A->ia[i]; k < A->ia[i + 1]; ++k)
      if (A->ja[k] >= i) ja[entries] = A->ja[k] + 1, a[entries++] = A->a[k];
    b[i] = 1;
  }
  ia[n] = entries + 1;

  void* handle[64];
  int iparam[64], type = 2, one = 1, silent = 0, phase = 13, error;
  tessolvinit_(handle, &type, iparam);
  iparam[2] = 0;  /* threads: all cores */
  iparam[48] = 1; /* the iterative path, with the settings with which docs/iterative.md suggests to start */
  iparam[39] = 4, iparam[40] = 1, iparam[41] = -2, iparam[43] = 50, iparam[46] = 1, iparam[44] = -2;
  tessolv_(handle, &one, &one, &type, &phase, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  printf("tessolv_'s iterative path: error %d, %d steps, relative residual %.1e\n", error, itexInfo.iterations,
         itexInfo.rel_residual);
  phase = -1; /* release */
  tessolv_(handle, &one, &one, &type, &phase, &n, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  free(ia), free(ja), free(a), free(b), free(x);
  return error == 0 && itexInfo.rel_residual < 1e-6;
}

int main(int argc, char** argv) {
  const int side = argc > 1 ? atoi(argv[1]) : 100;
  const char *method_name = argc > 2 ? argv[2] : "PCG", *class_name = argc > 3 ? argv[3] : "ICHOL";
  if (side < 2 || side > 10000) return fprintf(stderr, "usage: preconditioned [2..10000] [method] [class]\n"), 2;
  itex_debug_set_level(0); /* silent */

  smat* A = laplacian(side);
  vec *b = vec_new(A->m), *x = vec_new_zero(A->m, 0);
  precon_t* M = precon_new_by_name(class_name);
  solver* method = solver_new(method_name);
  if (!b || !x || !M || !method || !precon_setup(M, A))
    return fprintf(stderr, "no %s could be set up\n", class_name), 1;
  vec_set(b, 1);

  solver_set_precon(method, M);
  solver_set_epsilon(method, 1e-10);
  solver_set_maxiter(method, 1000);
  const int steps = solver_solve(method, A, x, b);

  vec* r = smat_calc_residual(NULL, A, x, b);
  const double residual = vec_euclid_norm(r) / vec_euclid_norm(b);
  printf("%s with %s: %d steps, relative residual %.1e\n", method->method->name, class_name, steps, residual);

  vec_release(r), vec_release(x), vec_release(b);
  solver_free(method);
  precon_free(M);
  const int solved = solve_on_the_path(A);
  smat_free(A);
  return residual < 1e-8 && solved ? EXIT_SUCCESS : EXIT_FAILURE;
}
