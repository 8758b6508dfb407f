// What a call prints when messages are on: statistics to stdout, errors to stderr.
#pragma once

#include "control/basic.hpp"
#include "control/timers.hpp"

namespace tessolv {

// `phase` is the one that was carried out, which may include a factorization that the call did not ask for.
void statistics_fc_(const Call& call, Phase phase, const Basic& basic, const Timers& timers);

// Each prints the error report, unless the call is silent, and returns the call's `error`.
int error_info_fc_(const Call& call, const Refusal& refusal);
int error_info_fc_(const Call& call, const Failure& failure, const char* line);
int error_info_fc_(const Call& call, const Failure& failure, const MemoryFigures& memory = {});
// For a release of a handle that holds nothing, and for a phase below every release.
int report_impossible_release(const Call& call);

}  // namespace tessolv
