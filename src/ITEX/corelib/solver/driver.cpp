/*
 * Carries out one iterative solve: it checks that the chosen preconditioner and Krylov method can
 * take the matrix, builds the preconditioner, iterates, and reports memory and accuracy. The
 * choices are read from pars_ at each step, so pars must stay unchanged throughout the run.
 * build_preconditioner and solve leave their figures in the members, and report turns these into
 * the caller's info record. The can_ checks come first, since solve indexes the method table by
 * solver_type without a check of its own.
 */
#include "ITEX/corelib/solver/driver.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon_augblock.hpp"
#include "tessolv/itex/ildlt.h"
#include "tessolv/itex/precon_simple.h"
#include "tessolv/itex/saddle_point.h"

namespace tessolv::itex {
namespace {

// A count of negative eigenvalues between these multiples of the expected one is put down to the dropping.
constexpr double least_credible = 0.999, most_credible = 1.0005;

struct KrylovMethod {
  Outcome (*solve)(const LinearSystem&, const Controls&);
  int vectors, overhead;  // for the estimate of its memory, the latter in bytes
  bool has_basis = false;

  // The arguments are doubles, so large products do not overflow an integer. For gmres with n =
  // 1000 and m = 20, the vectors take 40000 bytes, the overhead 192 and the basis 8176 * 21 =
  // 171696, in total 211888.
  double bytes(double n, double m) const {
    return 8 * n * vectors + overhead + (has_basis ? (8 * m + 8 * n + 16) * (m + 1) : 0);
  }
};

// By solver_type.
constexpr std::array<KrylovMethod, 6> krylov_methods{{{pcg, 4, 160},
                                                      {bicgstab, 9, 272},
                                                      {gmres, 5, 192, true},
                                                      {gmres_dr, 5, 192, true},
                                                      {qmr, 14, 400},
                                                      {sqmr, 8, 304}}};

precon_t* create_ildlt_bk(const itexPars_t& pars) {
  constexpr int update_mode = 2;
  constexpr double pivot_floor = 1e-4;
  // The clamp precedes the cast because a floating value outside the target's range has no defined
  // conversion. A setting of -1 becomes 0.
  const auto strategy = static_cast<std::uint32_t>(std::fmin(std::fmax(pars.pivot_2x2_strat, 0), UINT32_MAX));
  return precon_ildlt_bk_create_param(ITEX_DROP_DIAG, static_cast<int>(strategy), pars.fill_ratio,
                                      ITEX_FILL_MAX_AVERAGE, update_mode, pars.drop_thresh, pivot_floor);
}

precon_t* create_mildlt(const itexPars_t& pars, bool complex) {
  constexpr int matched_scaled_dissection = 3;  // in itex_preorder_style_names
  return precon_mildlt_create_param(
      ITEX_DROP_INVERSE, pars.kappa, matched_scaled_dissection, pars.max_levels, pars.min_level_size, pars.fill_ratio,
      ITEX_FILL_MAX_AVERAGE, ITEX_COMPENS_NONE, nullptr, pars.condest_strat, pars.drop_thresh, pars.sparsify_schur,
      pars.pivot_1x1_thresh, ITEX_SMALL_PIVOT_DELAY, pars.pivot_2x2_thresh, ITEX_PIVOT_TRIDIAGONAL, complex);
}

void log_saddle_point_blocks(const smat& A) {
  // The blocks are split for the sake of the log alone, so a silent run skips that work.
  if (log_level() == silent_level) return;
  const Index constraints = guess_constraint_size(A);
  log_separator();
  log_separator();
  log_status("Analyse the Hessian of the inital matrix (pos./neg. eigenvalues)");
  log_separator();
  // The leading A.m - constraints unknowns form the Hessian block, and the trailing ones are the
  // constraints.
  const FineCoarseBlocks blocks = split_fine_coarse(A, A.m - constraints);
  log_separator();
  log_status("Statistics of the Hessian  n = %d nnz = %d", A.m - constraints, blocks.a11->nnz);
  // The stored triangle holds the Jacobian as its transpose.
  log_status("Statistics of the Jacobian m = %d nnz = %d", constraints, blocks.a12->nnz);
  log_separator();
}

// Kinds without a figure of their own count as 0, and so add nothing to the total in report.
double bytes_of(const precon_t& M, int precon_type) {
  switch (precon_type) {
    case ITEX_ILDLT_BK: return precon_ildlt_bk_get_mem(&M);
    case ITEX_ILDLT_PM: return precon_ildltpm_get_mem(&M);
    case ITEX_AUGBLOCK: return augblock_inner_memory(M);
    default: return 0;
  }
}

}  // namespace

// Both arguments are kept by reference and must outlive the run. At verbosity 1 the log is silent,
// while the lines that are printed directly still appear.
IterativeRun::IterativeRun(const itexPars_t& pars, smat& A)
    : pars_(pars), A_(A), level_(pars.verbosity < 2 ? silent_level : debug_level) {}

// This switch, preconditioner_class and create_preconditioner must agree on the kinds. A kind
// accepted here but not created there would run without a preconditioner, because null also stands
// for none.
bool IterativeRun::can_precondition() const {
  switch (pars_.precon_type) {
    case ITEX_NO_PRECON:
    case ITEX_DIAG:
    case ITEX_MILDLT: return true;
    case ITEX_ILDLT_BK:
    case ITEX_ILDLT_PM:
    case ITEX_AUGBLOCK: return !A_.is_complex;
    default: return false;
  }
}

// SQMR is the one method accepted for a complex matrix. The range check is what makes the table
// lookup in solve valid.
bool IterativeRun::can_solve() const {
  return pars_.solver_type == ITEX_SQMR ||
         (!A_.is_complex && pars_.solver_type >= 0 && pars_.solver_type < std::ssize(krylov_methods));
}

const precon_t* IterativeRun::preconditioner_class() const {
  switch (pars_.precon_type) {
    case ITEX_DIAG: return &diag_class;
    case ITEX_ILDLT_BK: return &ildlt_bk_class;
    case ITEX_ILDLT_PM: return &ildltpm_class;
    case ITEX_MILDLT: return &mildlt_class;
    case ITEX_AUGBLOCK: return &augblock_class;
    default: return nullptr;
  }
}

// A null M passes, since QMR without a preconditioner needs no transposed solve.
bool IterativeRun::can_solve_with(const precon_t* M) const {
  return pars_.solver_type != ITEX_QMR || !M || M->apply_trans;
}

PreconPtr IterativeRun::create_preconditioner() const {
  switch (pars_.precon_type) {
    case ITEX_DIAG: return adopt(precon_diag_create());
    case ITEX_ILDLT_BK: return adopt(create_ildlt_bk(pars_));
    case ITEX_ILDLT_PM:
      return adopt(precon_ildltpm_create_param(ITEX_DROP_DIAG, pars_.drop_thresh, pars_.fill_ratio,
                                               ITEX_FILL_MAX_AVERAGE, nullptr));
    case ITEX_MILDLT: return adopt(create_mildlt(pars_, A_.is_complex));
    case ITEX_AUGBLOCK: log_saddle_point_blocks(A_); return adopt(precon_augblock_create_param());
    default: return nullptr;
  }
}

PreconPtr IterativeRun::build_preconditioner(int expected_negative) {
  PreconPtr M = create_preconditioner();
  if (!M) return M;
  if (!set_up(*M, A_)) throw Failure(Error::numerical, 0);
  M->A = nullptr;  // none of these classes reads it again, and the record ends with this call

  precon_bytes_ = bytes_of(*M, pars_.precon_type);
  // The slots of iparam are read just for the kinds named here. The count for ILDLT_PM goes to
  // report, whereas the figures of MILDLT are fetched through figures().
  if (pars_.precon_type == ITEX_ILDLT_PM) permuted_factor_entries_ = M->iparam[factor_entries_slot];
  if (pars_.precon_type == ITEX_MILDLT) take_figures(*M, expected_negative);
  return M;
}

void IterativeRun::take_figures(const precon_t& M, int expected) {
  const int n = A_.m, computed = M.iparam[negative_slot], entries = M.iparam[factor_entries_slot];
  // Both bounds are strict. For 10000 expected, a count from 9991 to 10004 is near; for 100 only
  // 100 itself is, and for 0 none is, so the computed count is returned.
  const bool is_near = computed > least_credible * expected && computed < most_credible * expected;
  // For a matrix no larger than min_level_size, the computed count stands however near it is.
  const int returned = n > pars_.min_level_size && is_near ? expected : computed;
  figures_ = {M.iparam[perturbed_slot], M.iparam[positive_slot], returned, entries};

  log_separator();
  log_status("Eigenvalue distribution: Dimension %d Neg. %d Comp. %d Returned %d", n, expected, computed, returned);
  log_separator();
  if (pars_.verbosity <= 0) return;
  std::printf("   Fill: %7.2f Dim: %d Eig Neg. %d Comp. %d Returned %d \n", 100.0 * entries / A_.nnz, n, expected,
              computed, returned);
  std::fflush(stdout);
}

Answer IterativeRun::solve(precon_t* M, vec b, vec x, bool best_into_b) {
  const KrylovMethod& method = krylov_methods[pars_.solver_type];
  method_bytes_ = method.bytes(A_.m, pars_.restart);
  log_status("Inf norm of right hand side %e", vec_inf_norm(&b));
  // The method records its best iterate here, apart from x, which ends with the last one.
  const VecPtr best = make_vec(x.n, x.is_complex);
  Outcome outcome = method.solve({A_, x, b, M, best.get()}, {pars_.maxiter, pars_.epsilon, pars_.max_no_improve,
                                                             pars_.stopping_criterion, pars_.restart});
  if (pars_.verbosity > 0) std::printf("\n IterativeItexScalar: status %d.", outcome.status);

  const VecPtr r = make_vec(x.n, x.is_complex);
  // The true residual of the best iterate replaces the figure that the method itself returned.
  outcome.rel_residual = relative_residual(*best, b, *r);
  log_separator();
  log_status("Vrel Residual against original matrix:  %e", outcome.rel_residual);
  log_separator();
  if (pars_.verbosity > 0) {
    std::printf("   Residual: %e Iteration: %d \n", outcome.rel_residual, outcome.iterations);
    std::fflush(stdout);
  }
  // A method that has converged leaves its best iterate in x too, and then one residual serves both.
  const bool answer_is_best = best_into_b || std::ranges::equal(doubles(x), doubles(*best));
  const vec& answer = best_into_b ? *best : x;
  // Both the residual and the finiteness test need the original right-hand side, so they must be
  // done before b is overwritten below. The second residual is computed only when the answer
  // differs from the best iterate.
  const Answer result{outcome, answer_is_best ? outcome.rel_residual : relative_residual(x, b, *r),
                      !all_finite(answer) && all_finite(b)};
  if (best_into_b && !result.not_finite) assign(b, *best);  // the caller's b outlives an answer that is not one
  last_solve_ = outcome;
  return result;
}

double IterativeRun::relative_residual(const vec& x, const vec& b, vec& r) const {
  residual(A_.linop, x, b, r);
  const double rhs = norm(b);
  // A zero right-hand side would divide by 0, so the absolute norm is returned for it.
  return rhs > 0 ? norm(r) / rhs : norm(r);
}

void IterativeRun::report(itexInfo_t& info) const {
  const double own_bytes = 32.0 * A_.m + 64;
  // The run's own share comes to 32064 bytes for 1000 unknowns. The other two stay 0 if nothing
  // was built or solved.
  info.mem_kbytes = (own_bytes + precon_bytes_ + method_bytes_) / 1024;
  if (permuted_factor_entries_) info.nnz_factor = *permuted_factor_entries_;
  // Without a solve, the iteration count, the residual and the reserved fields of the caller's
  // record keep their values.
  if (!last_solve_) return;
  info.iterations = last_solve_->iterations;
  info.rel_residual = last_solve_->rel_residual;
  info.reserved3 = info.reserved5 = info.reserved6 = 0;
}

}  // namespace tessolv::itex
