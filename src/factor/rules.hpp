// The pivoting rules: all that the supernodal loop needs to know about a kind of factor. Each has
//   partner(source, strip, room)    the B with which the source subtracts L·B* from the columns that the strip names;
//   factor_diagonal(panel, counts)  false if the block has no factorization of this kind;
//   solve_below(panel, strip)       which finishes rows below the factored block.
// factor/factor.hpp gives the formulas.
#pragma once

#include <algorithm>

#include "base/buffer.hpp"
#include "dense/block_factor.hpp"
#include "dense/triangular.hpp"
#include "factor/factor.hpp"
#include "factor/panel.hpp"

namespace tessolv {

struct PivotPolicy {
  Pivoting pivoting{};
  PivotThreshold eps = 0;  // the perturbation threshold
};

// B := B·Pᵀ
template <class T>
void interchange_columns(DenseView<T> b, std::span<const Index> pivot) {
  for_each_interchange(pivot, [b](Index k, Index p) { swap_columns(b, k, p); });
}

// A NaN or an overflow anywhere in a factor reaches the lower triangle of some diagonal block.
template <class T>
bool lower_triangle_is_finite(DenseView<T> block) {
  for (Index j = 0; j < block.columns; ++j)
    if (!std::ranges::all_of(block.column(j).subspan(j), is_finite<T>)) return false;
  return true;
}

template <class T>
struct Cholesky : PivotPolicy {
  using Scalar = T;
  static constexpr bool symmetric = true, hermitian = is_complex<T>;

  DenseView<T> partner(const Panel<T>& source, Strip strip, Buffer<T>&) const { return source.l(strip); }

  bool factor_diagonal(const Panel<T>& panel, PivotCounts&) const {
    return factor_cholesky(panel.diagonal_block()) && lower_triangle_is_finite(panel.diagonal_block());
  }

  void solve_below(const Panel<T>& panel, Strip strip) const {
    solve_from_right<Op::adjoint, Diagonal::stored>(panel.diagonal_block(), panel.l(strip));
  }
};

// Bunch–Kaufman or diagonal pivoting.
template <class T, bool conjugate = false>
struct Ldl : PivotPolicy {
  using Scalar = T;
  static constexpr bool symmetric = true, hermitian = conjugate;

  DenseView<T> partner(const Panel<T>& source, Strip strip, Buffer<T>& room) const {
    const DenseView<T> l = source.l(strip);
    room.ensure(Offset{l.rows} * l.columns);
    const DenseView<T> w(room.data(), l.rows, l.columns);
    d(source).multiply_right(l, w);
    return w;
  }

  bool factor_diagonal(const Panel<T>& panel, PivotCounts& counts) const {
    const DenseView<T> a = panel.diagonal_block();
    if (pivoting == Pivoting::bunch_kaufman) {
      factor_bunch_kaufman<hermitian>(a, panel.pivots(), eps, counts);
    } else {
      for (Index j = 0; j < a.columns; ++j)
        for (Index i = j + 1; i < a.rows; ++i) a(j, i) = conj_if<hermitian>(a(i, j));
      factor_lu_diagonal<hermitian>(a, panel.pivots(), eps, counts);
    }
    if (!lower_triangle_is_finite(a)) return false;
    if (pivoting == Pivoting::bunch_kaufman) to_triangular_form<hermitian>(a, panel.pivots());
    return true;
  }

  void solve_below(const Panel<T>& panel, Strip strip) const {
    const DenseView<T> l21 = panel.l(strip);
    interchange_columns(l21, panel.pivots());
    solve_from_right<hermitian ? Op::adjoint : Op::transpose, Diagonal::unit>(panel.diagonal_block(), l21);
    d(panel).solve_right(l21);
  }

 private:
  static BlockDiagonal<T, hermitian> d(const Panel<T>& panel) { return {panel.diagonal_block(), panel.pivots()}; }
};

// Partial or complete pivoting.
template <class T>
struct Lu : PivotPolicy {
  using Scalar = T;
  static constexpr bool symmetric = false, hermitian = false;

  DenseView<T> partner(const Panel<T>& source, Strip strip, Buffer<T>&) const { return source.u(strip); }

  bool factor_diagonal(const Panel<T>& panel, PivotCounts& counts) const {
    const DenseView<T> a = panel.diagonal_block();
    if (pivoting == Pivoting::complete) {
      factor_lu_complete(a, panel.pivots(), panel.colpivots(), eps, counts);
    } else if (!factor_lu_partial(a, panel.pivots())) {
      return false;
    }
    return lower_triangle_is_finite(a);
  }

  void solve_below(const Panel<T>& panel, Strip strip) const {
    const DenseView<T> l21 = panel.l(strip), u12t = panel.u(strip);
    if (pivoting == Pivoting::complete) interchange_columns(l21, panel.colpivots());
    solve_from_right<Op::plain, Diagonal::stored>(panel.diagonal_block(), l21);
    interchange_columns(u12t, panel.pivots());
    solve_from_right<Op::transpose, Diagonal::unit>(panel.diagonal_block(), u12t);
  }
};

}  // namespace tessolv
