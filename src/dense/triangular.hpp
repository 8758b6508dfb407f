// Triangular solves from the right, which finish the rows below a diagonal block.
#pragma once

#include "dense/blas.hpp"
#include "dense/view.hpp"

namespace tessolv {

// B := B · op(A)⁻¹, where op(A) is upper triangular: A's upper triangle if op is plain, and otherwise its lower one.
template <Op op, Diagonal diagonal, class T>
void solve_from_right(ConstView<T> a, DenseView<T> b) {
  // Tiny solves stay out of BLAS: its buffer lock serialises concurrent calls.
  constexpr Offset small_solve = 8192;
  if (Offset{b.rows} * b.columns * b.columns > small_solve && b.columns > 2)
    return trsm(Side::right, op == Op::plain ? Triangle::upper : Triangle::lower, op, a, b, diagonal);

  const auto entry = [&](Index k, Index j) { return op == Op::plain ? a(k, j) : conj_if<op == Op::adjoint>(a(j, k)); };
  for (Index j = 0; j < b.columns; ++j) {
    T* const x = b.column(j).data();
    for (Index k = 0; k < j; ++k) {
      const T* const solved = b.column(k).data();
      const T weight = entry(k, j);
      for (Index i = 0; i < b.rows; ++i) x[i] -= solved[i] * weight;
    }
    if constexpr (diagonal == Diagonal::stored) {
      const T reciprocal = divide(T{1}, entry(j, j));
      for (Index i = 0; i < b.rows; ++i) x[i] *= reciprocal;
    }
  }
}

}  // namespace tessolv
