#include "entry/iterative_path.hpp"

#include <map>
#include <mutex>

#include "ITEX/corelib/matrix/utils_sort.hpp"
#include "ITEX/corelib/solver/driver.hpp"
#include "base/team.hpp"
#include "control/phases.hpp"
#include "control/reports.hpp"
#include "control/stages.hpp"

namespace tessolv {
namespace {

using namespace itex;

constexpr int analysis_only = 11;
constexpr int unsuitable_type = 15;  // the code of any other type that the solver does not take

// The preconditioners of a handle, by matrix number. Each stands alone, since there is no analysis to share.
class Preconditioners : public IterativeState {
 public:
  struct Stored {
    PreconPtr M;
    Problem problem;
  };

  // Null if the call's matrix number has none.
  static const Stored* find(const Call& call) {
    const auto* const self = static_cast<Preconditioners*>(call.handle.iterative());
    if (!self) return nullptr;
    const auto found = self->stored_.find(call.matrix_number);
    return found == self->stored_.end() ? nullptr : &found->second;
  }

  // Frees the old preconditioner first, so that there are never two, and leaves none if build() throws.
  template <class Build>
  static void replace(const Call& call, Build&& build) {
    if (!call.handle.iterative()) call.handle.adopt(std::make_unique<Preconditioners>());
    auto& self = static_cast<Preconditioners&>(*call.handle.iterative());
    self.max_fac_store_ = std::max(self.max_fac_store_, call.max_fac_store);
    self.stored_.erase(call.matrix_number);
    self.stored_.emplace(call.matrix_number, Stored{build(), Problem::of(call)});
  }

  bool release(int matrix_number) noexcept override {
    stored_.erase(matrix_number);
    return matrix_number >= 1 && matrix_number <= max_fac_store_;
  }

 private:
  std::map<int, Stored> stored_;
  int max_fac_store_ = 0;
};

// Throws a Refusal. Every phase reads the caller's pattern, and none may count on an earlier one to have checked it.
void check(const Call& call) {
  const auto* const stored = call.phase.factorizes() ? nullptr : Preconditioners::find(call);
  check_arguments(call, stored ? stored->problem : Problem{});
  const MatrixType type = call.matrix.type;
  if (!stores_triangle(type) || is_hermitian(type))
    throw Refusal(unsuitable_type, "*** Input check: matrix_type_new %d (the iterative path takes 2, -2 and 6)",
                  number(type));
  check_arrays(call, {.ja = true, .a = true});
  check_pattern(call.matrix);
}

itexPars_t parameters_of(const Call& call) {
  using enum Param;
  const Iparam iparam = call.iparam;
  const auto power_of_ten = [&](Param exponent) { return std::pow(10.0, iparam[exponent]); };
  itexPars_t pars{};
  InitItexPars(0, &pars);
  pars.drop_thresh = iparam[drop_mantissa] * power_of_ten(drop_exponent);
  pars.sparsify_schur = iparam[schur_mantissa] * power_of_ten(schur_exponent);
  pars.fill_ratio = iparam[fill_ratio];
  pars.kappa = iparam[kappa];
  pars.verbosity = call.message_level;
  if (iparam[tolerance_exponent] != 0) pars.epsilon = power_of_ten(tolerance_exponent);
  if (iparam[max_iterations] != 0) pars.maxiter = iparam[max_iterations];
  if (iparam[max_levels] != 0) pars.max_levels = iparam[max_levels];
  if (iparam[min_level_size] != 0) pars.min_level_size = iparam[min_level_size];
  return pars;
}

// The set-up needs ascending rows, which a caller of the solver does not promise. Null if A has them.
SmatPtr sorted_copy(const smat& A) {
  const PatternView rows = pattern(A);
  for (Index i = 0; i < rows.rows; ++i) {
    if (std::is_sorted(rows.ja + rows.begin(i), rows.ja + rows.end(i))) continue;
    SmatPtr copy = copy_of(A);
    itex::sort_rows(*copy);
    return copy;
  }
  return nullptr;
}

void build_preconditioner(const Call& call, IterativeRun& run) {
  Preconditioners::replace(call, [&] { return run.build_preconditioner(call.iparam[Param::expected_negative]); });
  const FactorFigures& figures = run.figures().value();
  call.iparam[Param::perturbed_pivots] = figures.perturbed;
  call.iparam[Param::factor_entries] = figures.entries;
  call.iparam[Param::negative_pivots] = figures.negative;
}

// What the answers of a call come to, each value worse than the one before.
enum class Verdict { good, unconverged, not_finite };

// The method's own test may rest on a residual that b − A·x does not bear out, as on a system with no solution.
constexpr double residual_margin = 10;

Verdict judged(const Answer& answer, double tolerance) {
  if (answer.not_finite) return Verdict::not_finite;
  const bool near = answer.rel_residual <= residual_margin * tolerance;
  return answer.outcome.converged && near ? Verdict::good : Verdict::unconverged;
}

// Solves for every column, whatever becomes of the others. Returns the worst of their answers.
Verdict solve_columns(const Call& call, IterativeRun& run, double tolerance) {
  const auto* const stored = Preconditioners::find(call);
  const Index n = call.matrix.n();
  const bool complex = has_complex_values(call.matrix.type);
  Verdict worst = Verdict::good;
  for (Index k = 0; k < call.nb; ++k) {
    const auto column = [&](void* all) {
      return vec{n, static_cast<double*>(all) + k * doubles_in(n, complex), n, complex};
    };
    vec x = column(call.x);
    clear(x);
    const Answer answer =
        run.solve(stored ? stored->M.get() : nullptr, column(call.b), x, call.iparam[Param::solution_in_b] == 1);
    worst = std::max(worst, judged(answer, tolerance));
  }
  return worst;
}

void publish(const itexPars_t& pars, const IterativeRun& run) {
  static std::mutex records;
  const std::scoped_lock lock(records);
  itexPars = pars;
  run.report(itexInfo);
}

Verdict run_phases(const Call& call) {
  const TeamLimit team(thread_count(call.iparam));
  const InputMatrix& matrix = call.matrix;
  const auto given = borrow_smat({matrix.n(), matrix.n(), true, has_complex_values(matrix.type)}, matrix.pattern.ia,
                                 matrix.pattern.ja, static_cast<const double*>(matrix.values));
  const SmatPtr sorted = call.phase.factorizes() ? sorted_copy(*given) : nullptr;
  const itexPars_t pars = parameters_of(call);

  IterativeRun run(pars, sorted ? *sorted : *given);
  if (call.phase.factorizes()) build_preconditioner(call, run);
  const Verdict verdict = call.phase.solves() ? solve_columns(call, run, pars.epsilon) : Verdict::good;
  publish(pars, run);
  return verdict;
}

int report_lack_of_memory(const Call& call) {
  return error_info_fc_(call, {Error::memory, 0}, "*** error tessolv (memory allocation) iterative path");
}

}  // namespace

int serve_iteratively(const Call& call) noexcept {
  call.handle.mark_served();
  if (call.phase.ido <= Phase::release_factor) return tessolv_c_(call);
  if (call.phase.ido == analysis_only) return 0;
  try {
    check(call);
    switch (run_phases(call)) {
      case Verdict::good: return 0;
      case Verdict::not_finite: return error_info_fc_(call, Failure(Error::numerical, solution_not_finite));
      case Verdict::unconverged: break;
    }
    return error_info_fc_(call, {Error::numerical, 0}, "*** error tessolv: the iterative path did not converge");
  } catch (const Refusal& refusal) {
    return error_info_fc_(call, refusal);
  } catch (const Failure& failure) {
    if (failure.error == Error::memory) return report_lack_of_memory(call);
    // The matching's error would send the caller to settings that this path does not read.
    const bool passes = failure.error == Error::reordering || failure.error == Error::overflow;
    return error_info_fc_(call, {passes ? failure.error : Error::numerical, failure.code},
                          "*** error tessolv: the preconditioner failed");
  } catch (const std::exception&) {
    return report_lack_of_memory(call);
  }
}

}  // namespace tessolv
