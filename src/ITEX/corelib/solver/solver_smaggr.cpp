// Smoothed aggregation: the prolongation is constant on each aggregate before one damped Jacobi step. Coarse matrices
// are Galerkin products, and the smoother is symmetric Gauss-Seidel.
#include <cmath>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/solver/coarsening.hpp"
#include "ITEX/corelib/solver/multigrid.hpp"
#include "tessolv/itex/gauss_seidel.h"

namespace tessolv::itex {
namespace {

// Builds and runs a multigrid hierarchy by smoothed aggregation. SmoothedAggregation supplies the
// parts that differ between schemes: how a level yields its coarser matrix, how it is smoothed and
// what is logged. The hierarchy behind hierarchy_of calls these, while the C functions below
// create it, set it up and solve with it. Setup has to come before either solve.
constexpr char source[] = "src/ITEX/corelib/solver_smaggr";

class SmoothedAggregation final : public Scheme {
 public:
  explicit SmoothedAggregation(int block_size) : Scheme("SMAGGR", block_size) {}

  SmatPtr coarsen(GridLevel& level) override {
    const aml_param& param = *level.param;
    const smat& A = *level.A;
    if (!has_no_zero(*diagonal(A), level.depth)) return nullptr;  // the smoother divides by it
    // The threshold shrinks with depth: the defaults 0.08 and 0.5 give 0.08, 0.04 and 0.02 at
    // depths 0, 1 and 2.
    level.threshold = param.sparsify_fact * std::pow(param.sparsify_base, level.depth);
    // The level holds raw pointers, so release hands it the ownership of P, and likewise of R
    // below.
    level.P = smoothed_prolongation(A, *tentative(A, level.threshold), level.threshold, param.omega).release();
    level.R = transposed(*level.P).release();
    // R is the transpose of P, so a symmetric A gives a symmetric coarse matrix, up to rounding.
    return product(*product(*level.R, A), *level.P);
  }

  void smooth(const aml& ml, GridLevel& level, Smoothing stage, vec& x, const vec& b) override {
    for (int steps = steps_of(*ml.param, stage); steps > 0; --steps) sgs_iter(level.A, &x, &b);
  }

  void log_start(const smat& A) const override {
    log_status("Setting up SMAGGR hierarchy,  bs: %d,  dim (%dx%d),  nnz: %d (%.2f%%)...", block_size, A.m, A.n, A.nnz,
               100 * density(A));
    log_separator();
  }
  void log_factorization() const override { log_separator(); }
  void log_summary_row(int depth, const smat& A, double percent) const override {
    log_status(" Level %d: %6d x%6d (%3.0f%%),  nnz:%8d (%6.2f%%).", depth, A.m, A.n, percent, A.nnz, 100 * density(A));
  }

 private:
  SmatPtr tentative(const smat& A, double threshold) const {
    // With blocks, aggregation works on a matrix condensed by blocks, so the unknowns of one block
    // stay in the same aggregate. A block size of 1 leaves points null and uses A itself.
    const SmatPtr points = block_size > 1 ? condensed_by_blocks(A, block_size) : nullptr;
    const Aggregates aggregates = aggregate(points ? *points : A, threshold);
    return tentative_prolongation(elements(*aggregates.of_point), aggregates.count, block_size);
  }
};

}  // namespace

void set_smaggr_defaults(aml& ml) {
  // Must come first, or the general defaults would overwrite the values set below.
  set_aml_defaults(ml);
  ml.coarse_limit = 10000;
  ml.param->sparsify_fact = 0.08;
  ml.param->sparsify_base = 0.5;
  ml.param->omega = 2.0 / 3;
  ml.param->pre_smooth = ml.param->pst_smooth = 2;
}

std::unique_ptr<Scheme> smaggr_scheme(int block_size) { return std::make_unique<SmoothedAggregation>(block_size); }

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

aml* smaggr_new() { return new_hierarchy(set_smaggr_defaults); }

int smaggr_setup_matrix(aml* ml, smat* A, int block_size) {
  TESSOLV_REQUIRE(source, A != NULL);
  // A failure during setup comes back as 0, whereas the solve functions below go through or_abort.
  return or_on_failure(false, [&] { return hierarchy_of(ml).set_up(*A, smaggr_scheme(block_size)); });
}

double smaggr_solve_rec(aml* ml, int level, vec* x, const vec* b) {
  return or_abort([&] { return hierarchy_of(ml).cycle(level, *x, *b); });
}

// The unnamed pointer is ignored. x and b must not be null, and the result is the number of
// cycles.
int smaggr_solve(aml* ml, vec* x, const vec* b, void*, int maxiter, double eps) {
  const Stopwatch watch;
  log_debug(source, "Start solving with SMOOTHED AGGREGATION ... ");
  const int cycles = or_abort([&] { return hierarchy_of(ml).iterate(*x, *b, maxiter, eps); });
  log_status("[SMAGGR took %f secs.]", watch.seconds());
  return cycles;
}
