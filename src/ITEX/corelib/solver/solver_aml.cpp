// AML: each level is a block elimination of an independent set F, with the diagonal D of A_ff standing in for A_ff:
//   R = [−A_cf·D⁻¹  I]    P = [−D⁻¹·A_fc; I]
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/corelib/solver/multigrid.hpp"
#include "tessolv/itex/gauss_seidel.h"
#include "tessolv/itex/ilu.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_aml";

// Puts the fine points first, and returns the number of coarse ones.
Index order_fine_first(const smat& A, const aml_param& param, perm& order) {
  // order_independent_blocks counts the fine points, so its result is subtracted: 80 fine out of
  // 100 leave 20 coarse. An unknown method gives 0, which makes coarsen stop at this level.
  switch (param.coarsening_method) {
    case AML_COARSENING_IS_GREEDY: return order_independent_set(A, order);
    case AML_COARSENING_BLOCK_IS: return A.m - order_independent_blocks(A, order, param.coarsening_bis_bsize);
    default: return log_error("Coarsening method unknown: %d", param.coarsening_method), 0;
  }
}

// Null if the method needs none, or if there is none to be had.
PreconPtr make_smoother(smat& A, const aml_param& param) {
  log_debug(source, "Setting up smoother ... ");
  switch (param.smoothing_method) {
    case AML_SMOOTHING_ILUT: {
      PreconPtr ilut = adopt(precon_ilut_create_param(param.ilut_thresh, param.ilut_fill));
      log_debug(source, "Setting up ILUT smoothing.");
      // A failed factorization does not fail the setup: the level merely has no smoother, and
      // run_smoother then does nothing for ILUT.
      return set_up(*ilut, A) ? std::move(ilut) : nullptr;
    }
    case AML_SMOOTHING_NONE: return log_debug(source, "No smoothing ... "), nullptr;
    case AML_SMOOTHING_GS: return log_error("GS smoothing setup (=nothing)."), nullptr;
    default: return log_error("Smoothing method unknown: %d", param.smoothing_method), nullptr;
  }
}

// The elimination needs the diagonal of the fine points only, but Gauss-Seidel sweeps over the coarse ones too.
bool divides_by_whole_diagonal(const aml_param& param) {
  return param.smoothing_method == AML_SMOOTHING_GS && (param.pre_smooth > 0 || param.pst_smooth > 0);
}

// Returns D⁻¹ as a matrix, for example diag(0.5, 0.25) for a diagonal of 2 and 4. It inverts A_ff
// exactly only where A_ff has no entries off the diagonal. Null, for an unknown method or a zero
// on the diagonal, makes coarsen give up this level.
SmatPtr invert_fine_block(const smat& A_ff, const GridLevel& level) {
  const int method = level.param->aff_inversion_method;
  if (method != AML_AFF_INVERSION_DIAG) return log_error("Inversion method unknown: %d", method), nullptr;
  const VecPtr d = diagonal(A_ff);
  // Must come before the loop, where a zero would turn into an infinite entry and spread through
  // R, P and the coarse matrix.
  if (!has_no_zero(*d, level.depth)) return nullptr;
  for (double& entry : values(*d)) entry = 1 / entry;
  return diagonal_matrix(*d, false);
}

// Takes over the matrix and changes it in place, so no copy is made.
SmatPtr negated(SmatPtr A) {
  scale(-1.0, values(*A));
  return A;
}

// The approximate Schur complement: R·A·P, or R·A·[0; I].
SmatPtr project(const FineCoarseBlocks& A, const smat& R_f, const smat& P_f, int method) {
  // Stands for R·A·[0; I] = R_f·A_fc + A_cc. If A_ff is diagonal, this equals the Galerkin matrix
  // up to rounding. For A = [4 2; 2 5], R_f = P_f = −0.5: here −1 + 5 = 4, and below 1 − 1 − 1 + 5
  // = 4.
  if (method == AML_PROJECTION_LEFT_SCHUR) return sum(*product(R_f, *A.a12), *A.a22);
  if (method != AML_PROJECTION_GALERKIN) return log_error("Projection method unknown: %d", method), nullptr;
  const Stopwatch watch;
  // R·A·P is multiplied out block by block, as R_f·A_ff·P_f + R_f·A_fc + A_cf·P_f + A_cc, which
  // spares building the full R and P with their identity parts.
  SmatPtr coarse = product(*product(R_f, *A.a11), P_f);
  coarse = sum(*coarse, *product(R_f, *A.a12));
  coarse = sum(*coarse, *product(*A.a21, P_f));
  coarse = sum(*coarse, *A.a22);
  log_status("Calculating coarse level matrix took %f secs.", watch.seconds());
  return coarse;
}

void sparsify(smat& coarse, double threshold, int depth) {
  // Read first, because the matrix is thinned out in place and the log compares the two counts.
  const Index before = coarse.nnz;
  log_status("Sparsifying matrix, threshold: %e ... ", threshold);
  sparsify_by_diagonal(coarse, threshold, false);
  log_status("Sparsified nnz: %d  (%.2f%%) ... ", coarse.nnz, 100.0 * coarse.nnz / before);
  log_status("Coarse grid level %d: (%dx%d), nnz: %d (%f%%).", depth, coarse.m, coarse.n, coarse.nnz, density(coarse));
}

// r and e are scratch for ILUT.
void run_smoother(const aml_level& level, int method, int steps, vec& x, const vec& b, vec& r, vec& e) {
  if (steps == 0 || method == AML_SMOOTHING_NONE) return;
  if (method == AML_SMOOTHING_GS) {
    for (; steps > 0; --steps) gs_iter(level.A, &x, &b);
  } else if (method == AML_SMOOTHING_ILUT) {
    // Each step adds M⁻¹·(b − A·x) to x, with the residual formed anew from the x of the step
    // before. Without a smoother the loop ends at once and x stays as it was.
    for (; steps > 0 && level.smoother; --steps) {
      residual(level.A->linop, x, b, r);
      precondition(level.smoother, e, r);
      axpy(1.0, values(e), values(x));
    }
  } else {
    log_error("Smoothing method unknown: %d", method);
  }
}

// coarsen splits a level into fine and coarse points, builds R_f, P_f and D⁻¹, and returns the
// approximate Schur complement as the next matrix. Unlike AMG, the level then holds its matrix
// permuted, so smooth and correct work on vectors that already have the fine points first.
class BlockElimination final : public Scheme {
 public:
  BlockElimination() : Scheme("AML", 1) {}

  // Null means that the level cannot be coarsened further. Until the coarse matrix is finished,
  // everything new is held by local owners, so an early return frees it and leaves the level's
  // matrix alone.
  SmatPtr coarsen(GridLevel& level) override {
    const aml_param& param = *level.param;
    const Index n = level.A->m;
    PermPtr order = new_perm(n);
    level.nc = order_fine_first(*level.A, param, *order);
    // Without coarse points there is no next level, and without fine ones the next matrix would be
    // no smaller than this one.
    if (level.nc == 0 || level.nc >= n) return nullptr;
    if (divides_by_whole_diagonal(param) && !has_no_zero(*diagonal(*level.A), level.depth)) return nullptr;
    log_separator();
    log_status("Setting up level %d (%dx%d) ...", level.depth + 1, level.nc, level.nc);

    SmatPtr A = permuted(*level.A, elements(*order));
    // Built from the permuted matrix, since this is the one that the level holds when smoothing
    // runs.
    PreconPtr smoother = make_smoother(*A, param);
    log_debug(source, "Splitting matrix ... ");
    FineCoarseBlocks blocks = split_fine_coarse(*A, n - level.nc);
    SmatPtr D_inverse = invert_fine_block(*blocks.a11, level);
    if (!D_inverse) return nullptr;
    const SmatPtr R_f = negated(product(*blocks.a21, *D_inverse));
    SmatPtr P_f = negated(product(*D_inverse, *blocks.a12));
    SmatPtr coarse = project(blocks, *R_f, *P_f, param.projection_method);
    if (!coarse) return nullptr;
    sparsify(*coarse, param.sparsify_fact, level.depth + 1);

    // Only now is it certain that this level is not the coarsest, whose matrix keeps its order.
    set_transfers(level, *R_f, *P_f);
    level.hold_permuted(std::move(A));
    // From here on the level owns the parts. set_transfers had to read R_f and P_f first, because
    // P_f is given away below.
    level.perm = order.release();
    level.smoother = smoother.release();
    level.A_ff = blocks.a11.release();
    level.A_fc = blocks.a12.release();
    level.A_cf = blocks.a21.release();
    level.A_cc = blocks.a22.release();
    level.D_ff_inv = D_inverse.release();
    level.P_f = P_f.release();
    return coarse;
  }

  void smooth(const aml& ml, GridLevel& level, Smoothing stage, vec& x, const vec& b) override {
    // r and work serve as scratch, so ILUT smoothing overwrites the residual stored in the level.
    // Post-smoothing must therefore wait until correct has read it.
    run_smoother(level, ml.param->smoothing_method, steps_of(*ml.param, stage), x, b, *level.r, *level.work);
  }

  // The block LU solve adds D⁻¹·r_F to what the prolongation gives.
  void correct(GridLevel& level, vec& x) const override {
    // For ML_LU, level.r must still hold the residual that was restricted. With A = [4 2; 2 5] and
    // r = (8, 8), the coarse right-hand side is 8 − 0.5·8 = 4 and the coarse matrix is 4, so x_C =
    // 1. Then D⁻¹·r_F = 2 and P adds −0.5, which gives x_F = 1.5, the exact solution.
    const int method = level.param->correction_method;
    if (method == AML_CORRECTION_ML_LU) {
      // A view of the leading entries of x, not a copy, so gemv adds straight into x. This relies
      // on the fine points coming first.
      vec x_fine = segment(x, 0, level.D_ff_inv->m);
      gemv(1, *level.D_ff_inv, segment(*level.r, 0, x_fine.n), 1, x_fine);
    }
    if (method == AML_CORRECTION_ML_LU || method == AML_CORRECTION_AMG) Scheme::correct(level, x);
  }

  void log_level(const GridLevel& level, double seconds) const override {
    log_status("Coarse level (%d) setup took %f secs.", level.depth + 1, seconds);
  }
  void log_summary_row(int depth, const smat& A, double percent) const override {
    log_status(" Level %d: %6d x%6d (%3.0f%%),  nnz:%8d (%.2e%%).", depth, A.m, A.n, percent, A.nnz, 100 * density(A));
  }
  void log_end(double) const override {}
};

}  // namespace

// Replaces the whole parameter record, as set_amg_defaults does, so changes to single parameters
// belong after this call and before the setup.
void set_aml_defaults(aml& ml) {
  log_separator();
  log_status("*** Instantiate Multi-Level structure ...");
  ml.max_levels = 5;
  ml.coarse_limit = 100;
  *ml.param = {.sparsify_fact = 1e-4,
               .coarsening_bis_bsize = 5,
               .smoothing_method = AML_SMOOTHING_ILUT,
               .ilut_thresh = 0.001,
               .ilut_fill = 30,
               .correction_method = AML_CORRECTION_ML_LU};
}

std::unique_ptr<Scheme> aml_scheme() { return std::make_unique<BlockElimination>(); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// aml_param_print looks names up here by the value of the option, so the entries of this and the
// next four tables must follow the order of their constants.
const char* const projection_str[] = {"PROJECTION_GALERKIN", "PROJECTION_LEFT_SCHUR"};
const char* const coarsening_str[] = {"COARSENING_IS_GREEDY", "COARSENING_BLOCK_IS"};
const char* const aff_inversion_str[] = {"AFF_INVERSION_DIAG"};
const char* const smoothing_str[] = {"SMOOTHING_NONE", "SMOOTHING_ILUT", "SMOOTHING_GS"};
const char* const correction_str[] = {"CORRECTION_AMG", "CORRECTION_ML_LU"};

aml* aml_new() { return new_hierarchy(set_aml_defaults); }

int aml_setup(aml* ml, smat* A) {
  TESSOLV_REQUIRE(source, A);
  return or_on_failure(false, [&] { return hierarchy_of(ml).set_up(*A, aml_scheme()); });
}

// Runs a single cycle from the finest level, without a convergence test.
void aml_solve(aml* ml, vec* x, const vec* b) { aml_solve_rec(ml, 0, x, b); }

void aml_solve_rec(aml* ml, int level, vec* x, const vec* b) {
  or_abort([&] { hierarchy_of(ml).cycle(level, *x, *b); });
}

// x and b must be in the order of level->A, which has the fine points first once the level has
// been coarsened. Two scratch vectors are allocated at each call, even for methods that do not use
// them.
void smoothing(aml_level* level, vec* x, const vec* b, int method, int count) {
  TESSOLV_REQUIRE(source, level);
  or_abort([&] { run_smoother(*level, method, count, *x, *b, *make_vec(b->n), *make_vec(b->n)); });
}

// Returns 1 after one cycle and 0 on failure, not a count of iterations. The hierarchy is local,
// so the whole setup is repeated at each call.
int solve_aml(smat* A, vec* x, const vec* b) {
  TESSOLV_REQUIRE(source, A);
  GridHierarchy ml;
  set_aml_defaults(ml);
  // These changes must come before aml_setup, which reads them while it builds the levels. With
  // Gauss-Seidel and one step on either side, coarsen also demands a diagonal without zeros on the
  // whole matrix, not only on the fine points.
  ml.param->sparsify_fact = 0.005;
  ml.param->smoothing_method = AML_SMOOTHING_GS;
  ml.param->pre_smooth = ml.param->pst_smooth = 1;
  // The cycle runs only if the setup succeeded, since && stops at a 0.
  return aml_setup(&ml, A) && or_on_failure(false, [&] { return ml.cycle(0, *x, *b), true; });
}

void aml_param_print(const aml* ml) {
  const aml_param& param = *ml->param;
  // Logs a nearly blank line to set the groups of related parameters apart.
  const auto gap = [] { log_status("\t"); };
  gap();
  log_status("\tprojection_method:\t%s", option_name(projection_str, param.projection_method));
  gap();
  log_status("\tsparsify_fact:\t\t%.2e", param.sparsify_fact);
  log_status("\tsparsify_base:\t\t%.2e", param.sparsify_base);
  gap();
  log_status("\tomega:\t\t\t%.2e", param.omega);
  gap();
  log_status("\tstrong_pos:\t\t%.2e", param.strong_pos);
  log_status("\tstrong_neg:\t\t%.2e", param.strong_neg);
  gap();
  log_status("\tcoarsening_method:\t%s", option_name(coarsening_str, param.coarsening_method));
  log_status("\tcoarsening_bis_bsize:\t%d", param.coarsening_bis_bsize);
  gap();
  log_status("\taff_inversion_method:\t%s", option_name(aff_inversion_str, param.aff_inversion_method));
  gap();
  log_status("\tsmoothing_method:\t%s", option_name(smoothing_str, param.smoothing_method));
  log_status("\tpre_smooth:\t\t%d", param.pre_smooth);
  log_status("\tpst_smooth:\t\t%d", param.pst_smooth);
  log_status("\tilut_thresh:\t\t%.2e", param.ilut_thresh);
  log_status("\tilut_fill:\t\t%d", param.ilut_fill);
  gap();
  log_status("\tcorrection_method:\t%s", option_name(correction_str, param.correction_method));
  gap();
}
