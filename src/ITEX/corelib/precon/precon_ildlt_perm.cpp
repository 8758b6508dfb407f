// ILDLT_PM: 1×1 pivots in an order that the caller gives.
#include "ITEX/corelib/precon/ildlt_pivoting.hpp"
#include "sparse/permutation.hpp"

namespace tessolv::itex {
namespace {

// Factors a symmetric matrix incompletely as LDL^T with single pivots whose order is fixed before
// elimination starts, so a small pivot is floored rather than put off. The setup reads the
// parameters from the slot, checks them and the matrix, then drives LdltEngine step by step:
// assemble a column, derive its drop threshold, eliminate with the floored pivot. At the end the
// engine hands the factor to the object behind the slot, which the C functions reach through the
// slot helpers.
constexpr char source[] = "src/ITEX/corelib/precon_ildlt_perm";

constexpr double pivot_floor = 1e-8;  // at the unit size of A
constexpr int record_bytes = 24;

// Each percentage has its own total, the stored entries plus those lost in that one way: 25
// dropped and 75 stored give 25 / 100, whatever was clipped.
void report(const LdltCounts& counts, const smat& A, const Stopwatch& watch) {
  const Offset undropped = counts.dropped_singles + counts.entries, unclipped = counts.clipped + counts.entries;
  log_status("[ILDLT_PM finished.  nnz(L): %d,  mat: %d  (%7.2f%%).]", saturated(counts.entries), A.nnz,
             percent(counts.entries, A.nnz));
  log_status("ILDLT_PM took %f secs.", watch.seconds());
  log_separator();
  log_status("Perturbed entries:           %8d", counts.perturbed.count);
  log_separator();
  log_status("Number of dropped entries:   %8d / %8d (%6.2f%%)", saturated(counts.dropped_singles),
             saturated(undropped), percent(counts.dropped_singles, undropped));
  log_separator();
  log_status("Number of clipped entries:   %8d / %8d (%6.2f%%)", saturated(counts.clipped), saturated(unclipped),
             percent(counts.clipped, unclipped));
  log_status("Number of clipped rows:      %8d", counts.clipped_columns);
}

struct IldltPm : LdltFactor {
  // Returns 1, or 0 for a refused drop style or matrix. The old factor goes first, so a refused
  // setup leaves none behind.
  int setup(precon_t& self, const smat& A) {
    discard_factor(*this);
    const LdltParameters p = LdltParameters::of(self);
    log_status("Setting up incomplete LDL^T + PERM (%s dropping, %4.1e, %4.1e) ...", drop_style_name(p.drop_style),
               p.drop_tol, p.fill_ratio);
    const Stopwatch watch;
    const FillLimit limit(p.max_fill_strat, p.fill_ratio, A, source);
    if (!A.sym) log_warning(general_storage_warning);
    if (p.drop_style < 0 || p.drop_style > ITEX_DROP_INF_NORM) return log_error("Unknown dropping style."), 0;
    if (!accepts_real_only(self, A)) return 0;

    const int unit_exponent = itex::unit_exponent(A);
    // With a unit exponent of 10 the floor is 1e-8 * 1024 = 1.024e-5.
    const double floor = std::ldexp(pivot_floor, unit_exponent);
    LdltEngine<double> engine(A, {.order = order_of(*this), .unit_exponent = unit_exponent});
    // The inverse lists the rows of A by step: perm {2, 0, 1} sends row 0 to step 2, so the rows
    // come as 1, 2, 0. The engine has the order already; the row is needed here for the fill limit
    // alone.
    for (const Index row_of_A : perm ? inverse_of(elements(*perm)) : identity_permutation(A.m)) {
      const double d = engine.assemble();
      // The step has to be noted before eliminate, which moves the engine on.
      if (std::abs(d) < floor) engine.counts.perturbed.add(engine.step());
      const double threshold = p.drop_tol * drop_reference(p.drop_style, std::abs(d), engine.largest_entry());
      engine.eliminate(floored(d, floor), {threshold, limit([&] { return pattern(A).length(row_of_A); })});
    }
    engine.finish(*this);
    // Needs the L that finish has just set.
    self.iparam[factor_entries_slot] = L->nnz;
    report(engine.counts, A, watch);
    return 1;
  }

  double bytes() const { return 3 * bytes_of(D) + bytes_of(L) + bytes_of(perm) + record_bytes; }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

const precon_t ildltpm_class = {.name = "ILDLT_PM",
                                .apply = precon_ildltpm_apply,
                                .apply_trans = precon_ildltpm_apply,
                                .create = precon_ildltpm_create,
                                .setup = precon_ildltpm_setup,
                                .free = precon_ildltpm_free,
                                .dparam = {0.0015, 10},
                                .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE}};

precon_t* precon_ildltpm_create() { return create_slot<IldltPm>(ildltpm_class); }
int precon_ildltpm_setup(precon_t* self, smat* A) { return setup_slot<IldltPm>(self, A); }
vec* precon_ildltpm_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<IldltPm>(x, self, b); }
void precon_ildltpm_free(precon_t* self) { free_slot<IldltPm>(self); }
double precon_ildltpm_get_mem(const precon_t* self) { return object_of<IldltPm>(self).bytes(); }

// A null p is allowed: setup then takes the rows in their own order.
precon_t* precon_ildltpm_create_param(int drop_style, double drop_tol, double fill_ratio, int max_fill_strat,
                                      struct perm* p) {
  return create_slot<IldltPm>(ildltpm_class, [&](precon_t& self) {
    LdltParameters{drop_tol, drop_style, fill_ratio, max_fill_strat}.store_in(self);
    object_of<IldltPm>(&self).perm = p;
  });
}
