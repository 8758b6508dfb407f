// Cholesky and Bunch–Kaufman factorizations of a dense block. Both touch its lower triangle only.
#include <algorithm>
#include <limits>

#include "dense/block_factor.hpp"
#include "dense/perturbation.hpp"

namespace tessolv {
namespace {

// a(j.., j) −= a(j.., k) · weight
template <class T>
void subtract_column(DenseView<T> a, Index j, Index k, T weight) {
  T* const to = a.column(j).data();
  const T* const from = a.column(k).data();
  for (Index i = j; i < a.rows; ++i) to[i] -= from[i] * weight;
}

template <bool hermitian, class T>
class BunchKaufman {
  using Real = RealOf<T>;

 public:
  BunchKaufman(DenseView<T> a, std::span<Index> pivot, PivotThreshold eps, PivotCounts& counts)
      : a_(a),
        n_(a.columns),
        pivot_(pivot),
        d_{a, pivot, Triangle::lower},
        perturbation_(eps, zero_replacement_symmetric),
        counts_(counts) {}

  void factor() {
    for (Index k = 0; k < n_;) k += step(k);
  }

 private:
  // (1 + √17)/8 bounds the growth of a 2×2 step as it does that of two 1×1 steps.
  static constexpr auto alpha = static_cast<Real>(0.6403882032022076);

  struct Column {
    Real absakk, colmax;  // the sizes of the diagonal entry and of the first largest below it
    Index imax;
  };
  struct Choice {
    Index size, partner;  // the pivot's last row is exchanged with the partner
  };

  // Eliminates one pivot, and returns its size.
  Index step(Index k) {
    Column column = measure(k);
    const bool perturbed = perturbation_.covers(column.absakk) && perturbation_.covers(column.colmax);
    if (perturbed) perturb(k, column);
    const auto [size, partner] = choose(k, column);
    const Index last = k + size - 1;
    if (partner != last) interchange(k, last, partner);
    for (Index j = k; j <= last; ++j) {
      pivot_[j] = size == 1 ? partner : ~partner;
      a_(j, j) = d_.diagonal(j);
    }
    if (size == 2) {
      if (perturbed) keep_regular(k);
      eliminate_pair(k);
    } else if (constexpr bool complex_symmetric = is_complex<T> && !hermitian; !(perturbed && complex_symmetric)) {
      eliminate_single(k);
    }
    return size;
  }

  // A NaN below the diagonal becomes colmax, and so fails every test that follows.
  Column measure(Index k) const {
    Column column{abs1(d_.diagonal(k)), 0, k};
    for (Index i = k + 1; i < n_; ++i) {
      if (const Real size = abs1(a_(i, k)); size > column.colmax || std::isnan(size)) {
        column.colmax = size;
        column.imax = i;
      }
    }
    return column;
  }

  // Raises the diagonal entry of a negligible column; in a Hermitian block, whichever entry is largest.
  void perturb(Index k, Column& column) {
    ++counts_.nperturbed;
    const Real magnitude = perturbation_.magnitude;
    if (hermitian && column.colmax > column.absakk) {
      a_(column.imax, k) = a_(column.imax, k) / column.colmax * magnitude;
      column = {0, magnitude, column.imax};
    } else {
      a_(k, k) = hermitian && column.absakk == 0 ? magnitude : perturbation_.replace(a_(k, k));
      column.absakk = magnitude;
    }
  }

  // That 2×2 pivot was chosen as if a(k, k) were 0. If the entry that is really there makes it singular, it gives way.
  void keep_regular(Index k) {
    constexpr Real rounding = 8 * std::numeric_limits<Real>::epsilon();
    if (abs1(Solver2x2<T>(d_.pair(k)).scaled_determinant()) <= rounding) a_(k, k) = 0;
  }

  Choice choose(Index k, const Column& column) const {
    const auto [absakk, colmax, imax] = column;
    if (!(absakk < alpha * colmax)) return {1, k};
    Real rowmax = 0;
    for (Index j = k; j < imax; ++j) rowmax = std::max(rowmax, abs1(a_(imax, j)));
    for (Index i = imax + 1; i < n_; ++i) rowmax = std::max(rowmax, abs1(a_(i, imax)));
    // The bound can underflow to 0, which must not admit a zero pivot.
    if (absakk > 0 && absakk >= alpha * colmax * (colmax / rowmax)) return {1, k};
    return {abs1(d_.diagonal(imax)) >= alpha * rowmax ? 1 : 2, imax};
  }

  // Exchanges rows and columns i < p of the trailing block from (k, k).
  void interchange(Index k, Index i, Index p) {
    swap_rows(a_.column_range(k, i - k), i, p);
    swap_columns(a_.row_range(p + 1, n_ - p - 1), i, p);
    std::swap(a_(i, i), a_(p, p));
    for (Index j = i + 1; j < p; ++j)
      a_(j, i) = conj_if<hermitian>(std::exchange(a_(p, j), conj_if<hermitian>(a_(j, i))));
    a_(p, i) = conj_if<hermitian>(a_(p, i));
  }

  void eliminate_single(Index k) {
    const auto d = d_.diagonal(k);
    if constexpr (!is_complex<T>) ++(d < 0 ? counts_.nnegpiv : counts_.npospiv);
    const Divisor pivot(d);
    for (Index j = k + 1; j < n_; ++j) {
      const T multiplier = pivot.quotient(a_(j, k));
      subtract_column(a_, j, k, conj_if<hermitian>(multiplier));
      a_(j, k) = multiplier;
    }
  }

  void eliminate_pair(Index k) {
    const Solver2x2<T> solve(d_.pair(k).transposed());
    if constexpr (!is_complex<T>) {
      const bool definite = 1 / solve.scaled_determinant() > 0;
      const Index positive = !definite ? 1 : a_(k, k) > 0 && a_(k + 1, k + 1) > 0 ? 2 : 0;
      counts_ += {0, positive, 2 - positive};
    }
    for (Index j = k + 2; j < n_; ++j) {
      T first = a_(j, k), second = a_(j, k + 1);
      solve(first, second);
      subtract_column(a_, j, k, conj_if<hermitian>(first));
      subtract_column(a_, j, k + 1, conj_if<hermitian>(second));
      a_(j, k) = first;
      a_(j, k + 1) = second;
    }
  }

  DenseView<T> a_;
  Index n_;
  std::span<Index> pivot_;
  BlockDiagonal<T, hermitian> d_;
  Perturbation<T> perturbation_;
  PivotCounts& counts_;
};

}  // namespace

template <class T>
bool factor_cholesky(DenseView<T> a) {
  for (Index j = 0; j < a.columns; ++j) {
    for (Index k = 0; k < j; ++k) subtract_column(a, j, k, conj_if(a(j, k)));
    const double square = std::real(a(j, j));
    if (!(square > 0)) return false;
    const double root = std::sqrt(square), reciprocal = 1 / root;
    a(j, j) = root;
    for (Index i = j + 1; i < a.rows; ++i) a(i, j) *= reciprocal;
  }
  return true;
}

template <bool hermitian, class T>
void factor_bunch_kaufman(DenseView<T> a, std::span<Index> pivot, PivotThreshold eps, PivotCounts& counts) {
  BunchKaufman<hermitian, T>(a, pivot, eps, counts).factor();
}

template bool factor_cholesky(DenseView<double>);
template bool factor_cholesky(DenseView<Complex>);
template void factor_bunch_kaufman<false>(DenseView<float>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_bunch_kaufman<false>(DenseView<double>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_bunch_kaufman<false>(DenseView<Complex>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_bunch_kaufman<true>(DenseView<Complex>, std::span<Index>, PivotThreshold, PivotCounts&);

}  // namespace tessolv
