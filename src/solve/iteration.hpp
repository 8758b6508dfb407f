// CGS and CG, preconditioned by a factor that may belong to earlier values of the matrix.
#pragma once

#include "solve/solve.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

struct IterationSettings {
  int selector = 1;      // K: ±2 selects CG if the matrix is real, anything else CGS
  double tolerance = 0;  // on the size of a step, relative to the first solution
  int budget = 0;        // the most iterations
  int checkpoint = 0;    // the iteration by which a step must have come down to √tolerance
};

// The numbers are those that the caller finds in iparam(20).
enum class IterationCode : int {
  converged = 0,
  diverged = -1,
  stagnated = -2,
  out_of_budget = -3,
  beta_too_large = 1,
  beta_too_small = 2,
  alpha_too_large = 3,
  alpha_too_small = 4,
};

struct IterationResult {
  IterationCode code = IterationCode::converged;
  int count = 0;
};

// Iterates from x, a whole solve of b, for a real or a complex matrix. After a failure x holds the last iterate.
IterationResult pre_cgs_tessolv_(const SolveContext& context, const InputMatrix& matrix,
                                 const IterationSettings& settings, Index nb, const void* b, void* x);

}  // namespace tessolv
