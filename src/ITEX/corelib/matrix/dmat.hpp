// The record `dmat` from the inside, and the loops over small blocks stored row by row.
//
// LAPACK sees such a block as its transpose. For a least-squares problem with a dmat A, call
//   lapack::solve_least_squares(Op::transpose, transposed(A), b)
#pragma once

#include <span>

#include "ITEX/corelib/matrix/smat.hpp"
#include "dense/lapack_real.hpp"
#include "tessolv/itex/dmat.h"

namespace tessolv::itex {

using DmatPtr = Owned<dmat, ReleaseWith<dmat_free>>;

DmatPtr make_dmat(Index m, Index n);  // not initialised

inline std::span<double> values(const dmat& A) { return {A.a, static_cast<std::size_t>(Offset{A.m} * A.n)}; }
inline double& at(const dmat& A, Index i, Index j) { return A.a[Offset{i} * A.n + j]; }
inline DenseView<double> transposed(const dmat& A) { return {A.a, A.n, A.m}; }

// A := A⁻¹ for a square A, with LAPACK's info as the result. Leaves pivots in A.
int invert(dmat& A);

// An order known at compile time, for which the loops below are unrolled.
using Five = std::integral_constant<Index, 5>;

// y := y + α·A·x
template <class Size>
void add_block_product(double alpha, Size m, Size n, const double* a, const double* x, double* y) {
  for (Index i = 0; i < m; ++i, a += n) {
    double sum = 0;
    for (Index j = 0; j < n; ++j) sum += a[j] * x[j];
    y[i] += alpha * sum;
  }
}

// y := y + α·Aᵀ·x
template <class Size>
void add_transposed_block_product(double alpha, Size m, Size n, const double* a, const double* x, double* y) {
  for (Index i = 0; i < m; ++i, a += n) {
    const double weight = alpha * x[i];
    for (Index j = 0; j < n; ++j) y[j] += weight * a[j];
  }
}

}  // namespace tessolv::itex
