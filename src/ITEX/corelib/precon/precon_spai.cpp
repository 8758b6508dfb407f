// SPAIONE and SPAINDIAG: column j of the inverse is the m that minimises ‖A·m − eⱼ‖ on a fixed pattern.
#include "ITEX/corelib/matrix/general_form.hpp"
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/precon/local_problem.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/precon/record_objects.hpp"
#include "sparse/assignment.hpp"
#include "tessolv/itex/approximate_inverse.h"

namespace tessolv::itex {
namespace {

constexpr char spaione_source[] = "src/ITEX/corelib/precon_spaione";
constexpr char spaindiag_source[] = "src/ITEX/corelib/precon_spaindiag";

constexpr double lsqr_tolerance = 1e-3;
constexpr double negligible_in_band = 1e-16;
constexpr double nothing_negligible = -1;

struct Times {
  double build = 0, solve = 0;
};

struct ExplicitInverse : SmatObject {
  // The transpose of the full A, whose rows are the columns to be combined; null if A is refused. So is an entry that
  // is not finite: the columns that it reaches would be left out, and M would hide it from the residuals.
  SmatPtr start(const precon_t& self, const smat& A) {
    TESSOLV_REQUIRE(spaione_source, A.m == A.n);
    discard();
    if (!accepts_real_only(self, A)) return nullptr;
    if (!all_finite(view(A))) return log_error("%s: A has an entry that is not finite.", self.name), nullptr;
    return transposed(*GeneralForm(A));
  }

  // pattern_of(j, J) appends the pattern of column j. Without `lsqr`, the problems are solved by QR. A coefficient is
  // kept if its magnitude exceeds `negligible` in the problem at unit size, whose largest entry lies in [1, 2): so the
  // units of A do not decide what is kept, and A of that size keeps what it did.
  template <class PatternOf>
  Times build(const smat& columns, PatternOf&& pattern_of, Lsqr* lsqr, double negligible) {
    SmatBuilder<double> result({columns.m, columns.m}, columns.nnz);
    LocalProblem problem(columns);
    std::vector<Index> J;
    std::vector<double> x, dense;
    Times times;
    for (Index j = 0; j < columns.m; ++j, result.end_row()) {
      J.clear();
      pattern_of(j, J);
      if (J.empty()) continue;
      x.resize(J.size());
      timed(times.build, [&] {
        problem.collect_columns(J, columns.n, j);
        problem.aim_at_unit_vector(j);
        problem.extract(J);
      });
      timed(times.solve, [&] { lsqr ? problem.solve_by_lsqr(*lsqr, x) : problem.solve_by_qr(dense, x); });
      const int unit_size = exponent_of_largest(values(problem.matrix()));
      for (std::size_t k = 0; k < J.size(); ++k) {
        if (std::ldexp(std::abs(x[k]), unit_size) > negligible) result.add(J[k], x[k]);
      }
    }
    const SmatPtr by_columns = result.finish_quietly();
    is_consistent(*by_columns);  // for its report
    replace(*this, transposed(*by_columns));
    return times;
  }

  void apply(vec& x, const vec& b) const { gemv(1, *this, b, 0, x); }
  void apply_trans(vec& x, const vec& b) const { gemv_transposed(1, *this, b, 0, x); }
};

struct Spaione : ExplicitInverse {
  enum class Solver { lsqr, qr };

  int setup(const precon_t& self, const smat& A, Solver solver) {
    log_debug(spaione_source, "Setting up SPAIONE preconditioner...");
    const Stopwatch watch;
    const SmatPtr columns = start(self, A);
    if (!columns) return 0;
    if (solver == Solver::lsqr && !A.sym) log_warning("Use spaione with really symmetric matrices only.");
    Index longest = 0;
    for (Index j = 0; j < columns->m; ++j) longest = std::max(longest, pattern(*columns).length(j));
    log_status("Max. dim J: %d", longest);

    Lsqr lsqr;
    lsqr.param = {.atol = lsqr_tolerance, .btol = lsqr_tolerance, .itnlim = std::max(longest / 2, 1)};
    const auto own_pattern = [&](Index j, std::vector<Index>& J) {
      J.assign(columns->ja + columns->ia[j], columns->ja + columns->ia[j + 1]);
    };
    const Times times = build(*columns, own_pattern, solver == Solver::lsqr ? &lsqr : nullptr, nothing_negligible);
    log_status("matrix building and condensation time: %e secs.", times.build);
    log_status("least sqares solution time:            %e secs.", times.solve);
    log_status("SPAIONE took %f secs.", watch.seconds());
    return 1;
  }
};

struct Spaindiag : ExplicitInverse {
  int setup(const precon_t& self, const smat& A) {
    const Index n_diag = self.iparam[0];
    log_debug(spaindiag_source, "Setting up SPAINDIAG (%d) preconditioner...", n_diag);
    const Stopwatch watch;
    const SmatPtr columns = start(self, A);
    if (!columns) return 0;
    if (n_diag < 0) return log_error("SPAINDIAG: the half bandwidth %d is negative.", n_diag), 0;

    // An empty column of A would contribute nothing but a deficient rank.
    const auto band = [&](Index j, std::vector<Index>& J) {
      for (Index i = std::max(j - n_diag, 0); i < columns->m && i - j <= n_diag; ++i) {
        if (pattern(*columns).length(i) > 0) J.push_back(i);
      }
    };
    build(*columns, band, nullptr, negligible_in_band);
    log_status("SPAINDIAG took %f secs.", watch.seconds());
    return 1;
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t spaione_class = {.name = "SPAIONE",
                                .apply = precon_spaione_apply,
                                .apply_trans = precon_spaione_apply_trans,
                                .create = precon_spaione_create,
                                .setup = precon_spaione_setup_sparse,
                                .free = precon_spaione_free};

precon_t* precon_spaione_create() { return create_slot<Spaione>(spaione_class); }
int precon_spaione_setup_sparse(precon_t* self, smat* A) { return setup_slot<Spaione>(self, A, Spaione::Solver::lsqr); }
int precon_spaione_setup_dense(precon_t* self, smat* A) { return setup_slot<Spaione>(self, A, Spaione::Solver::qr); }
vec* precon_spaione_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Spaione>(x, self, b); }
vec* precon_spaione_apply_trans(vec* x, precon_t* self, const vec* b) { return apply_trans_slot<Spaione>(x, self, b); }
void precon_spaione_free(precon_t* self) { free_slot<Spaione>(self); }

const precon_t spaindiag_class = {.name = "SPAINDIAG",
                                  .apply = precon_spaindiag,
                                  .create = precon_spaindiag_create,
                                  .setup = precon_spaindiag_setup,
                                  .free = precon_spaindiag_free,
                                  .iparam = {1}};

precon_t* precon_spaindiag_create() { return create_slot<Spaindiag>(spaindiag_class); }
int precon_spaindiag_setup(precon_t* self, smat* A) { return setup_slot<Spaindiag>(self, A); }
vec* precon_spaindiag(vec* x, precon_t* self, const vec* b) { return apply_slot<Spaindiag>(x, self, b); }
void precon_spaindiag_free(precon_t* self) { free_slot<Spaindiag>(self); }

precon_t* precon_spaindiag_create_param(int n_diag) {
  return create_slot<Spaindiag>(spaindiag_class, [&](precon_t& self) { self.iparam[0] = n_diag; });
}
