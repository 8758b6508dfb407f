// ICHOL and ILDLT: the matrix's own order, no pivoting and no limit on a column. They differ in what they make of a
// tiny or negative pivot, and in the form in which they keep the factor.
#include <optional>
#include <utility>

#include "ITEX/corelib/precon/ildlt_pivoting.hpp"
#include "ITEX/corelib/precon/record_objects.hpp"

namespace tessolv::itex {
namespace {

// Builds incomplete factorizations of a real symmetric matrix and applies them as preconditioners.
// Both classes run the same loop in factorize, which takes one row at a time from LdltEngine and
// asks a callback for the pivot; the callback is where the two differ. ICHOL then folds the square
// roots of D into a single triangular matrix, while ILDLT keeps L and D apart. A set-up discards
// the old factor first, so one that fails leaves none behind, and one must succeed before an
// application.
constexpr char source[] = "src/ITEX/corelib/precon_cholesky";

// At the unit size of A, as the 1 that replaces such a pivot in ICHOL.
constexpr double tiny_pivot = 1e-15;

// Figures on the pivots as assembled, before any replacement. With no rows, smallest stays at the
// largest double, about 1.8e308.
struct PivotStatistics {
  double largest_reference = 0, smallest = std::numeric_limits<double>::max();
  Index sign_changes = 0;

  void report() const {
    log_status("Maximal dropping thresholds:  %e", largest_reference);
    log_status("Minimal diagonal value:       %e", smallest);
    log_status("Sign changes on diagonal:     %d", sign_changes);
  }
};

// pivot_for(k, d, unit) gives the pivot to use in place of d, or nothing to give up; unit is the unit size of A.
template <class PivotFor>
std::optional<PivotStatistics> factorize(ildlt_info& info, const precon_t& self, const smat& A, PivotFor&& pivot_for) {
  const LdltParameters p = LdltParameters::of(self);
  const int style = without_inverse_dropping(p.drop_style);
  if (!accepts_real_only(self, A)) return std::nullopt;

  const int unit_exponent = itex::unit_exponent(A);
  // A power of two, so scaling by it does not round: an exponent of 10 gives 1024, and the limit
  // for a tiny pivot becomes 1.024e-12.
  const double unit = std::ldexp(1.0, unit_exponent);
  LdltEngine<double> engine(A, {.unit_exponent = unit_exponent});
  PivotStatistics statistics;
  bool positive = A.nnz > 0 && view(A).value(0) > 0;
  while (engine.remaining() > 0) {
    const double d = engine.assemble(), reference = drop_reference(style, std::abs(d), engine.largest_entry());
    statistics.largest_reference = std::max(statistics.largest_reference, reference);
    statistics.smallest = std::min(statistics.smallest, std::abs(d));
    // exchange hands back the previous sign while storing the new one. Starting positive, the
    // pivots 4, -1, -2, 3 count two changes; a zero counts as not positive.
    statistics.sign_changes += std::exchange(positive, d > 0) != (d > 0);
    const std::optional<double> pivot = pivot_for(engine.step(), d, unit);
    if (!pivot) return std::nullopt;
    // The limit comes from the assembled d, not from its replacement: a drop_tol of 0.0015 and a
    // reference of 2 give 0.003.
    engine.eliminate(*pivot, {p.drop_tol * reference});
  }
  engine.finish(info, Order::unchanged);
  return statistics;
}

// G = √D·Lᵀ
SmatPtr cholesky_factor(const ildlt_info& info) {
  SmatPtr G = unit_factor_transposed(info);
  for (Index k = 0; k < G->m; ++k) {
    // Row k starts with the unit diagonal, so with D = 4 the row (1, 0.5) becomes (2, 1). The
    // callback of ICHOL keeps negative values out of the root by giving up on them.
    scale(std::sqrt(info.D->v[k]), values(*G).subspan(G->ia[k], pattern(*G).length(k)));
  }
  return G;
}

// The object is G itself, which has no rows before a set-up.
struct Cholesky : SmatObject {
  int setup(precon_t& self, const smat& A) {
    log_status("Setting up ICHOL (%s dropping, %e) ...", drop_style_name(self.iparam[0]), self.dparam[0]);
    if (!A.sym) log_warning("Use Cholesky only with really symmetric matrices!");
    const Stopwatch watch;
    discard();
    LdltFactor factor;
    auto statistics = factorize(factor, self, A, [](Index k, double d, double unit) -> std::optional<double> {
      // A value strictly below zero gives up, however small it is. At unit size 1, -1e-16 ends the
      // set-up, while 0 and 1e-16 are replaced by 1.
      if (d < 0) return log_error("Diagonal element negative:  %5d %e", k, d), std::nullopt;
      return d < tiny_pivot * unit ? unit : d;
    });
    if (!statistics) return 0;
    replace(*this, cholesky_factor(factor));

    log_status("[ICHOL finished.  nnz: %d, mat: %d  (%.2f%%).]", nnz, A.nnz, percent(nnz, A.nnz));
    log_status("ICHOL took %f secs.", watch.seconds());
    log_separator();
    if (self.iparam[0] != ITEX_DROP_INF_NORM) statistics->largest_reference = 0;
    statistics->report();
    return 1;
  }

  void apply(vec& x, const vec& b) { smat_fw_bw_solve_llt(this, &x, &b); }
};

struct Ldlt : LduObject {
  int setup(precon_t& self, const smat& A) {
    if (!A.sym) log_error(general_storage_warning);
    log_status("Setting up incomplete LDL^T (%s dropping, %e) ...", drop_style_name(self.iparam[0]), self.dparam[0]);
    const Stopwatch watch;
    discard();
    LdltFactor factor;
    // This callback returns a plain number, so it cannot give up: negative pivots go through, and
    // only accepts_real_only can make factorize return nothing.
    const auto statistics =
        factorize(factor, self, A, [](Index, double d, double unit) { return floored(d, tiny_pivot * unit); });
    if (!statistics) return 0;
    std::swap(L, factor.L);
    std::swap(D, factor.D);
    self.iparam[factor_entries_slot] = L->nnz;

    log_status("[ILDLT finished.  nnz: %d, mat: %d  (%7.2f%%).]", L->nnz, A.nnz, percent(L->nnz, A.nnz));
    log_status("ILDLT took %f secs.", watch.seconds());
    statistics->report();
    return 1;
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE("src/ITEX/corelib/precon_ldlt", L != NULL);
    ldu_fw_bw_solve_ldlt(this, &x, &b);
  }
};

// Stores through the same LdltParameters that factorize reads back, so that writer and reader
// agree on the slots.
template <class Object>
precon_t* create_with(const precon_t& class_template, int drop_style, double drop_tol) {
  return create_slot<Object>(class_template,
                             [&](precon_t& self) { LdltParameters{drop_tol, drop_style}.store_in(self); });
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t cholesky_class = {.name = "CHOLESKY",
                                 .apply = precon_cholesky_apply,
                                 .apply_trans = precon_cholesky_apply,
                                 .create = precon_cholesky_create,
                                 .setup = precon_cholesky_setup,
                                 .free = precon_cholesky_free,
                                 .dparam = {0.0015}};

precon_t* precon_cholesky_create() { return create_slot<Cholesky>(cholesky_class); }
int precon_cholesky_setup(precon_t* self, smat* A) { return setup_slot<Cholesky>(self, A); }
vec* precon_cholesky_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Cholesky>(x, self, b); }
void precon_cholesky_free(precon_t* self) { free_slot<Cholesky>(self); }

precon_t* precon_cholesky_create_param(int drop_style, double drop_tol) {
  return create_with<Cholesky>(cholesky_class, drop_style, drop_tol);
}

// Solves Gᵀ·G·x = b in x, without further storage. Each row of G must begin with its nonzero
// diagonal entry, and its other entries must lie in later columns. For G = [2 1; 0 3] and b = (4,
// 11) the first sweep gives (2, 3) and the second (0.5, 1).
void smat_fw_bw_solve_llt(const smat* G, vec* x, const vec* b) {
  TESSOLV_REQUIRE(source, has_shape(*b, G->m, false) && same_shape(*x, *b));
  assign(*x, *b);
  double* const y = x->v;
  for (Index k = 0; k < G->m; ++k) {
    const double yk = y[k] /= G->a[G->ia[k]];
    // Row k of G is column k of Gᵀ, so the finished yk is taken out of the later unknowns at once.
    for (Index p = G->ia[k] + 1; p < G->ia[k + 1]; ++p) y[G->ja[p]] -= G->a[p] * yk;
  }
  for (Index k = G->m; k-- > 0;) {
    double sum = y[k];
    for (Index p = G->ia[k] + 1; p < G->ia[k + 1]; ++p) sum -= G->a[p] * y[G->ja[p]];
    y[k] = sum / G->a[G->ia[k]];
  }
}

const precon_t ldlt_class = {.name = "LDLT",
                             .apply = precon_ldlt_apply,
                             .apply_trans = precon_ldlt_apply,
                             .create = precon_ldlt_create,
                             .setup = precon_ldlt_setup,
                             .free = precon_ldlt_free,
                             .dparam = {0.0015}};

precon_t* precon_ldlt_create() { return create_slot<Ldlt>(ldlt_class); }
int precon_ldlt_setup(precon_t* self, smat* A) { return setup_slot<Ldlt>(self, A); }
vec* precon_ldlt_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Ldlt>(x, self, b); }
void precon_ldlt_free(precon_t* self) { free_slot<Ldlt>(self); }

precon_t* precon_ldlt_create_param(int drop_style, double drop_tol) {
  return create_with<Ldlt>(ldlt_class, drop_style, drop_tol);
}
