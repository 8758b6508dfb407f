/* A pool of worker processes made by fork: the parent solves on several threads, then forks children in turn, and
   each child solves on several threads too. Each must finish, and with the right answer. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <tessolv.h>

#include "grid.h"

enum { side = 160, n = side * side, children = 3, threads = 4, patience = 120 /* seconds; an emulator is slow */ };
static int ia[n + 1], ja[3 * n];
static double a[3 * n], b[n], x[n];

static int threads_of_this_process(void) {
  DIR* tasks = opendir("/proc/self/task");
  int count = 0;
  if (!tasks) return -1;
  for (const struct dirent* task; (task = readdir(tasks));) count += task->d_name[0] != '.';
  closedir(tasks);
  return count;
}

/* Says what went wrong, if anything; 0 if the solution is right. */
static const char* solve(void) {
  void* handle[64];
  int iparam[64], type = 2, one = 1, silent = 0, phase = 13, size = n, error;
  tessolvinit_(handle, &type, iparam);
  iparam[2] = threads;
  tessolv_(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  if (error != 0) return "the solve failed";
  for (int i = 0; i < n; ++i)
    if (!(fabs(x[i] - 1) < 1e-10)) return "the solution is wrong";
  phase = -1;
  tessolv_(handle, &one, &one, &type, &phase, &size, a, ia, ja, NULL, &one, iparam, &silent, b, x, &error);
  return error == 0 ? NULL : "the release failed";
}

/* Waits for the child, but not for ever: a child that hangs is a failure, and is ended. */
static int child_ended_well(pid_t child, int number) {
  const struct timespec pause = {0, 10 * 1000 * 1000};
  int status;
  for (int waited = 0; waited < patience * 100; ++waited, nanosleep(&pause, NULL)) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
      fprintf(stderr, "child %d ended with status %#x\n", number, status);
      return 0;
    }
    if (ended < 0) return perror("waitpid"), 0;
  }
  fprintf(stderr, "child %d had not finished after %d s\n", number, patience);
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return 0;
}

int main(void) {
  grid_problem(side, ia, ja, a, b);
  const char* failure = solve();
  if (failure) return fprintf(stderr, "parent: %s\n", failure), 1;
  const int threaded = dlsym(RTLD_DEFAULT, "tessolv_exist_parallel_") != NULL, parents = threads_of_this_process();
  if (threaded && parents < 2) return fprintf(stderr, "the parent's solve started no threads\n"), 1;
  printf("the parent has %d threads\n", parents);

  for (int number = 1; number <= children; ++number) {
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return perror("fork"), 1;
    if (child == 0) {
      failure = solve();
      if (failure) fprintf(stderr, "child %d: %s\n", number, failure);
      _exit(failure != NULL);
    }
    if (!child_ended_well(child, number)) return 1;
  }
  printf("%d children solved\n", children);
  return 0;
}
