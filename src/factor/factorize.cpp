// The drivers: they form the pivot threshold and pick the kernel of a matrix type.
#include "factor/factorize.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

#include "factor/float_range.hpp"
#include "factor/rules.hpp"
#include "factor/supernodal.hpp"
#include "sparse/permutation.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv {
namespace {

struct Problem {
  const Analysis& analysis;
  const InputMatrix& matrix;
  Factor& factor;
  int threads;
  PivotThreshold threshold;
};

template <class Rule>
int kernel(const Problem& p) {
  const Rule rule{{p.factor.kind.pivoting, p.threshold}};
  return Supernodal<Rule>(rule, p.analysis, p.matrix, p.factor).run(p.threads) ? 0 : pivot_failure;
}

// A serial kernel is its threaded twin on a team of one.
using Kernel = int (*)(const Problem&);
constexpr Kernel blkl_tessolv_ = kernel<Cholesky<double>>, blkl_risc_tessolv_ = blkl_tessolv_;
constexpr Kernel ch_blkl_tessolv_ = kernel<Cholesky<Complex>>, ch_blkl_risc_tessolv_ = ch_blkl_tessolv_;
constexpr Kernel blkldl_tessolv_ = kernel<Ldl<double>>, blkldl_risc_tessolv_ = blkldl_tessolv_;
constexpr Kernel blkldl_32_tessolv_ = kernel<Ldl<float>>, blkldl_32_risc_tessolv_ = blkldl_32_tessolv_;
constexpr Kernel ch_blkldl_tessolv_ = kernel<Ldl<Complex, true>>, ch_blkldl_risc_tessolv_ = ch_blkldl_tessolv_;
constexpr Kernel c_blkl_tessolv_ = kernel<Ldl<Complex>>, c_blkl_risc_tessolv_ = c_blkl_tessolv_;
constexpr Kernel blklu_tessolv_ = kernel<Lu<double>>, blklu_risc_tessolv_ = blklu_tessolv_;
constexpr Kernel blklu_32_tessolv_ = kernel<Lu<float>>, blklu_32_risc_tessolv_ = blklu_32_tessolv_;
constexpr Kernel c_blklu_tessolv_ = kernel<Lu<Complex>>, c_blklu_risc_tessolv_ = c_blklu_tessolv_;
// The unsymmetric types have kernels of their own names but not of their own code. All that sets them apart from the
// structurally symmetric types is complete pivoting, and that is a value of the factor, not of the kernel:
// FactorKind::of chooses it from the type, and the rule Lu reads it from factor.kind.pivoting.
constexpr Kernel blklu_unsym_tessolv_ = blklu_tessolv_, blklu_unsym_risc_tessolv_ = blklu_tessolv_;
constexpr Kernel c_blklu_unsym_tessolv_ = c_blklu_tessolv_, c_blklu_unsym_risc_tessolv_ = c_blklu_tessolv_;

int run(const Problem& p, Kernel serial, Kernel risc) { return (p.threads > 1 ? risc : serial)(p); }

// The smallest and the largest of the nonzero finite magnitudes that the copy in single precision takes.
struct Magnitudes {
  double smallest = std::numeric_limits<double>::infinity(), largest = 0;

  void add(double magnitude) {
    if (!(magnitude > 0 && magnitude <= std::numeric_limits<double>::max())) return;
    smallest = std::min(smallest, magnitude);
    largest = std::max(largest, magnitude);
  }
};

// What the threshold and the copy in single precision are measured by, found in one pass over the caller's entries.
struct Sizes {
  double largest_off_diagonal = 0;  // Z, in the matrix that is factorized
  int unit_exponent = 0;            // of the caller's values, as UnitSize defines it
  Magnitudes placed;                // of the values as they are placed: scaled if the analysis scales
};

// Z is the largest magnitude off the diagonal of the matrix that is factorized: the caller's, its rows and columns in
// the analysis's order and, if the analysis scales, each entry a(i, j) times r(i)·c(j). The magnitudes of a copy in
// single precision are those of the same entries, the diagonal included.
template <class T, bool single>
Sizes sizes_of(CsrView<T> a, const Analysis& analysis) {
  const std::vector<Index> row_position = inverse_of(analysis.row_of), column_position = inverse_of(analysis.perm);
  Sizes sizes;
  UnitSize unit;
  double& largest = sizes.largest_off_diagonal;
  for (Index i = 0; i < a.rows; ++i) {
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      unit.add(a.a[k]);
      const Index j = a.column(k);
      const double factor =
          analysis.scaled() ? analysis.column_scale[column_position[j]] * analysis.row_scale[row_position[i]] : 1;
      if constexpr (single) sizes.placed.add(std::abs(a.a[k]) * factor);
      if (row_position[i] == column_position[j]) continue;
      if (abs1(a.a[k]) * factor > largest) largest = std::max(largest, std::abs(a.a[k]) * factor);
    }
  }
  sizes.unit_exponent = unit.exponent();
  return sizes;
}
constexpr auto maxnorm_a_ = sizes_of<double, false>;
constexpr auto c_maxnorm_a_ = sizes_of<Complex, false>;
constexpr auto maxnorm_a_32_ = sizes_of<double, true>;

// The copy's magnitudes of a matrix that it takes as the caller passed it, where the threshold does not follow Z.
Sizes unscaled_sizes(std::span<const double> values) {
  Sizes sizes;
  UnitSize unit;
  for (const double value : values) {
    unit.add(value);
    sizes.placed.add(std::abs(value));
  }
  sizes.unit_exponent = unit.exponent();
  return sizes;
}

// What the threshold and the copy are measured by: Z only where it follows Z, and the copy's magnitudes only in single
// precision, which only real types have.
Sizes sizes_for(const Analysis& analysis, const InputMatrix& matrix, bool follows_z, bool single) {
  if (single && !follows_z && !analysis.scaled()) {
    const CsrView<double> a = matrix.as<double>();
    return unscaled_sizes({a.a, static_cast<std::size_t>(a.entries())});
  }
  if (single) return maxnorm_a_32_(matrix.as<double>(), analysis);
  if (!follows_z) return {.unit_exponent = unit_exponent(matrix)};
  return has_complex_values(matrix.type) ? c_maxnorm_a_(matrix.as<Complex>(), analysis)
                                         : maxnorm_a_(matrix.as<double>(), analysis);
}

// The copy in single precision is 2^s times the values: s = 0 where every nonzero entry is a normal float, so that
// such a matrix keeps its bits, and elsewhere the middle of the entries' exponents at the middle of the floats' range.
// So a matrix whose entries span less than the floats' range is factored in any units.
int placement_of(const Magnitudes& placed) {
  constexpr double least = std::numeric_limits<float>::min(), most = std::numeric_limits<float>::max();
  if (placed.largest == 0 || (placed.smallest >= least && placed.largest <= most)) return 0;
  return float_range::held(
      float_range::middle_of({float_range::exponent_of(placed.smallest), float_range::exponent_of(placed.largest)}));
}

// A factor in double precision is made of the values as they are while its unit size 2^m lies within 2^±511, where
// the product of two entries, as a 2×2 pivot forms it, and any threshold stay normal doubles. Beyond, it is made of
// 2^−m times them, at its unit size, which changes no digit. A matrix that the analysis scales is free of units
// already, and a Cholesky factor, whose triangle would take the root of the power, is made of the values as they are.
int double_placement(const Analysis& analysis, FactorKind kind, int unit_exponent) {
  constexpr int widest_unit_exponent = 511;
  if (analysis.scaled() || kind.pivoting == Pivoting::cholesky) return 0;
  return std::abs(unit_exponent) > widest_unit_exponent ? float_range::held(-unit_exponent) : 0;
}

bool follows_z(const Analysis& analysis, MatrixType type) {
  return is_indefinite(type) || (is_unsymmetric(type) && !analysis.scaled());
}

// ε follows Z′ = Z/u, with u = 2^m the unit size of the caller's values, so that a matrix and 2^k times it perturb the
// same pivots, and by as much: the threshold is u times ε·Z′ below Z′ = 1, and what replaces an exact zero when ε = 0
// is u·Z′ times its replacement at size 1. From Z′ = 1 on the symmetric types divide ε by √Z′, and the unsymmetric
// types keep ε, each times u; an exact zero's replacement is taken at size u. A matrix that the analysis scales is
// already free of units, and is measured with u = 1. Whether single precision perturbs at all is decided on ε itself.
// All of it is found in the units of the copy that is factorized, 2^s times the values, where it is a normal number.
PivotThreshold pivot_threshold(const Analysis& analysis, MatrixType type, const Sizes& sizes, double eps, int s) {
  if (!follows_z(analysis, type)) return {eps, std::ldexp(eps, s), std::ldexp(1.0, s)};
  const double unit = std::ldexp(1.0, (analysis.scaled() ? 0 : sizes.unit_exponent) + s);
  const double z = std::ldexp(sizes.largest_off_diagonal, s), relative_z = z / unit;
  if (relative_z == 0) return {eps, eps * unit, unit};
  if (relative_z < 1) return {eps, eps * z, z};
  return {eps, (is_indefinite(type) ? eps / std::sqrt(relative_z) : eps) * unit, unit};
}

// The types that are stored as one triangle.
int sssfct_tessolv_(const Problem& p) {
  const auto [type, pivoting, single] = p.factor.kind;
  switch (type) {
    case MatrixType::real_definite: return run(p, blkl_tessolv_, blkl_risc_tessolv_);
    case MatrixType::hermitian_definite: return run(p, ch_blkl_tessolv_, ch_blkl_risc_tessolv_);
    case MatrixType::hermitian_indefinite: return run(p, ch_blkldl_tessolv_, ch_blkldl_risc_tessolv_);
    case MatrixType::complex_symmetric: return run(p, c_blkl_tessolv_, c_blkl_risc_tessolv_);
    default:
      return single ? run(p, blkldl_32_tessolv_, blkldl_32_risc_tessolv_)
                    : run(p, blkldl_tessolv_, blkldl_risc_tessolv_);
  }
}

// The types that are stored with both triangles.
int ssnfct_tessolv_(const Problem& p) {
  const auto [type, pivoting, single] = p.factor.kind;
  switch (type) {
    case MatrixType::real_unsymmetric: return run(p, blklu_unsym_tessolv_, blklu_unsym_risc_tessolv_);
    case MatrixType::complex_unsymmetric: return run(p, c_blklu_unsym_tessolv_, c_blklu_unsym_risc_tessolv_);
    case MatrixType::complex_structural: return run(p, c_blklu_tessolv_, c_blklu_risc_tessolv_);
    default:
      return single ? run(p, blklu_32_tessolv_, blklu_32_risc_tessolv_) : run(p, blklu_tessolv_, blklu_risc_tessolv_);
  }
}

}  // namespace

int factorize_tessolv_(const Analysis& analysis, const InputMatrix& matrix, const FactorOptions& options,
                       Factor& factor) {
  const double exponent = std::abs(static_cast<double>(options.perturbation_exponent));
  const double eps = exponent == 0 ? 0 : std::exp(-exponent * std::numbers::ln10);
  const FactorKind kind = factor.kind;
  const Sizes sizes = sizes_for(analysis, matrix, follows_z(analysis, kind.type), kind.single);
  factor.unit_exponent = sizes.unit_exponent;
  factor.placement = kind.single ? placement_of(sizes.placed) : double_placement(analysis, kind, sizes.unit_exponent);
  const Problem problem{analysis, matrix, factor, options.threads,
                        pivot_threshold(analysis, kind.type, sizes, eps, factor.placement)};
  return stores_triangle(kind.type) ? sssfct_tessolv_(problem) : ssnfct_tessolv_(problem);
}

}  // namespace tessolv
