// The thread team. Every parallel region of the library is opened here, so that each one
//   - has at most the threads asked for, and is not opened at all for one thread,
//   - is not opened at all in a child that fork made once our threads had started,
//   - holds BLAS to the calling thread,
//   - hands an exception to the thread that opened it.
// The runtime may grant fewer threads than asked for: a body must be right with however many arrive.
#pragma once

#include <algorithm>
#include <atomic>
#include <exception>

#include "base/scalar.hpp"

#if TESSOLV_THREADS
#include <omp.h>
#endif

namespace tessolv {

// The threads that a region opened by this thread would get by default: 1 in a serial build, and inside a caller's
// own region unless the caller allows nesting.
inline int default_team() {
#if TESSOLV_THREADS
  if (omp_get_active_level() >= omp_get_max_active_levels()) return 1;
  return std::min(omp_get_max_threads(), omp_get_thread_limit());
#else
  return 1;
#endif
}

// A child of fork has only the thread that forked. GCC's OpenMP runtime does not know that, and waits for ever at the
// child's first team for the threads of its pool. So before the library's first team, a fork handler is set up once,
// and in a child forked after that every region stays on the calling thread. The mark is never cleared: sizes taken
// before a fork are never below those taken after it.
void watch_forks();
bool forked_after_threads();

// The most threads that a region may have when the caller allows `threads`. Size per-thread scratch by this.
inline int team_size(int threads) {
  if (forked_after_threads()) return 1;
  return std::clamp(threads, 1, default_team());
}

// While it lives, default_team() is at most the given number on this thread. It gives back the thread's own setting,
// which may be above default_team(), inside a caller's region or under a thread limit.
class TeamLimit {
 public:
  explicit TeamLimit(int threads) { set_max_threads(std::clamp(threads, 1, default_team())); }
  ~TeamLimit() { set_max_threads(saved_); }
  TeamLimit(const TeamLimit&) = delete;
  TeamLimit& operator=(const TeamLimit&) = delete;

 private:
#if TESSOLV_THREADS
  static int max_threads() { return omp_get_max_threads(); }
  static void set_max_threads(int threads) { omp_set_num_threads(threads); }
#else
  static int max_threads() { return 1; }
  static void set_max_threads(int) {}
#endif
  const int saved_ = max_threads();
};

#if TESSOLV_THREADS
// While it lives, an OpenMP BLAS called from this thread opens no team.
struct SerialBlas : TeamLimit {
  SerialBlas() : TeamLimit(1) {}
};
#else
// While it lives, an OpenMP BLAS called from this thread opens no team. A serial build links no OpenMP runtime, so this
// sets the default team of the BLAS's own runtime, if it has one.
class SerialBlas {
 public:
  SerialBlas();
  ~SerialBlas();
  SerialBlas(const SerialBlas&) = delete;
  SerialBlas& operator=(const SerialBlas&) = delete;

 private:
  int saved_ = 0;  // the default team of the BLAS's runtime, if this changed it
};
#endif

// Carries the first exception of a region or of its tasks out to the thread that opened it.
class FirstException {
 public:
  template <class Body>
  void guard(Body&& body) noexcept {
    try {
      body();
    } catch (...) {
      if (!raised_.exchange(true)) first_ = std::current_exception();
    }
  }
  bool raised() const { return raised_.load(std::memory_order_relaxed); }
  void rethrow() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  std::atomic<bool> raised_ = false;
  std::exception_ptr first_;
};

// Runs body(thread, arrived) on every thread of a team; 0 ≤ thread < arrived ≤ team_size(threads).
// A body that waits for other threads must not throw.
template <class Body>
void run_team(int threads, Body&& body) {
#if TESSOLV_THREADS
  if (const int size = team_size(threads); size > 1) {
    watch_forks();
    FirstException exception;
#pragma omp parallel num_threads(size)
    {
      const SerialBlas serial;
      exception.guard([&] { body(omp_get_thread_num(), omp_get_num_threads()); });
    }
    return exception.rethrow();
  }
#else
  (void)threads;
#endif
  const SerialBlas serial;
  body(0, 1);
}

// Runs body(job, thread) for every job in [0, jobs), handing them out in order to whichever thread is free.
// Few jobs still get the whole team: the runtime ends the threads that a smaller team leaves out, and must start them
// anew.
template <class Body>
void for_each_job(int threads, Offset jobs, Body&& body) {
  std::atomic<Offset> next = 0;
  run_team(jobs > 1 ? threads : 1, [&](int thread, int) {
    for (Offset job = next++; job < jobs; job = next++) body(job, thread);
  });
}

// Runs body(begin, end) over [0, count) in blocks of `block` items. The blocks do not depend on the team, so sums
// formed by block and added in order have the same bits on any team. One block opens no region.
template <class Body>
void for_each_block(int threads, Offset count, Offset block, Body&& body) {
  for_each_job(threads, (count + block - 1) / block,
               [&](Offset job, int) { body(job * block, std::min(count, (job + 1) * block)); });
}

}  // namespace tessolv
