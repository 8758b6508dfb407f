/*
 * Hands the plan's tasks to a team and parks those that wait for a stage. A thread takes a task,
 * resumed ones before new ones, and ends its turn with finish or set_aside. The last finish of a
 * stage resumes the tasks linked to it. One mutex guards the lists and the heap, and abandon makes
 * take return none.
 */
#include "factor/task_queue.hpp"

#include <algorithm>
#include <functional>

namespace tessolv {

TaskQueue::TaskQueue(const FactorPlan& plan)
    : plan_(plan),
      stages_(plan.stage_size.size()),
      next_waiting_(plan.tasks.size()),
      unfinished_(static_cast<Index>(plan.tasks.size())) {
  for (std::size_t stage = 0; stage < stages_.size(); ++stage) stages_[stage].unfinished = plan.stage_size[stage];
  resumed_.reserve(plan.tasks.size());  // so that nothing throws while others wait
}

Index TaskQueue::take() {
  std::unique_lock lock(mutex_);
  const auto over = [&] { return unfinished_ == 0 || abandoned(); };
  changed_.wait(lock, [&] { return over() || !resumed_.empty() || started_ < std::ssize(plan_.tasks); });
  if (over()) return none;
  if (resumed_.empty()) return started_++;
  // std::greater makes this a min-heap, so the lowest task number resumes first.
  std::ranges::pop_heap(resumed_, std::greater());
  const Index task = resumed_.back();
  resumed_.pop_back();
  // Each thread that finds more than it can take wakes the next.
  const bool more = !resumed_.empty();
  lock.unlock();
  if (more) changed_.notify_one();
  return task;
}

void TaskQueue::finish(Index task) {
  const std::lock_guard lock(mutex_);
  Stage& stage = stages_[plan_.tasks[task].stage];
  if (--stage.unfinished == 0)
    for (Index waiting = stage.first_waiting; waiting != none; waiting = next_waiting_[waiting]) resume(waiting);
  if (--unfinished_ == 0) changed_.notify_all();
}

void TaskQueue::set_aside(Index task, Index awaited_stage) {
  const std::lock_guard lock(mutex_);
  // The stage may have finished since the caller looked. Its list has then been walked for the
  // last time, and a task linked now would never resume.
  if (finished(awaited_stage)) return resume(task);
  next_waiting_[task] = stages_[awaited_stage].first_waiting;
  stages_[awaited_stage].first_waiting = task;
}

void TaskQueue::abandon() {
  const std::lock_guard lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

// Nobody is woken here: the caller is about to take a task itself.
void TaskQueue::resume(Index task) {
  resumed_.push_back(task);
  std::ranges::push_heap(resumed_, std::greater());
}

}  // namespace tessolv
