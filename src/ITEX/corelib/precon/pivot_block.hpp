// A symmetric 2×2 pivot [d11 d21; d21 d22], real or complex, and its inverse.
#pragma once

#include <algorithm>
#include <array>
#include <limits>

#include "base/scalar.hpp"

namespace tessolv::itex {

// std::abs for the inner loops: a complex value takes the slow, careful way only if its square is out of range.
inline double modulus(double value) { return std::abs(value); }
inline double modulus(Complex value) {
  const double square = value.real() * value.real() + value.imag() * value.imag();
  return std::isnormal(square) || value == 0.0 ? std::sqrt(square) : std::abs(value);
}

template <class T>
struct PivotBlock {
  T d11, d21, d22;

  double largest() const { return std::max({std::abs(d11), std::abs(d21), std::abs(d22)}); }

  std::array<T, 2> times(T x1, T x2) const { return {d11 * x1 + d21 * x2, d21 * x1 + d22 * x2}; }

  // The determinant over d21²: a pair is chosen because d21 is large, so this neither overflows nor underflows.
  T scaled_determinant() const { return divide(d22, d21) * divide(d11, d21) - 1.0; }

  // The smaller singular value, to within a factor of 2.
  double smallest() const {
    const double scale = largest();
    return std::abs(d11 / scale * d22 - d21 / scale * d21);
  }

  // Whether the determinant is lost in its own rounding.
  bool singular() const { return !(std::abs(scaled_determinant()) > 2 * std::numeric_limits<double>::epsilon()); }
};

template <class T>
class BlockInverse {
 public:
  explicit BlockInverse(const PivotBlock<T>& block)
      : sigma_(divide(block.d22, block.d21)),
        tau_(divide(block.d11, block.d21)),
        gamma_(divide(T(1), (sigma_ * tau_ - 1.0) * block.d21)) {}

  std::array<T, 2> times(T y1, T y2) const { return {(sigma_ * y1 - y2) * gamma_, (tau_ * y2 - y1) * gamma_}; }

 private:
  T sigma_, tau_, gamma_;
};

// In ascending order. The smaller in magnitude comes from the determinant, which avoids cancellation.
inline std::array<double, 2> eigenvalues(const PivotBlock<double>& block) {
  const double trace = block.d11 + block.d22;
  const double outer = (trace + std::copysign(std::hypot(block.d11 - block.d22, 2 * block.d21), trace)) / 2;
  const double inner = outer == 0 ? 0 : block.d11 / outer * block.d22 - block.d21 / outer * block.d21;
  return {std::min(outer, inner), std::max(outer, inner)};
}

}  // namespace tessolv::itex
