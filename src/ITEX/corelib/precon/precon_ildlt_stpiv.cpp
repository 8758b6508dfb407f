// ILDLT_STPIV: 1×1 pivots and 2×2 pivots on neighbours, either delayed when it is small or makes L⁻¹ grow.
#include "ITEX/corelib/precon/precon_ildlt_stpiv.hpp"

#include <optional>

#include "ITEX/corelib/precon/condest.hpp"

namespace tessolv::itex {
namespace {

// Factors a symmetric matrix, real or complex, incompletely as LDL^T, deciding at each step
// between a single pivot and a pair made of the next two rows. The entry point picks the scalar
// type and lets NeighbourPivoting drive LdltEngine: it assembles a row, tries a pair, and falls
// back to the single pivot. Both paths share the estimator's sums and the running growth, which
// are brought up to date before the pivot is eliminated, because dropping may depend on them.
// Delayed rows either form the Schur complement or come round again as pivots.
constexpr char source[] = "src/ITEX/corelib/precon_ildlt_stpiv";
constexpr Dialect dialect{.name = "STPIV", .source = source, .indent = " ", .eigenvector = "eigenvector"};

// A real pivot with a smaller eigenvalue is delayed. The bound expects entries scaled to at most 1, and holds at the
// unit size of the matrix.
constexpr double smallest_eigenvalue = 0.01;

// Complex pivots have no such bound. One that is this much smaller than its column is what rounding has left of a zero.
constexpr double negligible_ratio = 1e-12;

// Holds the engine and the parameters by reference, so both must outlive it. Each decision works
// on what the engine has assembled at that moment, either one row or a pair.
template <class T>
class NeighbourPivoting {
 public:
  // The estimator's sums start at zero, one for each row the engine still has. This must therefore
  // be built before the first elimination, or x_ would be too short for the rows that index it.
  NeighbourPivoting(LdltEngine<T>& engine, const LdltParameters& parameters, Offset max_fill)
      : engine_(engine), p_(parameters), max_fill_(max_fill), x_(engine.remaining()) {}

  // With a Schur complement the loop ends when just delayed rows are left: of 10 rows with 3
  // delayed, 7 become pivots. Without one, delayed rows still count, and the loop goes on until
  // none remains.
  void run() {
    while (candidates() > 0) {
      const T diagonal = engine_.assemble();
      // When try_pair returns false the engine is back to the first row alone, so the diagonal
      // assembled above is still the right one.
      if (!try_pair(diagonal)) take_single(diagonal);
    }
  }

  double growth = 0;  // the largest estimate of a row of L⁻¹
  BadPivots bad;

 private:
  // The rows that may still become pivots.
  Index candidates() const { return p_.build_schur ? engine_.undelayed() : engine_.remaining(); }
  GrowthRule rule() const { return GrowthRule{p_.condest_strat}; }
  int e() const { return p_.unit_exponent; }  // the estimates are made at the unit size, and have no units

  // The inverse-based threshold has no units of its own, so it is meant at the unit size.
  Dropping dropping(double pivot_magnitude, double largest_entry) const {
    // With drop_tol 1e-3 and a pivot of 4 the threshold is 4e-3. Inverse-based dropping with a
    // largest entry of 8 and a growth of 5 divides that by 40, giving 1e-4 at the unit size.
    const double threshold = p_.drop_tol * pivot_magnitude;
    return {p_.inverse_based() ? p_.at_unit_size(threshold / (largest_entry * growth)) : threshold, max_fill_};
  }

  // Assembles the next row too if the two should form a pivot.
  std::optional<PivotBlock<T>> propose_pair(T diagonal) {
    const Index next = engine_.next_row();
    const double a11 = std::abs(diagonal), a12 = std::abs(engine_.entry(next));
    // This mode judges by the diagonal and the coupling alone, so the second row is assembled only
    // once the pair is chosen.
    if (p_.pivot_2x2_mode == ITEX_PIVOT_TRIDIAGONAL) {
      if (candidates() < 2 || !p_.couples_strongly(a11, a12)) return std::nullopt;
      return engine_.assemble_partner(next);
    }
    // The other mode compares real magnitudes; a complex matrix fails the requirement as soon as
    // there is a next row.
    const int is_complex = tessolv::is_complex<T> && next != none;
    TESSOLV_REQUIRE(source, is_complex == 0);
    if (candidates() < 2 || a12 == 0) return std::nullopt;
    const PivotBlock<T> pair = engine_.assemble_partner(next);
    // The coupling a12 lies inside the pair, where the loop over the columns does not reach, so it
    // is counted here as part of the first column.
    double s1 = a12, s2 = 0;
    engine_.columns()([&](Index, T a1, T a2) { s1 += std::abs(a1), s2 += std::abs(a2); });
    // r₂ is a product of two magnitudes, which the unit size squared makes comparable with the ratio r₁.
    const double r1 = s1 / a11,
                 r2 = std::ldexp((s1 + s2) * (a12 + std::max<double>(a11, std::abs(pair.d22))), -2 * p_.unit_exponent);
    // At unit exponent 0, let a12 = 1, d22 = 0.25 and the entries below be 0.5 and 0.25, so s1 =
    // 1.5 and s2 = 0.25. For a11 = 1, r1 = 1.5 and r2 = 1.75 * 2 = 3.5, and the pair is taken. For
    // a11 = 0.5, r1 = 3 and r2 = 1.75 * 1.5 = 2.625, and it is not, unless a11 counts as small. A
    // zero a11 makes r1 infinite, so the comparison fails and the last test lets the pair through.
    if (r2 > r1 || p_.is_small(a11) || a11 == 0) return pair;
    engine_.dismiss_partner();
    return std::nullopt;
  }

  // At unit exponent 0, a pair with zero diagonal and coupling 1 has eigenvalues 1 and -1 and
  // passes, while one with all entries 1 has 2 and 0 and does not. Complex pairs are left to
  // is_negligible.
  bool has_small_eigenvalue(const PivotBlock<T>& pair) const {
    bool small = false;
    if constexpr (!is_complex<T>) {
      const auto lambda = eigenvalues(pair);
      for (const double eigenvalue : lambda) {
        if (!(std::abs(eigenvalue) < p_.at_unit_size(smallest_eigenvalue))) continue;
        log_status("[2x2 Eigenvalues (%24.16e, %24.16e)]", lambda[0], lambda[1]);
        small = true;
      }
    }
    return small;
  }

  // The comparison includes equality, so a zero pivot in a zero column is negligible too.
  static bool is_negligible(double pivot_magnitude, double largest_entry) {
    return is_complex<T> && pivot_magnitude <= negligible_ratio * largest_entry;
  }

  // Over both columns, below the first diagonal entry.
  double largest_entry(const PivotBlock<T>& pair) const {
    double largest = std::max(std::abs(pair.d21), std::abs(pair.d22));
    engine_.columns()([&](Index, T a1, T a2) { largest = std::max({largest, modulus(a1), modulus(a2)}); });
    return largest;
  }

  // False if the row is left for a 1×1 pivot.
  bool try_pair(T diagonal) {
    // True means that the row is dealt with, by elimination or by delay, and the caller must not
    // touch it again.
    const std::optional<PivotBlock<T>> pair = propose_pair(diagonal);
    if (!pair) return false;
    const double largest = largest_entry(*pair);
    // Only a Schur complement can take a pair that is unfit.
    if (p_.build_schur &&
        (has_small_eigenvalue(*pair) || pair->singular() || is_negligible(pair->smallest(), largest))) {
      return engine_.delay(), true;
    }
    // Without a Schur complement a singular pair is split again: the partner is withdrawn and the
    // first row tried alone.
    if (pair->singular()) return engine_.dismiss_partner(), false;

    PairEstimate<T> estimate;
    // The estimate serves the delay below and inverse-based dropping. When neither is wanted it is
    // skipped, and the test on pair_growth keeps the sums untouched.
    if (p_.build_schur || p_.inverse_based()) {
      const std::array xk{x_[engine_.row()], x_[engine_.next_row()]};
      estimate = estimate_pair(at_unit_size(engine_.columns(), e()), at_unit_size(*pair, e()), xk, x_.data(), rule(),
                               p_.growth_limit());
    }
    // Without a Schur complement a pair is taken however much it makes the estimate grow;
    // take_single is stricter and can delay in that case too.
    if (p_.build_schur && estimate.bound > p_.growth_limit()) return engine_.delay(), true;

    const double pair_growth = std::ranges::max(estimate.growth);
    // The commit reads the columns, so it comes before eliminate_pair, and growth is raised before
    // dropping divides by it.
    if (pair_growth > 0) commit(at_unit_size(engine_.columns(), e()), estimate.step, x_.data());
    growth = std::max(growth, pair_growth);
    engine_.eliminate_pair(dropping(pair->largest(), largest));
    return true;
  }

  T perturbed_if_small(T pivot) {
    if (p_.small_pivot_mode != ITEX_SMALL_PIVOT_PERTURB || !p_.is_small(std::abs(pivot))) return pivot;
    if (is_complex<T> && pivot == 0.0) return pivot;  // it has no phase to keep, and is delayed
    engine_.counts.perturbed.add(engine_.step());
    if constexpr (is_complex<T>) {
      // Keeps the phase and replaces the magnitude: 3e-12 + 4e-12i has magnitude 5e-12 and becomes
      // 0.6 + 0.8i times small_pivot(). A zero would give 0 / 0 here, hence the early return
      // above.
      return pivot / std::abs(pivot) * p_.small_pivot();
    } else {
      return floored(pivot, p_.small_pivot());
    }
  }

  // A small pivot that is to be delayed is so at once, and silently; the bound on eigenvalues comes second.
  bool is_unfit(T pivot, double largest_entry) const {
    if (p_.small_pivot_mode == ITEX_SMALL_PIVOT_DELAY && p_.is_small(std::abs(pivot))) return true;
    if constexpr (!is_complex<T>) {
      // The pivot arrives here after any perturbation, so one raised to 1e-8 is still below the
      // bound of 0.01 at unit exponent 0.
      if (std::abs(pivot) < p_.at_unit_size(smallest_eigenvalue))
        return log_status("[1x1 Eigenvalues (%24.16e)]", pivot), true;
    }
    return is_negligible(std::abs(pivot), largest_entry);
  }

  // The sums in x_ change only at the commit, after the decision to delay, so a delayed row leaves
  // no trace in them.
  void take_single(T diagonal) {
    const T pivot = perturbed_if_small(diagonal);
    // Column and pivot are scaled by the same power of two: with an exponent of 3, a pivot of 4
    // enters as 0.5. The pivot passes through nonzero so that a zero one can still be estimated.
    const Estimate<T> estimate =
        estimate_single(at_unit_size(engine_.column(), e()), times_power_of_two(engine_.nonzero(pivot), -e()),
                        x_[engine_.row()], x_.data(), rule(), p_.growth_limit());
    const double largest = engine_.largest_entry();
    if (is_unfit(pivot, largest) || estimate.bound > p_.growth_limit()) {
      // Without a Schur complement some row must be taken in the end. Once at most one undelayed
      // row is left, the pivot is used even if unfit; delaying on and on would keep the loop from
      // ending.
      if (p_.build_schur || engine_.undelayed() > 1) return engine_.delay();
      log_error("SHOULD NOT HAPPEN...");
      if (p_.small_pivot_mode == ITEX_SMALL_PIVOT_DELAY) bad.add(std::abs(diagonal));
    }
    commit(at_unit_size(engine_.column(), e()), estimate.step, x_.data());
    growth = std::max(growth, estimate.growth);
    engine_.eliminate(pivot, dropping(std::abs(pivot), largest));
  }

  LdltEngine<T>& engine_;
  const LdltParameters& p_;
  Offset max_fill_;
  std::vector<T> x_;  // the estimator's sums
};

// Adapts factorize_stpiv to PivotingClass. Nothing is refused here, so the result is always true.
bool factorize(ildlt_info& info, const LdltParameters& parameters, const smat& A) {
  factorize_stpiv(info, parameters, A, keep_every_entry);
  return true;
}

using Stpiv = PivotingClass<factorize>;

}  // namespace

LdltCounts factorize_stpiv(ildlt_info& info, const LdltParameters& parameters, const smat& A, double schur_threshold) {
  const Stopwatch watch;
  const Offset max_fill = announce(dialect, parameters, A);
  // The lambda uses just the type of its argument, so one body serves real and complex matrices.
  return with_scalar(A.is_complex, [&]<class T>(T) {
    LdltEngine<T> engine(A, parameters.engine_options(info));
    NeighbourPivoting<T> pivoting(engine, parameters, max_fill);
    pivoting.run();
    if (parameters.build_schur) {
      // The loop has ended with no undelayed row, so remaining() is the number of delayed ones.
      log_debug(source, "Building Schur complement of size ... %d ", engine.remaining());
      const Stopwatch schur_watch;
      engine.form_schur_complement(schur_threshold, true);
      log_debug(source, "Building Schur took %.2f secs.", schur_watch.seconds());
    }
    // The eigenvalue counts and the Schur size below are read from info, so finish must come
    // first.
    engine.finish(info);

    report_summary(dialect, engine.counts, A, watch);
    report_delays(engine.counts);
    report_delayed_pairs(engine.counts);
    report_losses(engine.counts, pivoting.bad);
    report_growth(pivoting.growth);
    log_status("Number of positive eig.:     %8d", info.num_pos_eig);
    log_status("Number of negative eig.:     %8d", info.num_neg_eig);
    log_separator();
    report_schur_size(info);
    return engine.counts;
  });
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// The factored matrix is symmetric, so applying its transpose is the same operation. The default
// pair mode is the one that also accepts complex matrices.
const precon_t ildlt_stpiv_class = {
    .name = "ILDLT_STPIV",
    .apply = precon_ildlt_stpiv_apply,
    .apply_trans = precon_ildlt_stpiv_apply,
    .create = precon_ildlt_stpiv_create,
    .setup = precon_ildlt_stpiv_setup,
    .free = precon_ildlt_stpiv_free,
    .dparam = {1e-3, 10, 1e-8, 0.1},
    .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE, ITEX_SMALL_PIVOT_DELAY, ITEX_PIVOT_TRIDIAGONAL}};

precon_t* precon_ildlt_stpiv_create() { return create_slot<Stpiv>(ildlt_stpiv_class); }
int precon_ildlt_stpiv_setup(precon_t* self, smat* A) { return setup_slot<Stpiv>(self, A); }
vec* precon_ildlt_stpiv_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Stpiv>(x, self, b); }
void precon_ildlt_stpiv_free(precon_t* self) { free_slot<Stpiv>(self); }

precon_t* precon_ildlt_stpiv_create_param(int drop_style, double drop_tol, double thresh_1x1, int small_pivot_mode,
                                          double thresh_2x2, int pivot_2x2_mode, double fill_ratio, int max_fill_strat,
                                          int compens_mode, vec* compens_target, struct perm* p, int is_complex) {
  precon_t* const self = Stpiv::create(ildlt_stpiv_class,
                                       {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode,
                                        thresh_2x2, pivot_2x2_mode, compens_mode},
                                       compens_target, p);
  // The shared create has no argument for this flag, so it is set afterwards, provided that a slot
  // was made.
  if (self) object_of<Stpiv>(self).is_complex = is_complex;
  return self;
}

void precon_ildlt_stpiv_factorize(ildlt_info* info, double drop_tol, int drop_style, double fill_ratio,
                                  int max_fill_strat, double thresh_1x1, int small_pivot_mode, double thresh_2x2,
                                  int pivot_2x2_mode, int compens_mode, const vec* compens_target, int condest_strat,
                                  int build_schur, double kappa, const smat* A) {
  // The list follows the field order of LdltParameters, not that of the arguments. Swapping two
  // doubles, such as the two thresholds, would still compile.
  Stpiv::refactorize(*info,
                     {drop_tol, drop_style, fill_ratio, max_fill_strat, thresh_1x1, small_pivot_mode, thresh_2x2,
                      pivot_2x2_mode, compens_mode, compens_target, condest_strat, build_schur != 0, kappa},
                     *A);
}

ildlt_info* precon_ildlt_stpiv_fc_split(ildlt_info* info, int nF, smat** V, smat** S) {
  return split_fine_factor(*info, nF, *V, *S);
}

struct perm* precon_ildlt_stpiv_get_perm(const precon_t* self) { return object_of<Stpiv>(self).perm; }
double precon_ildlt_stpiv_get_mem(const precon_t* self) {
  return factor_bytes(object_of<Stpiv>(self), complex_record_bytes);
}
smat* precon_ildlt_stpiv_get_D(const ildlt_info* info) { return export_matrix(block_diagonal, *info); }
smat* precon_ildlt_stpiv_get_L(const ildlt_info* info) { return export_matrix(unit_factor_transposed, *info); }
void precon_ildlt_stpiv_fact_free(ildlt_info* info) { free_factor(info); }

void ildlt_stpiv_fw_solve_l(ildlt_info* info, vec* y, const vec* b, const struct perm* p) {
  solve_lower(*info, *y, *b, p);
}

vec* ildlt_stpiv_bw_solve_lt(ildlt_info* info, vec* x, const vec* y, const struct perm* p) {
  return solve_lower_transposed(*info, *x, *y, p);
}

vec* ildlt_stpiv_fw_bw_solve_ldlt(ildlt_info* info, vec* x, const vec* b, const struct perm* p) {
  return solve_ldlt(*info, *x, *b, p);
}
