/*
 * Builds a hierarchy of ever smaller matrices and runs V-cycles on it. set_up lets the scheme
 * coarsen level after level and factorizes the last matrix; iterate then repeats cycle from level
 * 0, which smooths, restricts the residual, recurses and corrects on the way back. Each level
 * holds the work vectors for its own part, so cycles on one hierarchy must not overlap, and a
 * set-up has to succeed before the first.
 */
#include "ITEX/corelib/solver/multigrid.hpp"

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/solver/direct.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_aml";

bool accepts(const Scheme& scheme, const smat& A) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  if (!accepts_real_only(scheme.name, A)) return false;
  if (A.m % scheme.block_size == 0) return true;
  log_error("%s: the block size %d does not divide the order %d of the matrix.", scheme.name, scheme.block_size, A.m);
  return false;
}

}  // namespace

GridLevel::GridLevel(int depth, aml_param* parameters) : aml_level{.param = parameters}, depth(depth) {}

// A is not freed here: it belongs to own_matrix or to the caller.
GridLevel::~GridLevel() {
  if (direct) itex_tessolv_free(direct);
  precon_free(smoother);
  free_record(perm);
  for (smat* part : {R, P, P_f, A_ff, A_fc, A_cf, A_cc, D_ff_inv}) {
    if (part) smat_free(part);
  }
}

void GridLevel::hold(SmatPtr matrix) {
  own_matrix = std::move(matrix);
  A = own_matrix.get();
}

// The presence of x_permuted is what tells cycle to permute, so perm must be set by then.
void GridLevel::hold_permuted(SmatPtr matrix) {
  hold(std::move(matrix));
  x_permuted = make_vec(A->m);
  b_permuted = make_vec(A->m);
}

void Scheme::restrict_residual(GridLevel& level) const { gemv(1, *level.R, *level.r, 0, *level.coarse_b); }
void Scheme::correct(GridLevel& level, vec& x) const { gemv(1, *level.P, *level.coarse_x, 1, x); }

void Scheme::log_start(const smat& A) const {
  log_status("Setting up level hierarchy; (%dx%d) nnz: %d (%f%%)...", A.m, A.n, A.nnz, density(A));
}

void Scheme::log_level(const GridLevel& level, double seconds) const {
  log_status("Coarse level (%d) setup took %f secs.", level.depth, seconds);
}

void Scheme::log_end(double seconds) const { log_status("Coarse level setup took %f secs.", seconds); }

bool GridHierarchy::set_up(smat& A, std::unique_ptr<Scheme> scheme) {
  nlevels = 0;
  levels = nullptr;
  records_.clear();
  grids_.clear();
  scheme_ = std::move(scheme);
  if (!accepts(*scheme_, A)) return false;

  const Stopwatch watch;
  scheme_->log_start(A);
  add_level().A = &A;
  while (std::ssize(grids_) < max_levels && grids_.back()->A->m > scheme_->row_limit(*this)) {
    if (!add_coarser_level()) break;
  }
  scheme_->log_factorization();
  GridLevel& coarsest = *grids_.back();
  coarsest.direct = factorize_directly(*coarsest.A).release();

  // Published only now, when records_ has stopped growing: a push_back could move its storage and
  // leave levels dangling.
  levels = records_.data();
  nlevels = static_cast<int>(records_.size());
  log_summary();
  scheme_->log_end(watch.seconds());
  return true;
}

GridLevel& GridHierarchy::add_level() {
  grids_.push_back(std::make_unique<GridLevel>(static_cast<int>(grids_.size()), param));
  records_.push_back(grids_.back().get());
  return *grids_.back();
}

bool GridHierarchy::add_coarser_level() {
  const Stopwatch watch;
  GridLevel& level = *grids_.back();
  // The copy is complete before hold drops the old matrix. On level 0 the caller's matrix stays as
  // it was.
  if (level.A->sym) level.hold(full_copy(*level.A));
  SmatPtr coarse = scheme_->coarsen(level);
  if (!coarse) return false;
  level.r = make_vec(level.A->m);
  level.work = make_vec(level.A->m);
  level.coarse_x = make_vec(coarse->m);
  level.coarse_b = make_vec(coarse->m);
  // grids_ may reallocate here, but it holds pointers, so the reference level stays valid for the
  // log line.
  add_level().hold(std::move(coarse));
  scheme_->log_level(level, watch.seconds());
  return true;
}

void GridHierarchy::log_summary() const {
  log_separator();
  log_status(" Level Summary:");
  log_status(" ==============");
  log_separator();
  for (const auto& level : grids_) {
    scheme_->log_summary_row(level->depth, *level->A, 100.0 * level->A->m / grids_.front()->A->n);
  }
  log_separator();
}

double GridHierarchy::cycle(int depth, vec& x, const vec& b) {
  TESSOLV_REQUIRE(source, depth >= 0 && depth < nlevels);
  GridLevel& level = *grids_[depth];
  TESSOLV_REQUIRE(source, has_shape(x, level.A->m, false) && same_shape(x, b));
  // The factorization ends the recursion. This level has no r or coarse vectors, so it must return
  // before they are used.
  if (level.direct) return solve_directly(*level.direct, x, b), 0;
  if (!level.x_permuted) return smooth_and_correct(level, x, b);

  const std::span<const Index> order = elements(*level.perm);
  scatter(order, values(x), values(*level.x_permuted));
  scatter(order, values(b), values(*level.b_permuted));
  const double residual_norm = smooth_and_correct(level, *level.x_permuted, *level.b_permuted);
  gather(order, values(*level.x_permuted), values(x));
  return residual_norm;
}

double GridHierarchy::smooth_and_correct(GridLevel& level, vec& x, const vec& b) {
  scheme_->smooth(*this, level, Smoothing::before, x, b);
  residual(level.A->linop, x, b, *level.r);
  const double residual_norm = norm(*level.r);
  scheme_->restrict_residual(level);
  // The coarse unknown is a correction to x, so it starts from 0 and not from the last cycle's
  // values.
  clear(*level.coarse_x);
  cycle(level.depth + 1, *level.coarse_x, *level.coarse_b);
  scheme_->correct(level, x);
  scheme_->smooth(*this, level, Smoothing::after, x, b);
  return residual_norm;
}

// At least one cycle runs, even for maxiter 0. eps is an absolute bound; b_norm only scales the
// logged value. The norm compared is taken after pre-smoothing, before that cycle's correction, so
// x has moved on since. With a single level the norm is 0, and one direct solve is enough for any
// eps from 0 up.
int GridHierarchy::iterate(vec& x, const vec& b, int maxiter, double eps) {
  TESSOLV_REQUIRE(source, nlevels > 0 && has_shape(x, levels[0]->A->m, false) && same_shape(x, b));
  const double b_norm = norm(b) == 0 ? 1 : norm(b);
  const VecPtr r = make_vec(b.n);
  residual(levels[0]->A->linop, x, b, *r);
  double previous = norm(*r);
  for (int step = 1;; ++step) {
    const double current = cycle(0, x, b);
    log_status("[%s step %3d, rel. res.: %e, rate: %e]", scheme_->name, step, current / b_norm, current / previous);
    if (!all_finite(x)) return std::max(maxiter, 1) + 1;  // more cycles than a solve may run: no convergence
    if (step >= maxiter || current <= eps) return step;
    previous = current;
  }
}

// The cast holds only for a record that new_hierarchy made.
GridHierarchy& hierarchy_of(aml* ml) {
  TESSOLV_REQUIRE(source, ml != NULL);
  return static_cast<GridHierarchy&>(*ml);
}

aml* new_hierarchy(void set_defaults(aml&)) noexcept {
  aml* const ml = new (std::nothrow) GridHierarchy;
  if (ml) set_defaults(*ml);
  return ml;
}

// Only exact zeros are found; a tiny entry or a NaN passes.
bool has_no_zero(const vec& d, int depth) {
  if (std::ranges::count(values(d), 0.0) == 0) return true;
  log_error("Level %d has a zero on its diagonal, and is not coarsened.", depth);
  return false;
}

// The coarse points come last in the level's order. With 5 points and nc = 2, R_f is 2×3 and R
// 2×5, P_f is 3×2 and P 5×2. The level owns both results and frees them in its destructor.
void set_transfers(GridLevel& level, const smat& R_f, const smat& P_f) {
  const SmatPtr identity = identity_matrix(level.nc);
  level.R = side_by_side(R_f, *identity).release();
  level.P = stacked(P_f, *identity).release();
}

}  // namespace tessolv::itex

// The cast back is needed for the levels and the scheme to be destroyed with the record. Null is
// allowed.
void aml_free(aml* ml) { delete static_cast<tessolv::itex::GridHierarchy*>(ml); }
void amg_free(aml* ml) { aml_free(ml); }
void smaggr_free(aml* ml) { aml_free(ml); }
