#include "analysis/constraint_matching.hpp"

#include <cmath>

#include "sparse/permutation.hpp"
#include "sparse/saddle_point.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

// The rows of B, read from the block Bᵀ right of H.
WeightGraph constraint_rows(CsrView<double> a, Index variables) {
  Rearranged b = collect_rows(a.rows - variables, variables, Sources::keep, [&](auto add) {
    for_each_entry(a, [&](Index i, Index j, Index k) {
      if (i < variables && j >= variables) add(j - variables, i, k);
    });
  });
  std::vector<double> values(b.entries());
  b.gather(a.a, values.data());
  return {std::move(b), variables, std::move(values)};
}

// ½·ln|h(i, i)|: with these duals B is matched as it would be once H is scaled to a unit diagonal.
std::vector<double> diagonal_duals(CsrView<double> a, Index variables) {
  std::vector<double> duals(variables, 0.0);
  for (Index i = 0; i < variables; ++i) {
    if (const Index k = find_entry(a, i, i); k != none && a.a[k] != 0) duals[i] = 0.5 * std::log(std::abs(a.a[k]));
  }
  return duals;
}

}  // namespace

std::optional<ScaledMatching> match_constraints(CsrView<double> a, bool one_triangle) {
  if (!all_finite(a)) return std::nullopt;
  const Index variables = a.rows - guess_constraint_size(a, one_triangle);
  ScaledMatching coupling =
      maximum_product_matching(constraint_rows(a, variables).view(), false, diagonal_duals(a, variables));
  coupling.drop_extreme_scaling(log_of_single_factors);

  ScaledMatching whole{.match = identity_permutation(a.rows), .column = std::move(coupling.column)};
  whole.column.resize(a.rows, 0.0);
  for (Index i = 0; i < variables; ++i) {
    const Index constraint = coupling.match[i];
    if (constraint == none) continue;
    std::swap(whole.match[i], whole.match[variables + constraint]);
    whole.column[variables + constraint] = coupling.row[constraint];
  }
  whole.row = whole.column;
  return whole;
}

}  // namespace tessolv
