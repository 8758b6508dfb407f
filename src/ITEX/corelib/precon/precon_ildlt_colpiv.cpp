// ILDLT_COLPIV: 1×1 pivots, delayed when they are small or make L⁻¹ grow, and 2×2 pivots, which are never delayed and
// whose second row may come from anywhere in the column.
#include "ITEX/corelib/precon/condest.hpp"
#include "ITEX/corelib/precon/ildlt_pivoting.hpp"

namespace tessolv::itex {
namespace {

// Computes an incomplete L·D·Lᵀ factorization that chooses its pivots as it goes, and can leave a
// Schur complement in place of the rows it put off. factorize announces the options, lets
// ColumnPivoting drive the engine, and finishes into the info record that the exports and solves
// at the end work on. In each turn a 2×2 pivot is tried first, and otherwise a 1×1 pivot is taken
// or delayed. The sums in x_ carry a growth estimate from turn to turn, which can delay a pivot
// and, in inverse-based dropping, also scales the threshold.
constexpr char source[] = "src/ITEX/corelib/precon_ildlt_colpiv";
constexpr Dialect dialect{.name = "COLPIV", .source = source, .other_2x2_mode = ITEX_PIVOT_COLUMN};

class ColumnPivoting {
 public:
  // x_ gets one zero for each row that remains now and is indexed by the engine's row numbers, so
  // this object has to be made before the first elimination.
  ColumnPivoting(LdltEngine<double>& engine, const LdltParameters& parameters, Offset max_fill)
      : engine_(engine), p_(parameters), max_fill_(max_fill), x_(engine.remaining()) {}

  void run() {
    while (candidates() > 0) {
      const double diagonal = engine_.assemble();
      // A pair needs two candidates, so the last one goes straight to take_single.
      if (candidates() < 2 || !try_pair(diagonal)) take_single(diagonal);
    }
  }

  BadPivots bad;

 private:
  // With a Schur complement, a delayed row is left to it and no longer counts. Without one,
  // delayed rows still have to be eliminated and keep the loop going.
  Index candidates() const { return p_.build_schur ? engine_.undelayed() : engine_.remaining(); }
  double growth() const { return larger_candidate(x_[engine_.row()]); }

  void commit_column(double pivot) {
    // The step is chosen from the sums as they stand, and only then is the column added to them.
    // Both read the assembled column, so this has to happen before the row is eliminated.
    commit(engine_.column(), greedy_step(engine_.column(), pivot, x_[engine_.row()], x_.data()), x_.data());
  }

  Index partner_for(double diagonal) const {
    const auto magnitude = [&](Index i) { return std::abs(engine_.entry(i)); };
    // std::ranges::max must not be given an empty range, so a column without entries is turned
    // away first.
    if (engine_.rows().empty()) return none;
    const bool neighbour = p_.pivot_2x2_mode == ITEX_PIVOT_TRIDIAGONAL;
    const Index partner = neighbour ? engine_.next_row() : std::ranges::max(engine_.rows(), {}, magnitude);
    // Beside the neighbour, the test compares magnitudes alike, and is free of units.
    const bool strong = neighbour ? p_.couples_strongly(std::abs(diagonal), magnitude(partner))
                                  : magnitude(partner) * p_.thresh_2x2 > std::abs(diagonal);
    // Beyond the neighbour mode, with thresh_2x2 = 0.1, a diagonal of 0.5 is paired with an entry
    // of 8, as 0.8 exceeds it, but not with one of 4, which gives 0.4.
    return strong ? partner : none;
  }

  // False if the row is left for a 1×1 pivot.
  bool try_pair(double diagonal) {
    const Index partner = partner_for(diagonal);
    if (partner == none) return false;
    const PivotBlock<double> pair = engine_.assemble_partner(partner);
    // The row assembled first stays with the engine, for take_single to use.
    if (pair.singular()) return engine_.dismiss_partner(), false;

    // The estimate is that of the first column alone, which cannot be divided by a small diagonal entry.
    if (p_.inverse_based() && diagonal != 0 && !p_.is_small(std::abs(diagonal))) commit_column(diagonal);
    // Without a pivot's magnitude in it, the inverse-based threshold is meant at the unit size.
    engine_.eliminate_pair(
        {p_.inverse_based() ? p_.at_unit_size(p_.drop_tol / growth()) : p_.drop_tol * pair.largest(), max_fill_});
    return true;
  }

  void take_single(double diagonal) {
    // The mode decides what becomes of a small pivot: perturbing raises it at once, delaying puts
    // the row off, and under other modes it is used as it is.
    const bool small = p_.is_small(std::abs(diagonal)), delays_small = p_.small_pivot_mode == ITEX_SMALL_PIVOT_DELAY;
    double pivot = diagonal;
    if (small && p_.small_pivot_mode == ITEX_SMALL_PIVOT_PERTURB) {
      pivot = floored(diagonal, p_.small_pivot());
      engine_.counts.perturbed.add(engine_.step());
    }
    const bool unfit = small && delays_small;
    // Growth is tested in every mode, so a pivot that was large enough, or was raised, can be
    // delayed as well.
    if (unfit || growth() > p_.growth_limit()) {
      // Without a Schur complement, the last undelayed row has to be taken as it is, or the loop
      // could go on delaying without end.
      if (p_.build_schur || engine_.undelayed() > 1) return engine_.delay();
      if (delays_small) bad.add(std::abs(diagonal));
    }
    // The estimate divides by the pivot, which is why a zero is replaced for it first.
    if (!unfit) commit_column(engine_.nonzero(pivot));

    // Growth makes the threshold stricter in inverse-based dropping: with drop_tol = 1e-3, a pivot
    // of 2 and a growth of 4, it falls from 2e-3 to 5e-4.
    double threshold = p_.drop_tol * std::abs(pivot);
    // An unfit pivot has no estimate, and keeps nothing.
    if (p_.inverse_based()) threshold = unfit ? std::numeric_limits<double>::infinity() : threshold / growth();
    engine_.eliminate(pivot, {threshold, max_fill_});
  }

  // Both the engine and the parameters are held by reference and have to outlive this object.
  LdltEngine<double>& engine_;
  const LdltParameters& p_;
  Offset max_fill_;
  std::vector<double> x_;  // the estimator's sums
};

bool factorize(ildlt_info& info, const LdltParameters& parameters, const smat& A) {
  const Stopwatch watch;
  const Offset max_fill = announce(dialect, parameters, A);
  // The class object is passed because this function gets only the info record and no
  // preconditioner. A refusal comes before the engine exists, so nothing is finished into info.
  if (!accepts_real_only(ildlt_colpiv_class, A)) return false;

  LdltEngine<double> engine(A, parameters.engine_options(info));
  ColumnPivoting pivoting(engine, parameters, max_fill);
  pivoting.run();
  // Has to wait until run has eliminated or delayed every row, and has to come before finish,
  // which closes the factorization.
  if (parameters.build_schur) leave_schur_complement(dialect, engine, true);
  engine.finish(info);

  report_summary(dialect, engine.counts, A, watch);
  report_delays(engine.counts);
  report_losses(engine.counts, pivoting.bad);
  // Reads info and not the engine, so it has to follow finish.
  report_schur_size(info);
  return true;
}

using Colpiv = PivotingClass<factorize>;

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// L·D·Lᵀ is symmetric, and so is a solve with it: one function serves as apply and apply_trans.
const precon_t ildlt_colpiv_class = {
    .name = "ILDLT_COLPIV",
    .apply = precon_ildlt_colpiv_apply,
    .apply_trans = precon_ildlt_colpiv_apply,
    .create = precon_ildlt_colpiv_create,
    .setup = precon_ildlt_colpiv_setup,
    .free = precon_ildlt_colpiv_free,
    .dparam = {1e-3, 10, 1e-8, 0.1},
    .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE, ITEX_SMALL_PIVOT_DELAY, ITEX_PIVOT_TRIDIAGONAL}};

precon_t* precon_ildlt_colpiv_create() { return create_slot<Colpiv>(ildlt_colpiv_class); }
int precon_ildlt_colpiv_setup(precon_t* self, smat* A) { return setup_slot<Colpiv>(self, A); }
vec* precon_ildlt_colpiv_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Colpiv>(x, self, b); }
void precon_ildlt_colpiv_free(precon_t* self) { free_slot<Colpiv>(self); }

precon_t* precon_ildlt_colpiv_create_param(int drop_style, double drop_tol, double thresh_1x1, int small_pivot_mode,
                                           double thresh_2x2, int pivot_2x2_mode, double fill_ratio, int max_fill_strat,
                                           int compens_mode, vec* compens_target, struct perm* p) {
  // The list is matched by position and not by name. Two integers or two doubles that change
  // places still compile, so its order needs care when an option is added.
  return Colpiv::create(ildlt_colpiv_class,
                        {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode, thresh_2x2,
                         pivot_2x2_mode, compens_mode},
                        compens_target, p);
}

void precon_ildlt_colpiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                   int max_fill_strat, double thresh_1x1, int small_pivot_mode, double thresh_2x2,
                                   int pivot_2x2_mode, int compens_mode, const vec* compens_target, int build_schur,
                                   double kappa, const smat* A) {
  // The same nine options as in create_param come first, followed by the compensation target and
  // the settings for the Schur complement. Any nonzero build_schur counts as true.
  Colpiv::refactorize(*info,
                      {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode, thresh_2x2,
                       pivot_2x2_mode, compens_mode, compens_target, 0, build_schur != 0, kappa},
                      *A);
}

ildlt_info* precon_ildlt_colpiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S) {
  // V and S are dereferenced here, so neither may be null.
  return split_and_check(*info, nF, *V, *S);
}

// Returns the pointer that the object holds, not a copy.
struct perm* precon_ildlt_colpiv_get_perm(const precon_t* self) { return object_of<Colpiv>(self).perm; }
double precon_ildlt_colpiv_get_mem(const precon_t* self) {
  return factor_bytes(object_of<Colpiv>(self), real_record_bytes);
}
// This and the functions below take the info record and not a preconditioner, so they also serve a
// factor made by precon_ildlt_colpiv_factorize.
smat* precon_ildlt_colpiv_get_D(const ildlt_info* info) { return export_matrix(block_diagonal, *info); }
smat* precon_ildlt_colpiv_get_L(const ildlt_info* info) { return export_matrix(unit_factor_transposed, *info); }
void precon_ildlt_colpiv_fact_free(ildlt_info* info) { free_factor(info); }

void ildlt_colpiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p) {
  solve_lower(*info, *y, *b, p);
}

vec* ildlt_colpiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p) {
  return solve_lower_transposed(*info, *x, *y, p);
}

vec* ildlt_colpiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p) {
  return solve_ldlt(*info, *x, *b, p);
}
