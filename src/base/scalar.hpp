// The integer and scalar types of the library, and arithmetic that reads the same for real and complex values.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

namespace tessolv {

using Index = std::int32_t;   // a row, a column, a vertex, a supernode
using Offset = std::int64_t;  // a size, or a position in an array that can be longer than the matrix
using Complex = std::complex<double>;

inline constexpr Index none = -1;  // no parent, no mate, no such entry

template <class T>
inline constexpr bool is_complex = std::is_same_v<std::remove_const_t<T>, Complex>;

template <class T>
using RealOf = std::conditional_t<is_complex<T>, double, std::remove_const_t<T>>;

// The caller's scalar for a factor in T: single precision is ours alone.
template <class T>
using WideOf = std::conditional_t<is_complex<T>, Complex, double>;

// A C caller's pairs of doubles.
inline Complex* as_complex(double* pairs) { return reinterpret_cast<Complex*>(pairs); }
inline const Complex* as_complex(const double* pairs) { return reinterpret_cast<const Complex*>(pairs); }

template <bool conjugate = true, class T>
constexpr T conj_if(T value) {
  if constexpr (conjugate && is_complex<T>) return std::conj(value);
  return value;
}

// |Re| + |Im|: a magnitude that costs no square root.
template <class T>
RealOf<T> abs1(T value) {
  if constexpr (is_complex<T>) {
    return std::abs(value.real()) + std::abs(value.imag());
  } else {
    return std::abs(value);
  }
}

template <class T>
bool is_finite(T value) {
  return std::isfinite(std::real(value)) && std::isfinite(std::imag(value));
}

// a / b. Complex quotients follow Smith, so that |b|² is never formed, whatever the compiler's own rules are.
template <class T>
T divide(T a, T b) {
  if constexpr (is_complex<T>) {
    if (std::abs(b.imag()) > std::abs(b.real())) {
      const double r = b.real() / b.imag(), s = b.imag() + b.real() * r;
      return {(a.real() * r + a.imag()) / s, (a.imag() * r - a.real()) / s};
    }
    const double r = b.imag() / b.real(), s = b.real() + b.imag() * r;
    return {(a.real() + a.imag() * r) / s, (a.imag() - a.real() * r) / s};
  } else {
    return a / b;
  }
}

// Whether x/d may be taken as x·(1/d), as it may where d is a normal number. Below that 1/d can overflow although x/d
// is an ordinary number.
template <class D>
bool reciprocal_is_safe(D d) {
  return abs1(d) >= std::numeric_limits<RealOf<D>>::min();
}

// Quotients x/d by one pivot d: products with 1/d, which are quicker, where the reciprocal is safe, and otherwise true
// quotients.
template <class D>
class Divisor {
 public:
  explicit Divisor(D d)
      : d_(d), by_reciprocal_(reciprocal_is_safe(d)), reciprocal_(by_reciprocal_ ? divide(D{1}, d) : D{}) {}

  template <class X>
  X quotient(X x) const {
    if (by_reciprocal_) return x * reciprocal_;
    if constexpr (is_complex<D>) {
      return divide(x, d_);
    } else {
      return x / d_;
    }
  }

  // x := x/d for each x
  template <class X>
  void divide_each(std::span<X> values) const {
    if (by_reciprocal_) {
      for (X& x : values) x *= reciprocal_;
    } else {
      for (X& x : values) x = quotient(x);
    }
  }

 private:
  D d_;
  bool by_reciprocal_;
  D reciprocal_;
};

// Turns a run-time flag into a type: calls body(Complex{}) or body(double{}).
template <class Body>
decltype(auto) with_scalar(bool complex, Body&& body) {
  if (complex) return body(Complex{});
  return body(double{});
}

// max |xᵢ|; 0 for an empty range.
template <class X>
double max_magnitude(const X& x) {
  double largest = 0;
  for (const auto& value : x) largest = std::max<double>(largest, std::abs(value));
  return largest;
}

}  // namespace tessolv
