// The matrix as the caller of the solver passed it.
#pragma once

#include "base/matrix_type.hpp"
#include "sparse/csr.hpp"

namespace tessolv {

// Once the input check has passed, the columns of a row are in range and distinct, in any order. A triangle has its
// diagonal first in each row; the structurally symmetric types have a diagonal and a symmetric pattern.
struct InputMatrix {
  MatrixType type{};
  PatternView pattern;
  const void* values = nullptr;  // double or Complex, by type

  Index n() const { return pattern.rows; }
  template <class T>
  CsrView<T> as() const {
    return {pattern, static_cast<const T*>(values)};
  }
};

}  // namespace tessolv
