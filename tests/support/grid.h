/* A problem for the C programs that test the library from outside, big enough that a threaded build solves it on a
   team: the upper triangle of the 5-point Laplacian on a side × side grid, counted from 1, and the right-hand side
   whose solution is 1. Also what those programs ask of the process: its thread count, and a solve by given entry
   points, which a program that loads the library itself finds with dlsym. */
#pragma once

#include <dirent.h>
#include <math.h>
#include <stddef.h>
#include <tessolv.h>

enum { grid_side = 160, grid_n = grid_side * grid_side };
static int grid_ia[grid_n + 1], grid_ja[3 * grid_n];
static double grid_a[3 * grid_n], grid_b[grid_n], grid_x[grid_n];

static inline void grid_problem(void) {
  int entries = 0;
  for (int row = 0; row < grid_side; ++row) {
    for (int column = 0; column < grid_side; ++column) {
      const int i = row * grid_side + column;
      grid_ia[i] = entries + 1;
      grid_ja[entries] = i + 1, grid_a[entries++] = 4;
      if (column + 1 < grid_side) grid_ja[entries] = i + 2, grid_a[entries++] = -1;
      if (row + 1 < grid_side) grid_ja[entries] = i + grid_side + 1, grid_a[entries++] = -1;
      grid_b[i] = (column == 0) + (column + 1 == grid_side) + (row == 0) + (row + 1 == grid_side);
    }
  }
  grid_ia[grid_n] = entries + 1;
}

static inline int threads_of_this_process(void) {
  DIR* tasks = opendir("/proc/self/task");
  int count = 0;
  if (!tasks) return -1;
  for (const struct dirent* task; (task = readdir(tasks));) count += task->d_name[0] != '.';
  closedir(tasks);
  return count;
}

/* Solves the grid problem on `threads` threads into grid_x. Says what went wrong, if anything; NULL if x is right. */
static inline const char* solve_grid(__typeof__(tessolvinit_)* init, __typeof__(tessolv_)* solve, int threads) {
  void* handle[64];
  int iparam[64], type = 2, one = 1, silent = 0, phase = 13, size = grid_n, error;
  init(handle, &type, iparam);
  iparam[2] = threads;
  solve(handle, &one, &one, &type, &phase, &size, grid_a, grid_ia, grid_ja, NULL, &one, iparam, &silent, grid_b, grid_x,
        &error);
  if (error != 0) return "the solve failed";
  for (int i = 0; i < grid_n; ++i)
    if (!(fabs(grid_x[i] - 1) < 1e-10)) return "the solution is wrong";
  phase = -1;
  solve(handle, &one, &one, &type, &phase, &size, grid_a, grid_ia, grid_ja, NULL, &one, iparam, &silent, grid_b, grid_x,
        &error);
  return error == 0 ? NULL : "the release failed";
}
