// The product of a sparse matrix and a vector. Symmetric storage is mirrored on the fly, with or without a stored
// diagonal; nothing is conjugated, and nothing is allocated unless x and y overlap.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"

namespace tessolv::itex {

// y := α·A·x + β·y, and the same with Aᵀ. For β = 0, y is not read.
void gemv(double alpha, const smat& A, const vec& x, double beta, vec& y);
void gemv_transposed(double alpha, const smat& A, const vec& x, double beta, vec& y);

// The same on contiguous ranges of A's values.
template <class X, class Y>
void multiply_add(double alpha, const smat& A, const X& x, double beta, Y&& y) {
  vec result = as_vec(y);
  gemv(alpha, A, as_vec(x), beta, result);
}

template <class X, class Y>
void multiply_add_transposed(double alpha, const smat& A, const X& x, double beta, Y&& y) {
  vec result = as_vec(y);
  gemv_transposed(alpha, A, as_vec(x), beta, result);
}

}  // namespace tessolv::itex
