// Vector arithmetic on contiguous ranges of double or Complex: spans, std::vector, Buffer. Lengths are taken from the
// first range. Only the norm conjugates.
#pragma once

#include <algorithm>
#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <type_traits>

#include "base/scalar.hpp"
#include "base/simd.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv::itex {

template <class Range>
using ValueOf = std::remove_cvref_t<decltype(*std::data(std::declval<Range&>()))>;

// Σ xᵢ·yᵢ, in a fixed order.
double dot(std::span<const double> x, std::span<const double> y);
Complex dot(std::span<const Complex> x, std::span<const Complex> y);

// √Σ|xᵢ|², right also where the squares under- or overflow.
double norm(std::span<const double> x);
double norm(std::span<const Complex> x);

// x := α·x
template <class Alpha, class X>
void scale(Alpha alpha, X&& x) {
  for (auto& value : x) value *= alpha;
}

// y := β·y, where β = 0 does not read y.
inline void scale_or_clear(double beta, std::span<double> y) {
  if (beta == 0) return void(std::ranges::fill(y, 0.0));
  if (beta != 1) scale(beta, y);
}

// y := α·x + y
template <class Alpha, class X, class Y>
void axpy(Alpha alpha, const X& x, Y&& y) {
  std::transform(x.begin(), x.end(), y.begin(), y.begin(), [=](auto xi, auto yi) { return alpha * xi + yi; });
}

// y := α·x + β·y
template <class Alpha, class X, class Beta, class Y>
void axpby(Alpha alpha, const X& x, Beta beta, Y&& y) {
  std::transform(x.begin(), x.end(), y.begin(), y.begin(), [=](auto xi, auto yi) { return alpha * xi + beta * yi; });
}

// y := α·x
template <class Alpha, class X, class Y>
void copy_scaled(Alpha alpha, const X& x, Y&& y) {
  std::transform(x.begin(), x.end(), y.begin(), [=](auto xi) { return alpha * xi; });
}

// yᵢ := xᵢ·sᵢ, where y may be x.
template <class X, class S, class Y>
void multiply_entries(const X& x, const S& s, Y&& y) {
  std::transform(x.begin(), x.end(), s.begin(), y.begin(), [](auto xi, auto si) { return xi * si; });
}

// Whether every value(i), i < n, is finite. A method asks this on every step, so the loop has no branch: v·0 is ±0 for
// a finite v and NaN for any other, and so is (re·0 + im)·0 for a complex one; an OR of the bits of those has no bit
// but the sign's set exactly when all are finite. An OR, unlike a sum, may be taken in any order, so the compiler can
// use vector instructions, and value(i) may touch the i-th entries of arrays that do not overlap.
template <class Value>
bool all_finite_values(std::size_t n, Value&& value) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v * 0.0); };
  std::uint64_t any = 0;
  TESSOLV_INDEPENDENT_ITERATIONS
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = value(i);
    if constexpr (std::is_floating_point_v<decltype(v)>)
      any |= bits(v);
    else
      any |= bits(v.real() * 0.0 + v.imag());
  }
  return any << 1 == 0;
}

// Whether every xᵢ is finite.
template <class X>
bool all_finite_in(const X& x) {
  const auto* const v = std::data(x);
  return all_finite_values(std::size(x), [v](std::size_t i) { return v[i]; });
}

// Whether x is finite after a change. If it is not, x gets back the values that it had, which `saved` holds.
template <class X, class Saved>
bool stays_finite(X&& x, const Saved& saved) {
  if (all_finite_in(x)) return true;
  std::copy_n(std::begin(saved), std::size(x), std::begin(x));
  return false;
}

// The same for change(), which alters x; `saved`, at least as long as x, receives its values first.
template <class X, class Saved, class Change>
bool stays_finite(X&& x, Saved&& saved, Change&& change) {
  std::ranges::copy(x, std::begin(saved));
  change();
  return stays_finite(x, saved);
}

// xᵢ := next(xᵢ, i) for every i, kept only if every new xᵢ is finite; `saved`, at least as long as x, receives the old
// values, each after next has read it, and x gets them back otherwise. For the move that a method makes on every step:
// one pass, where a copy, the move and a test would read x three times. x, saved and the arrays that next touches do
// not overlap, and next(·, i) touches their i-th entries only.
template <class X, class Saved, class Next>
bool stays_finite_each(X&& x, Saved&& saved, Next next) {
  auto* const v = std::data(x);
  auto* const old = std::data(saved);
  const std::size_t n = std::size(x);
  const bool finite = all_finite_values(n, [&](std::size_t i) {
    const auto previous = v[i];
    const auto value = next(previous, i);
    old[i] = previous;
    return v[i] = value;
  });
  if (!finite) std::copy_n(old, n, v);
  return finite;
}

// y[p[i]] := x[i], which applies the permutation p.
template <class X, class Y>
void scatter(std::span<const Index> p, const X& x, Y&& y) {
  for (std::size_t i = 0; i < p.size(); ++i) y[p[i]] = x[i];
}

// y[i] := x[p[i]], which applies its inverse.
template <class X, class Y>
void gather(std::span<const Index> p, const X& x, Y&& y) {
  for (std::size_t i = 0; i < p.size(); ++i) y[i] = x[p[i]];
}

// The binary exponent e of max |xᵢ|, which 2⁻ᵉ brings into [1, 2); 0 if x is zero, or its largest is not finite.
int exponent_of_largest(std::span<const double> x);

using tessolv::shift_exponents;

// The principal square root. On the negative real axis it is +i·√|z|, whatever the sign of the zero.
Complex principal_sqrt(Complex z);

}  // namespace tessolv::itex
