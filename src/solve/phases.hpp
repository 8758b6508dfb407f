// A team's way through a sequence of short phases, each a list of independent jobs.
//
// A phase ends when its jobs are done, not when every thread has been there. On a busy machine a barrier would make the
// whole team wait, a hundred times a solve, for a thread that has lost its processor.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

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
  // Sleeps until so many jobs are done. A phase that ends after the test has changed `endings_`, so none is missed.
  void await(std::size_t jobs) {
    for (int seen = endings_; done_ < jobs; seen = endings_) endings_.wait(seen);
  }

  void wake() {
    ++endings_;
    endings_.notify_all();
  }

  std::atomic<std::size_t> taken_ = 0, done_ = 0;
  std::atomic<int> endings_ = 0;  // an int, which the system can wait on directly
};

}  // namespace tessolv
