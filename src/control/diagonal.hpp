// The shortcut for a matrix with one entry in each row, which needs no analysis, no factor and no record.
#pragma once

#include <optional>

#include "control/call.hpp"

namespace tessolv {

// Serves the call and returns its `error`, or returns nothing if the call is not for the shortcut.
// Phases 12, 13 and 22 report a bad row i as i (not one entry in a column of its own) or as −i (the entry is zero). A
// phase that solves reports a quotient of finite numbers that overflows as Error::numerical.
std::optional<int> try_diagonal_shortcut(const Call& call);

}  // namespace tessolv
