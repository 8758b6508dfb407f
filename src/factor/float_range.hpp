// Where a power of two puts values among the floats. A factor in single precision places its copy of the matrix by
// one, and its solves place each column of b and its solution by another. Such a power changes no digit unless
// something leaves the floats' range.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessolv::float_range {

inline constexpr int bottom = std::numeric_limits<float>::min_exponent;  // frexp's exponent of the least normal float
inline constexpr int top =
    std::numeric_limits<float>::max_exponent - 8;  // of the largest that is placed: room to add up

inline int exponent_of(double magnitude) {
  int exponent = 0;
  std::frexp(magnitude, &exponent);
  return exponent;
}

// The exponents of the smallest and the largest magnitude of some values.
struct Span {
  int least, most;

  Span with(Span other) const { return {std::min(least, other.least), std::max(most, other.most)}; }
  Span shifted(int k) const { return {least + k, most + k}; }
};

// The k that puts these magnitudes inside the floats as well as any can: the middle of their exponents at the middle
// of the floats' range, or the largest near its top if they span more than that range holds.
inline int middle_of(Span span) {
  if (span.most - span.least > top - bottom) return top - span.most;
  return static_cast<int>(std::floor((bottom + top - span.least - span.most) / 2.0));
}

// The nearest k whose 2^k a double holds as a normal number. Any double times that lies within the floats' range or
// next to it, so nothing is lost by the bound.
inline int held(int k) {
  return std::clamp(k, std::numeric_limits<double>::min_exponent - 1, std::numeric_limits<double>::max_exponent - 1);
}

}  // namespace tessolv::float_range
