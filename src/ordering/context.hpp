// What every step of a bisection is handed: the options, its thread's scratch, the team and the traces.
#pragma once

#include <array>
#include <span>

#include "base/tasks.hpp"
#include "ordering/arena.hpp"
#include "ordering/ordering.hpp"

namespace tessolv {

// The values of NDOptions::debug_bits.
enum class Trace { timers = 1, coarsening = 4, refinement = 8, first_cut = 16, moves = 32, separators = 128 };

enum class NDTimer {
  total,
  initial_partition,
  matching,
  contraction,
  coarsening,
  uncoarsening,
  separator,
  refinement,
  projection,
  splitting,
  auxiliary,  // the first of six
};
using NDTimers = std::array<double, 16>;

struct NDContext {
  NDOptions options;
  float imbalance;  // a half may weigh this many times its share
  Arena& arena;
  TaskTeam& team;
  NDTimers& timers;

  bool traces(Trace trace) const { return (options.debug_bits & static_cast<int>(trace)) != 0; }
  bool compressed() const { return (options.order_flags & NDOptions::compress_flag) != 0; }

  NDContext without_refinement_traces() const {
    NDContext quiet = *this;
    quiet.options.debug_bits &= ~(static_cast<int>(Trace::refinement) | static_cast<int>(Trace::moves));
    return quiet;
  }

  // The number of jobs into which a step of so many vertices is cut, when its result does not depend on the cut.
  int jobs_for(Index vertices) const {
    constexpr Index vertices_per_job = 8192;
    return std::clamp(vertices / vertices_per_job, 1, team.size());
  }
};

// Processor time.
double METIS_seconds();
void print_timers(std::span<const double, 16> timers);

// Adds its lifetime to a timer, if the options ask for timers.
class Timed {
 public:
  Timed(const NDOptions& options, NDTimers& timers, NDTimer timer)
      : slot_(options.debug_bits & static_cast<int>(Trace::timers) ? &timers[static_cast<int>(timer)] : nullptr) {
    if (slot_) *slot_ -= METIS_seconds();
  }
  Timed(const NDContext& context, NDTimer timer) : Timed(context.options, context.timers, timer) {}
  ~Timed() {
    if (slot_) *slot_ += METIS_seconds();
  }
  Timed(const Timed&) = delete;
  Timed& operator=(const Timed&) = delete;

 private:
  double* slot_;
};

// The choice that stands in for a random one among `count` candidates, so that every ordering can be repeated.
inline Index fixed_choice(Index count) { return 154320986 % count; }

// ⌊factor · weight⌋, which may exceed any Index.
inline Offset scaled(double factor, Offset weight) { return static_cast<Offset>(factor * static_cast<double>(weight)); }

}  // namespace tessolv
