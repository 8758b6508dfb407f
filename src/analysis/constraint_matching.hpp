// The matching for a saddle-point matrix [H Bᵀ; B 0]: each constraint gets one variable, and all others keep their
// diagonal.
#pragma once

#include <optional>

#include "sparse/assignment.hpp"

namespace tessolv {

// The matching is its own inverse, and the row and column factors are the same. They bring the matched entries of B to
// modulus 1, and so the diagonal of H for a variable that no constraint competed for. Nothing if a value is not finite.
// A matrix stored as one triangle holds the rest of each row in its column.
std::optional<ScaledMatching> match_constraints(CsrView<double> a, bool one_triangle);

}  // namespace tessolv
