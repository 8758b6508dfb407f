#include "sparse/equilibration.hpp"

#include <cmath>

#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"

namespace tessolv {

Equilibration equilibrate_by_partners(CsrView<double> upper) {
  const Index n = upper.rows;
  Equilibration result{std::vector<double>(n), identity_permutation(n)};
  std::vector<double> size(n, 0.0);  // the reciprocal of the factor, or 0 while nothing has set it
  for (Index i = 0; i < n; ++i) {
    if (const Index k = find_entry(upper, i, i); k != none) size[i] = std::sqrt(std::abs(upper.a[k]));
  }
  const auto raise_size = [&](Index index, Index partner, double entry) {
    const double scaled = std::abs(entry) / (size[partner] != 0 ? size[partner] : 1.0);
    if (!(scaled > size[index])) return;
    size[index] = scaled;
    result.partners[index] = partner;
  };

  // The size of i is final when its row comes up, because only earlier rows reach its column.
  for_each_entry(upper, [&](Index i, Index j, Index k) {
    if (j > i) raise_size(j, i, upper.a[k]);
  });
  for (Index i = 0; i < n; ++i) {
    if (size[i] == 0) {
      for (Index k = upper.begin(i); k < upper.end(i); ++k) {
        if (upper.column(k) > i) raise_size(i, upper.column(k), upper.a[k]);
      }
    }
    if (size[i] == 0) result.null_rows.push_back(i);
    result.factors[i] = size[i] == 0 ? 1.0 : 1.0 / size[i];
  }
  return result;
}

}  // namespace tessolv
