/* A plugin host: it loads the library, solves on several threads and unloads it, again and again. The process must
   live, and must not gather threads from round to round. */
#include <dirent.h>
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>

#include "grid.h"

enum { side = 160, n = side * side, rounds = 10, threads = 4 };
static int ia[n + 1], ja[3 * n];
static double a[3 * n], b[n], x[n];

typedef void Init(void*, const int*, int*);
typedef void Solve(void*, const int*, const int*, const int*, const int*, const int*, const void*, const int*,
                   const int*, int*, const int*, int*, const int*, void*, void*, int*);

static int threads_of_this_process(void) {
  DIR* tasks = opendir("/proc/self/task");
  int count = 0;
  if (!tasks) return -1;
  for (const struct dirent* task; (task = readdir(tasks));) count += task->d_name[0] != '.';
  closedir(tasks);
  return count;
}

/* Says what went wrong, if anything; 0 if the solution is right. */
static const char* solve(void* library) {
  Init* const init = (Init*)dlsym(library, "tessolvinit_");
  Solve* const tessolv = (Solve*)dlsym(library, "tessolv_");
  if (!init || !tessolv) return "the library lacks its routines";
  void* handle[64];
  int iparam[64], type = 2, one = 1, silent = 0, phase = 13, size = n, error;
  init(handle, &type, iparam);
  iparam[2] = threads;
  tessolv(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  if (error != 0) return "the solve failed";
  for (int i = 0; i < n; ++i)
    if (!(fabs(x[i] - 1) < 1e-10)) return "the solution is wrong";
  phase = -1;
  tessolv(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  return error == 0 ? NULL : "the release failed";
}

int main(int argc, char** argv) {
  if (argc != 2) return fprintf(stderr, "usage: unload LIBRARY\n"), 2;
  grid_problem(side, ia, ja, a, b);
  int first = 0;
  for (int round = 1; round <= rounds; ++round) {
    void* const library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return fprintf(stderr, "%s\n", dlerror()), 1;
    const int threaded = dlsym(library, "tessolv_exist_parallel_") != NULL;
    const char* const failure = solve(library);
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
