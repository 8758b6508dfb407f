// The `precon` object as the library's own callers use it. Unlike the C frontends, these let std::bad_alloc and
// Failure through, although the call passes through a C slot.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/precon.h"

namespace tessolv::itex {

using PreconPtr = Owned<precon_t, ReleaseWith<precon_free>>;

// Where a factorization leaves its number of entries in iparam.
inline constexpr int factor_entries_slot = 7;
// Where MILDLT leaves its inertia and its perturbed pivots.
inline constexpr int positive_slot = 10, negative_slot = 11, perturbed_slot = 12;

// Takes the result of a C constructor, which is null only for want of memory.
inline PreconPtr adopt(precon_t* made) { return PreconPtr(or_bad_alloc(made)); }

// False if the class refuses the matrix or its own parameters.
bool set_up(precon_t& M, smat& A);

// x := M⁻¹·b and x := M⁻ᵀ·b. A null M is the identity, and x may be b. What x held has no effect: the classes that
// start from x are given zero.
void precondition(precon_t* M, vec& x, const vec& b);
void precondition_transposed(precon_t* M, vec& x, const vec& b);

}  // namespace tessolv::itex
