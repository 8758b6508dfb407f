// Loops and sums over long vectors, shared among threads in blocks that do not depend on the team that arrives.
#pragma once

#include <algorithm>
#include <array>
#include <numeric>

#include "base/scalar.hpp"
#include "base/team.hpp"

namespace tessolv {

// How a loop over `count` cheap items is cut: not at all for one thread or little work.
struct VectorBlocks {
  static constexpr Offset most = 64, least_work = 1 << 14;
  Offset length;

  // `weight` is the cost of an item, in multiplications or so.
  VectorBlocks(int threads, Offset count, Offset weight = 1)
      : length(std::max<Offset>(1, threads > 1 ? std::max(least_work / weight, (count + most - 1) / most) : count)) {}
};

// Runs body(i) for 0 ≤ i < count.
template <class Body>
void for_each_element(int threads, Offset count, Body&& body, Offset weight = 1) {
  const auto run = [&](Offset begin, Offset end) {
    for (Offset i = begin; i < end; ++i) body(i);
  };
  const VectorBlocks blocks(threads, count, weight);
  if (count <= blocks.length) return run(0, count);
  for_each_block(threads, count, blocks.length, run);
}

// Σ term(i) for 0 ≤ i < count; on one thread, in the order of i.
template <class Term>
auto sum_over(int threads, Offset count, Term&& term) {
  using Sum = decltype(term(Offset{}));
  const auto add_up = [&](Offset begin, Offset end) {
    Sum sum{};
    for (Offset i = begin; i < end; ++i) sum += term(i);
    return sum;
  };
  const VectorBlocks blocks(threads, count);
  if (count <= blocks.length) return add_up(0, count);
  std::array<Sum, VectorBlocks::most> partial{};
  for_each_block(threads, count, blocks.length,
                 [&](Offset begin, Offset end) { partial[begin / blocks.length] = add_up(begin, end); });
  return std::accumulate(partial.begin(), partial.end(), Sum{});
}

template <class T>
void clear_vector(int threads, Offset n, T* x) {
  for_each_element(threads, n, [=](Offset i) { x[i] = T{}; });
}

template <class T>
void copy_vector(int threads, Offset n, const T* from, T* to) {
  for_each_element(threads, n, [=](Offset i) { to[i] = from[i]; });
}

// y := y + a·x
template <class T>
void add_multiple(int threads, Offset n, double a, const T* x, T* y) {
  for_each_element(threads, n, [=](Offset i) { y[i] += a * x[i]; });
}

// x := a·x + y
inline void scale_and_add(int threads, Offset n, double a, double* x, const double* y) {
  for_each_element(threads, n, [=](Offset i) { x[i] = a * x[i] + y[i]; });
}

// Σ x(i)·y(i), with no conjugate.
template <class T>
T dot(int threads, Offset n, const T* x, const T* y) {
  return sum_over(threads, n, [=](Offset i) { return x[i] * y[i]; });
}

// ‖x‖₂²
template <class T>
double squared_norm(int threads, Offset n, const T* x) {
  return sum_over(threads, n, [=](Offset i) { return std::real(x[i] * conj_if(x[i])); });
}

// How a 1-norm counts a complex value.
enum class Magnitude { parts, modulus };

template <class T>
double magnitude(T value, Magnitude kind) {
  return kind == Magnitude::parts ? abs1(value) : std::abs(value);
}

// A 1-norm, and whether every value that a pass went through was finite. The sum is formed as that of a bare norm.
struct CheckedNorm {
  double sum = 0;
  bool finite = true;

  CheckedNorm& operator+=(CheckedNorm other) {
    sum += other.sum;
    finite &= other.finite;
    return *this;
  }
  friend CheckedNorm operator+(CheckedNorm left, CheckedNorm right) { return left += right; }
};

// Σ|Re| + |Im| over x, and whether all of x is finite.
template <class T>
CheckedNorm checked_norm(int threads, Offset n, const T* x) {
  return sum_over(threads, n, [=](Offset i) { return CheckedNorm{abs1(x[i]), is_finite(x[i])}; });
}

// x := x + dx, keeping the old x in `kept` unless that is null. Returns ‖dx‖₁, and whether all of the new x is finite.
template <class T>
CheckedNorm add_correction(int threads, Offset n, const T* dx, T* x, Magnitude kind, T* kept = nullptr) {
  return sum_over(threads, n, [=](Offset i) {
    if (kept) kept[i] = x[i];
    x[i] += dx[i];
    return CheckedNorm{magnitude(dx[i], kind), is_finite(x[i])};
  });
}

}  // namespace tessolv
