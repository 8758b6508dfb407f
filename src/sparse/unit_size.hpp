// The unit size of a matrix, and its negligible diagonal entries: what a test against a fixed constant needs in order
// to answer for 2^k·A as it answers for A. The direct solver and the iterative layer both decide by these.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "base/scalar.hpp"
#include "sparse/csr.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// The unit size 2^m of a matrix: a power of two near the geometric mean of its stored nonzero finite entries, each
// complex entry counted as the larger of its two parts. m is the mean of their binary exponents e rounded to the
// nearest integer, halves upward: ⌊(2·Σe + N) / (2N)⌋ in integers. Exponents alone shift exactly, so m(2^k·A) =
// m(A) + k wherever no entry leaves the normal numbers. A matrix without such entries has m = 0.
class UnitSize {
 public:
  void add(double value) {
    constexpr int mantissa_bits = std::numeric_limits<double>::digits - 1, exponent_mask = 0x7ff, bias = 1023;
    const auto biased = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(value) >> mantissa_bits & exponent_mask);
    const bool normal = static_cast<std::uint64_t>(biased - 1) < exponent_mask - 1;  // neither 0 nor all ones
    exponents_ += normal ? biased - bias : 0;
    count_ += normal ? 1 : 0;
    if (biased == 0 && value != 0) [[unlikely]]
      add_exponent(std::ilogb(value));  // below the normal numbers
  }
  void add(Complex value) {
    if (is_finite(value)) add(std::max(std::abs(value.real()), std::abs(value.imag())));
  }

  int exponent() const {
    if (count_ == 0) return 0;
    const std::int64_t numerator = 2 * exponents_ + count_, denominator = 2 * count_;
    const std::int64_t quotient = numerator / denominator;
    return static_cast<int>(numerator % denominator < 0 ? quotient - 1 : quotient);  // ⌊ ⌋ below zero too
  }

 private:
  void add_exponent(int exponent) {
    exponents_ += exponent;
    ++count_;
  }

  std::int64_t exponents_ = 0, count_ = 0;
};

// m of the unit size 2^m of these values.
template <class T>
int unit_exponent(std::span<const T> values) {
  UnitSize unit;
  for (const T value : values) unit.add(value);
  return unit.exponent();
}
template <class T>
int unit_exponent(CsrView<T> a) {
  return unit_exponent(std::span(a.a, static_cast<std::size_t>(a.entries())));
}
inline int unit_exponent(const InputMatrix& matrix) {
  return has_complex_values(matrix.type) ? unit_exponent(matrix.as<Complex>()) : unit_exponent(matrix.as<double>());
}

// x := 2ᵉ·x, exact unless an entry leaves the normal numbers.
void shift_exponents(std::span<double> x, int e);

// Whether a diagonal entry is negligible beside its row: at most `constant` times the largest magnitude off the
// diagonal in its row of the whole matrix, or, in a row with nothing off the diagonal, at most `constant` times the
// unit size 2^m. A matrix stored as one triangle has the rest of each row in its column, above the diagonal.
class DiagonalTest {
 public:
  DiagonalTest(CsrView<double> a, bool one_triangle, int unit_exponent, double constant);

  bool negligible(Index row, double value) const { return std::abs(value) <= bounds_[row]; }

 private:
  std::vector<double> bounds_;  // by row: `constant` times what its diagonal entry is measured against
};

}  // namespace tessolv
