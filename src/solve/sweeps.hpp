// The forward and the backward sweep over the supernodal tree, on one thread or by a plan.
#pragma once

#include "solve/panel_kernels.hpp"
#include "solve/solve.hpp"

namespace tessolv {

// Solves in place, in the factor's order; T is the factor's scalar. With a plan, x has plan->rows rows.
template <class T>
void sweep(const SolveContext& context, const SweepPlan* plan, Sides<T> x);

}  // namespace tessolv
