#include "solve/solve.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "base/config.hpp"
#include "base/team.hpp"
#include "factor/float_range.hpp"
#include "solve/reordering.hpp"
#include "solve/sweep_plan.hpp"
#include "solve/sweeps.hpp"
#include "solve/vectors.hpp"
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

// A factor in single precision solves each column at a place of its own: a power of two 2ᵏ by which the column's
// solution is multiplied while it is in floats. Such a power changes no digit unless something leaves the floats'
// range, so the place is chosen to keep b and its solution x inside it. The factor is that of 2ˢ·A (factor.hpp), so b
// is taken at 2ˢ⁺ᵏ; all that is said of b below is said of 2ˢ·b.
// - A column whose largest magnitude, once scaled for the factor, lies in [2⁻⁶⁵, 2⁶⁴) and whose entries are all
//   normal floats is first taken as it is, k = 0, so that its solution keeps its bits.
// - Any other column is first placed by b alone: the middle of its magnitudes goes to the middle of the floats' range,
//   or its largest to near the top if it spans more than that range holds, and then the smallest entries are lost.
// - A solution that is not finite there, whose largest magnitude falls below 2⁻¹⁰², or that would reach below the
//   floats if it spanned as many decades as b does, is solved again at the place of b and x together. Where it left
//   the floats entirely, so that its size is not known, it is solved once more in between, with b where it leaves
//   the most room on the side on which x left.
// A residual of refinement or CGS is solved at the place of the system it belongs to, and its solution is smaller
// than x by about a float's precision: a column stays as it is only if x has that much room more below it. On a
// matrix whose unit size lies 2ᵘ from the factor's, while x is near M⁻¹·b, b − A·x is 2ᵘ times b where u > 0, and
// A·x, which CGS solves too, 2ᵘ times b where u < 0: x's span is widened by u that way.
namespace placing {

using float_range::bottom, float_range::exponent_of, float_range::held, float_range::middle_of, float_range::Span,
    float_range::top;

constexpr int window = 64;
// The least exponent of a largest magnitude that leaves every entry within a float's precision of it normal.
constexpr int precise = bottom + std::numeric_limits<float>::digits;
constexpr int passes = 3;  // the most solves of a column

// The magnitudes of a column that are not zero, and whether all of it is finite; the magnitudes tell nothing where
// it is not. Formed for every entry of b and x, so without a branch: a NaN is never taken by max or min.
struct Extent {
  double largest = 0, smallest = std::numeric_limits<double>::infinity();
  bool finite = true;

  bool empty() const { return largest == 0; }
  Extent with(const Extent& other) const {
    return {std::max(largest, other.largest), std::min(smallest, other.smallest), finite && other.finite};
  }
  // The sums of sum_over().
  Extent& operator+=(const Extent& other) { return *this = with(other); }
  friend Extent operator+(Extent left, const Extent& right) { return left += right; }
};

Extent extent_of(double magnitude) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  return {magnitude, magnitude == 0 ? infinity : magnitude, magnitude <= std::numeric_limits<double>::max()};
}

// The exponents of 2ᵉ times these magnitudes.
Span span_of(const Extent& extent, int e = 0) {
  return Span{exponent_of(extent.smallest), exponent_of(extent.largest)}.shifted(e);
}

// Where a column is solved: b at 2^(offset + shift) and its solution at 2^shift, for a factor of 2^offset·A.
class Place {
 public:
  Place(const Extent& rhs, int offset) : rhs_(rhs), offset_(offset) {
    move_to(in_window() ? 0 : middle_of(span_of(rhs_, offset_)));
  }

  double power() const { return std::ldexp(1.0, shift_); }
  double rhs_power() const { return std::ldexp(1.0, offset_ + shift_); }

  // Whether this solution is kept at this place, with `room` more exponents below it, and its span widened by
  // `apart` above or below.
  bool holds(const Extent& solution, int room = 0, int apart = 0) const {
    if (!solution.finite) return false;
    if (rhs_.empty()) return true;
    if (solution.empty()) return false;
    const Span span = expected(solution, apart);
    return span.most + shift_ - room >= precise && span.most + shift_ <= std::numeric_limits<float>::max_exponent &&
           span.least + shift_ - room >= bottom;
  }

  // Moves to where a column whose solution is known is solved, with `room` below the solution and its span widened
  // by `apart`. Returns false if that is here.
  bool settle(const Extent& solution, int room = 0, int apart = 0) {
    if (!solution.finite || solution.empty() || (holds(solution, room, apart) && !searching_)) return false;
    searching_ = false;
    return move_to(middle_of(span_of(rhs_, offset_).with(expected(solution, apart))));
  }

  // Moves to where this column is solved next, after this solution. Returns false if it stays here.
  bool follow(const Extent& solution) {
    if (solution.finite && !solution.empty()) return settle(solution);
    if (searching_ || rhs_.empty() || !rhs_.finite) return false;
    // b's largest at the bottom of the floats leaves the most room above, at the top the most below.
    const int largest = span_of(rhs_, offset_).most;
    const int shift = solution.finite ? top - largest : precise - largest;
    if (solution.finite ? shift <= shift_ : shift >= shift_) return false;
    searching_ = true;
    return move_to(shift);
  }

 private:
  bool in_window() const {
    if (rhs_.empty() || !rhs_.finite) return true;
    const Span span = span_of(rhs_, offset_);
    return std::abs(span.most) <= window && span.least >= bottom;
  }

  // Entries of the solution that fell below the floats are zeros, and tell nothing: the solution is taken to reach
  // as far below its largest as b does.
  Span expected(const Extent& solution, int apart) const {
    const Span rhs = span_of(rhs_), own = span_of(solution);
    return {std::min(own.least, own.most - (rhs.most - rhs.least)) + std::min(apart, 0), own.most + std::max(apart, 0)};
  }

  // Both powers stay doubles.
  bool move_to(int shift) {
    const int old = std::exchange(shift_, held(held(shift + offset_) - offset_));
    return shift_ != old;
  }

  Extent rhs_;
  int offset_;
  int shift_ = 0;
  bool searching_ = false;  // here to find out the size of the solution, not to keep it
};

// Of column c of b, as `order` takes it into the factor's order and scale.
template <class T>
Extent rhs_extent(int threads, Reordering order, DenseView<const T> b, Index c) {
  return sum_over(threads, b.rows,
                  [=](Offset i) { return extent_of(std::abs(b(order.caller_at(i), c) * order.scale_at(i))); });
}

// Of column c of x, in the factor's scale, as `order` brought it out of it.
Extent solution_extent(int threads, Reordering order, DenseView<const double> x, Index c) {
  return sum_over(threads, x.rows,
                  [=](Offset p) { return extent_of(std::abs(x(p, c) / order.scale_at(order.position_of(p)))); });
}

}  // namespace placing

// The power of two of the factor's copy of the values that a solve takes b at: in the sweep that applies the diagonal
// of U or D, whose values it scales; not in the other, whose unit triangle it leaves as it is.
int factor_placement(const SolveContext& context) {
  const SolvePart part = context.options.part;
  const bool transposed = context.options.transposed && !stores_triangle(context.factor.kind.type);
  const bool diagonal = part == SolvePart::whole || (part == SolvePart::backward) != transposed;
  return diagonal ? context.factor.placement : 0;
}

// The powers of two of the columns of b and of their solutions; empty where they are taken as they are.
struct Powers {
  std::span<const double> rhs, solution;

  Powers() = default;
  Powers(std::span<const double> rhs, std::span<const double> solution) : rhs(rhs), solution(solution) {}
  Powers(const Places& places) : rhs(places.rhs), solution(places.solution) {}  // NOLINT(google-explicit-constructor)

  bool empty() const { return rhs.empty(); }
  Powers columns(Index first, Index count) const {
    return empty() ? *this : Powers(rhs.subspan(first, count), solution.subspan(first, count));
  }
};

// sides := b, permuted and scaled, with zeros in the columns that pad it and in the plan's slots, and each column
// multiplied by its power if there are any.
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
using Orders = std::pair<Reordering, Reordering>;
Orders reorderings(const SolveContext& context) {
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

// Solves the columns of b into x at their powers, if there are any. Returns whether all of x is finite.
template <class T>
bool solve_at(const SolveContext& context, const Orders& orders, DenseView<const WideOf<T>> b, DenseView<WideOf<T>> x,
              Powers powers) {
  const SweepPlan* const plan = plan_for(context, b.columns);
  T* const work = context.work.sides.hold<T>(Offset{plan ? plan->rows : b.rows} * row_length<T>(b.columns));

  std::atomic<bool> finite = true;
  const auto solve_chunks = [&](Sweeper* sweeper) {
    for (Index first = 0, count = 0; first < b.columns; first += count) {
      count = std::min(Sides<T>::most, b.columns - first);
      const Sides<T> sides{work, row_length<T>(count)};
      const Powers chunk = powers.columns(first, count);
      gather(sweeper, orders.first, b.column_range(first, count), sides, chunk.rhs);
      sweep(context, sweeper, sides);
      scatter(sweeper, orders.second, sides, x.column_range(first, count), chunk.solution, finite);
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

// Whether every column is taken as it is.
bool as_they_are(const Places& places) {
  const auto one = [](double power) { return power == 1; };
  return std::ranges::all_of(places.rhs, one) && std::ranges::all_of(places.solution, one);
}

// Solves in single precision, each column at a place of its own, found as placing describes.
bool solve_placing(const SolveContext& context, const Orders& orders, DenseView<const double> b, DenseView<double> x) {
  if (b.data == x.data) {  // b is read again for the columns that are solved again
    std::vector<double>& kept = context.work.kept_rhs;
    kept.assign(b.data, b.data + Offset{b.rows} * b.columns);
    b = {kept.data(), b.rows, b.columns};
  }
  const int threads = context.options.threads, offset = factor_placement(context);
  Places& powers = context.work.powers;
  powers.rhs.resize(b.columns);
  powers.solution.resize(b.columns);
  placing::Place* const places = context.work.places.hold<placing::Place>(b.columns);
  const auto take = [&](Index c) {
    powers.rhs[c] = places[c].rhs_power();
    powers.solution[c] = places[c].power();
  };
  for (Index c = 0; c < b.columns; ++c) {
    std::construct_at(places + c, placing::rhs_extent(threads, orders.first, b, c), offset);
    take(c);
  }
  solve_at<float>(context, orders, b, x, as_they_are(powers) ? Powers() : Powers(powers));

  bool finite = true;
  for (Index c = 0; c < b.columns; ++c) {
    for (int pass = 1;; ++pass) {
      const placing::Extent solution = placing::solution_extent(threads, orders.second, x, c);
      if (pass == placing::passes || !places[c].follow(solution)) {
        finite &= solution.finite;
        break;
      }
      take(c);
      solve_at<float>(context, orders, b.column_range(c, 1), x.column_range(c, 1), Powers(powers).columns(c, 1));
    }
  }
  return finite;
}

// A factor in double precision of 2^s times the values, F′ = 2^s·F, solves each column of b at a unit size of its
// own: x = 2^(s+e)·F′⁻¹·(2^−e·b), with 2^e near the largest magnitude of the column. So no sweep under- or overflows
// where x itself does not, and no digit changes.
template <class T>
Powers placed_columns(const SolveContext& context, const Orders& orders, DenseView<const T> b) {
  const int s = factor_placement(context);
  if (s == 0) return {};
  Places& powers = context.work.powers;
  powers.rhs.resize(b.columns);
  powers.solution.resize(b.columns);
  // Both 2^−e and 2^−(s+e) are to be normal doubles, so that a product with either is exact.
  constexpr int lowest = std::numeric_limits<double>::min_exponent - 1,
                highest = std::numeric_limits<double>::max_exponent - 1;
  const int least = std::max(-highest, -highest - s), most = std::min(-lowest, -lowest - s);
  for (Index c = 0; c < b.columns; ++c) {
    const placing::Extent rhs = placing::rhs_extent(context.options.threads, orders.first, b, c);
    const int e = std::clamp(rhs.empty() || !rhs.finite ? 0 : placing::exponent_of(rhs.largest), least, most);
    powers.rhs[c] = std::ldexp(1.0, -e);
    powers.solution[c] = std::ldexp(1.0, -(s + e));
  }
  return powers;
}

template <class T>
bool solve_in(const SolveContext& context, DenseView<const WideOf<T>> b, DenseView<WideOf<T>> x, const Places* places) {
  const Orders orders = reorderings(context);
  if constexpr (std::is_same_v<T, float>) {
    if (!places) return solve_placing(context, orders, b, x);
    if (!places->empty()) return solve_at<T>(context, orders, b, x, *places);
    return solve_at<T>(context, orders, b, x, {});
  } else {
    return solve_at<T>(context, orders, b, x, placed_columns(context, orders, b));
  }
}

}  // namespace

Places places_of(const SolveContext& context, Index nb, const void* b, const void* x) {
  const Index n = context.analysis.n;
  if (!std::holds_alternative<FactorValues<float>>(context.factor.values) || n < 1) return {};
  const Orders orders = reorderings(context);
  const DenseView<const double> rhs{static_cast<const double*>(b), n, nb},
      solution{static_cast<const double*>(x), n, nb};
  const int threads = context.options.threads;
  Places powers;
  for (Index c = 0; c < nb; ++c) {
    placing::Place place(placing::rhs_extent(threads, orders.first, rhs, c), factor_placement(context));
    place.settle(placing::solution_extent(threads, orders.second, solution, c), std::numeric_limits<float>::digits,
                 context.units_apart);
    powers.rhs.push_back(place.rhs_power());
    powers.solution.push_back(place.power());
  }
  if (as_they_are(powers)) return {};
  return powers;
}

bool solve_tessolv_(const SolveContext& context, Index nb, const void* b, void* x, const Places* places) {
  const Index n = context.analysis.n;
  if (n < 1 || nb < 1) return true;
  return std::visit(
      [&]<class T>(const FactorValues<T>&) {
        using Wide = WideOf<T>;
        return solve_in<T>(context, {static_cast<const Wide*>(b), n, nb}, {static_cast<Wide*>(x), n, nb}, places);
      },
      context.factor.values);
}

}  // namespace tessolv
