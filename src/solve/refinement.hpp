// Iterative refinement of a solution.
#pragma once

#include "solve/solve.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

struct Refinement {
  enum class Stop {
    done,     // the steps asked for were made, or the residual stopped falling with the corrections small
    forced,   // after the two steps that perturbed pivots get when none were asked for
    stalled,  // the residual stopped falling while the corrections were still large
  };
  int steps = 0;
  Stop stop = Stop::done;
};

// Improves x, a whole solve of b, by at most |max_steps| steps, or by the two forced ones when max_steps is 0. With
// max_steps < 0 the residuals and corrections are measured by complex moduli instead of |Re| + |Im|.
Refinement refine(const SolveContext& context, const InputMatrix& matrix, int max_steps, Index nb, const void* b,
                  void* x);

}  // namespace tessolv
