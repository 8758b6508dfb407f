// The times of one call, by stage, for the statistics.
#pragma once

#include <array>
#include <optional>

#include "base/clock.hpp"

namespace tessolv {

// In the order in which they are printed.
enum class Timer { adjacency, ordering, symbolic, update_lists, assembly, factorization, solve, iteration };

class Timers {
 public:
  static constexpr int count = static_cast<int>(Timer::iteration) + 1;

  void add(Timer timer, double seconds) {
    auto& slot = slots_[static_cast<int>(timer)];
    slot = slot.value_or(0) + seconds;
  }
  // Runs a stage and returns its time.
  template <class Stage>
  double measure(Timer timer, Stage&& stage) {
    const Stopwatch watch;
    stage();
    const double seconds = watch.seconds();
    add(timer, seconds);
    return seconds;
  }

  // Empty for a stage that did not run.
  std::optional<double> operator[](Timer timer) const { return slots_[static_cast<int>(timer)]; }
  double total() const { return call_.seconds(); }

 private:
  Stopwatch call_;
  std::array<std::optional<double>, count> slots_;
};

}  // namespace tessolv
