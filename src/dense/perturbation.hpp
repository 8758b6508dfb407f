// Which pivots are too small to divide by, and what takes their place.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/scalar.hpp"

namespace tessolv {

// What replaces an exactly zero pivot when the caller sets no threshold, in a matrix whose entries are of size 1.
inline constexpr double zero_replacement_symmetric = 1e-8, zero_replacement_unsymmetric = 1e-13;

// A pivot no larger than `threshold` is replaced by ±|threshold|. With eps = 0 only exact zeros are replaced, by their
// replacement at size 1 times `zero_size`, and with eps < 0 nothing is. In single precision any eps up to 5e-8 counts
// as 0. Both sizes are in the units of the matrix that is factorized; a plain eps is a threshold for entries of size 1.
struct PivotThreshold {
  double eps = 0;        // as the caller set it
  double threshold = 0;  // eps, relative to the sizes of the entries
  double zero_size = 1;

  PivotThreshold(double eps) : eps(eps), threshold(eps) {}  // NOLINT(google-explicit-constructor)
  PivotThreshold(double eps, double threshold, double zero_size)
      : eps(eps), threshold(threshold), zero_size(zero_size) {}
};

template <class T>
struct Perturbation {
  RealOf<T> threshold, magnitude;

  Perturbation(PivotThreshold given, double zero_replacement) {
    constexpr double single_floor = 5e-8;  // about the rounding unit of a float
    const double eps = given.eps;
    const bool zeros_only = std::is_same_v<T, float> ? eps <= single_floor : eps == 0;
    // A replacement that the type cannot hold as a normal number would lose its digits, or all of them, and so would
    // every quotient by it that a solve forms. It is the least normal number then, however small the threshold.
    const double least = std::numeric_limits<RealOf<T>>::min();
    const double replacement = zeros_only ? zero_replacement * given.zero_size : std::abs(given.threshold);
    threshold = static_cast<RealOf<T>>(zeros_only ? 0 : given.threshold);
    magnitude = static_cast<RealOf<T>>(std::max(replacement, least));
  }

  bool covers(RealOf<T> size) const { return size <= threshold; }
  // The sign survives, that of a zero too, so that the inertia does.
  T replace(T pivot) const { return std::copysign(magnitude, std::real(pivot)); }
};

}  // namespace tessolv
