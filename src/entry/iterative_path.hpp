// tessolv_ with Param::iterative_path: symmetric QMR, preconditioned by a multilevel incomplete LDLᵀ factorization.
#pragma once

#include "control/call.hpp"

namespace tessolv {

// Serves any phase, and returns the call's `error`. Bad input gives Error::input at every message level.
int serve_iteratively(const Call& call) noexcept;

}  // namespace tessolv
