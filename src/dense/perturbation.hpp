// Which pivots are too small to divide by, and what takes their place.
#pragma once

#include <cmath>
#include <type_traits>

#include "base/scalar.hpp"

namespace tessolv {

// What replaces an exactly zero pivot when the caller sets no threshold.
inline constexpr double zero_replacement_symmetric = 1e-8, zero_replacement_unsymmetric = 1e-13;

template <class T>
struct Perturbation {
  RealOf<T> threshold, magnitude;

  Perturbation(double eps, double zero_replacement) {
    constexpr double single_floor = 5e-8;  // about the rounding unit of a float
    const bool zeros_only = std::is_same_v<T, float> ? eps <= single_floor : eps == 0;
    threshold = static_cast<RealOf<T>>(zeros_only ? 0 : eps);
    magnitude = static_cast<RealOf<T>>(zeros_only ? zero_replacement : std::abs(eps));
  }

  bool covers(RealOf<T> size) const { return size <= threshold; }
  // The sign survives, that of a zero too, so that the inertia does.
  T replace(T pivot) const { return std::copysign(magnitude, std::real(pivot)); }
};

}  // namespace tessolv
