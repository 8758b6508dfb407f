// Products through the operator header of any matrix. The result must not be the operand x.
#pragma once

#include "ITEX/corelib/matrix/vec.hpp"
#include "tessolv/itex/linop.h"

namespace tessolv::itex {

// y := Op·x
inline void multiply(const linop& op, const vec& x, vec& y) { op.gemv(1, op.data, &x, 0, &y); }

// y := Opᵀ·x
inline void multiply_transposed(const linop& op, const vec& x, vec& y) { op.gemv_trans(1, op.data, &x, 0, &y); }

// r := b − Op·x
inline void residual(const linop& op, const vec& x, const vec& b, vec& r) {
  assign(r, b);
  op.gemv(-1, op.data, &x, 1, &r);
}

}  // namespace tessolv::itex
