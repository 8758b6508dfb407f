// The pivots of a factored dense block: its interchanges, and the block diagonal D of L·D·Lᵀ or L·D·Lᴴ.
//
// pivot[k] = p ≥ k means that step k took a 1×1 pivot after exchanging k and p. pivot[k] = pivot[k + 1] = ~p means a
// 2×2 pivot after exchanging k + 1 and p.
#pragma once

#include <algorithm>
#include <span>
#include <utility>

#include "dense/blas.hpp"
#include "dense/view.hpp"

namespace tessolv {

struct PivotCounts {
  Index nperturbed = 0;
  Index npospiv = 0, nnegpiv = 0;  // the inertia; real indefinite matrices only

  PivotCounts& operator+=(const PivotCounts& other) {
    nperturbed += other.nperturbed;
    npospiv += other.npospiv;
    nnegpiv += other.nnegpiv;
    return *this;
  }
  bool operator==(const PivotCounts&) const = default;
};

template <class T>
void swap_rows(DenseView<T> a, Index i, Index p) {
  for (Index j = 0; j < a.columns; ++j) std::swap(a(i, j), a(p, j));
}

template <class T>
void swap_columns(DenseView<T> a, Index j, Index p) {
  std::ranges::swap_ranges(a.column(j), a.column(p));
}

// Calls exchange(k, p) for each interchange that moves something, first to last. On a vector this applies P.
template <class Exchange>
void for_each_interchange(std::span<const Index> pivot, Exchange&& exchange) {
  for (Index k = 0; k < std::ssize(pivot); ++k) {
    const Index p = pivot[k] >= 0 ? pivot[k] : ~pivot[k++];
    if (p != k) exchange(k, p);
  }
}

// The same from last to first, which applies Pᵀ.
template <class Exchange>
void for_each_interchange_reversed(std::span<const Index> pivot, Exchange&& exchange) {
  for (auto k = static_cast<Index>(pivot.size()) - 1; k >= 0; k -= pivot[k] >= 0 ? 1 : 2) {
    const Index p = pivot[k] >= 0 ? pivot[k] : ~pivot[k];
    if (p != k) exchange(k, p);
  }
}

template <class T>
struct Pivot2x2 {
  T d11, d12, d21, d22;

  Pivot2x2 transposed() const { return {d11, d21, d12, d22}; }
};

// Solves with a 2×2 pivot. Each row is divided by its off-diagonal entry, the large one, so that nothing overflows.
template <class T>
class Solver2x2 {
 public:
  explicit Solver2x2(const Pivot2x2<T>& d)
      : d12_(d.d12), d21_(d.d21), r1_(divide(d.d11, d.d12)), r2_(divide(d.d22, d.d21)), det_(r1_ * r2_ - T{1}) {}

  // The determinant over d12·d21.
  T scaled_determinant() const { return det_; }

  // (x, y)ᵀ := D⁻¹·(x, y)ᵀ
  void operator()(T& x, T& y) const {
    const T u = divide(x, d12_), v = divide(y, d21_);
    x = divide(r2_ * u - v, det_);
    y = divide(r1_ * v - u, det_);
  }

 private:
  T d12_, d21_, r1_, r2_, det_;
};

// D, where a factored block holds it.
template <class T, bool hermitian>
struct BlockDiagonal {
  DenseView<const T> block;
  std::span<const Index> pivot;
  Triangle off_diagonal = Triangle::upper;  // the side on which a 2×2 pivot keeps its off-diagonal entry

  // The diagonal of a Hermitian D is real.
  auto diagonal(Index k) const {
    if constexpr (hermitian) {
      return std::real(block(k, k));
    } else {
      return block(k, k);
    }
  }

  Pivot2x2<T> pair(Index k) const {
    const T d12 = off_diagonal == Triangle::upper ? block(k, k + 1) : conj_if<hermitian>(block(k + 1, k));
    return {diagonal(k), d12, conj_if<hermitian>(d12), diagonal(k + 1)};
  }

  // Calls single(k, d) for each 1×1 pivot, and twin(k, Pivot2x2) for each 2×2 pivot.
  template <class Single, class Twin>
  void for_each(Single&& single, Twin&& twin) const {
    for (Index k = 0; k < block.columns; ++k) {
      if (pivot[k] >= 0) {
        single(k, diagonal(k));
      } else {
        twin(k, pair(k));
        ++k;
      }
    }
  }

  // B := D⁻¹·B
  void solve_left(DenseView<T> b) const {
    for_each(
        [&](Index k, auto d) {
          for (Index j = 0; j < b.columns; ++j) b(k, j) /= d;
        },
        [&](Index k, const Pivot2x2<T>& d) {
          const Solver2x2<T> solve(d);
          for (Index j = 0; j < b.columns; ++j) solve(b(k, j), b(k + 1, j));
        });
  }

  // B := B·op(D)⁻¹, with op plain or transpose. The latter solves with D for right-hand sides held as rows.
  void solve_right(DenseView<T> b, Op op = Op::plain) const {
    for_each([&](Index k, auto d) { Divisor(d).divide_each(b.column(k)); },
             [&](Index k, const Pivot2x2<T>& d) {
               const Solver2x2<T> solve(op == Op::plain ? d.transposed() : d);
               for (Index i = 0; i < b.rows; ++i) solve(b(i, k), b(i, k + 1));
             });
  }

  // W := B·D
  void multiply_right(ConstView<T> b, DenseView<T> w) const {
    for_each(
        [&](Index k, auto d) {
          for (Index i = 0; i < b.rows; ++i) w(i, k) = b(i, k) * d;
        },
        [&](Index k, const Pivot2x2<T>& d) {
          for (Index i = 0; i < b.rows; ++i) {
            w(i, k) = b(i, k) * d.d11 + b(i, k + 1) * d.d21;
            w(i, k + 1) = b(i, k) * d.d12 + b(i, k + 1) * d.d22;
          }
        });
  }
};

}  // namespace tessolv
