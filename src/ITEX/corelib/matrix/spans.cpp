/*
 * Computes dot products, Euclidean norms, power-of-two scalings and complex square roots with care
 * for rounding and for extreme magnitudes. Both dot products share one summation kernel, and the
 * real norm tries dot first, rescaling only when the sum of squares leaves the range it can rely
 * on. The complex norm hands its parts to the real one as a span of doubles twice as long. No
 * state is kept between calls.
 */
#include "ITEX/corelib/matrix/spans.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace tessolv::itex {
namespace {

// Σ term(i) in interleaved partial sums, so that no addition waits for the one before it.
template <class T, class Term>
T sum_of(std::size_t count, Term term) {
  constexpr std::size_t lanes = 4;
  std::array<T, lanes> partial{};
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    for (std::size_t lane = 0; lane < lanes; ++lane) partial[lane] += term(i + lane);
  }
  T sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
  for (; i < count; ++i) sum += term(i);
  return sum;
}

}  // namespace

double dot(std::span<const double> x, std::span<const double> y) {
  return sum_of<double>(x.size(), [=](std::size_t i) { return x[i] * y[i]; });
}

Complex dot(std::span<const Complex> x, std::span<const Complex> y) {
  return sum_of<Complex>(x.size(), [=](std::size_t i) { return x[i] * y[i]; });
}

double norm(std::span<const double> x) {
  using Limits = std::numeric_limits<double>;
  constexpr double least_exact_sum = Limits::min() / Limits::epsilon();  // below it, lost squares may count
  const double squares = dot(x, x);
  if (squares >= least_exact_sum && squares <= Limits::max()) return std::sqrt(squares);

  const double largest = max_magnitude(x);
  if (largest == 0 || std::isinf(largest)) return squares;  // 0, infinite or NaN
  const auto scaled_square = [=](std::size_t i) { return (x[i] / largest) * (x[i] / largest); };
  // Dividing by the largest keeps each square at most 1: for 3e200 and 4e200 the plain squares
  // overflow, while 0.5625 + 1 has the root 1.25, giving 5e200.
  return largest * std::sqrt(sum_of<double>(x.size(), scaled_square));
}

double norm(std::span<const Complex> x) {
  return norm(std::span(reinterpret_cast<const double*>(x.data()), 2 * x.size()));
}

int exponent_of_largest(std::span<const double> x) {
  const double largest = max_magnitude(x);
  return largest > 0 && std::isfinite(largest) ? std::ilogb(largest) : 0;
}

void shift_exponents(std::span<double> x, int e) {
  using Limits = std::numeric_limits<double>;
  if (e == 0) return;
  // A product with 2ᵉ itself rounds as ldexp does, at a fraction of the cost; 2ᵉ is a double for these e.
  if (e >= Limits::min_exponent - 1 && e < Limits::max_exponent) {
    const double power = std::ldexp(1.0, e);
    for (double& value : x) value *= power;
    return;
  }
  // Here 2ᵉ may not be a double although the product is: 2⁻¹⁰⁰ shifted by 1030 is 2⁹³⁰.
  for (double& value : x) value = std::ldexp(value, e);
}

Complex principal_sqrt(Complex z) {
  const double a = z.real(), b = z.imag();
  double modulus = std::max(std::abs(a), std::abs(b));
  // Skipping a part too small to change the sum also avoids 0/0 and ∞/∞ in the ratio.
  if (const double smaller = std::min(std::abs(a), std::abs(b)); modulus + smaller != modulus) {
    const double ratio = smaller / modulus;
    modulus *= std::sqrt(1 + ratio * ratio);
  }
  if (modulus == 0) return 0;
  // Adding |a| avoids cancellation; the other part follows by division. For -3+4i the modulus is
  // 5, w is 2 and the root is 1+2i.
  const double w = std::sqrt((modulus + std::abs(a)) / 2);
  if (a > 0) return {w, b / w / 2};
  return {std::abs(b) / w / 2, b < 0 ? -w : w};
}

}  // namespace tessolv::itex
