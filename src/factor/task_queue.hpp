// Hands out the tasks of a plan, the most urgent first. A task that meets an unfinished stage is set aside, and comes
// back when that stage is finished. A thread with nothing to do sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "analysis/factor_plan.hpp"

namespace tessolv {

class TaskQueue {
 public:
  explicit TaskQueue(const FactorPlan& plan);

  // Waits for a task. Returns none once all are finished, or the work is abandoned.
  Index take();
  void finish(Index task);
  void set_aside(Index task, Index awaited_stage);
  void abandon();

  // If so, all that the stage wrote is visible to this thread.
  bool finished(Index stage) const { return stages_[stage].unfinished.load(std::memory_order_acquire) == 0; }
  bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }

 private:
  struct Stage {
    std::atomic<Index> unfinished;
    Index first_waiting = none;
  };

  void resume(Index task);

  const FactorPlan& plan_;
  std::vector<Stage> stages_;
  std::vector<Index> next_waiting_;  // by task: another that waits for the same stage
  std::vector<Index> resumed_;       // a heap, the earliest task on top
  Index started_ = 0, unfinished_;
  std::atomic<bool> abandoned_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace tessolv
