// ILDLT_WSPIV: 1×1 pivots only. The small ones are skipped, and factored last from their Schur complement.
#include "ITEX/corelib/precon/ildlt_pivoting.hpp"
#include "sparse/permutation.hpp"
#include "tessolv/itex.h"

namespace tessolv::itex {
namespace {

// Factors a real symmetric matrix incompletely as LDL^T, taking the rows as they come and treating
// small pivots by the chosen mode: put off, perturbed or used as they are. The elimination loop
// drives LdltEngine and returns a record of the pivots it put off. Around it, factorize refuses
// complex matrices, forms the Schur complement if one is wanted, hands the factor to the caller's
// record, and then prints listings and a summary from that record and the engine's counts.
constexpr Dialect dialect{.name = "WSPIV", .source = "src/ITEX/corelib/precon_ildlt_wspiv"};

// There is no estimate of L⁻¹, so both drop styles come to the same.
BadPivots eliminate_or_skip(LdltEngine<double>& engine, const LdltParameters& p, Offset max_fill) {
  BadPivots skipped;
  while ((p.build_schur ? engine.undelayed() : engine.remaining()) > 0) {
    double pivot = engine.assemble();
    const bool small = p.is_small(std::abs(pivot));
    // Without a Schur complement a row is put off only while undelayed ones are left; after that
    // even a small pivot is taken, or the loop would not end. With diagonal entries 1e-12, 2 and 3
    // and a limit of 1e-8, the first row is delayed, the other two are eliminated, and the first
    // then returns with their updates and is used whatever its size.
    if (small && p.small_pivot_mode == ITEX_SMALL_PIVOT_DELAY && engine.undelayed() > 0) {
      skipped.add(std::abs(pivot));
      engine.delay();
      continue;
    }
    if (small && p.small_pivot_mode == ITEX_SMALL_PIVOT_PERTURB) {
      pivot = floored(pivot, p.small_pivot());
      engine.counts.perturbed.add(engine.step());
    }
    // A perturbed pivot also sets the threshold: raised to 1e-8, with drop_tol 1e-3, it drops
    // below 1e-11.
    engine.eliminate(pivot, {p.drop_tol * std::abs(pivot), max_fill});
  }
  return skipped;
}

// Needs a finished record, since it reads the factor and dereferences the permutation.
void print_listings(const ildlt_info& info, const smat& A) {
  constexpr Index most_printed_columns = 40;  // of smat_print
  const auto print_made = [&](auto make) {
    // The copy is built only if it will be shown: at 41 columns make is not called at all. SmatPtr
    // frees it after printing.
    if (A.n <= most_printed_columns) smat_print(SmatPtr(or_bad_alloc(make())).get());
  };
  const auto print_factor = [&] { print_made([&] { return smat_copy_trans(info.L); }); };
  perm_print(info.perm);
  // The temporary permutation lives until the end of the statement, so the raw pointer stays valid
  // during the call.
  perm_print(new_perm(inverse_of(elements(*info.perm))).get());
  print_factor();
  smat_print(&A);
  print_made([&] { return smat_copy_permute(&A, info.perm); });
  print_factor();
  vec_print(info.D);
  print_factor();
  print_factor();
}

bool factorize(ildlt_info& info, const LdltParameters& parameters, const smat& A) {
  const Stopwatch watch;
  const Offset max_fill = announce(dialect, parameters, A);
  // A refused matrix returns before the engine exists, so info gets no factor.
  if (!accepts_real_only(ildlt_wspiv_class, A)) return false;

  LdltEngine<double> engine(A, parameters.engine_options(info));
  const BadPivots skipped = eliminate_or_skip(engine, parameters, max_fill);
  // A reference, so the reports below see whatever the later steps add to the counts.
  const LdltCounts& counts = engine.counts;
  // A diagonal matrix gets here with no entries in L; it is reported and the factorization goes
  // on.
  if (counts.entries == 0) log_warning("Try to allocate matrix with nnz == 0.");
  // The Schur complement is made from the engine's state, so it has to precede finish.
  if (parameters.build_schur) leave_schur_complement(dialect, engine, false);
  engine.finish(info);
  print_listings(info, A);

  report_summary(dialect, counts, A, watch);
  log_status("Skipped scalar pivots:       %8d    (first: %d)", counts.delayed.count, counts.delayed.first);
  report_delayed_pairs(counts);
  report_losses(counts, skipped);
  // No growth is estimated here, so the summary shows 0.
  report_growth(0);
  report_schur_size(info);
  return true;
}

using Wspiv = PivotingClass<factorize>;

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t ildlt_wspiv_class = {
    .name = "ILDLT_WSPIV",
    .apply = precon_ildlt_wspiv_apply,
    .apply_trans = precon_ildlt_wspiv_apply,
    .create = precon_ildlt_wspiv_create,
    .setup = precon_ildlt_wspiv_setup,
    .free = precon_ildlt_wspiv_free,
    .dparam = {1e-3, 10, 1e-8, 0.1},
    .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE, ITEX_SMALL_PIVOT_DELAY, ITEX_PIVOT_TRIDIAGONAL}};

precon_t* precon_ildlt_wspiv_create() { return create_slot<Wspiv>(ildlt_wspiv_class); }
int precon_ildlt_wspiv_setup(precon_t* self, smat* A) { return setup_slot<Wspiv>(self, A); }
vec* precon_ildlt_wspiv_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Wspiv>(x, self, b); }
void precon_ildlt_wspiv_free(precon_t* self) { free_slot<Wspiv>(self); }

precon_t* precon_ildlt_wspiv_create_param(int drop_style, double drop_tol, double thresh_1x1, int small_pivot_mode,
                                          double thresh_2x2, int pivot_2x2_mode, double fill_ratio, int max_fill_strat,
                                          int compens_mode, vec* compens_target, struct perm* p) {
  return Wspiv::create(ildlt_wspiv_class,
                       {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode, thresh_2x2,
                        pivot_2x2_mode, compens_mode},
                       compens_target, p);
}

void precon_ildlt_wspiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                  int max_fill_strat, double thresh_1x1, int small_pivot_mode, double thresh_2x2,
                                  int pivot_2x2_mode, int compens_mode, const vec* compens_target, int build_schur,
                                  double kappa, const smat* A) {
  // The 0 stands in the place of condest_strat, for which this function has no argument. Comparing
  // build_schur with 0 yields the bool that the braces require, as they do not allow a narrowing
  // int.
  Wspiv::refactorize(*info,
                     {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode, thresh_2x2,
                      pivot_2x2_mode, compens_mode, compens_target, 0, build_schur != 0, kappa},
                     *A);
}

ildlt_info* precon_ildlt_wspiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S) {
  return split_and_check(*info, nF, *V, *S);
}

struct perm* precon_ildlt_wspiv_get_perm(const precon_t* self) { return object_of<Wspiv>(self).perm; }
double precon_ildlt_wspiv_get_mem(const precon_t* self) {
  return factor_bytes(object_of<Wspiv>(self), real_record_bytes);
}
smat* precon_ildlt_wspiv_get_D(const ildlt_info* info) { return export_matrix(block_diagonal, *info); }
smat* precon_ildlt_wspiv_get_L(const ildlt_info* info) { return export_matrix(unit_factor_transposed, *info); }
void precon_ildlt_wspiv_fact_free(ildlt_info* info) { free_factor(info); }

void ildlt_wspiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p) {
  solve_lower(*info, *y, *b, p);
}

vec* ildlt_wspiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p) {
  return solve_lower_transposed(*info, *x, *y, p);
}

vec* ildlt_wspiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p) {
  return solve_ldlt(*info, *x, *b, p);
}
