// The phase driver: it owns the handle, checks a call, runs its stages and turns their failures into `error`.
#pragma once

#include "control/call.hpp"
#include "control/diagonal.hpp"

namespace tessolv {

// Serves any phase of the direct solver, and returns the call's `error`.
int tessolv_c_(const Call& call) noexcept;

// A diagonal matrix takes its shortcut, and any other call goes to the driver.
inline int serve(const Call& call, int (&driver)(const Call&) noexcept = tessolv_c_) {
  if (const std::optional<int> error = try_diagonal_shortcut(call)) return *error;
  return driver(call);
}

}  // namespace tessolv
