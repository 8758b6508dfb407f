/* A plugin host: it loads the library, solves on several threads and unloads it, again and again. The process must
   live, and must not gather threads from round to round. */
#include <dlfcn.h>
#include <stdio.h>

#include "grid.h"

enum { rounds = 10, threads = 4 };

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: unload LIBRARY\n"), 2;
  grid_problem();
  int first = 0;
  for (int round = 1; round <= rounds; ++round) {
    void* const library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return fprintf(stderr, "%s\n", dlerror()), 1;
    const int threaded = dlsym(library, "tessolv_exist_parallel_") != NULL;
    __typeof__(tessolvinit_)* const init = (__typeof__(tessolvinit_)*)dlsym(library, "tessolvinit_");
    __typeof__(tessolv_)* const solve = (__typeof__(tessolv_)*)dlsym(library, "tessolv_");
    if (!init || !solve) return fprintf(stderr, "the library lacks its routines\n"), 1;
    const char* const failure = solve_grid(init, solve, threads);
    if (failure) return fprintf(stderr, "round %d: %s\n", round, failure), 1;
    if (dlclose(library) != 0) return fprintf(stderr, "%s\n", dlerror()), 1;
    const int now = threads_of_this_process();
    if (round == 1) {
      first = now;
      if (threaded && first < 2) return fprintf(stderr, "the solve started no threads\n"), 1;
    } else if (now != first) {
      return fprintf(stderr, "%d threads after round %d, %d after the first\n", now, round, first), 1;
    }
  }
  printf("%d rounds, %d threads after each\n", rounds, first);
  return 0;
}
