// Stage 4: whether to factorize, and how to get from the factor to the solution.
#include <algorithm>
#include <cmath>

#include "control/stages.hpp"
#include "factor/factorize.hpp"
#include "solve/iteration.hpp"
#include "solve/refinement.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv {
namespace {

// The budget of CGS or CG steps.
constexpr int least_budget = 4;   // also that of a new factor, whose solves have not been timed yet
constexpr int worth_keeping = 5;  // with less, factorizing new values is cheaper than iterating on the old factor
constexpr int most_budget = 100;
constexpr int fixed_budget = 150;  // for K < 0, whatever the times

constexpr int forced_refinement_report = -34;

class NumericStage {
 public:
  NumericStage(Run& run, const Analysis& analysis, StoredFactor& stored)
      : run_(run), call_(run.call), basic_(run.basic), analysis_(analysis), stored_(stored) {}

  void run() {
    if (!stored_.complete && !run_.phase.factorizes()) run_.phase = Phase{23};
    if (must_factorize()) {
      factorize();
    } else if (!run_.phase.factorizes()) {
      if (reads_matrix(perturbed_count())) require_matrix();
      take_perturbed_count();
    }
    report_counts();
    count_work();
    iparam_[Param::refinement_steps] = 0;
    if (!run_.phase.solves() || call_.nb == 0) return;

    if (iterates()) {
      solve_by_iteration();
    } else {
      solve_and_refine();
    }
  }

 private:
  bool iterates() const { return settings_.iteration != 0 && settings_.part == SolvePart::whole; }
  bool refines(Index perturbed) const {
    return settings_.part == SolvePart::whole && (iparam_[Param::max_refinement] != 0 || perturbed > 0);
  }
  // Whether a solve with the stored factor reads A.
  bool reads_matrix(Index perturbed) const {
    return run_.phase.solves() && call_.nb > 0 && (iterates() || refines(perturbed));
  }
  // Only the input check of a phase that factorizes has seen to ja and a.
  void require_matrix() const { check_arrays(call_, {.ja = true, .a = true}); }

  // With an iteration to follow, a phase that factorizes may keep the factor of earlier values instead.
  bool must_factorize() const {
    if (!run_.phase.factorizes()) return false;
    if (!stored_.complete || stored_.factor.kind != kind_ || !iterates()) return true;
    const bool last_iteration_failed = iparam_[Param::iteration_report] < 0;
    return last_iteration_failed || (settings_.iteration > 0 && stored_.budget < worth_keeping);
  }

  void factorize() {
    require_matrix();
    stored_.complete = false;
    stored_.budget = least_budget;
    factorized_ = true;
    iparam_[Param::iteration_report] = 0;
    allocate();

    int status = 0;
    run_.timers.add(Timer::assembly, 0);  // each panel is assembled when its turn comes
    const double seconds = run_.timers.measure(Timer::factorization, [&] {
      status = blocks_.work.allocate([&] {
        return factorize_tessolv_(analysis_, call_.matrix, {settings_.nproc, settings_.perturbation_exponent},
                                  stored_.factor);
      });
    });
    report_counts();
    count_work();
    if (status != 0) throw Failure(Error::numerical, status);
    stored_.seconds = seconds;
    stored_.complete = true;
  }

  void allocate() {
    const Offset counted = std::exchange(stored_.bytes, 0);
    blocks_.factor.allocate([&] { allocate_factor(analysis_, kind_, stored_.factor); });
    stored_.bytes = blocks_.factor.bytes;
    if (stored_.bytes != counted && counts_memory()) basic_.memory.factor = blocks_.factor.kilobytes();
  }

  // A caller can force refinement with a positive count, or switch it off with the negative of the true one.
  // A count that is only what the last call reported, perhaps of another factor, says nothing.
  Index perturbed_count() const {
    const int given = iparam_[Param::perturbed_pivots];
    const Index count = stored_.factor.counts.nperturbed;
    if (given == basic_.reported_perturbed) return count;
    return given > 0 || given == -count ? std::max(given, 0) : count;
  }
  void take_perturbed_count() { stored_.factor.counts.nperturbed = perturbed_count(); }

  void report_counts() {
    const PivotCounts& counts = stored_.factor.counts;
    iparam_[Param::perturbed_pivots] = basic_.reported_perturbed = counts.nperturbed;
    iparam_[Param::positive_pivots] = counts.npospiv;
    iparam_[Param::negative_pivots] = counts.nnegpiv;
  }

  bool counts_memory() const { return iparam_[Param::count_memory] >= 0; }

  void count_work() {
    if (blocks_.work.bytes <= basic_.work_bytes) return;
    basic_.work_bytes = blocks_.work.bytes;
    if (counts_memory()) basic_.memory.factor += blocks_.work.kilobytes();
  }

  template <class Step>
  auto with_vectors(Block block, Step&& step) {
    const auto result = block.allocate(step);
    if (counts_memory()) run_.transient_kilobytes = block.kilobytes();
    return result;
  }

  struct Solved {
    double seconds;
    bool finite;  // all of x
  };

  Solved solve() {
    bool finite = true;
    const double seconds = run_.timers.measure(Timer::solve, [&] {
      blocks_.work.allocate([&] { finite = solve_tessolv_(context_, call_.nb, call_.b, call_.x); });
    });
    return {seconds, finite};
  }

  // How far the caller's matrix lies above the values of the factor, in powers of two of their unit sizes; 0 for a
  // factor of these values. Only looked at where the matrix is read.
  int units_apart() const { return factorized_ ? 0 : unit_exponent(call_.matrix) - stored_.factor.unit_exponent; }

  // Only looked at once x has been found not finite.
  bool rhs_is_finite() const {
    const auto* const b = static_cast<const double*>(call_.b);
    const Offset count = Offset{call_.matrix.n()} * call_.nb * (has_complex_values(call_.matrix.type) ? 2 : 1);
    return std::all_of(b, b + count, [](double value) { return std::isfinite(value); });
  }

  void solve_and_refine() {
    const bool finite = solve().finite;
    iparam_[Param::iteration_report] = 0;
    stored_.budget = std::min(stored_.budget, most_budget);

    const int max_steps = iparam_[Param::max_refinement];
    // A first solution that is not finite from a finite b has no finite iterate to improve or fall back on.
    const bool not_finite = !finite && rhs_is_finite();
    Refinement refinement;
    if (!not_finite && refines(stored_.factor.counts.nperturbed)) {
      context_.units_apart = units_apart();
      refinement = with_vectors(blocks_.refinement,
                                [&] { return refine(context_, call_.matrix, max_steps, call_.nb, call_.b, call_.x); });
    }
    iparam_[Param::refinement_steps] = refinement.steps;
    if (refinement.stop == Refinement::Stop::forced) iparam_[Param::iteration_report] = forced_refinement_report;
    // The caller's b outlives an answer that is not one.
    if (not_finite) throw Failure(Error::numerical, solution_not_finite);
    call_.copy_solution_to_b();
    if (refinement.diverged) throw Failure(Error::numerical, refinement_diverged);
    if (refinement.stop == Refinement::Stop::stalled) throw Failure(Error::numerical, refinement_stalled);
  }

  // As many steps as cost about one factorization, more for a larger K.
  int budget_for(double solve_seconds) const {
    if (settings_.iteration < 0) return fixed_budget;
    const double steps = 3.0 * settings_.iteration * stored_.seconds / std::max(solve_seconds, 1e-10) * 0.45 + 1;
    return static_cast<int>(std::lround(std::clamp<double>(steps, least_budget, most_budget)));
  }

  bool iteration_converges() {
    stored_.budget = budget_for(solve().seconds);
    context_.units_apart = units_apart();
    const IterationSettings limits{settings_.iteration, settings_.tolerance, stored_.budget,
                                   static_cast<int>(std::lround(stored_.budget * 0.5 + 1))};
    IterationResult result;
    run_.timers.measure(Timer::iteration, [&] {
      result = with_vectors(blocks_.iteration, [&] {
        return pre_cgs_tessolv_(context_, call_.matrix, limits, call_.nb, call_.b, call_.x);
      });
    });
    const bool converged = result.code == IterationCode::converged;
    iparam_[Param::iteration_report] = converged ? result.count : static_cast<int>(result.code) - 10 * result.count;
    return converged;
  }

  void solve_by_iteration() {
    while (!iteration_converges()) {
      const bool may_factorize = !factorized_ && settings_.iteration > 0 && run_.phase.factorizes();
      if (!may_factorize) throw Failure(Error::numerical, iteration_failed);
      factorize();
    }
    call_.copy_solution_to_b();
  }

  Run& run_;
  const Call& call_;
  Basic& basic_;
  const Analysis& analysis_;
  StoredFactor& stored_;
  const Iparam iparam_ = call_.iparam;
  const Settings& settings_ = basic_.settings;
  const FactorKind kind_ = FactorKind::of(call_.matrix.type, settings_.bunch_kaufman, settings_.single_precision);
  const NumericBlocks blocks_ = fact_cgs_alloc_fc_(call_, settings_.nproc, kind_.single, analysis_.figures);
  SolveContext context_{
      analysis_,
      stored_.factor,
      {settings_.nproc, settings_.transposed, settings_.part, settings_.threaded_solve, settings_.messages},
      basic_.work};
  bool factorized_ = false;  // in this call
};

}  // namespace

void run_numeric_stage(Run& run) {
  Basic& basic = run.basic;
  StoredFactor* const stored =
      factor_table_block(basic.problem.max_fac_store).allocate([&] { return &basic.factors[run.call.matrix_number]; });
  NumericStage(run, basic.analysis.value(), *stored).run();
}

}  // namespace tessolv
