// The patterns from which approximate inverses start. Each is a structure without values, of the argument's shape.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"

namespace tessolv::itex {

SmatPtr factor_pattern(const smat& A);               // gen_symbolic_fact
SmatPtr inverse_pattern(const smat& L);              // gen_symbolic_inv
SmatPtr approximate_inverse_pattern(const smat& L);  // gen_symbolic_inv_approx

}  // namespace tessolv::itex
