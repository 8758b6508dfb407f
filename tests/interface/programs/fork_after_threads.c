/* A pool of worker processes made by fork: the parent solves on several threads, then forks children in turn, and
   each child solves on several threads too. Each must finish, and with the right answer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "grid.h"

enum { children = 3, threads = 4, patience = 120 /* seconds; an emulator is slow */ };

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
  grid_problem();
  const char* failure = solve_grid(tessolvinit_, tessolv_, threads);
  if (failure) return fprintf(stderr, "parent: %s\n", failure), 1;
  const int threaded = dlsym(RTLD_DEFAULT, "tessolv_exist_parallel_") != NULL, parents = threads_of_this_process();
  if (threaded && parents < 2) return fprintf(stderr, "the parent's solve started no threads\n"), 1;
  printf("the parent has %d threads\n", parents);
  static double parents_x[grid_n];
  memcpy(parents_x, grid_x, sizeof grid_x);

  for (int number = 1; number <= children; ++number) {
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return perror("fork"), 1;
    if (child == 0) {
      failure = solve_grid(tessolvinit_, tessolv_, threads);
      /* The library's threads shape no sum, so one thread gives the same bits. */
      if (!failure && threaded && memcmp(parents_x, grid_x, sizeof grid_x) != 0)
        failure = "x differs from the parent's";
      if (failure) fprintf(stderr, "child %d: %s\n", number, failure);
      _exit(failure != NULL);
    }
    if (!child_ended_well(child, number)) return 1;
  }
  printf("%d children solved\n", children);
  return 0;
}
