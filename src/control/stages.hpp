// The stages of an accepted call: three of analysis, and a fourth that factorizes and solves.
#pragma once

#include "control/basic.hpp"
#include "control/timers.hpp"

namespace tessolv {

// Codes of Error::numerical, beside the factorization's own. The last two are for a solution that would not have been
// finite although b is: refinement then returns the earlier iterate with the smallest residual, and otherwise x is left
// as the solve made it.
inline constexpr int iteration_failed = -3, refinement_stalled = -112, refinement_diverged = -113,
                     solution_not_finite = -114;

// What lasts for one call.
struct Run {
  const Call& call;
  Basic& basic;
  Phase phase = call.phase;  // as carried out: a solve without a factor becomes 23
  Timers timers;
  Offset transient_kilobytes = 0;  // CGS_ARR, which counts in this call's figure only
};

// Each throws a Failure.
void run_analysis(Run& run);
void run_numeric_stage(Run& run);

inline void do_all_tessolv_fc_(Run& run) {
  if (run.phase.analyses()) run_analysis(run);
  if (run.phase.last() > 1) run_numeric_stage(run);
}

}  // namespace tessolv
