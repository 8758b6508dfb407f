// Recognising [H Bᵀ; B 0].
#pragma once

#include "sparse/csr.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv {

// The order of the trailing zero block. It is taken to start at the first row, other than the last, whose only entry
// from the diagonal on is a negligible one at its end; 0 if there is no such row. The entry is negligible beside its
// row, as DiagonalTest decides, so that the guess is the same in any units. A matrix stored as one triangle holds the
// rest of each row in its column.
inline Index guess_constraint_size(CsrView<double> a, bool one_triangle) {
  constexpr double negligible = 1e-8;
  const DiagonalTest diagonal(a, one_triangle, unit_exponent(a), negligible);
  for (Index i = 0; i + 1 < a.rows; ++i) {
    Index k = a.begin(i);
    while (k < a.end(i) && a.column(k) < i) ++k;
    if (k + 1 == a.end(i) && diagonal.negligible(i, a.a[k])) return a.rows - i;
  }
  return 0;
}

}  // namespace tessolv
