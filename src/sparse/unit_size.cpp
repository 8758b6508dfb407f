#include "sparse/unit_size.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sparse/structure.hpp"

namespace tessolv {

void shift_exponents(std::span<double> x, int e) {
  using Limits = std::numeric_limits<double>;
  if (e == 0) return;
  // A product with 2ᵉ itself rounds as ldexp does, at a fraction of the cost; 2ᵉ is a double for these e.
  if (e >= Limits::min_exponent - 1 && e < Limits::max_exponent) {
    const double power = std::ldexp(1.0, e);
    for (double& value : x) value *= power;
    return;
  }
  for (double& value : x) value = std::ldexp(value, e);
}

// Stored zeros off the diagonal count as nothing there.
DiagonalTest::DiagonalTest(CsrView<double> a, bool one_triangle, int unit_exponent, double constant)
    : bounds_(a.rows, 0.0) {
  for_each_entry(a, [&](Index i, Index j, Index k) {
    if (i == j) return;
    const double magnitude = std::abs(a.a[k]);
    bounds_[i] = std::max(bounds_[i], magnitude);
    if (one_triangle && j < a.rows) bounds_[j] = std::max(bounds_[j], magnitude);
  });
  const double unit = std::ldexp(1.0, unit_exponent);
  for (double& bound : bounds_) bound = constant * (bound > 0 ? bound : unit);
}

}  // namespace tessolv
