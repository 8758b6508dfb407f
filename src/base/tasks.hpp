// Recursive work on a team: tasks that start further tasks, as OpenMP tasks of one region.
#pragma once

#include <utility>

#include "base/team.hpp"

namespace tessolv {

class TaskTeam {
 public:
  // Runs root(team) on a team of at most `threads`, and returns when every task has ended. After an exception no
  // further task begins, and the first one is thrown from here.
  template <class Root>
  static void run(int threads, Root&& root) {
    TaskTeam team;
    run_team(threads, [&](int thread, int arrived) {
      if (thread != 0) return;  // the others take tasks at the barrier that ends the region
      team.size_ = arrived;
      team.exception_.guard([&] { root(team); });
    });
    team.exception_.rethrow();
  }

  int size() const { return size_; }

  // The thread that runs the current task: 0 ≤ thread() < size().
  int thread() const {
#if TESSOLV_THREADS
    if (size_ > 1) return omp_get_thread_num();
#endif
    return 0;
  }

  // Has a copy of `body` run by whichever thread is free. A team of one runs it at once: it may have no region of its
  // own, and a task would then join the region of the library's caller.
  template <class Body>
  void spawn(Body body) {  // NOLINT(performance-unnecessary-value-param): the task takes its copy from here
    if (size_ == 1) return body();
#pragma omp task firstprivate(body)
    if (!exception_.raised()) exception_.guard(body);
  }

  // Runs body(job) for every job in [0, jobs), with the help of the threads that are free, and waits for them.
  template <class Body>
  void for_each(int jobs, Body&& body) {
    if (size_ == 1 || jobs == 1) {
      for (int job = 0; job < jobs; ++job) body(job);
      return;
    }
    FirstException exception;
#pragma omp taskgroup
    for (int job = 0; job < jobs; ++job) {
#pragma omp task default(shared) firstprivate(job)
      exception.guard([&] { body(job); });
    }
    exception.rethrow();
  }

 private:
  int size_ = 1;
  FirstException exception_;
};

}  // namespace tessolv
