#include "sparse/equilibration.hpp"

#include <cmath>

#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

namespace tessolv {

Equilibration equilibrate_by_partners(CsrView<double> upper, LateRows late_rows) {
  const Index n = upper.rows;
  Equilibration result{std::vector<double>(n), identity_permutation(n)};
  std::vector<double> size(n, 0.0);  // the reciprocal of the factor, or 0 while nothing has set it
  for (Index i = 0; i < n; ++i) {
    if (const Index k = find_entry(upper, i, i); k != none) size[i] = std::sqrt(std::abs(upper.a[k]));
  }
  const auto raise_size = [&](Index index, Index partner, double entry, double divisor) {
    const double scaled = std::abs(entry) / (divisor != 0 ? divisor : 1.0);
    if (!(scaled > size[index])) return;
    size[index] = scaled;
    result.partners[index] = partner;
  };
  // A row with a size of 0 takes that of its largest entry to the right: as it stands, or divided by the entry's
  // column's size.
  const auto size_by_own_row = [&](Index i, bool divided) {
    for (Index k = upper.begin(i); k < upper.end(i); ++k) {
      const Index j = upper.column(k);
      if (j > i) raise_size(i, j, upper.a[k], divided ? size[j] : 1.0);
    }
  };

  // The size of i is final when its row comes up, because only earlier rows reach its column.
  for (Index i = 0; i < n; ++i) {
    if (late_rows == LateRows::in_turn && size[i] == 0) size_by_own_row(i, false);
    for (Index k = upper.begin(i); k < upper.end(i); ++k) {
      if (upper.column(k) > i) raise_size(upper.column(k), i, upper.a[k], size[i]);
    }
  }
  for (Index i = 0; i < n; ++i) {
    if (late_rows == LateRows::after_sweep && size[i] == 0) size_by_own_row(i, true);
    if (size[i] == 0) result.null_rows.push_back(i);
    result.factors[i] = size[i] == 0 ? 1.0 : 1.0 / size[i];
  }
  return result;
}

}  // namespace tessolv
