#include "analysis/matching.hpp"

#include <algorithm>
#include <cmath>
#include <span>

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
// which takes the place of the columns'. The factorization and the solves apply them one at a time. None where a
// factor would leave the doubles: the matrix is then factorized as it stands, in its own units.
std::vector<double> rr33adcopy_(ScaledMatching& found, bool symmetric) {
  if (found.drop_extreme_scaling(log_of_single_factors)) return {};
  const std::size_t n = found.match.size();
  std::vector<double> scale_rc(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    scale_rc[i] = std::exp(symmetric ? (found.column[i] + found.row[i]) / 2 : found.column[i]);
    scale_rc[n + i] = std::exp(found.row[i]);
  }
  return scale_rc;
}

// The entries at the unit size 2^m, as the matching reads them: 2^−m·|a|, which is exact while they stay normal
// numbers. Their logarithms are then the same to the bit for 2^k·A as for A, and so are the matching and its pairs;
// only the factors round, as 2^−m goes into them. At m = 0 a real matrix is read as it stands, and where a magnitude
// would leave the doubles the magnitudes are the caller's own.
class UnitMagnitudes {
 public:
  explicit UnitMagnitudes(const InputMatrix& matrix)
      : values_(matrix.as<double>().a), pattern_(matrix.pattern), unit_exponent_(tessolv::unit_exponent(matrix)) {
    const auto entries = static_cast<std::size_t>(pattern_.entries());
    if (has_complex_values(matrix.type)) {
      owned_ = convert2abs_({matrix.as<Complex>().a, entries});
    } else if (unit_exponent_ != 0) {
      owned_.resize(entries);
      std::transform(values_, values_ + entries, owned_.begin(), [](double value) { return std::abs(value); });
    }
    if (unit_exponent_ != 0 && shifts_exactly(owned_, unit_exponent_)) {
      shift_exponents(owned_, -unit_exponent_);
      shift_ = unit_exponent_;
    }
    if (!owned_.empty()) values_ = owned_.data();
  }

  CsrView<double> view() const { return {pattern_, values_}; }
  int shift() const { return shift_; }                           // the m by which they were divided, or 0
  int unit_exponent() const { return unit_exponent_ - shift_; }  // of the view

 private:
  // Whether 2^−e times every magnitude is exact: a finite one stays finite, and one that goes down stays normal.
  static bool shifts_exactly(std::span<const double> magnitudes, int e) {
    const auto exact = [e](double magnitude) {
      const double shifted = std::ldexp(magnitude, -e);
      if (magnitude == 0 || !std::isfinite(magnitude)) return true;
      return e < 0 ? std::isfinite(shifted) : std::isnormal(shifted);
    };
    return std::ranges::all_of(magnitudes, exact);
  }

  std::vector<double> owned_;
  const double* values_;
  PatternView pattern_;
  int unit_exponent_ = 0, shift_ = 0;
};

}  // namespace

Matching match_and_scale(const InputMatrix& matrix, const AnalysisSettings& settings) {
  if (settings.matching_mode <= 0) return {};
  const Method method = method_of(matrix.type, settings.matching_mode);
  const bool symmetric = stores_triangle(matrix.type);

  const UnitMagnitudes magnitudes(matrix);
  const CsrView<double> a = magnitudes.view();
  std::optional<ScaledMatching> found =
      method.constraints_only ? match_constraints(a, symmetric) : mps_tessolv(a, symmetric);
  if (!found) throw Failure(Error::matching, no_matching);
  found->take_unit_size(magnitudes.shift());

  Matching result;
  if (settings.scaling) result.scale_rc = rr33adcopy_(*found, symmetric);
  if (!symmetric) {
    result.match_perm = std::move(found->match);
    return result;
  }
  PivotOrder order = order_matched_pivots(a, magnitudes.unit_exponent(), found->match, settings);
  if (method.padding) result.padded = pad_pairs(a, order.perm, *order.singles);
  result.match_perm = std::move(order.perm);
  result.subtrees = std::move(order.subtrees);
  return result;
}

}  // namespace tessolv
