/* A program with globals of its own under the names of the library's constant tables, as another of its files might
 * define them. The library must go on reading its own: PCG and DIAG are found by name, and solve. (The asm labels give
 * these globals the library's names while their C names stay apart from the header's.) */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <tessolv/itex.h>

const char* own_methods[] __asm__("methods") = {"mine", "yours"};
const char* own_preconditioners[] __asm__("preconditioners") = {"none"};
const char* own_relax_names[] __asm__("relax_names") = {"relaxed"};
const char* own_smoothing_str[] __asm__("smoothing_str") = {"smooth"};
const char* own_coarsening_str[] __asm__("coarsening_str") = {"coarse"};
int own_diag_class[4] __asm__("diag_class") = {1, 2, 3, 4};

enum { N = 100 };

/* tridiag(-1, 3, -1) in general storage, counted from 0. */
static smat* tridiagonal(void) {
  smat* A = smat_new_nnz(N, N, 3 * N - 2, SMAT_GENERAL);
  for (int i = 0, k = 0; i < N; A->ia[++i] = k)
    for (int j = i - 1; j <= i + 1; ++j)
      if (j >= 0 && j < N) A->ja[k] = j, A->a[k++] = j == i ? 3 : -1;
  return A;
}

int main(void) {
  itex_debug_set_level(0);
  smat* A = tridiagonal();
  vec *b = vec_new(N), *x = vec_new_zero(N, 0);
  for (int i = 0; i < N; ++i) b->v[i] = i == 0 || i == N - 1 ? 2 : 1; /* so that x = 1 */

  precon_t* M = precon_new_by_name("DIAG");
  solver* method = solver_new("PCG");
  if (!M || !method || strcmp(method->method->name, "PCG") != 0)
    return puts("own tables: the library did not find PCG and DIAG by name"), 1;
  if (!precon_setup(M, A)) return puts("own tables: DIAG could not be set up"), 1;
  solver_set_precon(method, M);
  solver_set_epsilon(method, 1e-12);
  solver_solve(method, A, x, b);

  double error = 0;
  for (int i = 0; i < N; ++i) error = fmax(error, fabs(x->v[i] - 1));
  vec_release(x), vec_release(b);
  solver_free(method), precon_free(M), smat_free(A);
  if (!(error < 1e-8)) return printf("own tables: PCG with DIAG is %g off\n", error), 1;
  if (strcmp(own_methods[1], "yours") != 0 || own_diag_class[3] != 4) return puts("own tables: ours were written"), 1;
  puts("own tables: solved");
  return 0;
}
