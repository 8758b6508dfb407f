#include "solve/solve.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "base/config.hpp"
#include "base/team.hpp"
#include "solve/reordering.hpp"
#include "solve/sweep_plan.hpp"
#include "solve/sweeps.hpp"
#include "sparse/permutation.hpp"

namespace tessolv {
namespace {

// Below this many entries of the factor, waking the team costs more than it saves.
constexpr Offset threaded_entries = 200'000, threaded_entries_for_many = 50'000;

// Runs body(begin, end) over the rows [0, count), as one phase of the team if there is one.
template <class Body>
void for_each_range(Sweeper* sweeper, Index count, Body&& body) {
  if (!sweeper) return body(0, count);
  constexpr Offset range = 2048;
  sweeper->member.run((count + range - 1) / range, [&](Offset k) {
    body(static_cast<Index>(k * range), static_cast<Index>(std::min<Offset>(count, (k + 1) * range)));
  });
}

// Runs move(caller's entry, entry of the sides, scale, column) on some rows of a block of the caller's. It goes
// through them in tiles, so that the cache lines on both sides are used whole.
template <class Value, class T, class Move>
void for_each_entry(Reordering order, DenseView<Value> block, Index begin, Index end, Sides<T> sides, Move move) {
  constexpr Index tile = 16;
  for (Index first = begin, height = 0; first < end; first += height) {
    height = std::min(tile, end - first);
    T* row[tile];
    double scale[tile];
    for (Index i = 0; i < height; ++i) {
      const Index position = order.position_of(first + i);
      row[i] = sides.row(position);
      scale[i] = order.scale_at(position);
    }
    for (Index c = 0; c < block.columns; ++c)
      for (Index i = 0; i < height; ++i) move(block(first + i, c), row[i][c], scale[i], c);
  }
}

// A factor in single precision takes each right-hand side at a scale of its own. A column whose largest magnitude,
// once scaled for the factor, is finite but lies outside [2⁻⁶⁵, 2⁶⁴) is multiplied by the power of two that brings
// that magnitude into [1/2, 1) before it is rounded to floats, and its solution is divided by it again. A tiny or a
// huge b then loses nothing to the range of a float, unless its entries span more than that range, and its solution
// has room of about 2¹²⁶ either way to grow or shrink in. Any other column is taken as it is, so that its solution
// keeps its bits.
constexpr int widest_exponent = 64;

// The magnitudes of a column that decide its power.
struct Extent {
  double largest = 0, smallest = std::numeric_limits<double>::infinity();  // of the entries that are not zero

  void take(double magnitude) {
    largest = std::max(largest, magnitude);
    if (magnitude != 0) smallest = std::min(smallest, magnitude);
  }
};

// The power of two for a column; 1 for one that is taken as it is. A column that must be scaled and whose entries
// span more than a float can hold, so that its smallest would fall below the float's normal numbers, cannot be
// solved in single precision: its power is not a number, and so its solution is not finite.
double power_of_two(Extent extent) {
  int exponent = 0;
  if (std::isfinite(extent.largest)) std::frexp(extent.largest, &exponent);  // zero has the exponent 0 too
  if (std::abs(exponent) <= widest_exponent) return 1;
  constexpr int least = std::numeric_limits<double>::min_exponent - 1,
                most = std::numeric_limits<double>::max_exponent - 1;
  const double power = std::ldexp(1.0, std::clamp(-exponent, least, most));
  if (extent.smallest * power < std::numeric_limits<float>::min()) return std::numeric_limits<double>::quiet_NaN();
  return power;
}

// The powers of two for the columns of `like`, as `order` takes them. Empty if every column is taken as it is, and
// always for a factor in double precision.
template <class T>
std::span<const double> powers_of_two(Reordering order, DenseView<const WideOf<T>> like, std::vector<double>& powers) {
  if constexpr (!std::is_same_v<T, float>) {
    return {};
  } else {
    powers.resize(like.columns);
    for (Index c = 0; c < like.columns; ++c) {
      Extent extent;
      for (Index i = 0; i < like.rows; ++i) extent.take(std::abs(like(order.caller_at(i), c) * order.scale_at(i)));
      powers[c] = power_of_two(extent);
    }
    if (std::ranges::all_of(powers, [](double power) { return power == 1; })) return {};
    return powers;
  }
}

// sides := b, permuted and scaled, with zeros in the columns that pad it and in the plan's slots. `powers` are those of
// b's columns, if there are any.
template <class T>
void gather(Sweeper* sweeper, Reordering order, DenseView<const WideOf<T>> b, Sides<T> sides,
            std::span<const double> powers) {
  const Index first_zero = b.columns < sides.count ? 0 : b.rows, rows = sweeper ? sweeper->plan.rows : b.rows;
  for_each_range(sweeper, rows - first_zero, [=](Index begin, Index end) {
    std::fill(sides.row(first_zero + begin), sides.row(first_zero + end), T{});
  });

  const auto move = [powers](WideOf<T> from, T& to, double scale, Index c) {
    to = static_cast<T>(powers.empty() ? from * scale : from * scale * powers[c]);
  };
  for_each_range(sweeper, b.rows, [=](Index begin, Index end) {
    if (sides.count > 1) return for_each_entry(order, b, begin, end, sides, move);
    for (Index i = begin; i < end; ++i) move(b.data[order.caller_at(i)], sides.data[i], order.scale_at(i), 0);
  });
}

// x := sides, permuted and scaled, and divided by the powers of its columns if there are any. Clears `finite` if some
// of x is not.
template <class T>
void scatter(Sweeper* sweeper, Reordering order, Sides<T> sides, DenseView<WideOf<T>> x, std::span<const double> powers,
             std::atomic<bool>& finite) {
  for_each_range(sweeper, x.rows, [=, &finite](Index begin, Index end) {
    bool all_finite = true;
    const auto move = [powers, &all_finite](WideOf<T>& to, WideOf<T> from, double scale, Index c) {
      to = powers.empty() ? from * scale : from / powers[c] * scale;
      all_finite &= is_finite(to);
    };
    if (sides.count > 1) {
      for_each_entry(order, x, begin, end, sides, move);
    } else {
      for (Index p = begin; p < end; ++p) {
        const Index i = order.position_of(p);
        move(x.data[p], sides.data[i], order.scale_at(i), 0);
      }
    }
    if (!all_finite) finite.store(false, std::memory_order_relaxed);
  });
}

// The orders of the right-hand sides and of the solution.
std::pair<Reordering, Reordering> reorderings(const SolveContext& context) {
  const Analysis& analysis = context.analysis;
  SolveWork& work = context.work;
  if (work.row_position.empty()) work.row_position = inverse_of(analysis.row_of);
  if (work.column_position.empty()) work.column_position = inverse_of(analysis.perm);

  const Reordering rows(analysis.row_of, work.row_position, analysis.row_scale);
  const Reordering columns(analysis.perm, work.column_position, analysis.column_scale);
  const bool transposed = context.options.transposed && !stores_triangle(context.factor.kind.type);
  return orders_of_solve(rows, columns, transposed, context.options.part);
}

// Null if the solve stays on the calling thread.
const SweepPlan* plan_for(const SolveContext& context, Index nb) {
  const Supernodes& tree = context.analysis.supernodes;
  const int threads = context.options.threads;
  const bool worthwhile = nb == 1 ? context.options.parsolve && tree.xlnz.back() >= threaded_entries
                                  : tree.xlnz.back() >= threaded_entries_for_many;
  if (!threaded_build || threads <= 1 || !worthwhile) return nullptr;
  std::shared_ptr<const SweepPlan>& plan = context.work.plan;
  if (!plan || plan->threads != threads) plan = std::make_shared<SweepPlan>(tree, threads);
  return plan.get();
}

// The length of a row of the sides, when `count` right-hand sides remain to be solved.
template <class T>
Index row_length(Index count) {
  constexpr Index line = Sides<T>::per_line;
  return count <= 1 ? count : (std::min(count, Sides<T>::most) + line - 1) / line * line;
}

template <class T>
bool solve_in(const SolveContext& context, DenseView<const WideOf<T>> b, DenseView<WideOf<T>> x,
              DenseView<const WideOf<T>> like) {
  const std::pair orders = reorderings(context);
  const SweepPlan* const plan = plan_for(context, b.columns);
  T* const work = context.work.sides.hold<T>(Offset{plan ? plan->rows : b.rows} * row_length<T>(b.columns));
  const std::span<const double> powers = powers_of_two<T>(orders.first, like, context.work.powers);

  std::atomic<bool> finite = true;
  const auto solve_chunks = [&](Sweeper* sweeper) {
    for (Index first = 0, count = 0; first < b.columns; first += count) {
      count = std::min(Sides<T>::most, b.columns - first);
      const Sides<T> sides{work, row_length<T>(count)};
      const std::span<const double> chunk = powers.empty() ? powers : powers.subspan(first, count);
      gather(sweeper, orders.first, b.column_range(first, count), sides, chunk);
      sweep(context, sweeper, sides);
      scatter(sweeper, orders.second, sides, x.column_range(first, count), chunk, finite);
    }
  };
  if (!plan) {
    solve_chunks(nullptr);
  } else {
    Phases phases;
    run_team(plan->threads, [&](int, int) {
      Sweeper sweeper{*plan, Phases::Member(phases)};
      solve_chunks(&sweeper);
    });
  }
  return finite.load(std::memory_order_relaxed);
}

}  // namespace

bool solve_tessolv_(const SolveContext& context, Index nb, const void* b, void* x, const void* like) {
  const Index n = context.analysis.n;
  if (n < 1 || nb < 1) return true;
  return std::visit(
      [&]<class T>(const FactorValues<T>&) {
        using Wide = WideOf<T>;
        const DenseView<const Wide> in{static_cast<const Wide*>(b), n, nb};
        return solve_in<T>(context, in, {static_cast<Wide*>(x), n, nb},
                           like ? DenseView<const Wide>{static_cast<const Wide*>(like), n, nb} : in);
      },
      context.factor.values);
}

}  // namespace tessolv
