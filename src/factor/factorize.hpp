// The numerical factorization, as the phase driver sees it.
#pragma once

#include "analysis/analysis.hpp"
#include "factor/factor.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

struct FactorOptions {
  int threads = 1;                // the most that may work; the factor does not depend on it
  int perturbation_exponent = 0;  // pivots up to about 10^−|exponent| are replaced; 0 replaces exact zeros only
};

// The kernel error word of a pivot that is not finite, or that is zero or negative where the type allows none.
inline constexpr int pivot_failure = -1;

// Makes `factor` one of `kind`, with room for its values and interchanges. Storage that fits is kept, and any other is
// released before the new is taken. Throws std::bad_alloc, which leaves the factor without values.
void allocate_factor(const Analysis& analysis, FactorKind kind, Factor& factor);

// Factorizes the matrix into an allocated factor and sets its counts. Returns the kernel error word: 0 or
// pivot_failure. Throws std::bad_alloc if a work area cannot be had.
int factorize_tessolv_(const Analysis& analysis, const InputMatrix& matrix, const FactorOptions& options,
                       Factor& factor);

}  // namespace tessolv
