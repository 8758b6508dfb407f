// Recognising [H Bᵀ; B 0].
#pragma once

#include <cmath>

#include "sparse/csr.hpp"

namespace tessolv {

// The order of the trailing zero block. It is taken to start at the first row, other than the last, whose only entry
// from the diagonal on is a negligible one at its end; 0 if there is no such row.
inline Index guess_constraint_size(CsrView<double> a) {
  constexpr double negligible = 1e-8;
  for (Index i = 0; i + 1 < a.rows; ++i) {
    Index k = a.begin(i);
    while (k < a.end(i) && a.column(k) < i) ++k;
    if (k + 1 == a.end(i) && std::abs(a.a[k]) <= negligible) return a.rows - i;
  }
  return 0;
}

}  // namespace tessolv
