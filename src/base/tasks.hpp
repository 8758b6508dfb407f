// Recursive work on a team: tasks that start further tasks, as OpenMP tasks of one region.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>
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

  // Has body(payload) run by whichever thread is free. The task owns the payload from here on, and releases it even
  // if an earlier exception means that the body does not run. A team of one runs it at once: it may have no region of
  // its own, and a task would then join the region of the library's caller.
  template <class Payload, class Body>
  void spawn(Payload payload, Body body) {  // NOLINT(performance-unnecessary-value-param): the task takes its copy
    if (size_ == 1) return body(std::move(payload));
    start([this, owned = new Payload(std::move(payload)), body] {
      const std::unique_ptr<Payload> adopted(owned);
      if (!exception_.raised()) exception_.guard([&] { body(std::move(*adopted)); });
    });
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
    for (int job = 0; job < jobs; ++job) start([&exception, &body, job] { exception.guard([&] { body(job); }); });
    exception.rethrow();
  }

 private:
  // Has run() done by whichever thread is free, as a task of the current region. run must not throw.
  template <class Run>
  void start(Run run) {
    const Task task(*this, run);
#pragma omp task default(none) firstprivate(task)
    task();
  }

  // The copy that a task keeps in the storage that the runtime gives it. Once the task has ended, the runtime hands
  // that storage to a later task, and orders the two through its own atomics, which the race detector cannot see: the
  // runtime is not instrumented, and the OpenMP tool library reports only the orders that OpenMP defines (creation,
  // waits, barriers). The detector would then report the reads of the first copy against the writes of the next, and
  // does so for any program that makes many small tasks. So each task counts its end on the team after its last use
  // of its copy, and the copy constructor, the first code of ours to write the storage, reads that count before it
  // does. As the runtime orders the end before the reuse, the read sees that task's count or a later one: the order
  // is the same, but now the detector sees it, at the cost of an atomic increment per task. A destructor would touch
  // the copy after the count, so the copy must own nothing.
  template <class Run>
  class Task {
    static_assert(std::is_trivially_destructible_v<Run>, "a task's copy must own nothing");

   public:
    Task(TaskTeam& team, Run run) : team_(&team), run_(run) {}
    Task(const Task& other) : team_(other.team_->after_ended_tasks()), run_(other.run_) {}
    Task& operator=(const Task&) = delete;

    void operator()() const {
      run_();
      team_->ended_.fetch_add(1, std::memory_order_release);
    }

   private:
    TaskTeam* team_;
    Run run_;
  };

  TaskTeam* after_ended_tasks() {
    (void)ended_.load(std::memory_order_acquire);
    return this;
  }

  int size_ = 1;
  FirstException exception_;
  std::atomic<unsigned> ended_ = 0;  // tasks, modulo 2^32
};

}  // namespace tessolv
