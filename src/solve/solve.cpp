#include "solve/solve.hpp"

#include <algorithm>
#include <atomic>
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

// Runs move(caller's entry, entry of the sides, scale) on some rows of a block of the caller's. It goes through them in
// tiles, so that the cache lines on both sides are used whole.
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
      for (Index i = 0; i < height; ++i) move(block(first + i, c), row[i][c], scale[i]);
  }
}

// sides := b, permuted and scaled, with zeros in the columns that pad it and in the plan's slots.
template <class T>
void gather(Sweeper* sweeper, Reordering order, DenseView<const WideOf<T>> b, Sides<T> sides) {
  const Index first_zero = b.columns < sides.count ? 0 : b.rows, rows = sweeper ? sweeper->plan.rows : b.rows;
  for_each_range(sweeper, rows - first_zero, [=](Index begin, Index end) {
    std::fill(sides.row(first_zero + begin), sides.row(first_zero + end), T{});
  });

  const auto move = [](WideOf<T> from, T& to, double scale) { to = static_cast<T>(from * scale); };
  for_each_range(sweeper, b.rows, [=](Index begin, Index end) {
    if (sides.count > 1) return for_each_entry(order, b, begin, end, sides, move);
    for (Index i = begin; i < end; ++i) move(b.data[order.caller_at(i)], sides.data[i], order.scale_at(i));
  });
}

// x := sides, permuted and scaled. Clears `finite` if some of x is not.
template <class T>
void scatter(Sweeper* sweeper, Reordering order, Sides<T> sides, DenseView<WideOf<T>> x, std::atomic<bool>& finite) {
  for_each_range(sweeper, x.rows, [=, &finite](Index begin, Index end) {
    bool all_finite = true;
    const auto move = [&all_finite](WideOf<T>& to, WideOf<T> from, double scale) {
      to = from * scale;
      all_finite &= is_finite(to);
    };
    if (sides.count > 1) {
      for_each_entry(order, x, begin, end, sides, move);
    } else {
      for (Index p = begin; p < end; ++p) {
        const Index i = order.position_of(p);
        move(x.data[p], sides.data[i], order.scale_at(i));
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
bool solve_in(const SolveContext& context, DenseView<const WideOf<T>> b, DenseView<WideOf<T>> x) {
  const std::pair orders = reorderings(context);
  const SweepPlan* const plan = plan_for(context, b.columns);
  T* const work = context.work.sides.hold<T>(Offset{plan ? plan->rows : b.rows} * row_length<T>(b.columns));

  std::atomic<bool> finite = true;
  const auto solve_chunks = [&](Sweeper* sweeper) {
    for (Index first = 0, count = 0; first < b.columns; first += count) {
      count = std::min(Sides<T>::most, b.columns - first);
      const Sides<T> sides{work, row_length<T>(count)};
      gather(sweeper, orders.first, b.column_range(first, count), sides);
      sweep(context, sweeper, sides);
      scatter(sweeper, orders.second, sides, x.column_range(first, count), finite);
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

bool solve_tessolv_(const SolveContext& context, Index nb, const void* b, void* x) {
  const Index n = context.analysis.n;
  if (n < 1 || nb < 1) return true;
  return std::visit(
      [&]<class T>(const FactorValues<T>&) {
        return solve_in<T>(context, {static_cast<const WideOf<T>*>(b), n, nb}, {static_cast<WideOf<T>*>(x), n, nb});
      },
      context.factor.values);
}

}  // namespace tessolv
