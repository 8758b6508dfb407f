// MILDLT. Each level orders and scales its matrix and eliminates the rows that are safe to eliminate,
//
//   P·S·A·S·Pᵀ ≈ [L₁ 0; L₂ I]·[D 0; 0 C]·[L₁ᵀ L₂ᵀ; 0 I],
//
// and the sparsified Schur complement C of the others is the matrix of the next. The last is factored exactly.
#include <deque>
#include <optional>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_match.hpp"
#include "ITEX/corelib/precon/precon_ildlt_stpiv.hpp"
#include "ITEX/corelib/solver/direct.hpp"
#include "sparse/bitvec.hpp"
#include "tessolv/itex.h"

// Builds and applies a multilevel factorization of a symmetric matrix, real or complex. A set-up
// reads the slots into Parameters; then Hierarchy lets one Level after another scale its matrix in
// place and hand back the next, until the level count, the size limit or a level without progress
// ends the loop, and CoarseLevel takes what is left. An optional compensation target travels down
// with the matrix. An application descends and returns through mildlt_solve_rec in the work
// vectors of the levels, so two applications of one object must not overlap. The names below are
// indexed by the values of Preorder.
const char* const itex_preorder_style_names[5] = {"Identity", "Metis + Equilibration", "AMD + Equilibration",
                                                  "Metis + 2x2 Matching + Scaling", "AMD + 2x2 Matching + Scaling"};

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/precon_mildlt";

enum Preorder : int { identity, dissection, minimum_degree, matched_dissection, matched_minimum_degree };

constexpr int compensation_slot = factor_entries_slot;  // a parameter before the set-up, and a result after it

struct Parameters {
  LdltParameters level;
  double sparsify_schur;
  int preorder_style, max_levels;
  unsigned min_level_size;

  // A preorder that scales gives every level a matrix free of units, whose figures stay as they are. Without one the
  // levels are in the units of A, and the figures hold at its unit size.
  Parameters(const precon_t& self, const smat& A)
      : level{.drop_tol = self.dparam[0],
              .drop_style = self.iparam[0],
              .fill_ratio = self.dparam[2],
              .max_fill_strat = self.iparam[2],
              .thresh_1x1 = self.dparam[1],
              .small_pivot_mode = self.iparam[1],
              .thresh_2x2 = self.dparam[5],
              .pivot_2x2_mode = self.iparam[3],
              .compens_mode = self.iparam[compensation_slot],
              .condest_strat = self.dparam[7] > -1 && self.dparam[7] < 1e9 ? static_cast<int>(self.dparam[7]) : none,
              .build_schur = true,
              .kappa = self.dparam[3],
              .unit_exponent = self.iparam[4] == identity ? unit_exponent(A) : 0},
        sparsify_schur(self.dparam[4]),
        preorder_style(self.iparam[4]),
        max_levels(self.iparam[5]),
        min_level_size(self.iparam[6]) {}

  double schur_threshold() const {
    // A positive kappa divides the limit: 0.1 with a kappa of 5 gives 0.02. The test keeps a kappa
    // of zero out of the division, and the limit then stays as given.
    return level.at_unit_size(level.kappa > 0 ? sparsify_schur / level.kappa : sparsify_schur);
  }

  void log() const {
    log_debug(source, "  - max. # levels:      %d", max_levels);
    log_debug(source, "  - min. level size:    %d", min_level_size);
    log_debug(source, "  - level preordering:  %s", option_name(itex_preorder_style_names, preorder_style));
    log_debug(source, "  - max fill per col:   %.1f", level.fill_ratio);
    log_debug(source, "  - drop thresh:        % .2e", level.drop_tol);
    log_debug(source, "  - sparsify Schur:     % .2e", sparsify_schur);
    log_debug(source, "  - kappa:              %.2f", level.kappa);
    log_debug(source, "  - L^(-1) cond. est.:  %s", option_name(itex_condest_strat_names, level.condest_strat));
  }
};

// The duals of a matching that is not perfect mean nothing. Dropping can cause that, by emptying a constraint row.
void match_or_leave_unscaled(const smat& A, ::perm& match, vec& column_logs, vec& row_logs) {
  match_unsymmetric(A, match, column_logs, row_logs);
  Index matched = 0;
  // Counts the matched pairs at which A has a nonzero entry. Fewer than A.m means that some pairs
  // in match have nothing behind them.
  for_each_in_full(A, [&](Index i, Index j, Index k) { matched += match.p[j] == i && magnitude(A, k) > 0; });
  if (matched >= A.m) return;
  clear(column_logs);
  clear(row_logs);
}

// Fills p, which comes as the identity and stays so where an ordering is not available. Returns the scaling.
VecPtr preorder(const smat& A, int style, ::perm& p) {
  // The matched styles pass this lambda on to combine_2x2, so it has to work for the graph that it
  // is given and not just for A.
  const auto order = [style](const smat& graph, ::perm& q) {
    style == dissection || style == matched_dissection ? order_nested_dissection(graph, q)
                                                       : smat_reordering_amd(&graph, &q);
  };
  VecPtr scaling = make_vec(A.m);
  switch (style) {
    case identity: break;
    case dissection:
    case minimum_degree:
      order(A, p);
      scaling = equilibrate(A);
      break;
    case matched_dissection:
    case matched_minimum_degree: combine_2x2(A, p, *scaling, match_or_leave_unscaled, order, *new_bitvec(A.m)); break;
    default: stop(Stop::unavailable, "Unknown reordering `%d'.", style);
  }
  const auto usable = [](double s) { return s > 0 && std::isfinite(s); };
  // One bad factor, be it zero, negative, infinite or NaN, resets them all to 1, so that later
  // steps can divide by the scaling. The identity style is filled here too, since its case sets no
  // factors.
  if (style == identity || !std::ranges::all_of(values(*scaling), usable)) std::ranges::fill(values(*scaling), 1.0);
  return scaling;
}

// The columns of `fact` have their full length, [L₁; L₂], so that one sweep serves both blocks.
struct Level {
  // fact.perm borrows this one, so it must live as long as fact is in use.
  PermPtr perm;
  VecPtr scal;
  LdltFactor fact;

  Index rows() const { return scal->n; }
  Index fine() const { return fact.L->m; }

  // Scales and factors A, and returns the next level's matrix. A compensation target is replaced by the next level's.
  SmatPtr factorize(smat& A, const Parameters& p, VecPtr& target) {
    perm = new_perm(identity_permutation(A.m));
    scal = preorder(A, p.preorder_style, *perm);
    if (p.preorder_style != identity) scale_both_sides(A, values(*scal), values(*scal));
    if (p.level.compens_mode == ITEX_COMPENS_EIGENVECTOR) smat_eigenvalues();
    // S·A·S applied to S⁻¹·t gives S·A·t, so the target has to be divided by the scaling to play
    // the same part for the scaled matrix.
    if (target) vec_scale_vec_recip(target.get(), scal.get());

    LdltParameters parameters = p.level;
    parameters.compens_target = target.get();
    fact.perm = perm.get();
    // Compensated dropping compares with diagonal entries that are not known until the last row is formed.
    const double early_threshold = target ? keep_every_entry : p.schur_threshold();
    const LdltCounts counts = factorize_stpiv(fact, parameters, A, early_threshold);
    log_separator();

    // The delayed rows make up the next matrix: with 100 rows and 20 delayed, 80 are eliminated
    // here. The Schur complement has to be formed before keep_fine_columns cuts down the factor
    // that it is formed from.
    const Index coarse = std::exchange(fact.num_delayed, 0);
    SmatPtr schur = schur_complement(fact, A.m - coarse);
    keep_fine_columns(fact, A.m - coarse);
    if (coarse > 0 && target) {
      vec_copy_permute(fact.work_y, target.get(), perm.get());
      // The next level's target is the tail that belongs to the delayed rows, in this level's
      // order. It has to be a copy, because work_y is overwritten by each application.
      target = copy_of(segment(*fact.work_y, fine(), coarse));
      sparsify_compensated(*schur, p.schur_threshold(), *target);
    } else if (coarse > 0) {
      filter(*schur, p.schur_threshold(), counts.filtered_entries);
    }
    return schur;
  }
};

struct Inertia {
  Index positive = 0, negative = 0;
};

class CoarseLevel {
 public:
  CoarseLevel(SmatPtr A, const LdltParameters& p) : A_(std::move(A)), rhs_(make_vec(A_->m, A_->is_complex)) {
    bool is_diagonal = true;
    for_each_stored(*A_, [&](Index i, Index j, Index) { is_diagonal &= i == j; });
    // Must come before the direct factorization, since it puts a new matrix in A_ for that to work
    // on.
    if (is_diagonal) take_as_diagonal(zero_pivot_for(p.small_pivot(), p.unit_exponent));
    direct_ = factorize_directly(*A_);
    if (is_diagonal) return;
    inertia = {A_->num_pos_eig, A_->num_neg_eig};
    perturbed = A_->num_perturbed_pivots;
    entries = factor_entries(*direct_);
  }

  Index rows() const { return A_->m; }

  void solve(vec& x, const vec& b) {
    // The copy lets x be b, which is how mildlt_solve_rec calls this from the levels above.
    assign(*rhs_, b);
    solve_directly(*direct_, x, *rhs_);
  }

  Inertia inertia;
  Index perturbed = 0, entries = 0;

 private:
  // The direct solver only divides by such a matrix: it neither perturbs a zero nor counts anything.
  void take_as_diagonal(double zero_pivot) {
    const VecPtr d = diagonal(*A_);
    with_scalar(d->is_complex, [&]<class T>(T) {
      for (T& pivot : values<T>(*d)) {
        // The replacement is what gets counted: with a positive zero_pivot, the diagonal (4, 0,
        // -2) gives two positive, one negative and one perturbed. Complex pivots have no sign and
        // leave the inertia at zero.
        if (pivot == 0.0) pivot = zero_pivot, ++perturbed;
        if constexpr (!is_complex<T>) ++(pivot > 0 ? inertia.positive : inertia.negative);
      }
    });
    A_ = diagonal_matrix(*d, true);
    entries = d->n;
  }

  // The order of these members matters: rhs_ is sized from A_, and direct_ is destroyed before the
  // matrix that it was made from.
  SmatPtr A_;
  VecPtr rhs_;
  DirectPtr direct_;
};

class Hierarchy {
 public:
  Hierarchy(const smat& A, const Parameters& p, VecPtr target) : rows_(A.m), complex_(A.is_complex) {
    SmatPtr matrix = copy_of(A);  // of the next level
    // One place is kept for the coarse matrix: a max_levels of 3 allows two levels, and 0 or 1
    // goes straight to the direct solver. A negative min_level_size has become a huge unsigned
    // number in Parameters, so it admits no level either.
    while (size() + 1 < p.max_levels && static_cast<unsigned>(matrix->m) > p.min_level_size) {
      log_separator();
      log_status("Factorizing level %d ...", size());
      matrix = levels_.emplace_back().factorize(*matrix, p, target);
      // Without an eliminated row the next matrix has as many rows as this one, so going on need
      // not shrink it.
      if (levels_.back().fine() == 0) break;
    }
    if (matrix->m == 0) return;
    log_separator();
    log_status("Factorizing coarse grid matrix ...");
    coarse_.emplace(std::move(matrix), p.level);
  }

  int size() const { return static_cast<int>(levels_.size()) + coarse_.has_value(); }
  bool fits(const vec& b) const { return has_shape(b, rows_, complex_); }

  // x := M⁻¹·b with the levels from `depth` on. x may be b.
  void mildlt_solve_rec(std::size_t depth, vec& x, const vec& b) {
    if (depth == levels_.size()) return coarse_ ? coarse_->solve(x, b) : void();
    Level& level = levels_[depth];
    vec& y = *level.fact.work_y;
    const std::span<const Index> p = elements(*level.perm);
    const std::span<const double> s = values(*level.scal);
    with_scalar(complex_, [&]<class T>(T) {
      // p[i] is the new place of row i. b is read in full before x is written, which allows x to
      // be b.
      for (Index i = 0; i < y.n; ++i) values<T>(y)[p[i]] = s[i] * values<T>(b)[i];
      sweep_forward(level.fact, y);
      // y2 is a window on the tail of y. The forward sweep has already applied the eliminated rows
      // to it, and the deeper levels overwrite it with the solution that the backward sweep starts
      // from.
      vec y2 = segment(y, level.fine(), y.n - level.fine());
      mildlt_solve_rec(depth + 1, y2, y2);
      sweep_backward(level.fact, y);
      for (Index i = 0; i < y.n; ++i) values<T>(x)[i] = s[i] * values<T>(y)[p[i]];
    });
  }

  // Logs the summary, and leaves its totals in the object.
  void report(precon_t& self, const smat& A) const {
    // With levels, one entry per row is taken off the reference: 500 entries in 100 rows make it
    // 400.
    const double reference = levels_.empty() ? A.nnz : A.nnz - A.m;
    int depth = 0;
    Offset total = 0;
    Inertia inertia;
    const auto add = [&](Index rows, Index entries, Inertia own) {
      log_status("  Level %d: %7d (%3.0f%%),  nnz(fact+V):%10d (%7.2f%%)", depth++, rows, percent(rows, rows_), entries,
                 percent(entries, reference));
      total += entries;
      inertia = {inertia.positive + own.positive, inertia.negative + own.negative};
    };
    log_separator();
    log_status(" Level Summary:");
    log_status(" ==============");
    log_separator();
    for (const Level& level : levels_)
      add(level.rows(), level.fact.L->nnz, {level.fact.num_pos_eig, level.fact.num_neg_eig});
    if (coarse_) add(coarse_->rows(), coarse_->entries, coarse_->inertia);

    self.iparam[factor_entries_slot] = saturated(total);
    self.iparam[positive_slot] = inertia.positive;
    self.iparam[negative_slot] = inertia.negative;
    self.iparam[perturbed_slot] = coarse_ ? coarse_->perturbed : 0;
    log_status("                              tot. nnz.:%10d (%7.2f%%)", saturated(total), percent(total, reference));
    log_separator();
    log_status("Total number of positive eig.:     %8d", inertia.positive);
    log_status("Total number of negative eig.:     %8d", inertia.negative);
    log_status("Total number of perturbed_pivot.:     %8d", self.iparam[perturbed_slot]);
  }

 private:
  Index rows_;
  bool complex_;
  std::deque<Level> levels_;
  std::optional<CoarseLevel> coarse_;
};

struct Mildlt {
  std::optional<Hierarchy> hierarchy;
  // Borrowed from the caller. A set-up that needs it takes a copy, so it must be alive then, but
  // an application does not read it.
  const vec* compens_target = nullptr;
  // The mode that the last set-up found in its slot, and the result that it left there.
  int compens_mode = 0, reported_entries = 0;

  int setup(precon_t& self, const smat& matrix) {
    hierarchy.reset();
    int& slot = self.iparam[compensation_slot];
    // A slot that still holds the last result gets its mode back: after mode 2 and a report of
    // 5000, reading 5000 gives 2 again, while another value from the caller is taken as a new
    // mode. This must precede Parameters, which reads the slot.
    if (slot == reported_entries) slot = compens_mode;
    // The two stay equal until the report, so after a set-up that ends early the next one finds
    // the same mode in the slot.
    compens_mode = reported_entries = slot;
    const Parameters p(self, matrix);
    log_status("Setting up MILDL^T ML precon ...");
    const smat* const A = &matrix;
    self.is_complex = A->is_complex;
    TESSOLV_REQUIRE(source, A->sym);
    p.log();
    const Stopwatch watch;
    log_status("  A->nnz  %d %d", A->nnz, A->sym);
    if (static_cast<unsigned>(p.level.condest_strat) >= std::size(itex_condest_strat_names)) {
      return log_error("Unknown condition estimation strategy."), 0;
    }

    VecPtr target;
    if (compens_mode != ITEX_COMPENS_NONE && compens_mode != ITEX_COMPENS_EIGENVECTOR) {
      if (!compens_target) return log_error("Diagonal compensation needs a target vector."), 0;
      TESSOLV_REQUIRE(source, compens_target->n == A->m);
      target = make_vec(A->m, A->is_complex);
      assign(*target, *compens_target);
    }
    hierarchy.emplace(*A, p, std::move(target));
    log_status("MILDLT took %f secs (%d levels).", watch.seconds(), hierarchy->size());
    hierarchy->report(self, *A);
    reported_entries = slot;
    return 1;
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE(source, hierarchy && hierarchy->fits(b));
    hierarchy->mildlt_solve_rec(0, x, b);
  }

  double bytes() const {
    // A flat figure that does not depend on the size of the factors: three levels give 44·3 + 1416
    // = 1548.
    constexpr double level_bytes = 44, record_bytes = 1416;
    return level_bytes * (hierarchy ? hierarchy->size() : 0) + record_bytes;
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// The slots not listed are zero. With max_levels at zero, the defaults send the whole matrix to
// the direct solver.
const precon_t mildlt_class = {.name = "MILDLT",
                               .apply = precon_mildlt_apply,
                               .apply_trans = precon_mildlt_apply,
                               .create = precon_mildlt_create,
                               .setup = precon_mildlt_setup,
                               .free = precon_mildlt_free,
                               .dparam = {1e-4, 1e-4, 10},
                               .iparam = {ITEX_DROP_DIAG, ITEX_SMALL_PIVOT_IGNORE, ITEX_FILL_MAX_AVERAGE}};

precon_t* precon_mildlt_create() { return create_slot<Mildlt>(mildlt_class); }
int precon_mildlt_setup(precon_t* self, smat* A) { return setup_slot<Mildlt>(self, A); }
vec* precon_mildlt_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Mildlt>(x, self, b); }
void precon_mildlt_free(precon_t* self) { free_slot<Mildlt>(self); }
double precon_mildlt_get_mem(const precon_t* self) { return object_of<Mildlt>(self).bytes(); }

precon_t* precon_mildlt_create_param(int drop_style, double kappa, int preorder_style, int max_levels,
                                     int min_level_size, double fill_ratio, int max_fill_strat, int compens_mode,
                                     vec* compens_target, int condest_strat, double drop_tol, double sparsify_schur,
                                     double thresh_1x1, int small_pivot_mode, double thresh_2x2, int pivot_2x2_mode,
                                     int is_complex) {
  return create_slot<Mildlt>(mildlt_class, [&](precon_t& self) {
    // The places in these lists are the slot numbers that Parameters reads: preorder_style, the
    // fifth of the integers, lands in iparam[4]. Slot 6 of dparam is not set here.
    std::ranges::copy(std::array{drop_tol, thresh_1x1, fill_ratio, kappa, sparsify_schur, thresh_2x2}, self.dparam);
    self.dparam[7] = condest_strat;
    std::ranges::copy(std::array{drop_style, small_pivot_mode, max_fill_strat, pivot_2x2_mode, preorder_style,
                                 max_levels, min_level_size, compens_mode},
                      self.iparam);
    self.is_complex = is_complex;
    object_of<Mildlt>(&self).compens_target = compens_target;
  });
}
