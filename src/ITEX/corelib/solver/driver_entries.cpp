// The parameter record, and the iterative path for callers who use it without tessolv_.
#include <cstdio>

#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/solver/driver.hpp"

using namespace tessolv;
using namespace tessolv::itex;

itexPars_t itexPars;
itexInfo_t itexInfo;
// One preconditioner serves the whole process: a building call of IterativeItexScalar puts it
// here, and the next one or phase -1 frees it. Nothing locks it, so calls that touch it must not
// overlap.
precon_t* precon;

namespace {

constexpr char source[] = "src/ITEX/corelib/driver";
constexpr int release_phase = -1, failed = 3;
constexpr int no_such_precon = 4;

// Phases 12 and 22 only set up, 13 sets up and then solves, and 23 and 33 solve with what is
// already in precon.
bool builds(int phase) { return phase == 12 || phase == 13 || phase == 22; }
bool solves(int phase) { return phase == 13 || phase == 23 || phase == 33; }

// The matrix that `precon` was made for, unless a caller has put another object there since.
struct {
  const precon_t* object = nullptr;
  int n = 0, is_complex = 0;
} made_for;

// made_for has to be cleared too: a caller's later object could lie at the freed address, and
// precon_fits would then hold it to the old order and kind.
void release_precon() {
  precon_free(std::exchange(precon, nullptr));
  made_for = {};
}

// True also for no preconditioner and for one that a caller has put there, of which nothing is
// known here. One made for a real matrix of order 100 fails for order 200 or for a complex matrix.
bool precon_fits(const smat& A) {
  return !precon || precon != made_for.object || (made_for.n == A.m && made_for.is_complex == A.is_complex);
}

// A set-up that succeeds returns 0 as well, so only the printed line shows a refusal.
int refuse(const char* reason) {
  std::printf("\n IterativeItexScalar: %s", reason);
  return 0;
}

constexpr char inconsistent_matrix[] = "Matrix not consistent!";
constexpr char unfeasible_precon[] = "Preconditioner unfeasible for scalar iterative solver.";

// Why the call cannot even begin, or null.
const char* objection(const itexPars_t& pars, const smat& A, int phase) {
  // The fit matters only where an old preconditioner is used; phase 13 replaces it first, so the
  // order may change between such calls.
  if (!is_consistent(A, 1) || (!builds(phase) && solves(phase) && !precon_fits(A))) return inconsistent_matrix;
  if (pars.stopping_criterion < 0 || pars.stopping_criterion >= std::ssize(itex_sc_names))
    return "Stopping criterion unknown.";
  return pars.fill_max_mode != 0 ? "fill_max_mode unknown." : nullptr;
}

}  // namespace

// Members not named in the list become zero, so pars_perm and pars_buffer are overwritten without
// being freed: a record that holds them goes through FreeItexPars first. In modes other than 0,
// condest_strat is carried over from the record and must be set before the call.
int InitItexPars(int mode, itexPars_t* pars) {
  TESSOLV_REQUIRE(source, pars != NULL);
  const double drop_thresh = mode == 0 ? 0.01 : 0;
  *pars = {.solver_type = ITEX_SQMR,
           .maxiter = 300,
           .max_no_improve = 5,
           .restart = Controls{}.restart,
           .epsilon = mode == 0 ? 1e-6 : 1e-11,
           .stopping_criterion = ITEX_SC_RESIDUAL_REDUCTION,
           .precon_type = mode == 0 ? ITEX_MILDLT : no_such_precon,
           .drop_thresh = drop_thresh,
           .condest_strat = mode == 0 ? 3 : pars->condest_strat,
           .pivot_2x2_strat = 1,
           .kappa = 50,
           .max_levels = 10,
           .min_level_size = 5000,
           .fill_ratio = 4,
           .sparsify_schur = drop_thresh,
           .pivot_1x1_thresh = 1e-8,
           .pivot_2x2_thresh = 0.616,
           .verbosity = 2};
  return 1;
}

// Leaves condest_strat and the pivoting and level members alone, so it adjusts a record that
// InitItexPars has filled. Nothing is checked until objection sees the record.
int SetItexPars(itexPars_t* pars, int solver_type, int maxiter, int max_no_improve, int restart, double epsilon,
                int stopping_criterion, int aux_option, int scale_flag, int precon_type, double drop_thresh,
                int fill_ratio, int fill_max_mode, int verbosity) {
  TESSOLV_REQUIRE(source, pars != NULL);
  pars->solver_type = solver_type;
  pars->maxiter = maxiter;
  pars->max_no_improve = max_no_improve;
  pars->restart = restart;
  pars->epsilon = epsilon;
  pars->stopping_criterion = stopping_criterion;
  pars->aux_option = aux_option;
  pars->scale_flag = scale_flag;
  pars->precon_type = precon_type;
  pars->drop_thresh = drop_thresh;
  pars->fill_ratio = fill_ratio;
  pars->fill_max_mode = fill_max_mode;
  pars->verbosity = verbosity;
  return 1;
}

int FreeItexPars(itexPars_t* pars) {
  TESSOLV_REQUIRE(source, pars != NULL);
  free_record(std::exchange(pars->pars_perm, nullptr));
  std::free(std::exchange(pars->pars_buffer, nullptr));
  return 1;
}

int IterativeItexScalar(int, const itexPars_t* pars, int n, int is_complex, const int* ia, const int* ja,
                        const double* a, double* b, int phase, int solution_in_b, double* x, itexInfo_t* info,
                        const int* expected_neg, int* perturbed, int* pos, int* neg, int* nnz) {
  if (phase == release_phase) return release_precon(), 0;
  if (n < 1) return refuse(inconsistent_matrix);
  // Each array is required where it is read: the figures only by a set-up of MILDLT.
  TESSOLV_REQUIRE(source, pars != NULL && ia != NULL && ja != NULL);
  TESSOLV_REQUIRE(source, !(builds(phase) || solves(phase)) || a != NULL);
  TESSOLV_REQUIRE(source, !solves(phase) || (b != NULL && x != NULL));
  TESSOLV_REQUIRE(source, !builds(phase) || pars->precon_type != ITEX_MILDLT ||
                              (expected_neg != NULL && perturbed != NULL && pos != NULL && neg != NULL && nnz != NULL));
  // Indices count from 1, so ia[n] - 1 is the number of entries: n = 2 with ia = {1, 3, 4} has 3.
  if (ia[0] != 1 || ia[n] < 1) return refuse(inconsistent_matrix);

  return or_on_failure(failed, [&] {
    const auto A = borrow_smat({.rows = n, .columns = n, .symmetric = true, .complex = is_complex != 0}, ia, ja, a);
    IterativeRun run(*pars, *A);
    if (const char* reason = objection(*pars, *A, phase)) return refuse(reason);
    // A method of this matrix that cannot use the preconditioner would end the process; the pair is refused before any
    // set-up. A method that the matrix does not allow is refused in its turn, below.
    const precon_t* M = builds(phase) ? run.preconditioner_class() : precon;
    if (solves(phase) && run.can_solve() && !run.can_solve_with(M)) return refuse(unfeasible_precon);
    if (builds(phase)) {
      // The old object goes before the new one is tried, so precon is null, not stale, after a
      // refusal or a failed build.
      release_precon();
      if (!run.can_precondition()) return refuse(unfeasible_precon);
      precon = run.build_preconditioner(pars->precon_type == ITEX_MILDLT ? *expected_neg : 0).release();
      made_for = {precon, n, A->is_complex};
    }
    if (const auto& figures = run.figures()) {
      *perturbed = figures->perturbed;
      *pos = figures->positive;
      *neg = figures->negative;
      *nnz = figures->entries;
    }
    int status = 0;
    if (solves(phase)) {
      // Phase 13 gets here after its set-up, so the new preconditioner and the figures stay even
      // if the solve is refused.
      if (!run.can_solve()) return refuse("Solver type unfeasible for scalar iterative solver.");
      status = run.solve(precon, {n, b, n, A->is_complex}, {n, x, n, A->is_complex}, solution_in_b == 1).outcome.status;
    }
    if (info) run.report(*info);
    return status;
  });
}
