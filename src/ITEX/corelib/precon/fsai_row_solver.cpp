/*
 * Computes one row of coefficients at a time. `solve` zeroes x, has `build_B` choose the equations
 * and gather what the method needs, and then lets `solve_B` branch on the method fixed at
 * construction. The local problem, the Krylov solvers, the dense buffer and the restriction are
 * members reused from row to row, so one object can work on only one row at a time. The restricted
 * method leaves A in place and marks the chosen columns instead, which obliges it to unmark them
 * before the next row.
 */
#include "ITEX/corelib/precon/fsai_row_solver.hpp"

#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/solver/direct.hpp"
#include "sparse/bitvec.hpp"
#include "tessolv/itex/approximate_inverse.h"
#include "tessolv/itex/ildlt.h"

namespace tessolv::itex {
namespace {

constexpr Index spare_lsqr_steps = 10;  // beyond one for each unknown, which would do without rounding

// The tolerance loosens only above 1000 unknowns: 30 unknowns get 40 steps at 1e-6, 1001 get 1011
// steps at 5e-5.
lsqr_param lsqr_settings(Index unknowns) {
  constexpr Index many_unknowns = 1000;
  const double tolerance = unknowns > many_unknowns ? 5e-5 : 1e-6;
  return {.atol = tolerance, .btol = tolerance, .itnlim = unknowns + spare_lsqr_steps};
}

// 1e-20 is far below the rounding of a double, so the step limit is what normally ends the
// iteration: 100 unknowns get 110 steps, 400 get 300.
lsqr_param restricted_lsqr_settings(Index unknowns) {
  constexpr Index most_steps = 300;
  return {.atol = 1e-20, .btol = 1e-20, .itnlim = std::min(unknowns + spare_lsqr_steps, most_steps)};
}

PreconPtr subsystem_preconditioner() {
  constexpr int no_pairs = 0, update_mode = 2;
  constexpr double fill_ratio = 5, drop_tol = 1e-6, pivot_floor = 1e-8;
  return adopt(precon_ildlt_bk_create_param(ITEX_DROP_DIAG, no_pairs, fill_ratio, ITEX_FILL_MAX_AVERAGE, update_mode,
                                            drop_tol, pivot_floor));
}

}  // namespace

RowSolver::RowSolver(const smat& A, int method)
    : A_(A),
      method_(method),
      problem_(A),
      restriction_(method == XFSAI_RESTRICTED_LSQR ? make_rs_info(A.m) : nullptr) {}

void RowSolver::solve(Index row, std::span<const Index> J, Index lowest, Index end, std::span<double> x) {
  // These zeros are the answer when J is empty, when no equation is found, and when the
  // sub-system's preconditioner cannot be set up.
  std::ranges::fill(x, 0.0);
  if (J.empty()) return;
  timed(build_seconds, [&] { build_B(row, J, lowest, end); });
  if (!problem_.columns().empty()) timed(solve_seconds, [&] { solve_B(J, x); });
}

void RowSolver::build_B(Index row, std::span<const Index> J, Index lowest, Index end) {
  const bool square = method_ == XFSAI_SUBSYSTEM_ITERATIVE || method_ == XFSAI_SUBSYSTEM_DIRECT;
  if (square) {
    problem_.use_columns(J);
  } else if (restriction_) {
    problem_.discover_columns(J, lowest, end);
  } else {
    problem_.collect_columns(J, end);
  }
  problem_.aim_at_cancelling(row);
  if (!restriction_) problem_.extract(J, square);
}

void RowSolver::solve_B(std::span<const Index> J, std::span<double> x) {
  const auto unknowns = static_cast<Index>(J.size());
  switch (method_) {
    case XFSAI_QR: reserve_dense(unknowns, problem_.matrix().n); return problem_.solve_by_qr(dense_, x);
    case XFSAI_RESTRICTED_LSQR: return solve_restricted(J, x);
    case XFSAI_LSQR: lsqr_.param = lsqr_settings(unknowns); return problem_.solve_by_lsqr(lsqr_, x);
    case XFSAI_NE: stop(Stop::unavailable, "XFSAI_NE not implemented.");
    default: return solve_subsystem(x);
  }
}

void RowSolver::reserve_dense(Index unknowns, Index equations) {
  constexpr Index margin = 25;
  // The margins save allocations while rows grow slowly: 40 unknowns and 100 equations reserve 65
  // × 125 = 8125 numbers, in which a later 60 × 120 = 7200 fit.
  if (unknowns > dense_unknowns_) {
    dense_unknowns_ = unknowns + margin;
    log_status("new B_dense_j_prealloc: %d", dense_unknowns_);
  }
  if (array_length(Offset{unknowns} * equations) <= dense_.capacity()) return;
  const Offset room = Offset{dense_unknowns_} * (equations + margin);
  log_status("Allocate %d (%d * %d * 8) bytes for B_dense_mem.", saturated(room * Offset{sizeof(double)}),
             dense_unknowns_, equations + margin);
  dense_.reserve(array_length(room));
}

// By symmetry, A(K, J) stands for Bᵀ, and is used where it lies.
void RowSolver::solve_restricted(std::span<const Index> J, std::span<double> x) {
  // J must ascend, since its ends are taken for the first and last column. The map gives each
  // column its place in x.
  rs_info& rs = *restriction_;
  rs.first_col = J.front();
  rs.last_col = J.back();
  rs.col_cnt = static_cast<Index>(J.size());
  for (Index k = 0; k < rs.col_cnt; ++k) set_bit(*rs.col_mask, J[k]), rs.col_map->p[J[k]] = k;
  rs.row_lst->n = static_cast<unsigned>(problem_.columns().size());
  std::ranges::copy(problem_.columns(), rs.row_lst->p);

  lsqr_.param = restricted_lsqr_settings(rs.col_cnt);
  lsqr_.solve(A_, false, x, problem_.rhs(), rs);
  // Each bit set above lies in the word of some column of J, so this empties the mask without a
  // pass over all of it. A bit left behind would still be set for the next row.
  for (const Index c : J) clear_word_of(*rs.col_mask, c);
}

void RowSolver::solve_subsystem(std::span<double> x) {
  const ScopedLogLevel quiet(silent_level);
  smat& B = problem_.matrix();
  vec solution = as_vec(x);
  const vec b = as_vec(problem_.rhs());
  if (method_ == XFSAI_SUBSYSTEM_ITERATIVE) {
    const PreconPtr M = subsystem_preconditioner();
    if (set_up(*M, B)) gmres_.solve({B, solution, b, M.get()}, {.maxiter = 50, .epsilon = 1e-5});
    return;
  }
  try {
    solve_directly(*factorize_directly(B), solution, b);
  } catch (const DirectFailure& failure) {
    // Lack of memory is passed on. After any other direct failure the row simply gets zero
    // coefficients.
    if (failure.error == Error::memory) throw;
    clear(solution);
  }
}

}  // namespace tessolv::itex
