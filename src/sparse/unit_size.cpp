#include "sparse/unit_size.hpp"

#include <algorithm>

#include "sparse/structure.hpp"

namespace tessolv {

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
