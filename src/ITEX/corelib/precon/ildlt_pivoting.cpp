/*
 * Turns the numeric parameters of an incomplete LDLᵀ factorization into checks, log lines and
 * engine options, and prints the statistics of the result. Between creation and set-up the
 * parameters live in the slots of the precon object, so store_in and of must agree on the
 * numbering. announce runs its checks in a fixed order, ends the process at a mode that is not
 * provided, and otherwise returns the limit on a column. The report functions only read their
 * arguments and print consecutive pieces of one table, so the order of the calls is the order of
 * the lines.
 */
#include "ITEX/corelib/precon/ildlt_pivoting.hpp"

namespace tessolv::itex {
namespace {

// The tridiagonal mode passes for any dialect, the other one only if the dialect names it. A
// number outside 0 to ITEX_PIVOT_DOMINANCE is refused as unknown, one inside that range which the
// class lacks as unsupported.
void announce_2x2_pivoting(const Dialect& dialect, const LdltParameters& parameters) {
  const int mode = parameters.pivot_2x2_mode;
  if (mode < 0 || mode > ITEX_PIVOT_DOMINANCE) stop(Stop::unavailable, "Unknown pivoting option: %d!", mode);
  if (mode != ITEX_PIVOT_TRIDIAGONAL && mode != dialect.other_2x2_mode) {
    stop(Stop::unavailable, "Pivoting option not supported!");
  }
  if (mode == ITEX_PIVOT_DOMINANCE) {
    log_debug(dialect.source, "%s- Maximum DOMINANCE 2x2 pivoting.", dialect.indent);
  } else {
    log_debug(dialect.source, "%s- %s 2x2 pivoting (%.2e) ", dialect.indent,
              mode == ITEX_PIVOT_COLUMN ? "Column" : "Tri-diagonal", parameters.thresh_2x2);
  }
}

void announce_compensation(const Dialect& dialect, int mode, const vec* compens_target, const smat* A) {
  const char *const source = dialect.source, *const indent = dialect.indent;
  switch (mode) {
    case ITEX_COMPENS_TARGET: log_debug(source, "%s- COMPENSATE diagonal for target vector.", indent); break;
    case ITEX_COMPENS_EIGENVECTOR:
      log_debug(source, "%s- COMPENSATE diagonal for %s target vector.", indent, dialect.eigenvector);
      break;
    case ITEX_COMPENS_NONE: return log_debug(source, "%s- NO diagonal compensation.", indent);
    default: return;
  }
  // Reached only by the two modes that use a target. The others have returned above, so a null
  // target is accepted for them.
  TESSOLV_REQUIRE(source, compens_target != NULL);
  TESSOLV_REQUIRE(source, compens_target->n == A->m);
}

}  // namespace

// The slots keep doubles and ints apart while the members alternate: d[1] is fill_ratio, i[1] is
// max_fill_strat. The initializer is positional, so a member that moves in the struct must move
// here too. Members after compens_mode keep their defaults until setup fills in the target and the
// unit exponent.
LdltParameters LdltParameters::of(const precon_t& self) {
  const double* const d = self.dparam;
  const int* const i = self.iparam;
  return {d[0], i[0], d[1], i[1], d[2], i[2], d[3], i[3], i[4]};
}

// Writes the nine values that `of` reads, in the same slots. The target, condest_strat,
// build_schur, kappa and the exponent are not kept there.
void LdltParameters::store_in(precon_t& self) const {
  std::ranges::copy(std::array{drop_tol, fill_ratio, thresh_1x1, thresh_2x2}, self.dparam);
  std::ranges::copy(std::array{drop_style, max_fill_strat, small_pivot_mode, pivot_2x2_mode, compens_mode},
                    self.iparam);
}

// A target that was supplied with compensation switched off is withheld from the engine. The pivot
// bound is scaled to the matrix: thresh_1x1 = 0.5 with unit_exponent = 3 gives zero_pivot = 4.
LdltOptions LdltParameters::engine_options(const ildlt_info& info) const {
  return {.order = order_of(info),
          .target = compensates() ? compens_target : nullptr,
          .zero_pivot = small_pivot(),
          .unit_exponent = unit_exponent};
}

Offset announce_dropping(const Dialect& dialect, const LdltParameters& parameters, const smat& A) {
  const char *const source = dialect.source, *const indent = dialect.indent;
  const int max_fill_strat = parameters.max_fill_strat;
  TESSOLV_REQUIRE(source, max_fill_strat == ITEX_FILL_MAX_AVERAGE);
  // General storage only earns a warning here; the set-up goes on.
  if (!A.sym) log_warning(general_storage_warning);
  const Offset limit = average_fill_limit(A, parameters.fill_ratio, source, indent);
  log_debug(source, "%s- Use %s dropping.", indent, drop_style_name(parameters.drop_style));
  switch (parameters.small_pivot_mode) {
    case ITEX_SMALL_PIVOT_IGNORE: log_debug(source, "%s- Ignore small scalar pivots", indent); break;
    case ITEX_SMALL_PIVOT_PERTURB:
      log_debug(source, "%s- Perturb scalar pivots smaller than %.2e ", indent, parameters.thresh_1x1);
      break;
    case ITEX_SMALL_PIVOT_DELAY:
      log_debug(source, "%s- Delay scalar pivots smaller than %.2e", indent, parameters.thresh_1x1);
      break;
    default: break;
  }
  return limit;
}

void require_known_drop_style(int style) {
  if (style == ITEX_DROP_INF_NORM) stop(Stop::unavailable, "Dropping style `%d' not supported.", style);
  if (style != ITEX_DROP_DIAG && style != ITEX_DROP_INVERSE) stop(Stop::unavailable, "Unknown dropping style.");
}

Offset announce(const Dialect& dialect, const LdltParameters& parameters, const smat& A) {
  log_status("Setting up incomplete LDL^T %s (drop: %4.1e, %4.1e;  1x1: %4.1e;  2x2: %4.1e) ...", dialect.name,
             parameters.drop_tol, parameters.fill_ratio, parameters.thresh_1x1, parameters.thresh_2x2);
  const Offset limit = announce_dropping(dialect, parameters, A);
  announce_2x2_pivoting(dialect, parameters);
  announce_compensation(dialect, parameters.compens_mode, parameters.compens_target, &A);
  // The default kappa of −1 means no bound: growth_limit() then returns the largest double, and no
  // line is logged.
  if (parameters.kappa > 0) {
    log_debug(dialect.source, "%s- Postponing for |L^(-1)(k,:)| > kappa (%.2e).", dialect.indent, parameters.kappa);
  }
  // Comes last, so the log already shows the parameters, the style among them, if the process ends
  // here.
  require_known_drop_style(parameters.drop_style);
  return limit;
}

void leave_schur_complement(const Dialect& dialect, LdltEngine<double>& engine, bool compensated) {
  log_debug(dialect.source, "Building Schur complement...");
  const Stopwatch watch;
  engine.form_schur_complement(keep_every_entry, compensated);
  log_debug(dialect.source, "Building Schur took %.2f secs.", watch.seconds());
}

ildlt_info* split_and_check(ildlt_info& info, Index fine, smat*& V, smat*& S) noexcept {
  // A null result means that V and S were not set, so the checks below must not run.
  if (!split_fine_factor(info, fine, V, S)) return nullptr;
  smat_check_ia(V);
  smat_check_ja(V);
  return &info;
}

void report_summary(const Dialect& dialect, const LdltCounts& counts, const smat& A, const Stopwatch& watch) {
  if (counts.entries == 0) log_debug(dialect.source, "Factor is DIAGONAL!");
  // The count is clipped to what %d can print, while the percentage is taken from the full Offset.
  log_status("[ILDLT_%s finished.  nnz(L): %d,  mat: %d  (%7.2f%%).]", dialect.name, saturated(counts.entries), A.nnz,
             percent(counts.entries, A.nnz));
  log_status("ILDLT_%s took %f secs.", dialect.name, watch.seconds());
  log_separator();
  log_status("Number of 2x2 pivots:        %8d", counts.pairs);
  log_status("Perms for 2x2 pivoting:      %8d    (%6.2f%%)", counts.exchanges,
             percent_or_zero(counts.exchanges, counts.pairs));
  log_separator();
  log_status("Perturbed scalar pivots:     %8d    (first: %d)", counts.perturbed.count, counts.perturbed.first);
}

void report_delays(const LdltCounts& counts) {
  log_status("Delayed scalar pivots:       %8d    (first: %d)", counts.delayed.count, counts.delayed.first);
}

void report_delayed_pairs(const LdltCounts& counts) {
  log_status("Delayed  2x2   pivots:       %8d", counts.delayed_pairs);
}

// Each total is rebuilt as lost plus kept: 30 dropped singles beside 90 stored entries are shown
// as 30 / 120. Without a bad pivot, `smallest` still has its starting value and prints as
// 1.80e+308.
void report_losses(const LdltCounts& counts, const BadPivots& bad) {
  const Offset singles = counts.dropped_singles + counts.entries, pairs = counts.dropped_pairs + counts.kept_pairs;
  const Offset unclipped = counts.clipped + counts.entries;
  log_status("Bad delayed scalar pivots:   %8d    (smallest: %.2e)", bad.count, bad.smallest);
  log_separator();
  log_status("Dropped 1x1 entries:         %8d / %8d (%6.2f%%)", saturated(counts.dropped_singles), saturated(singles),
             percent(counts.dropped_singles, singles));
  log_status("Dropped 2x1 entries:         %8d / %8d (%6.2f%%)", saturated(counts.dropped_pairs), saturated(pairs),
             percent_or_zero(counts.dropped_pairs, pairs));
  log_separator();
  log_status("Number of clipped entries:   %8d / %8d (%6.2f%%)", saturated(counts.clipped), saturated(unclipped),
             percent_or_zero(counts.clipped, unclipped));
  log_status("Number of clipped rows:      %8d", counts.clipped_columns);
  log_separator();
}

void report_growth(double growth) {
  log_status("Est. norm ||L^(-1)||:        %8.2e", growth);
  log_separator();
}

void report_schur_size(const ildlt_info& info) {
  log_status("Size of SCHUR complement:    %8d    (%6.2f%%)", info.num_delayed, percent(info.num_delayed, info.L->m));
}

// D, work_x and perm count twice, L once, and a null part adds nothing. For n = 100, 500 entries
// in L, a permutation and a record of 40 bytes: 1632 + 1632 + 6472 + 816 + 40 = 10592.
double factor_bytes(const ildlt_info& info, int record_bytes) {
  return 2 * bytes_of(info.D) + 2 * bytes_of(info.work_x) + bytes_of(info.L) + 2 * bytes_of(info.perm) + record_bytes;
}

}  // namespace tessolv::itex
