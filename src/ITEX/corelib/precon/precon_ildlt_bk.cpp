// ILDLT_BK: the matrix's own order, with 2×2 pivots on neighbours by the rule for tridiagonal matrices.
#include <numbers>

#include "ITEX/corelib/precon/ildlt_pivoting.hpp"

namespace tessolv::itex {
namespace {

// Computes an incomplete L·D·Lᵀ factorization in one pass, raising small 1×1 pivots to a floor and
// dropping entries by size and by a fill limit. setup reads and announces the options, then
// eliminate_all drives the engine by one or two rows at a time until none remain. The engine holds
// all the state between these steps, and an assembled row has to be eliminated before the next
// turn begins. Its finish hands the factor to the object, where the exports look for it.
constexpr char source[] = "src/ITEX/corelib/precon_ildlt_bk";

constexpr double alpha = std::numbers::phi - 1;  // balances the growth under the two kinds of pivot
constexpr int protecting_update_mode = 3;        // which this class has no marker for
constexpr int record_bytes = 28;

// pivot_floor at the unit size of A.
struct Parameters {
  // The floor is scaled once, here: 1e-4 with an exponent of 3 becomes 8e-4. The drop tolerance
  // needs no scaling, as it is multiplied by a pivot's magnitude.
  Parameters(const precon_t& self, int unit_exponent)
      : unit_exponent(unit_exponent),
        drop_tol(self.dparam[0]),
        pivot_floor(std::ldexp(self.dparam[1], unit_exponent)),
        fill_ratio(self.dparam[2]),
        drop_style(self.iparam[0]),
        max_fill_strat(self.iparam[2]),
        update_mode(self.iparam[3]),
        pivot22_strategy(self.iparam[4]) {}

  int unit_exponent;
  double drop_tol, pivot_floor, fill_ratio;
  int drop_style, max_fill_strat, update_mode, pivot22_strategy;
};

FillLimit announce(const Parameters& p, const smat& A) {
  log_status("Setting up ILDL^T with Tridiagonal Pivoting (%e, %4.1e) ...", p.drop_tol,
             effective_fill_ratio(p.fill_ratio, A));
  if (p.pivot22_strategy != 0 && p.pivot22_strategy != 1) {
    stop(Stop::unavailable, "Unknown 2x2 pivoting strategy: %d", p.pivot22_strategy);
  }
  log_debug(source, p.pivot22_strategy ? "  - Tridiagonal 2x2 pivoting." : "  - 2x2 DISABLED.");
  const FillLimit limit(p.max_fill_strat, p.fill_ratio, A, source);
  if (!A.sym) log_warning(general_storage_warning);
  // The style is not read after this: either error is only logged, and the dropping stays relative
  // to the pivot.
  if (p.drop_style == ITEX_DROP_INVERSE || p.drop_style == ITEX_DROP_INF_NORM) {
    log_error("Dropping style not supported.");
  } else if (p.drop_style != ITEX_DROP_DIAG) {
    log_error("Unknown dropping style.");
  }
  return limit;
}

Index entries_from_diagonal(const PatternView& A, Index i) {
  Index count = 0;
  // Leaves out what lies before the diagonal: a row 2 with columns 0, 2 and 5 counts 2.
  for (Index k = A.begin(i); k < A.end(i); ++k) count += A.column(k) >= i;
  return count;
}

// The magnitudes of the 1×1 pivots before any is raised.
struct PivotRange {
  // An empty range, which the first 1×1 pivot replaces on both sides. If all pivots are 2×2, the
  // report shows these start values.
  double smallest = std::numeric_limits<double>::max(), largest = 0;
};

PivotRange eliminate_all(LdltEngine<double>& engine, const Parameters& p, const FillLimit& limit, const smat& A) {
  // Taken once from A, and not updated as the elimination changes the remaining rows.
  const double sigma = max_magnitude(values(A));
  const auto note_update = [&] {
    if (p.update_mode == protecting_update_mode) log_warning("Precious marker is NULL.");
  };
  // This class also keeps an entry that equals the threshold.
  const auto dropping = [&](double pivot_magnitude) {
    // The row's count is passed as a function, so it is made only if the limit asks for it.
    return Dropping{std::nextafter(p.drop_tol * pivot_magnitude, keep_every_entry),
                    limit([&] { return entries_from_diagonal(pattern(A), engine.row()); })};
  };
  PivotRange range;
  while (engine.remaining() > 0) {
    note_update();
    const double d = engine.assemble(), a = engine.entry(engine.next_row());
    // With sigma = 2 and a = 2 the bound is about 2.47: d = 1 gives 2 and tries a pair, d = 2
    // gives 4 and stays single. A zero a never passes, so uncoupled rows are not paired.
    if (p.pivot22_strategy && std::abs(d) * sigma < alpha * a * a) {
      note_update();
      // Whether the pair is singular shows only once the partner is assembled too.
      if (const PivotBlock<double> pair = engine.assemble_partner(engine.next_row()); !pair.singular()) {
        engine.eliminate_pair(dropping(pair.largest()));
        continue;
      }
      // Gives the partner back, so that the row assembled first can still be eliminated alone.
      engine.dismiss_partner();
    }
    range = {std::min(range.smallest, std::abs(d)), std::max(range.largest, std::abs(d))};
    if (std::abs(d) < p.pivot_floor) engine.counts.perturbed.add(engine.step());
    // The threshold comes from d itself and not from the raised pivot, so a tiny pivot drops next
    // to nothing by size.
    engine.eliminate(floored(d, p.pivot_floor), dropping(std::abs(d)));
  }
  return range;
}

void report(const LdltCounts& counts, PivotRange range, const smat& A, const Stopwatch& watch) {
  // General storage is reduced to one triangle with its diagonal, given a symmetric pattern and a
  // full diagonal: 10 entries of order 4 make 3 + 4 = 7.
  const Index triangle = A.sym ? A.nnz : (A.nnz - A.m) / 2 + A.m;
  // What the factor would hold without the fill limit.
  const Offset unclipped = counts.clipped + counts.entries;
  if (counts.entries == 0) log_warning("Factor L is empty.");
  log_status("[ILDLT_BK finished.  nnz: %d, mat: %d  (%7.2f%%).]", saturated(counts.entries), triangle,
             percent(counts.entries, triangle));
  log_status("ILDLT_BK took %f secs.", watch.seconds());
  log_separator();
  log_status("Maximal dropping thresholds:  %e", range.largest);
  log_status("Minimal diagonal value:       %e", range.smallest);
  log_status("Number of 2x2 pivots:         %d", counts.pairs);
  log_status("Perturbed scalar pivots:      %d  (first: %d)", counts.perturbed.count, counts.perturbed.first);
  log_separator();
  log_status("Dropped 1x1 entries:          %8d / %8d (%6.2f%%)", saturated(counts.dropped_singles),
             saturated(counts.kept_singles),
             percent(counts.dropped_singles, counts.dropped_singles + counts.kept_singles));
  // Without any 2×2 pivot both counts are 0, which is why this share uses percent_or_zero.
  log_status("Dropped 2x1 entries:          %8d / %8d (%6.2f%%)", saturated(counts.dropped_pairs),
             saturated(counts.kept_pairs),
             percent_or_zero(counts.dropped_pairs, counts.dropped_pairs + counts.kept_pairs));
  log_separator();
  log_status("Clipped entries:              %8d / %8d (%6.2f%%)", saturated(counts.clipped), saturated(unclipped),
             percent(counts.clipped, unclipped));
  log_status("Clipped rows:                 %8d", counts.clipped_columns);
}

struct IldltBk : LdltFactor {
  int setup(precon_t& self, const smat& A) {
    // Comes before the checks, so that a refused setup does not leave the factor of an earlier
    // matrix.
    discard_factor(*this);
    const Parameters p(self, unit_exponent(A));
    const Stopwatch watch;
    const FillLimit limit = announce(p, A);
    if (!accepts_real_only(self, A)) return 0;

    LdltEngine<double> engine(A, {.zero_pivot = p.pivot_floor, .unit_exponent = p.unit_exponent});
    const PivotRange range = eliminate_all(engine, p, limit, A);
    engine.finish(*this, Order::unchanged);
    // L exists only after finish.
    self.iparam[factor_entries_slot] = L->nnz;
    report(engine.counts, range, A, watch);
    return 1;
  }

  double bytes() const {
    // The pivot markers may be null and then count as nothing; otherwise each of their words
    // counts 4 bytes.
    const double bit_vector = is_pivot22 ? 4.0 * is_pivot22->nwords : 0;
    return 2 * bytes_of(D) + bytes_of(L) + 2 * bit_vector + record_bytes;
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// iparam[4] is not listed and is therefore 0, which turns 2×2 pivots off. They have to be asked
// for with a 1 in that slot. The values in dparam are the drop tolerance, the pivot floor and the
// fill ratio.
const precon_t ildlt_bk_class = {.name = "ILDLT_BK",
                                 .apply = precon_ildlt_bk_apply,
                                 .apply_trans = precon_ildlt_bk_apply,
                                 .create = precon_ildlt_bk_create,
                                 .setup = precon_ildlt_bk_setup,
                                 .free = precon_ildlt_bk_free,
                                 .dparam = {1e-4, 1e-4, 10},
                                 .iparam = {ITEX_DROP_DIAG, 0, ITEX_FILL_MAX_AVERAGE, 2}};

precon_t* precon_ildlt_bk_create() { return create_slot<IldltBk>(ildlt_bk_class); }
int precon_ildlt_bk_setup(precon_t* self, smat* A) { return setup_slot<IldltBk>(self, A); }
vec* precon_ildlt_bk_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<IldltBk>(x, self, b); }
void precon_ildlt_bk_free(precon_t* self) { free_slot<IldltBk>(self); }

precon_t* precon_ildlt_bk_create_param(int drop_style, int pivot22_strategy, double fill_ratio, int max_fill_strat,
                                       int update_mode, double drop_tol, double pivot_floor) {
  return create_slot<IldltBk>(ildlt_bk_class, [&](precon_t& self) {
    std::ranges::copy(std::array{drop_tol, pivot_floor, fill_ratio}, self.dparam);
    // The 0 fills iparam[1], which Parameters does not read. The order is the one its constructor
    // expects, not that of the arguments.
    std::ranges::copy(std::array{drop_style, 0, max_fill_strat, update_mode, pivot22_strategy}, self.iparam);
  });
}

smat* precon_ildlt_bk_get_L(const precon_t* self) {
  return export_matrix(unit_factor_transposed, object_of<IldltBk>(self));
}

smat* precon_ildlt_bk_get_D(const precon_t* self) { return export_matrix(block_diagonal, object_of<IldltBk>(self)); }
double precon_ildlt_bk_get_mem(const precon_t* self) { return object_of<IldltBk>(self).bytes(); }
