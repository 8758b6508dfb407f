// AMG: Ruge-Stüben coarsening and interpolation, Galerkin coarse matrices, and a few steps of GMRES as the smoother.
// A level's matrix keeps its order, so residuals and corrections are permuted on their way through R and P.
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/corelib/solver/coarsening.hpp"
#include "ITEX/corelib/solver/krylov.hpp"
#include "ITEX/corelib/solver/multigrid.hpp"
#include "tessolv/itex/precon_simple.h"

namespace tessolv::itex {
namespace {

constexpr char setup_source[] = "src/ITEX/corelib/amg_setup";
constexpr char solution_source[] = "src/ITEX/corelib/amg_solution";

// Used both for the workspace reserved in coarsen and as maxiter in smooth. Keep the two equal, so
// that smoothing fits into the space already set aside for its level.
constexpr int smoothing_steps = 5;

// coarsen chooses the coarse points of a level and stores there the permutation, R, P and the
// smoother. The other steps read these, so they need a level that coarsen has finished. R and P
// work in the order with the fine points first, while x, b and level.A stay in the original one.
class RugeStueben final : public Scheme {
 public:
  explicit RugeStueben(int block_size) : Scheme("AMG", block_size) {}

  // coarse_limit counts blocks, not rows: with a limit of 200 and blocks of 3 the result is 600
  // rows.
  Offset row_limit(const aml& ml) const override { return Offset{block_size} * ml.coarse_limit; }

  SmatPtr coarsen(GridLevel& level) override {
    log_separator();
    choose_coarse_points(level);
    log_separator();
    log_status("Setting up level %d (%dx%d) ...", level.depth + 1, level.nc, level.nc);

    const SmatPtr A = permuted(*level.A, elements(*level.perm));
    log_debug(setup_source, "Splitting matrix ... ");
    // The first A->m − nc rows are the fine ones. Only their two blocks are kept, since
    // interpolation reads nothing else from the split; release hands them to the level.
    FineCoarseBlocks blocks = split_fine_coarse(*A, A->m - level.nc, false);
    level.A_ff = blocks.a11.release();
    level.A_fc = blocks.a12.release();
    const SmatPtr P_f = interpolation(level, *A);
    // R is made from the transpose of P's fine part, so the product R·A·P below stays symmetric if
    // A is.
    set_transfers(level, *transposed(*P_f), *P_f);

    level.smoother = or_bad_alloc(precon_diag_create());
    // Set up on level.A and not on the permuted copy, because smooth solves with level.A in its
    // original order.
    set_up(*level.smoother, *level.A);
    // smooth looks this entry up by level.depth, so coarsen must run once for each level, in order
    // from depth 0.
    gmres_.emplace_back().reserve(A->m, smoothing_steps);
    // Takes the permuted matrix, as R and P both expect the fine points first.
    return product(*product(*level.R, *A), *level.P);
  }

  void smooth(const aml& ml, GridLevel& level, Smoothing stage, vec& x, const vec& b) override {
    log_status("GMRES %s-smoothing on level %d of %d ...", stage == Smoothing::before ? "pre" : " post",
               level.depth + 1, ml.nlevels);
    gmres_[level.depth].solve({*level.A, x, b, level.smoother}, {.maxiter = smoothing_steps});
  }

  void restrict_residual(GridLevel& level) const override {
    // Brings the residual into the order that R was built for. work is only scratch, and correct
    // overwrites it later.
    scatter(elements(*level.perm), values(*level.r), values(*level.work));
    gemv(1, *level.R, *level.work, 0, *level.coarse_b);
  }

  void correct(GridLevel& level, vec& x) const override {
    gemv(1, *level.P, *level.coarse_x, 0, *level.work);
    // perm->p[i] is the place of point i in the order with the fine points first. With p = {2, 0,
    // 1}, x[0] receives work[2].
    for (Index i = 0; i < x.n; ++i) x.v[i] += level.work->v[level.perm->p[i]];
  }

  void log_factorization() const override {
    log_separator();
    log_status("Factorizing coarse grid matrix ...");
  }
  void log_summary_row(int depth, const smat& A, double percent) const override {
    log_status(" Level %d: %7d x%7d (%3.0f%%),  nnz:%9d (%6.2f%%).", depth, A.m, A.n, percent, A.nnz, 100 * density(A));
  }

 private:
  void choose_coarse_points(GridLevel& level) const {
    // With blocks, the choice is made on a matrix with one row per block, so that the unknowns of
    // a block become coarse or fine together. split_by_markers then widens the markers to single
    // rows.
    const SmatPtr points = block_size > 1 ? condensed_by_blocks(*level.A, block_size) : nullptr;
    const PermPtr markers = mark_coarse_points(points ? *points : *level.A, level.param->strong_neg);
    Splitting splitting = split_by_markers(elements(*markers), block_size);
    level.perm = splitting.order.release();
    level.nc = splitting.coarse;
    int lowest = 0, highest = 0;
    perm_range(level.perm, &lowest, &highest);
    log_status("Coarsening perm (coarse_size: %d, rl: %d, rh: %d):", level.nc, lowest, highest);
  }

  // A is the level's matrix with the fine points first.
  SmatPtr interpolation(const GridLevel& level, const smat& A) const {
    const aml_param& param = *level.param;
    // Single unknowns use both thresholds and the row norms of the negative entries. Blocks use
    // strong_neg alone, with norms taken from the condensed matrix.
    if (block_size == 1) {
      return standard_interpolation(*level.A_ff, *level.A_fc, *negative_row_norms(A), param.strong_neg,
                                    param.strong_pos);
    }
    const VecPtr eta = row_inf_norms(*condensed_by_blocks(A, block_size));
    return block_interpolation(*level.A_ff, *level.A_fc, *eta, param.strong_neg, block_size);
  }

  std::vector<Gmres> gmres_;  // by level
};

}  // namespace

// The assignment to *ml.param replaces the whole record, so fields not named in it go back to
// their defaults, and settings made earlier are lost.
void set_amg_defaults(aml& ml) {
  ml.max_levels = 4;
  ml.coarse_limit = 200;
  *ml.param = {.strong_pos = 0.5, .strong_neg = 0.25, .pre_smooth = 2, .pst_smooth = 2};
}

std::unique_ptr<Scheme> amg_scheme(int block_size) { return std::make_unique<RugeStueben>(block_size); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

aml* amg_new() { return new_hierarchy(set_amg_defaults); }
void save_level_mat(const smat*, const char*, int) {}

// A failure comes back as 0, whereas amg_solve_rec and amg_solve, whose results have no value for
// it, abort.
int amg_setup_matrix(aml* ml, smat* A, int block_size) {
  TESSOLV_REQUIRE(setup_source, A != NULL);
  return or_on_failure(false, [&] { return hierarchy_of(ml).set_up(*A, amg_scheme(block_size)); });
}

double amg_solve_rec(aml* ml, int level, vec* x, const vec* b, int) {
  return or_abort([&] { return hierarchy_of(ml).cycle(level, *x, *b); });
}

int amg_solve(aml* ml, vec* x, const vec* b, void*, int maxiter, double eps) {
  const Stopwatch watch;
  log_debug(solution_source, "Start solving AMG ... ");
  const int cycles = or_abort([&] { return hierarchy_of(ml).iterate(*x, *b, maxiter, eps); });
  log_status("[AMG iteration took %f secs.]", watch.seconds());
  return cycles;
}
