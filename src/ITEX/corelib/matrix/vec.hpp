// The record `vec` from the inside: its owner, its values as a typed span, and the destination of a C entry.
//
//   with_scalar(x.is_complex, [&]<class T>(T) { axpy(alpha, values<T>(x), values<T>(y)); });
#pragma once

#include <span>

#include "ITEX/corelib/matrix/memory.hpp"
#include "ITEX/corelib/matrix/runtime.hpp"
#include "ITEX/corelib/matrix/spans.hpp"
#include "tessolv/itex/vec.h"

namespace tessolv::itex {

using VecPtr = Owned<vec, ReleaseWith<vec_release>>;

// The doubles that `count` values take.
constexpr Offset doubles_in(Offset count, bool complex) { return complex ? 2 * count : count; }

VecPtr make_vec(Index n, bool complex = false);  // not initialised
VecPtr make_zero_vec(Index n, bool complex = false);
VecPtr copy_of(const vec& x);

// The n values of x.
template <class T = double>
std::span<T> values(vec& x) {
  return {reinterpret_cast<T*>(x.v), static_cast<std::size_t>(x.n)};
}
template <class T = double>
std::span<const T> values(const vec& x) {
  return {reinterpret_cast<const T*>(x.v), static_cast<std::size_t>(x.n)};
}

// All the doubles of x, for what treats both parts of a complex value alike.
inline std::span<double> doubles(vec& x) { return {x.v, static_cast<std::size_t>(doubles_in(x.n, x.is_complex))}; }
inline std::span<const double> doubles(const vec& x) { return doubles(const_cast<vec&>(x)); }

// A record over the values of a contiguous range, which owns nothing. Keep it const if the range is.
template <class Range>
vec as_vec(Range&& range) {
  using T = ValueOf<Range>;
  const auto n = static_cast<Index>(std::size(range));
  return {n, reinterpret_cast<double*>(const_cast<T*>(std::data(range))), n, is_complex<T>};
}

// The entries first ≤ i < first + count of x, likewise.
inline vec segment(const vec& x, Index first, Index count) {
  return {count, x.v + doubles_in(first, x.is_complex), count, x.is_complex};
}

inline bool has_shape(const vec& x, Index n, bool complex) { return x.n == n && x.is_complex == complex; }
inline bool same_shape(const vec& x, const vec& y) { return has_shape(x, y.n, y.is_complex); }

inline double norm(const vec& x) { return norm(doubles(x)); }
inline bool all_finite(const vec& x) { return all_finite_in(doubles(x)); }
inline void clear(vec& x) { std::ranges::fill(doubles(x), 0.0); }
// dst := src, of one length. A real src may go into a complex dst.
void assign(vec& dst, const vec& src);

// The body of a C entry with a destination: runs fill(*dst) and returns dst, which must have the given length and
// kind. For a null dst it makes a zero vector. Without memory the result is null.
template <class Fill>
vec* into(vec* dst, Index n, bool complex, Fill&& fill, const char* routine = __builtin_FUNCTION()) noexcept {
  if (dst && !has_shape(*dst, n, complex)) {
    abort_on_broken_contract("has_shape(*dst, n, complex)", "src/ITEX/corelib/vec", __LINE__, routine);
  }
  return or_on_failure<vec*>(nullptr, [&] {
    VecPtr made = dst ? nullptr : make_zero_vec(n, complex);
    fill(dst ? *dst : *made);
    return dst ? dst : made.release();
  });
}

}  // namespace tessolv::itex
