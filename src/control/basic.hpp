// BASIC: all that the direct solver keeps behind a handle.
#pragma once

#include <map>
#include <optional>

#include "analysis/analysis.hpp"
#include "control/input_check.hpp"
#include "control/memory.hpp"
#include "control/settings.hpp"
#include "factor/factor.hpp"
#include "solve/solve.hpp"

namespace tessolv {

// The entry of one matrix number in FACT_ADR.
struct StoredFactor {
  Factor factor;
  bool complete = false;  // only a factorization that succeeded may be solved with
  Offset bytes = 0;       // of its block in the memory figures; 0 until it has one
  double seconds = 0;     // of the factorization
  int budget = 0;         // the CGS or CG steps that cost less than a new factorization
};

struct Basic {
  Problem problem;
  Settings settings;  // of the last accepted call
  MemoryFigures memory;

  std::optional<Analysis> analysis;  // only when complete
  double mflop = 0;                  // of a factorization, if it was asked for

  std::map<int, StoredFactor> factors;  // FACT_ADR, by matrix number
  int reported_perturbed = 0;           // what iparam was last told

  SolveWork work;
  Offset work_bytes = 0;  // of its block in the memory figures
};

}  // namespace tessolv
