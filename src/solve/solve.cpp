#include "solve/solve.hpp"

#include <algorithm>

#include "base/config.hpp"
#include "solve/sweep_plan.hpp"
#include "solve/sweeps.hpp"
#include "solve/vectors.hpp"
#include "sparse/permutation.hpp"

namespace tessolv {
namespace {

// Below this many entries of the factor, waking the team costs more than it saves.
constexpr Offset threaded_entries = 200'000, threaded_entries_for_many = 50'000;

// Between the caller's order and the factor's, for the rows or for the columns of the matrix. Empty, it changes
// nothing.
struct Reordering {
  std::span<const Index> caller, position;  // inverse to each other
  std::span<const double> scale;            // by position

  Index caller_at(Offset i) const { return caller.empty() ? static_cast<Index>(i) : caller[i]; }
  Index position_of(Offset p) const { return position.empty() ? static_cast<Index>(p) : position[p]; }
  double scale_at(Offset i) const { return scale.empty() ? 1.0 : scale[i]; }
};

// Runs move(caller's entry, entry of the sides, scale) on all of a block of the caller's. It goes through the block in
// tiles, so that the cache lines on both sides are used whole.
template <class Value, class T, class Move>
void for_each_entry(int threads, const Reordering& order, DenseView<Value> block, Sides<T> sides, Move move) {
  constexpr Index tile = 16;
  const auto move_tile = [&](Offset number) {
    const Index first = static_cast<Index>(number) * tile, height = std::min(tile, block.rows - first);
    T* row[tile];
    double scale[tile];
    for (Index i = 0; i < height; ++i) {
      const Index position = order.position_of(first + i);
      row[i] = sides.row(position);
      scale[i] = order.scale_at(position);
    }
    for (Index c = 0; c < block.columns; ++c)
      for (Index i = 0; i < height; ++i) move(block(first + i, c), row[i][c], scale[i]);
  };
  for_each_element(threads, (Offset{block.rows} + tile - 1) / tile, move_tile, tile * block.columns);
}

template <class T>
void gather(int threads, const Reordering& order, DenseView<const WideOf<T>> b, Sides<T> sides) {
  const auto move = [](WideOf<T> from, T& to, double scale) { to = static_cast<T>(from * scale); };
  if (sides.count == 1) {  // by position, so that no two threads write to one cache line
    for_each_element(threads, b.rows,
                     [=](Offset i) { move(b.data[order.caller_at(i)], sides.data[i], order.scale_at(i)); });
    return;
  }
  if (b.columns < sides.count) clear_vector(threads, Offset{b.rows} * sides.count, sides.data);
  for_each_entry(threads, order, b, sides, move);
}

template <class T>
void scatter(int threads, const Reordering& order, Sides<T> sides, DenseView<WideOf<T>> x) {
  const auto move = [](WideOf<T>& to, WideOf<T> from, double scale) { to = from * scale; };
  if (sides.count > 1) return for_each_entry(threads, order, x, sides, move);
  for_each_element(threads, x.rows, [=](Offset p) {
    const Index i = order.position_of(p);
    move(x.data[p], sides.data[i], order.scale_at(i));
  });
}

// The orders of the right-hand sides and of the solution.
std::pair<Reordering, Reordering> reorderings(const SolveContext& context) {
  const Analysis& analysis = context.analysis;
  SolveWork& work = context.work;
  if (work.row_position.empty()) work.row_position = inverse_of(analysis.row_of);
  if (work.column_position.empty()) work.column_position = inverse_of(analysis.perm);

  Reordering in{analysis.row_of, work.row_position, analysis.row_scale};
  Reordering out{analysis.perm, work.column_position, analysis.column_scale};
  if (context.options.transposed && !stores_triangle(context.factor.kind.type)) std::swap(in, out);
  if (context.options.part == SolvePart::backward) in = {};
  if (context.options.part == SolvePart::forward) out = {};
  return {in, out};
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

template <class T>
void solve_in(const SolveContext& context, DenseView<const WideOf<T>> b, DenseView<WideOf<T>> x) {
  constexpr Index line = Sides<T>::per_line, most = Sides<T>::most;
  const auto [in, out] = reorderings(context);
  const SweepPlan* const plan = plan_for(context, b.columns);
  const int threads = plan ? plan->threads : 1;
  for (Index first = 0, count = 0; first < b.columns; first += count) {
    count = std::min(most, b.columns - first);
    const Index padded = count == 1 ? 1 : (count + line - 1) / line * line;
    const Sides<T> sides{context.work.sides.hold<T>(Offset{plan ? plan->rows : b.rows} * padded), padded};
    gather(threads, in, b.column_range(first, count), sides);
    sweep(context, plan, sides);
    scatter(threads, out, sides, x.column_range(first, count));
  }
}

}  // namespace

void solve_tessolv_(const SolveContext& context, Index nb, const void* b, void* x) {
  const Index n = context.analysis.n;
  if (n == 0) return;
  std::visit(
      [&]<class T>(const FactorValues<T>&) {
        solve_in<T>(context, {static_cast<const WideOf<T>*>(b), n, nb}, {static_cast<WideOf<T>*>(x), n, nb});
      },
      context.factor.values);
}

}  // namespace tessolv
