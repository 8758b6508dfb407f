// tessolv_ with Param::iterative_path: symmetric QMR, preconditioned by a multilevel incomplete LDLᵀ factorization.
#pragma once

#include "control/call.hpp"

namespace tessolv {

// Serves any phase, and returns the call's `error` as the phase driver would: bad input gives -1, or -7 when the call
// is silent.
int serve_iteratively(const Call& call) noexcept;

}  // namespace tessolv
