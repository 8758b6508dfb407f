// A team's way through a sequence of short phases, each a list of independent jobs.
//
// A phase ends when its jobs are done, not when every thread has been there. On a busy machine a barrier would make the
// whole team wait, a hundred times a solve, for a thread that has lost its processor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.hpp"

namespace tessolv {

// Shared by the team. The jobs of all phases are numbered through.
class Phases {
 public:
  // One thread's place in the sequence. Every thread must run the same phases.
  class Member {
   public:
    explicit Member(Phases& phases) : phases_(phases) {}

    // Returns when body(k), which must not throw, has finished for all k < count.
    template <class Body>
    void run(std::size_t count, Body&& body) {
      const std::size_t begin = end_;
      end_ += count;
      for (std::size_t job = phases_.taken_; job < end_;) {
        if (!phases_.taken_.compare_exchange_weak(job, job + 1)) continue;
        body(job - begin);
        if (++phases_.done_ == end_) phases_.wake();
        job = phases_.taken_;
      }
      phases_.await(end_);
    }

    template <class Job, class Body>
    void run(const std::vector<Job>& jobs, Body&& body) {
      run(jobs.size(), [&](std::size_t k) { body(jobs[k]); });
    }

   private:
    Phases& phases_;
    std::size_t end_ = 0;
  };

 private:
  // Most waits are shorter than it takes to wake a sleeper, so a thread only gives way at first.
  static constexpr double patience = 200e-6;  // seconds

  void await(std::size_t jobs) {
    const auto over = [&] { return done_ >= jobs; };
    if (over()) return;
    for (const Stopwatch waited; waited.seconds() < patience;) {
      std::this_thread::yield();
      if (over()) return;
    }
    std::unique_lock lock(mutex_);
    phase_ended_.wait(lock, over);
  }

  void wake() {
    const std::lock_guard lock(mutex_);
    phase_ended_.notify_all();
  }

  std::atomic<std::size_t> taken_ = 0, done_ = 0;
  std::mutex mutex_;
  std::condition_variable phase_ended_;
};

}  // namespace tessolv
