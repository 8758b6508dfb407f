// Triangular solves from the right, which finish the rows below a diagonal block.
#pragma once

#include "dense/blas.hpp"
#include "dense/view.hpp"

namespace tessolv {

// Whether the quotients by every diagonal entry of A may be products with its reciprocal.
template <class T>
bool reciprocals_are_safe(DenseView<const T> a) {
  for (Index j = 0; j < a.columns; ++j)
    if (!reciprocal_is_safe(a(j, j))) return false;
  return true;
}

// B := B · op(A)⁻¹, where op(A) is upper triangular: A's upper triangle if op is plain, and otherwise its lower one.
template <Op op, Diagonal diagonal, class T>
void solve_from_right(ConstView<T> a, DenseView<T> b) {
  // Tiny solves stay out of BLAS: its buffer lock serialises concurrent calls. So do those by a diagonal with an entry
  // whose reciprocal is not safe, as BLAS may multiply by the reciprocals.
  constexpr Offset small_solve = 8192;
  if (Offset{b.rows} * b.columns * b.columns > small_solve && b.columns > 2 &&
      (diagonal == Diagonal::unit || reciprocals_are_safe(a)))
    return trsm(Side::right, op == Op::plain ? Triangle::upper : Triangle::lower, op, a, b, diagonal);

  const auto entry = [&](Index k, Index j) {
    return op == Op::plain ? a(k, j) : conj_if<(op == Op::adjoint)>(a(j, k));
  };
  for (Index j = 0; j < b.columns; ++j) {
    T* const x = b.column(j).data();
    for (Index k = 0; k < j; ++k) {
      const T* const solved = b.column(k).data();
      const T weight = entry(k, j);
      for (Index i = 0; i < b.rows; ++i) x[i] -= solved[i] * weight;
    }
    if constexpr (diagonal == Diagonal::stored) Divisor(entry(j, j)).divide_each(b.column(j));
  }
}

}  // namespace tessolv
