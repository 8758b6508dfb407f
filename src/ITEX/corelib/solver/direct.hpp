// The bridge to the direct solver, as the library's own callers use it. Where the C entries end the process, these log
// the same error line and throw: a DirectFailure, whose `error` is the solver's, or std::bad_alloc.
//
// The solver runs on this thread's default team. The matrix may count from 0 or 1 and need not store its diagonal.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/direct.h"

namespace tessolv::itex {

using DirectPtr = std::unique_ptr<direct_factorization, ReleaseWith<itex_tessolv_free>>;

// A matrix that the solver could not analyse, factorize or solve with. `code` is the error that it returned.
struct DirectFailure : Failure {
  using Failure::Failure;
};

// Analyses and factorizes A, which must outlive the record. A real symmetric A receives its inertia and the count of
// perturbed pivots.
DirectPtr factorize_directly(smat& A);

// x := A⁻¹·b, where x may be b. Returns 0, or the solver's error -4 with an x that is not finite; throws for any other
// failure.
int solve_directly(direct_factorization& factorization, vec& x, const vec& b);
// x := A⁻ᵀ·b for a real A, likewise.
int solve_directly_transposed(direct_factorization& factorization, vec& x, const vec& b);

// The entries of L and U.
Index factor_entries(const direct_factorization& factorization);

}  // namespace tessolv::itex
