// Factorizations of one dense diagonal block, in place. Pivots are recorded as dense/pivots.hpp describes, and the
// counts are added to. The blocks are small, so these are plain loops: LAPACK would queue every thread at its lock.
//
// Where `eps` is taken, a pivot no larger than eps.eps·eps.size is replaced by ±eps.eps·eps.size and counted. With
// eps.eps = 0 only exact zeros are replaced, by ±1e-8, or ±1e-13 in complete pivoting, times eps.size; and with
// eps.eps < 0 nothing is. In single precision any eps.eps up to 5e-8 counts as 0.
#pragma once

#include <span>

#include "dense/perturbation.hpp"
#include "dense/pivots.hpp"
#include "dense/view.hpp"

namespace tessolv {

// A = L·Lᴴ in the lower triangle. False if a pivot is not positive.
template <class T>
bool factor_cholesky(DenseView<T> a);

// P·A = L·U. False if a pivot is zero.
template <class T>
bool factor_lu_partial(DenseView<T> a, std::span<Index> pivot);

// P·A·Pᵀ = L·U, each pivot the largest that is left on the diagonal. A real block also counts their signs, and a
// Hermitian one drops the imaginary parts that rounding leaves there.
template <bool hermitian, class T>
void factor_lu_diagonal(DenseView<T> a, std::span<Index> pivot, PivotThreshold eps, PivotCounts& counts);

// P·A·Q = L·U, each pivot the largest entry that is left.
template <class T>
void factor_lu_complete(DenseView<T> a, std::span<Index> pivot, std::span<Index> colpivot, PivotThreshold eps,
                        PivotCounts& counts);

// A = L·D·Lᵀ or L·D·Lᴴ in the lower triangle, with L in product form, P₁·L₁·P₂·L₂···: an interchange leaves the
// multipliers of earlier steps where they are. A real block also counts its inertia.
template <bool hermitian, class T>
void factor_bunch_kaufman(DenseView<T> a, std::span<Index> pivot, PivotThreshold eps, PivotCounts& counts);

// The interchange of k and p, on the multipliers of the steps before it.
template <class T>
void swap_earlier_multipliers(DenseView<T> a, std::span<const Index> pivot, Index k, Index p) {
  swap_rows(a.column_range(0, pivot[k] < 0 ? k - 1 : k), k, p);
}

// Rewrites a product form as P·A·Pᵀ = L·D·L* with L a plain unit triangle, moving D's off-diagonal entries above the
// diagonal.
template <bool hermitian, class T>
void to_triangular_form(DenseView<T> a, std::span<const Index> pivot) {
  for_each_interchange(pivot, [&](Index k, Index p) { swap_earlier_multipliers(a, pivot, k, p); });
  for (Index k = 0; k < a.columns; k += pivot[k] < 0 ? 2 : 1)
    if (pivot[k] < 0) a(k, k + 1) = conj_if<hermitian>(std::exchange(a(k + 1, k), T{}));
}

// The way back, for a real block. D's entries stay above the diagonal as well.
inline void to_product_form(DenseView<double> a, std::span<const Index> pivot) {
  for (Index k = 0; k < a.columns; k += pivot[k] < 0 ? 2 : 1)
    if (pivot[k] < 0) a(k + 1, k) = a(k, k + 1);
  for_each_interchange_reversed(pivot, [&](Index k, Index p) { swap_earlier_multipliers(a, pivot, k, p); });
}

}  // namespace tessolv
