/*
 * Solves in place with the factor by going over the supernodes of the tree, upwards for the
 * forward sweep and downwards for the backward one. Without a sweeper that is a plain loop on one
 * thread; with one, each thread of the team goes through the same phases of the plan in the same
 * order. The arithmetic on a supernode is left to Steps, so that only the order and the division
 * of the work are decided here. The matrix type, the scalar and the number of right-hand sides
 * select the instance that runs.
 */
#include "solve/sweeps.hpp"

#include <algorithm>
#include <functional>

#include "solve/steps.hpp"
#include "solve/sweep_plan.hpp"

namespace tessolv {
namespace {

template <class T, Form form, bool many>
class Sweeps {
 public:
  // A null sweeper means the serial sweeps. The diagonal step belongs to the backward half, so a
  // solve of the forward part alone ends without it.
  static void run(const SolveContext& context, Sweeper* sweeper, Sides<T> x) {
    const Sweeps sweeps(context, sweeper ? &sweeper->plan : nullptr, x);
    const SolvePart part = context.options.part;
    if (part != SolvePart::backward) sweeper ? sweeps.forward(sweeper->plan, sweeper->member) : sweeps.forward();
    if (part != SolvePart::forward) sweeper ? sweeps.backward(sweeper->plan, sweeper->member) : sweeps.backward();
  }

 private:
  // The targets have the layout of lindx, with slots in some places, so the steps are built the
  // same way with or without a plan.
  Sweeps(const SolveContext& context, const SweepPlan* plan, Sides<T> x)
      : tree_(context.analysis.supernodes),
        steps_(tree_, context.factor, context.options.transposed, (plan ? plan->targets : tree_.lindx).data(), x),
        x_(x) {}

  // Counting all rows below as near does the supernode in one go, with nothing left to share.
  void step_forward(Index s) const { steps_.forward(s, steps_.rows_below(s)); }
  void step_backward(Index s) const {
    steps_.diagonal(s);
    steps_.backward(s, steps_.rows_below(s));
  }

  void forward() const {
    for (Index s = 0; s < tree_.count(); ++s) step_forward(s);
  }
  void backward() const {
    for (Index s = tree_.count() - 1; s >= 0; --s) step_backward(s);
  }

  // The phases build on each other: jobs fill slots that the chains collect, and strips use what
  // the triangles of their level have solved. A level must be finished before the next one reads
  // its slots.
  void forward(const SweepPlan& plan, Phases::Member& member) const {
    member.run(plan.jobs, [&](const std::vector<Index>& job) {
      for (const Index s : job) step_forward(s);
    });
    for (const SweepPlan::Level& level : plan.levels) {
      member.run(level.chains, [&](const SweepPlan::Chain& chain) {
        // The debts come first, because the triangles need the complete right-hand sides of their
        // rows.
        for (const auto [row, slot] : chain.debts) add_row(slot, row);
        for (const auto [s, near] : chain.links) steps_.forward(s, near);
      });
      member.run(level.strips, [&](const SweepPlan::Strip& strip) {
        for (const SweepPlan::Link link : level.chains[strip.chain].links)
          steps_.forward_rows(link.supernode, place_of(link, strip.first), place_of(link, strip.end));
      });
    }
  }

  void backward(const SweepPlan& plan, Phases::Member& member) const {
    // The diagonal of the whole top comes before any slice, since it applies to the result of the
    // forward sweep, not to values already reduced by far rows. The jobs do their own in
    // step_backward.
    if (form == Form::ldlt || form == Form::ldlh) member.run(plan.top, [&](Index s) { steps_.diagonal(s); });
    for (auto level = plan.levels.rbegin(); level != plan.levels.rend(); ++level) {
      // The far rows belong to chains of higher levels, which are solved by now. The triangles of
      // this level must wait until the slices have taken those rows into account.
      member.run(level->slices, [&](const SweepPlan::Slice& slice) {
        const auto [s, near] = slice.link;
        steps_.backward_rows(s, near, steps_.rows_below(s), slice.first, slice.count);
      });
      member.run(level->chains, [&](const SweepPlan::Chain& chain) {
        // Each link is the parent of the one before, so the last is solved first.
        for (auto link = chain.links.rbegin(); link != chain.links.rend(); ++link)
          steps_.backward(link->supernode, link->near);
      });
    }
    member.run(plan.jobs, [&](const std::vector<Index>& job) {
      for (auto s = job.rbegin(); s != job.rend(); ++s) step_backward(*s);
    });
  }

  // A row's entries are contiguous and end where the next row begins. The slot keeps its value, so
  // it has to be zeroed before another forward sweep.
  void add_row(Index from, Index to) const {
    std::transform(x_.row(to), x_.row(to + 1), x_.row(from), x_.row(to), std::plus{});
  }

  // How many of the rows below the diagonal block come before `row`, which is a far one.
  Index place_of(SweepPlan::Link link, Index row) const {
    // With rows {5, 6, 40, 52, 70} below and near = 2, the strip 40 ≤ i < 60 becomes the places 2
    // to 4, that is rows 40 and 52. A link without rows in the strip gets two equal places, an
    // empty range.
    const std::span<const Index> rows = tree_.rows_below(link.supernode);
    return static_cast<Index>(std::lower_bound(rows.begin() + link.near, rows.end(), row) - rows.begin());
  }

  // Declared before steps_, which is constructed from it.
  const Supernodes& tree_;
  const Steps<T, form, many> steps_;
  const Sides<T> x_;
};

// The type of the pointer depends on T alone, not on the form or on `many`, which lets the
// selectors below return any of them.
template <class T, Form form>
constexpr auto one = &Sweeps<T, form, false>::run;
template <class T, Form form>
constexpr auto many = &Sweeps<T, form, true>::run;

// The factor's own interchanges tell complete from partial pivoting, and 2×2 from 1×1 pivots.
constexpr auto blkslv1_tessolv_ = one<double, Form::lu>, blkslv_tessolv_ = many<double, Form::lu>;
constexpr auto blkslvs1_tessolv_ = one<double, Form::cholesky>, blkslvs_tessolv_ = many<double, Form::cholesky>;
constexpr auto blkldlslvs1_tessolv_ = one<double, Form::ldlt>, blkldlslvs_tessolv_ = many<double, Form::ldlt>;
constexpr auto blkslv1_32_tessolv_ = one<float, Form::lu>, blkslv_32_tessolv_ = many<float, Form::lu>;
constexpr auto blkldlslvs1_32_tessolv_ = one<float, Form::ldlt>, blkldlslvs_32_tessolv_ = many<float, Form::ldlt>;
constexpr auto c_blkslv1_tessolv_ = one<Complex, Form::lu>, c_blkslv_tessolv_ = many<Complex, Form::lu>;
// Here c_blkslvs is LDLᵀ, unlike the real blkslvs; the complex Cholesky sweeps are the ch_blkslvs
// pair.
constexpr auto c_blkslvs1_tessolv_ = one<Complex, Form::ldlt>, c_blkslvs_tessolv_ = many<Complex, Form::ldlt>;
constexpr auto ch_blkslvs1_tessolv_ = one<Complex, Form::cholesky>, ch_blkslvs_tessolv_ = many<Complex, Form::cholesky>;
constexpr auto ch_blkldlslvs1_tessolv_ = one<Complex, Form::ldlh>, ch_blkldlslvs_tessolv_ = many<Complex, Form::ldlh>;

// The unsymmetric types have sweeps of their own names but not of their own code. Their factors differ from those of
// the structurally symmetric types only by the column interchanges of complete pivoting, and the steps apply whatever
// colpivot the factor holds: none after partial pivoting.
constexpr auto blkslv1_unsym_tessolv_ = blkslv1_tessolv_, blkslv_unsym_tessolv_ = blkslv_tessolv_;
constexpr auto c_blkslv1_unsym_tessolv_ = c_blkslv1_tessolv_, c_blkslv_unsym_tessolv_ = c_blkslv_tessolv_;

// The sweeps for a type that stores both triangles.
template <class T>
auto ssnslv_tessolv_(MatrixType type, bool single_side) {
  if constexpr (std::is_same_v<T, float>) {
    return single_side ? blkslv1_32_tessolv_ : blkslv_32_tessolv_;
  } else if constexpr (is_complex<T>) {
    if (is_unsymmetric(type)) return single_side ? c_blkslv1_unsym_tessolv_ : c_blkslv_unsym_tessolv_;
    return single_side ? c_blkslv1_tessolv_ : c_blkslv_tessolv_;
  } else {
    if (is_unsymmetric(type)) return single_side ? blkslv1_unsym_tessolv_ : blkslv_unsym_tessolv_;
    return single_side ? blkslv1_tessolv_ : blkslv_tessolv_;
  }
}

// The sweeps for a type that stores one.
template <class T>
auto sssslv_tessolv_(MatrixType type, bool single_side) {
  // In single precision the type is not looked at: definite matrices take the LDLᵀ sweeps too.
  if constexpr (std::is_same_v<T, float>) {
    return single_side ? blkldlslvs1_32_tessolv_ : blkldlslvs_32_tessolv_;
  } else if constexpr (is_complex<T>) {
    if (is_definite(type)) return single_side ? ch_blkslvs1_tessolv_ : ch_blkslvs_tessolv_;
    if (is_hermitian(type)) return single_side ? ch_blkldlslvs1_tessolv_ : ch_blkldlslvs_tessolv_;
    return single_side ? c_blkslvs1_tessolv_ : c_blkslvs_tessolv_;
  } else {
    if (is_definite(type)) return single_side ? blkslvs1_tessolv_ : blkslvs_tessolv_;
    return single_side ? blkldlslvs1_tessolv_ : blkldlslvs_tessolv_;
  }
}

}  // namespace

template <class T>
void sweep(const SolveContext& context, Sweeper* sweeper, Sides<T> x) {
  const MatrixType type = context.factor.kind.type;
  const auto choose = stores_triangle(type) ? sssslv_tessolv_<T> : ssnslv_tessolv_<T>;
  // The selector returns a pointer to run, which is called at once.
  choose(type, x.count == 1)(context, sweeper, x);
}

template void sweep(const SolveContext&, Sweeper*, Sides<float>);
template void sweep(const SolveContext&, Sweeper*, Sides<double>);
template void sweep(const SolveContext&, Sweeper*, Sides<Complex>);

}  // namespace tessolv
