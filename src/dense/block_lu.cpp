// LU of a dense block under three pivot searches.
#include <algorithm>

#include "dense/block_factor.hpp"
#include "dense/perturbation.hpp"

namespace tessolv {
namespace {

// Counted from the corner of the whole block, not of the trailing part being searched.
struct Position {
  Index row, column;
};

// Quotients cost more than products with the reciprocal, but only they make equal rows cancel exactly.
enum class Multipliers { by_reciprocal, by_division };

// Turns column k into multipliers and subtracts their product with row k from the trailing block.
template <Multipliers multipliers = Multipliers::by_reciprocal, class T>
void eliminate(DenseView<T> a, Index k) {
  // The pivot must already stand at (k, k), and any replacement of it must be done, because the
  // multipliers and the update are computed from it.
  T* const l = a.column(k).data();
  const T pivot = l[k];
  const std::span<T> below = a.column(k).subspan(k + 1);
  if constexpr (multipliers == Multipliers::by_reciprocal) {
    Divisor(pivot).divide_each(below);
  } else {
    // In double precision 49·(1/49) falls just short of 1, whereas 49/49 is exactly 1. A row equal
    // to the pivot row thus gets the multiplier 1 and cancels to true zeros, which a later pivot
    // search sees as such.
    for (T& x : below) x = divide(x, pivot);
  }
  // Rows and columns have separate limits, so tall panels work too: their lower rows receive
  // multipliers and updates like the others.
  for (Index j = k + 1; j < a.columns; ++j) {
    T* const column = a.column(j).data();
    const T u = column[k];
    for (Index i = k + 1; i < a.rows; ++i) column[i] -= l[i] * u;
  }
}

// Exchanges full rows and columns, including the finished parts of L and U. The result is
// therefore a factorization of one permuted matrix, unlike the product form of Bunch–Kaufman.
template <class T>
void bring_to_diagonal(DenseView<T> a, Index k, Position pivot) {
  if (pivot.row != k) swap_rows(a, k, pivot.row);
  if (pivot.column != k) swap_columns(a, k, pivot.column);
}

template <class T>
void perturb_if_small(T& pivot, const Perturbation<T>& perturbation, PivotCounts& counts) {
  if (!perturbation.covers(std::abs(pivot))) return;
  pivot = perturbation.replace(pivot);
  ++counts.nperturbed;
}

// The largest entry of the trailing block from (k, k), and its size. Among equals it is the last, reading row by row.
template <class T, class Measure>
std::pair<Position, double> largest_entry(DenseView<T> a, Index k, Measure measure) {
  Position best{k, k};
  double largest = 0;
  for (Index j = k; j < a.columns; ++j) {
    const T* const column = a.column(j).data();
    for (Index i = k; i < a.rows; ++i) {
      const double size = measure(column[i]);
      // Columns are scanned from left to right, so an equal entry takes over only from the same or
      // a lower row. Of equals at (2, 0) and (1, 3) the first stays, while one at (2, 3) would
      // replace it. In a block of zeros the last entry wins, and a NaN is never chosen.
      if (size >= largest && (size > largest || i >= best.row)) [[unlikely]] {
        largest = size;
        best = {i, j};
      }
    }
  }
  return {best, largest};
}

template <class T>
Position largest_modulus(DenseView<T> a, Index k) {
  if constexpr (is_complex<T>) {
    // Squares order as moduli do and need no root, as long as the largest neither overflows nor underflows.
    const auto [best, square] = largest_entry(a, k, [](T z) { return z.real() * z.real() + z.imag() * z.imag(); });
    // False for 0, subnormal, infinite and NaN squares. Entries of size 1e200 all square to
    // infinity and those of size 1e-200 to 0, which would hide their order, so the search is
    // repeated with moduli.
    if (std::isnormal(square)) return best;
  }
  return largest_entry(a, k, [](T value) { return std::abs(value); }).first;
}

}  // namespace

template <class T>
bool factor_lu_partial(DenseView<T> a, std::span<Index> pivot) {
  for (Index k = 0; k < a.columns; ++k) {
    const auto candidates = a.column(k).subspan(k);
    // max_element returns the first of equal candidates. The search starts at row k, hence the
    // offset.
    pivot[k] = k + static_cast<Index>(std::ranges::max_element(candidates, {}, abs1<T>) - candidates.begin());
    bring_to_diagonal(a, k, {pivot[k], k});
    // The largest candidate is 0, so the column has nothing left to pivot on. The block stays
    // partly factorized, and the entries of pivot after k are not set.
    if (a(k, k) == T{}) return false;
    eliminate(a, k);
  }
  return true;
}

template <bool hermitian, class T>
void factor_lu_diagonal(DenseView<T> a, std::span<Index> pivot, PivotThreshold eps, PivotCounts& counts) {
  const Perturbation<T> perturbation(eps, zero_replacement_symmetric);
  // In a tall block the rows beyond the square part are never candidates, since they have no
  // diagonal entry.
  const Index steps = std::min(a.rows, a.columns);
  for (Index k = 0; k < steps; ++k) {
    pivot[k] = k;
    RealOf<T> largest = 0;
    for (Index i = k; i < steps; ++i) {
      if constexpr (hermitian) a(i, i) = std::real(a(i, i));
      // With >= the last of equal entries is taken. A NaN fails the test, and if all do, k itself
      // remains the pivot.
      if (const auto size = std::abs(a(i, i)); size >= largest) {
        largest = size;
        pivot[k] = i;
      }
    }
    // Row and column move together, which keeps diagonal entries on the diagonal.
    bring_to_diagonal(a, k, {pivot[k], pivot[k]});
    perturb_if_small(a(k, k), perturbation, counts);
    // Counted after the replacement, so a perturbed pivot enters with the sign it was given, and
    // the two counts grow by one per step in total.
    if constexpr (!is_complex<T>) ++(a(k, k) > 0 ? counts.npospiv : counts.nnegpiv);
    eliminate(a, k);
  }
}

template <class T>
void factor_lu_complete(DenseView<T> a, std::span<Index> pivot, std::span<Index> colpivot, PivotThreshold eps,
                        PivotCounts& counts) {
  const Perturbation<T> perturbation(eps, zero_replacement_unsymmetric);
  for (Index k = 0; k < a.columns; ++k) {
    const Position best = largest_modulus(a, k);
    pivot[k] = best.row;
    colpivot[k] = best.column;
    bring_to_diagonal(a, k, best);
    // Comes after the exchange, when (k, k) holds the largest entry left: if that is small, so is
    // the whole trailing block.
    perturb_if_small(a(k, k), perturbation, counts);
    eliminate<Multipliers::by_division>(a, k);
  }
}

// The templates are defined in this source file, so a type outside this list compiles elsewhere
// but does not link.
template bool factor_lu_partial(DenseView<float>, std::span<Index>);
template bool factor_lu_partial(DenseView<double>, std::span<Index>);
template bool factor_lu_partial(DenseView<Complex>, std::span<Index>);
template void factor_lu_diagonal<false>(DenseView<float>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_diagonal<false>(DenseView<double>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_diagonal<false>(DenseView<Complex>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_diagonal<true>(DenseView<Complex>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_complete(DenseView<float>, std::span<Index>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_complete(DenseView<double>, std::span<Index>, std::span<Index>, PivotThreshold, PivotCounts&);
template void factor_lu_complete(DenseView<Complex>, std::span<Index>, std::span<Index>, PivotThreshold, PivotCounts&);

}  // namespace tessolv
