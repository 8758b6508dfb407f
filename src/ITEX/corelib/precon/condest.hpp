// Incremental estimation of ‖L⁻¹‖: solve L·y = b while L is being built, choosing each bₖ = ±1 so that y grows.
//
// x holds xᵢ = Σ lᵢⱼ·yⱼ over the columns j committed so far. A column comes before its division by the pivot, so the
// "step" that multiplies it is (±1 − xₖ)/d. A column is a callable: column(visit) calls visit(i, aᵢₖ) for each row
// below the pivot, and the columns of a 2×2 pivot call visit(i, aᵢₖ, aᵢ,ₖ₊₁).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "ITEX/corelib/precon/pivot_block.hpp"

namespace tessolv::itex {

// How the signs are chosen. Any other value estimates nothing.
enum class GrowthRule {
  sum,           // for the largest Σ|xᵢ|
  sum_scaled,    // the same, with the results multiplied by the pivot
  sum_shifted,   // the same, with the step shifted by the mean of |xᵢ|
  bounded_vote,  // for the most xᵢ that double; the estimate covers them too
  vote,
  vote_shifted  // a vote forms no sums, so the shift is zero
};

inline constexpr double not_estimated = -1;

template <class T>
struct Estimate {
  double bound = 0;               // what kappa limits
  double growth = not_estimated;  // of the pivot's own row
  T step{};
};

template <class T>
struct PairEstimate {
  double bound = 0;
  std::array<double, 2> growth{not_estimated, not_estimated};
  std::array<T, 2> step{};
};

// What one choice of signs would do to x.
struct Effect {
  double sum = 0, largest = 0;
  int votes = 0;

  void add(double after, double reference) {
    constexpr double negligible = 0.5;
    sum += after;
    largest = std::max(largest, after);
    votes += (after > std::max(2 * reference, negligible)) - (reference > std::max(2 * after, negligible));
  }
};

template <class T, class Column>
void commit(Column&& column, T step, T* x) {
  column([&](Index i, T a) { x[i] += a * step; });
}

template <class T, class Columns>
void commit(Columns&& columns, std::array<T, 2> step, T* x) {
  columns([&](Index i, T a1, T a2) { x[i] += step[0] * a1 + step[1] * a2; });
}

// 2ᵉ·a, exact while it stays a normal number.
inline double times_power_of_two(double a, int e) { return std::ldexp(a, e); }
inline Complex times_power_of_two(Complex a, int e) { return {std::ldexp(a.real(), e), std::ldexp(a.imag(), e)}; }

// The steps (±1 − xₖ)/d have the units of 1/d, and the sums x none. An estimate made with the column and the pivot at
// the unit size 2ᵉ of the matrix is therefore free of units, and commits the same sums, bit for bit.
template <class Column>
auto at_unit_size(Column column, int e) {
  return [column, e](auto visit) {
    column([&](Index i, auto... a) {
      if (e == 0) return visit(i, a...);
      visit(i, times_power_of_two(a, -e)...);
    });
  };
}
template <class T>
PivotBlock<T> at_unit_size(const PivotBlock<T>& pivot, int e) {
  return {times_power_of_two(pivot.d11, -e), times_power_of_two(pivot.d21, -e), times_power_of_two(pivot.d22, -e)};
}

// The larger of the two candidates for yₖ.
inline double larger_candidate(double xk) { return std::max(std::abs(1 - xk), std::abs(1 + xk)); }

// The step that gives the larger Σ|xᵢ|; on a tie, that of bₖ = −1.
template <class Column>
double greedy_step(Column&& column, double pivot, double xk, const double* x) {
  const double reciprocal = 1 / pivot, plus = (1 - xk) * reciprocal, minus = (-1 - xk) * reciprocal;
  double sum_plus = 0, sum_minus = 0;
  column([&](Index i, double a) {
    sum_plus += std::abs(a * plus + x[i]);
    sum_minus += std::abs(a * minus + x[i]);
  });
  return sum_plus > sum_minus ? plus : minus;
}

template <class T, class Column>
Estimate<T> estimate_single(Column&& column, T pivot, T xk, const T* x, GrowthRule rule, double threshold) {
  enum { plus, minus };
  const std::array<T, 2> step{divide<T>(1.0 - xk, pivot), divide<T>(-1.0 - xk, pivot)};
  std::array<Effect, 2> effect;
  Index rows = 0;
  column([&](Index i, T a) {
    const double reference = modulus(rule == GrowthRule::bounded_vote ? x[i] : a * pivot);
    for (const int sign : {plus, minus}) effect[sign].add(modulus(a * step[sign] + x[i]), reference);
    ++rows;
  });

  const auto of_step = [](T y) { return Estimate<T>{std::abs(y), std::abs(y), y}; };
  const auto bounded = [&](int sign) {
    const double growth = std::abs(step[sign] * pivot);
    return Estimate<T>{std::max(growth, effect[sign].largest), growth, step[sign]};
  };
  const int by_sum = std::abs(step[plus]) + effect[plus].sum > std::abs(step[minus]) + effect[minus].sum ? plus : minus;
  switch (rule) {
    case GrowthRule::sum: return of_step(step[by_sum]);
    case GrowthRule::sum_scaled: return of_step(step[by_sum] * pivot);
    case GrowthRule::sum_shifted: {
      Estimate<T> estimate = of_step(step[by_sum]);
      if (rows > 0) estimate.step += effect[by_sum].sum / rows;
      return estimate;
    }
    case GrowthRule::bounded_vote: {
      const double worst = bounded(effect[plus].sum >= effect[minus].sum ? plus : minus).bound;
      if (!(threshold >= worst)) return {.bound = worst};
      return bounded(effect[minus].votes > effect[plus].votes ? minus : plus);
    }
    case GrowthRule::vote:
    case GrowthRule::vote_shifted: return of_step(step[effect[plus].votes > effect[minus].votes ? plus : minus]);
  }
  return {};
}

// xk holds the sums of the pivot's two rows.
template <class T, class Columns>
PairEstimate<T> estimate_pair(Columns&& columns, const PivotBlock<T>& pivot, std::array<T, 2> xk, const T* x,
                              GrowthRule rule, double threshold) {
  constexpr std::array choices{0, 1, 2, 3};  // the signs (+,+), (+,−), (−,+), (−,−)
  const BlockInverse inverse(pivot);
  std::array<std::array<T, 2>, choices.size()> step;
  for (const int j : choices) step[j] = inverse.times((j / 2 ? -1.0 : 1.0) - xk[0], (j % 2 ? -1.0 : 1.0) - xk[1]);
  std::array<Effect, choices.size()> effect;
  columns([&](Index i, T a1, T a2) {
    const auto [l1, l2] = inverse.times(a1, a2);
    const double reference = modulus(l1) + modulus(l2);
    for (const int j : choices) effect[j].add(modulus(a1 * step[j][0] + a2 * step[j][1] + x[i]), reference);
  });

  const auto of_step = [](std::array<T, 2> y) {
    return PairEstimate<T>{std::max(std::abs(y[0]), std::abs(y[1])), {std::abs(y[0]), std::abs(y[1])}, y};
  };
  const auto scaled = [&](int j) { return of_step(pivot.times(step[j][0], step[j][1])); };
  const auto bounded = [&](int j) {
    return PairEstimate<T>{std::max(scaled(j).bound, effect[j].largest), scaled(j).growth, step[j]};
  };
  const auto total = [&](int j) { return std::abs(step[j][0]) + effect[j].sum + std::abs(step[j][1]); };
  const int by_sum = std::ranges::max(choices, {}, total);
  const int by_votes = std::ranges::max(choices, {}, [&](int j) { return effect[j].votes; });
  switch (rule) {
    case GrowthRule::sum:
    case GrowthRule::sum_shifted: return of_step(step[by_sum]);
    case GrowthRule::sum_scaled: return {scaled(by_sum).bound, of_step(step[by_sum]).growth, step[by_sum]};
    case GrowthRule::bounded_vote: {
      const int last_of_largest = std::ranges::max(std::array{3, 2, 1, 0}, {}, [&](int j) { return effect[j].sum; });
      const double worst = bounded(last_of_largest).bound;
      return threshold < worst ? PairEstimate<T>{.bound = worst} : bounded(by_votes);
    }
    case GrowthRule::vote:
    case GrowthRule::vote_shifted: return of_step(step[by_votes]);
  }
  return {};
}

}  // namespace tessolv::itex
