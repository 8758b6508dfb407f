#include "analysis/matching.hpp"

#include <cmath>

#include "analysis/constraint_matching.hpp"
#include "analysis/pivot_ordering.hpp"
#include "base/failure.hpp"
#include "sparse/assignment.hpp"
#include "sparse/pivot_blocks.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv {
namespace {

// The codes of Error::matching.
constexpr int unknown_mode = 0, no_matching = 1;

struct Method {
  bool constraints_only = false;  // else every row is matched
  bool padding = false;           // for the indefinite types
};

// Complex matrices have one method, whatever the mode.
Method method_of(MatrixType type, int mode) {
  if (has_complex_values(type)) return {};
  if (mode > 4) throw Failure(Error::matching, unknown_mode);
  return {.constraints_only = mode >= 3, .padding = mode % 2 == 0};
}

// The factors of the columns, then of the rows. A symmetric matrix is scaled on both sides by their geometric mean,
// which takes the place of the columns'. The factorization and the solves apply them one at a time.
std::vector<double> rr33adcopy_(ScaledMatching& found, bool symmetric) {
  found.drop_extreme_scaling(log_of_single_factors);
  const std::size_t n = found.match.size();
  std::vector<double> scale_rc(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    scale_rc[i] = std::exp(symmetric ? (found.column[i] + found.row[i]) / 2 : found.column[i]);
    scale_rc[n + i] = std::exp(found.row[i]);
  }
  return scale_rc;
}

}  // namespace

Matching match_and_scale(const InputMatrix& matrix, const AnalysisSettings& settings) {
  if (settings.matching_mode <= 0) return {};
  const Method method = method_of(matrix.type, settings.matching_mode);
  const bool symmetric = stores_triangle(matrix.type);

  CsrView<double> a = matrix.as<double>();
  std::vector<double> moduli;
  if (has_complex_values(matrix.type)) {
    moduli = convert2abs_({matrix.as<Complex>().a, static_cast<std::size_t>(a.entries())});
    a.a = moduli.data();
  }
  std::optional<ScaledMatching> found =
      method.constraints_only ? match_constraints(a, symmetric) : mps_tessolv(a, symmetric);
  if (!found) throw Failure(Error::matching, no_matching);

  Matching result;
  if (settings.scaling) result.scale_rc = rr33adcopy_(*found, symmetric);
  if (!symmetric) {
    result.match_perm = std::move(found->match);
    return result;
  }
  PivotOrder order = order_matched_pivots(a, unit_exponent(matrix), found->match, settings);
  if (method.padding) result.padded = pad_pairs(a, order.perm, *order.singles);
  result.match_perm = std::move(order.perm);
  result.subtrees = std::move(order.subtrees);
  return result;
}

}  // namespace tessolv
