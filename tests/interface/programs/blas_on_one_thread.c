/* A serial build on an OpenMP BLAS, in a program whose setting for that runtime's team is 4: a solve, and in a build
   with the iterative layer one of its dense products, must leave BLAS on the calling thread, so that no thread starts,
   and must leave the setting as it was. The program has no OpenMP of its own, and finds the runtime's routines as the
   library does. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

#include "grid.h"

enum { setting = 4, order = 300 /* a product that BLAS shares out */ };

typedef void Product(char, char, int, int, int, double, const double*, int, const double*, int, double, double*, int);

static double left[order * order], right[order * order], product[order * order];

/* C := A·B with all entries of A and B 1, through the layer's wrapper. Says what went wrong, if anything. */
static const char* multiply(Product* dgemm) {
  for (int i = 0; i < order * order; ++i) left[i] = right[i] = 1;
  dgemm('N', 'N', order, order, order, 1, left, order, right, order, 0, product, order);
  for (int i = 0; i < order * order; ++i)
    if (product[i] != order) return "the product is wrong";
  return NULL;
}

int main(void) {
  int (*const get_setting)(void) = (int (*)(void))dlsym(RTLD_DEFAULT, "omp_get_max_threads");
  void (*const set_setting)(int) = (void (*)(int))dlsym(RTLD_DEFAULT, "omp_set_num_threads");
  if (!get_setting || !set_setting) return puts("BLAS brings no OpenMP runtime"), 0;
  set_setting(setting);
  const int before = threads_of_this_process();

  grid_problem();
  const char* failure = solve_grid(tessolvinit_, tessolv_, 1);
  Product* const dgemm = (Product*)dlsym(RTLD_DEFAULT, "c_dgemm");
  if (!failure && dgemm) failure = multiply(dgemm);
  if (failure) return fprintf(stderr, "%s\n", failure), 1;

  const int after = threads_of_this_process(), kept = get_setting();
  if (after != before) fprintf(stderr, "the process had %d thread(s), and has %d after the calls\n", before, after);
  if (kept != setting) fprintf(stderr, "the setting was %d, and is %d after the calls\n", setting, kept);
  if (after != before || kept != setting) return 1;
  printf("%d thread%s, setting %d%s\n", after, after == 1 ? "" : "s", kept, dgemm ? ", with a product" : "");
  return 0;
}
