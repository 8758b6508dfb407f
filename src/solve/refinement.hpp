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
  // A step made x not finite although b is, and the steps ended there: x is the earlier iterate with the smallest
  // residual. This says more than a stall on the same step, whose test on the corrections cannot tell an infinite one
  // from one that is not a number.
  bool diverged = false;
};

// Improves x, a whole solve of b, by at most |max_steps| steps, or by the two forced ones when max_steps is 0. With
// max_steps < 0 the residuals and corrections are measured by complex moduli instead of |Re| + |Im|. x is finite on
// entry unless b is not. Where x stays finite, or b is not finite, the rules on the residuals alone decide.
Refinement refine(const SolveContext& context, const InputMatrix& matrix, int max_steps, Index nb, const void* b,
                  void* x);

}  // namespace tessolv
