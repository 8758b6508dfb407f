// The forward and the backward sweep over the supernodal tree, on one thread or by a plan.
#pragma once

#include "solve/panel_kernels.hpp"
#include "solve/phases.hpp"
#include "solve/solve.hpp"

namespace tessolv {

// One thread of a team that follows a plan.
struct Sweeper {
  const SweepPlan& plan;
  Phases::Member member;
};

// Solves in place, in the factor's order; T is the factor's scalar. Either one thread calls it, without a sweeper, or
// all of a team do; x then has the plan's rows, and its slots are zero.
template <class T>
void sweep(const SolveContext& context, Sweeper* sweeper, Sides<T> x);

}  // namespace tessolv
