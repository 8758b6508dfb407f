// The phase driver: it owns the handle, checks a call, runs its stages and turns their failures into `error`.
#pragma once

#include "control/call.hpp"

namespace tessolv {

// Serves any phase of the direct solver, and returns the call's `error`.
int tessolv_c_(const Call& call) noexcept;

}  // namespace tessolv
