// XFSAI and MFSAI: A⁻¹ ≈ Lsᵀ·Ds·Ls, where each row of Ls·A vanishes before the diagonal as far as its pattern allows,
// and Ds inverts the 1×1 and 2×2 diagonal blocks of A·Lsᵀ.
#include <array>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_symbolic.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/fsai_pattern.hpp"
#include "ITEX/corelib/precon/fsai_row_solver.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "sparse/assignment.hpp"
#include "sparse/bitvec.hpp"
#include "tessolv/itex/approximate_inverse.h"

namespace tessolv::itex {
namespace {

// Builds a factorized approximate inverse row by row and applies it as three matrix-vector
// products, without a triangular solve. FactorizedInverse::build checks the options, the matrix
// and the prescription, then calls Factorization::step until Ls has all its rows. A step finds a
// pattern, solves for the row, and inverts a 1×1 or 2×2 pivot into Ds. Rows have to be made in
// order, since each pivot is a product with the row appended last. Xfsai and Mfsai share all of
// this and differ in where they read their options and which choices they allow.
constexpr std::array method_names{"Lapack QR",       "Restricted LSQR",      "LSQR",
                                  "Normal Equation", "Sub-system iterative", "Sub-system direct"};
// Like the method names, indexed by the option's number: the order has to follow the XFSAI
// constants, and the length is the bound that announce tests.
constexpr std::array pattern_names{"Matrix Exponent", "Symbolic Inverse", "Approximate Symbolic Inverse"};
constexpr std::array pivot_mode_names{"Predetermined", "Predetermined/DELAYED", "Predetermined/NORM-monitoring",
                                      "Trial 11/22", "Trial 11/22 NORM-monitoring"};

constexpr PatternOptions default_pattern{.level = 2, .drop_tol = 0, .size_factor = 1, .size_exponent = 0.5};
constexpr double default_pivot_eps = 1e-4;

// A numbered option as the log names it.
struct Choice {
  const char* subject;
  std::span<const char* const> names;
  // May be out of range until announce has compared it with the size of names.
  int number;
};

struct Settings {
  // Both classes keep these four values in the same order in dparam. Their iparam layouts differ,
  // so the integers are passed in.
  Settings(const precon_t& self, const char* source, int level, int method, int kind)
      : source(source),
        pattern{level, self.dparam[0], self.dparam[1], self.dparam[2]},
        pivot_eps(self.dparam[3]),
        method(method),
        kind(kind) {}

  const char* source;
  PatternOptions pattern;
  double pivot_eps;
  int method, kind;
};

// What the caller prescribes for the rows. Either may be null.
struct Prescription {
  // A clear bit marks a row of a 2×2 block, a set bit a single row. The factorization writes to
  // these flags when it pairs rows itself, so the caller sees the change, and a later setup starts
  // from it.
  bitvec* block_flags = nullptr;
  const ::perm* row_lo = nullptr;

  bool paired(Index i) const { return block_flags && !is_set(*block_flags, i); }
  Index lowest(Index i) const { return row_lo ? row_lo->p[i] : 0; }

  // Logs an error if it does not.
  bool fits(Index n) const {
    // Comes first because the loops below read n entries of each. Longer ones are accepted.
    if ((block_flags && std::cmp_less(block_flags->size, n)) || (row_lo && std::cmp_less(row_lo->n, n))) {
      return log_error("block_flags and row_lo must cover all %d rows.", n), false;
    }
    for (Index i = 0; i < n; ++i) {
      if (lowest(i) < 0 || lowest(i) > i) return log_error("row_lo[%d] is out of range.", i), false;
    }
    // Goes block by block, so a run of clear flags is split into pairs from its first row: clear
    // flags on rows 0 to 3 make two blocks, while on rows 0 to 2 alone they fail at row 2.
    for (Index i = 0; i < n; i += paired(i) ? 2 : 1) {
      if (paired(i) && !(i + 1 < n && paired(i + 1))) return log_error("Incomplete 2x2 block in row %d.", i), false;
    }
    return true;
  }

  // Pairs the single row i with the next, whose own partner, if it had one, becomes single.
  void pair_with_next(Index i) const {
    // Without flags there is nothing to record, and step completes the pair all the same.
    if (!block_flags) return;
    // Has to come before the clearing, as it asks for the old state of row i + 1. With 0 single
    // and (1, 2) a pair, pairing row 0 sets bit 2 and leaves the blocks (0, 1) and 2.
    if (paired(i + 1)) set_bit(*block_flags, i + 2);
    clear_bit(*block_flags, i);
    clear_bit(*block_flags, i + 1);
  }
};

// A symmetric 2×2 block; d21 stands for both off-diagonal entries.
struct Block {
  double d11, d21, d22;

  double determinant() const { return d11 * d22 - d21 * d21; }

  // Replaces the smaller diagonal entry by ±√eps, and the other too if the block is then singular.
  void regularize(double eps) {
    // On a tie it is d22 that is replaced.
    const bool second_is_smaller = std::abs(d22) <= std::abs(d11);
    double &smaller = second_is_smaller ? d22 : d11, &larger = second_is_smaller ? d11 : d22;
    // A zero entry takes the negative sign.
    smaller = smaller > 0 ? std::sqrt(eps) : -std::sqrt(eps);
    // With opposite signs the two entries multiply to −eps, so the determinant becomes −eps −
    // d21², which cannot be zero.
    if (determinant() == 0) larger = -smaller;
  }

  Block inverse(double eps) const {
    // A tiny or zero d21 has to take the plain formula, since the form below divides by it.
    if (const double det = determinant(); std::abs(d21) <= eps) return {d22 / det, -d21 / det, d11 / det};
    // Relative to d21, so that nothing overflows.
    const double r11 = d11 / d21, r22 = d22 / d21, t = 1 / (d21 * (r22 * r11 - 1));
    // For d11 = 1, d21 = 2, d22 = 1, both ratios are 0.5 and t = 1 / (2 · −0.75) = −2/3. The
    // result is −1/3, 2/3, −1/3, the same as dividing by the determinant −3.
    return {r22 * t, -t, r11 * t};
  }
};

// The number of rows in Ls is the only position kept. Between steps, Ls, Ds and roles_ have
// equally many rows: a step adds one to each, or two.
class Factorization {
 public:
  Factorization(const smat& A, const Settings& settings, Prescription prescribed)
      : Ls({A.m, A.m}, A.nnz),
        Ds({A.m, A.m}, A.m),
        A_(view(A)),
        settings_(settings),
        prescribed_(prescribed),
        patterns_(A, settings.pattern),
        solver_(A, settings.method) {
    // This kind leaves symbolic_ null, and step then generates each pattern as it comes, from the
    // roles of the pivots so far. The other kinds fix all patterns here, before any pivot is
    // known.
    if (settings.kind == XFSAI_MATRIX_EXPONENT) return;
    timed(pattern_seconds_, [&] {
      const SmatPtr L = transposed(*factor_pattern(A));
      symbolic_ = settings.kind == XFSAI_SYMBOLIC_INVERSE ? inverse_pattern(*L) : approximate_inverse_pattern(*L);
    });
  }

  // Makes the next row, or the next two.
  void step() {
    const Index i = Ls.rows();
    timed(pattern_seconds_, [&] {
      J_ =
          symbolic_ ? patterns_.get_row_pat(*symbolic_, i, 0) : patterns_.gen_row_pat(i, prescribed_.lowest(i), roles_);
    });
    build_Ls(i, i);
    // The 1×1 pivot, that is the diagonal entry of A·Lsᵀ. It has to be taken now, while row i is
    // the last one of Ls.
    const double d = times_last_row(i);
    // A prescribed pair is completed whatever the size of d, as the block is judged by its
    // determinant.
    if (prescribed_.paired(i)) return complete_pair(i, d, {PivotRole::first_of_pair, PivotRole::second_of_pair});
    const bool small = std::abs(d) < settings_.pivot_eps;
    // A small pivot is paired with the next row. Only the last row, which has no next, is
    // perturbed instead.
    if (small && i + 1 < A_.rows) {
      prescribed_.pair_with_next(i);
      return complete_pair(i, d, {PivotRole::delayed, PivotRole::delayed});
    }
    if (small) log_debug(settings_.source, "1x1 perturbation!!!"), ++perturbed_;
    // No entry made here exceeds 1 / pivot_eps in magnitude: with 1e-4, the bound is 1e4.
    Ds.add(i, 1 / (small ? settings_.pivot_eps : d));
    Ds.end_row();
    roles_.push_back(PivotRole::single);
  }

  void report(Index entries) const {
    log_separator();
    // The share is taken of the off-diagonal entries in one triangle of A, given a fully stored
    // diagonal: 10 entries of order 4 count as 3.
    log_status("Ls nonzero elements:          %d (%.2f%%)", entries, percent(entries, (A_.entries() - A_.rows) / 2));
    log_separator();
    log_status("Number of 2x2 pivots:         %d", pairs_);
    log_status("Number of bad 2x2 pivots:     %d", bad_pairs_);
    log_status("Number of perturbed 1x1:      %d", perturbed_);
    log_separator();
    log_status("Time to generate pattern:     %f secs", pattern_seconds_);
    log_status("Time to build subsystems:     %f secs", solver_.build_seconds);
    log_status("Time to solve subsystems:     %f secs", solver_.solve_seconds);
    log_separator();
  }

  SmatBuilder<double> Ls, Ds;

 private:
  // Appends the row with the pattern J_. Its block starts at `block_start`.
  void build_Ls(Index row, Index block_start) {
    x_.resize(J_.size());
    solver_.solve(row, J_, prescribed_.lowest(row), block_start, x_);
    for (std::size_t k = 0; k < J_.size(); ++k) Ls.add(J_[k], x_[k]);
    // The unit diagonal is not part of J_ or x_, which is why times_last_row adds its term
    // separately.
    Ls.add(row, 1);
    Ls.end_row();
  }

  // Row i of A times the row of Ls that was appended last.
  double times_last_row(Index i) const {
    const Index last = Ls.rows() - 1;
    double sum = 0;
    // Relies on ascending columns in A, as it stops at the first one past the last row's diagonal,
    // and on ascending J_ for the search. With J_ = {0, 2}, x_ = {−0.5, 0.25}, last = 3 and a row
    // of A holding 4, 7 and 5 in columns 0, 1 and 3, the sum is −2 + 5 = 3.
    for (Index k = A_.begin(i); k < A_.end(i) && A_.column(k) <= last; ++k) {
      const auto found = std::ranges::lower_bound(J_, A_.column(k));
      if (found != J_.end() && *found == A_.column(k)) sum += A_.a[k] * x_[found - J_.begin()];
      if (A_.column(k) == last) sum += A_.a[k];
    }
    return sum;
  }

  // Row i of Ls is made, and is the same in a pair as alone.
  void complete_pair(Index i, double d11, std::initializer_list<PivotRole> roles) {
    // Without a symbolic pattern, the second row reuses the J_ of the first.
    if (symbolic_) timed(pattern_seconds_, [&] { J_ = patterns_.get_row_pat(*symbolic_, i + 1, 1); });
    build_Ls(i + 1, i);
    // Row i + 1 is now the last row of Ls, so its products with rows i and i + 1 of A give the
    // coupling and the second diagonal entry. Only d11 belongs to the row before and has to be
    // passed in.
    Block block{d11, times_last_row(i), times_last_row(i + 1)};
    if (std::abs(block.determinant()) < settings_.pivot_eps) block.regularize(settings_.pivot_eps), ++bad_pairs_;
    const Block inverse = block.inverse(settings_.pivot_eps);
    // The coupling goes into both rows, so Ds holds the whole symmetric block.
    Ds.add(i, inverse.d11), Ds.add(i + 1, inverse.d21), Ds.end_row();
    Ds.add(i, inverse.d21), Ds.add(i + 1, inverse.d22), Ds.end_row();
    roles_.insert(roles_.end(), roles);
    ++pairs_;
  }

  SmatView<double> A_;
  // A reference, so the settings have to outlive the factorization.
  const Settings& settings_;
  Prescription prescribed_;
  RowPatterns patterns_;
  RowSolver solver_;
  SmatPtr symbolic_;
  std::vector<PivotRole> roles_;
  // Not owned, and matched with x_ by position: both have to belong to the row of Ls that was
  // appended last.
  std::span<const Index> J_;
  std::vector<double> x_;
  Index pairs_ = 0, bad_pairs_ = 0, perturbed_ = 0;
  double pattern_seconds_ = 0;
};

// Returns whether every option is in its range.
bool announce(const char* name, const Settings& settings, std::initializer_list<Choice> choices) {
  const auto& [level, drop_tol, size_factor, size_exponent] = settings.pattern;
  log_status("Setting up %s preconditioner (%d, %.2f, %.2f, %.2f)...", name, level, drop_tol, size_factor,
             size_exponent);
  bool valid = level >= 0;
  for (const auto& [subject, names, number] : choices) {
    // Logged before the test, so option_name is also called with numbers outside names. The loop
    // goes on after a bad one, and the log shows every choice.
    log_status("    Using %s %s.", option_name(names, number), subject);
    valid &= number >= 0 && number < std::ssize(names);
  }
  log_status("    Pivot eps.: %.2e.", settings.pivot_eps);
  if (!valid) log_error("%s: an option is out of range.", name);
  return valid;
}

struct FactorizedInverse {
  SmatPtr Ls, Ds;
  Prescription prescribed;
  VecPtr work;

  int build(const precon_t& self, const smat* A, const Settings& settings, std::initializer_list<Choice> choices) {
    // work is cleared along with the factors, because apply takes it as the sign of a complete
    // setup.
    Ls.reset(), Ds.reset(), work.reset();
    if (!announce(self.name, settings, choices) || !accepts_real_only(self, *A)) return 0;
    const Stopwatch watch;
    TESSOLV_REQUIRE(settings.source, A->sym == 0);
    TESSOLV_REQUIRE(settings.source, A->m == A->n);
    log_status(prescribed.block_flags ? "    Using prescribed 2x2 blocks." : "    NOT using prescribed 2x2 blocks!");
    if (!prescribed.fits(A->m)) return 0;

    // The factorization works on A at its unit size 2^m, where its pivot_eps, the drop_tol of its patterns and the
    // tests of its row solver hold. Ls has no units, and Ds takes A's back: 2ᵏ·A gives 2⁻ᵏ times the result, bit for
    // bit.
    const int unit = unit_exponent(*A);
    // The copy is made only if there is something to shift. The factorization reads its matrix
    // through a view, so the copy has to live as long as it does.
    const SmatPtr scaled = unit == 0 ? nullptr : copy_of(*A);
    if (scaled) shift_exponents(values(*scaled), -unit);
    Factorization factorization(scaled ? *scaled : *A, settings, prescribed);
    while (factorization.Ls.rows() < A->m) factorization.step();
    Ls = factorization.Ls.finish();
    Ds = factorization.Ds.finish();
    // With a unit of 3, a pivot of 8 is seen as 1. Its inverse 1 is shifted by −3 to 1/8, which is
    // the inverse at the size of A.
    shift_exponents(values(*Ds), -unit);
    log_debug(settings.source, "Checking Ls...");
    bool factors_ok = is_consistent(*Ls);
    log_debug(settings.source, "Checking Ds...");
    factors_ok &= is_consistent(*Ds);
    factorization.report(Ls->nnz);
    log_status("%s took %f secs.", self.name, watch.seconds());
    // Required only after both checks and the report, so that the log is complete if it fails.
    TESSOLV_REQUIRE(settings.source, factors_ok);
    // A NaN pivot does not compare as small and passes through step, so it is here that it is
    // noticed.
    if (!all_finite(view(*Ls)) || !all_finite(view(*Ds))) return log_error("%s is not finite.", self.name), 0;
    // Made last: when a check above fails, Ls and Ds may be set already, but apply still refuses
    // to run.
    work = make_vec(A->m);
    return 1;
  }

  void apply(vec& x, const vec& b) {
    TESSOLV_REQUIRE(precons_source, work);
    gemv(1, *Ls, b, 0, x);
    // Needs a vector of its own, since x is the input of this product.
    gemv(1, *Ds, x, 0, *work);
    gemv_transposed(1, *Ls, *work, 0, x);
  }
};

struct Xfsai : FactorizedInverse {
  int setup(const precon_t& self, const smat& A) {
    const Settings settings(self, "src/ITEX/corelib/precon_xfsai", self.iparam[2], self.iparam[3], self.iparam[4]);
    return build(self, &A, settings,
                 {{"solution", method_names, settings.method}, {"pattern", pattern_names, settings.kind}});
  }
};

struct Mfsai : FactorizedInverse {
  int setup(const precon_t& self, const smat& A) {
    // Here the method and the pattern kind are fixed. The lists of one name let only 0 pass for
    // iparam[1] and iparam[2], and that 0 stands for the fixed choice, not for an index into the
    // full lists.
    return build(self, &A, {self, "src/ITEX/corelib/precon_mfsai", self.iparam[0], XFSAI_LSQR, XFSAI_MATRIX_EXPONENT},
                 {{"solution", {&method_names[XFSAI_LSQR], 1}, self.iparam[1]},
                  {"pattern", {&pattern_names[XFSAI_MATRIX_EXPONENT], 1}, self.iparam[2]},
                  {"pivots", pivot_mode_names, self.iparam[3]}});
  }
};

template <class Object>
precon_t* create_with(const precon_t& class_template, Prescription prescribed, std::initializer_list<double> dparam,
                      std::initializer_list<int> iparam) {
  return create_slot<Object>(class_template, [&](precon_t& self) {
    // Only the pointers are stored, and nothing here frees them: the flags and the permutation
    // have to stay alive as long as setup may run.
    object_of<Object>(&self).prescribed = prescribed;
    std::ranges::copy(dparam, self.dparam);
    std::ranges::copy(iparam, self.iparam);
  });
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// Lsᵀ·Ds·Ls with a symmetric Ds is its own transpose, so one function serves as apply and
// apply_trans.
const precon_t xfsai_class = {.name = "XFSAI",
                              .apply = precon_xfsai_apply,
                              .apply_trans = precon_xfsai_apply,
                              .create = precon_xfsai_create,
                              .setup = precon_xfsai_setup,
                              .free = precon_xfsai_free};

int precon_xfsai_setup(precon_t* self, smat* A) { return setup_slot<Xfsai>(self, A); }
vec* precon_xfsai_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Xfsai>(x, self, b); }
void precon_xfsai_free(precon_t* self) { free_slot<Xfsai>(self); }

precon_t* precon_xfsai_create() {
  const auto& [level, drop_tol, size_factor, size_exponent] = default_pattern;
  return precon_xfsai_create_param(nullptr, nullptr, level, drop_tol, size_factor, size_exponent, default_pivot_eps,
                                   XFSAI_MATRIX_EXPONENT, XFSAI_LSQR);
}

precon_t* precon_xfsai_create_param(bitvec* block_flags, perm* row_lo, int level, double drop_tol, double size_factor,
                                    double size_exponent, double pivot_eps, int pattern_kind, int solution_method) {
  // Setup reads the level, method and pattern kind from iparam[2] to iparam[4], hence the two
  // leading zeros. The method comes before the kind here, the other way round than in the
  // arguments.
  return create_with<Xfsai>(xfsai_class, {block_flags, row_lo}, {drop_tol, size_factor, size_exponent, pivot_eps},
                            {0, 0, level, solution_method, pattern_kind});
}

const precon_t mfsai_class = {.name = "MFSAI",
                              .apply = precon_mfsai_apply,
                              .apply_trans = precon_mfsai_apply,
                              .create = precon_mfsai_create,
                              .setup = precon_mfsai_setup,
                              .free = precon_mfsai_free};

int precon_mfsai_setup(precon_t* self, smat* A) { return setup_slot<Mfsai>(self, A); }
vec* precon_mfsai_apply(vec* x, precon_t* self, const vec* b) { return apply_slot<Mfsai>(x, self, b); }
void precon_mfsai_free(precon_t* self) { free_slot<Mfsai>(self); }

precon_t* precon_mfsai_create() {
  const auto& [level, drop_tol, size_factor, size_exponent] = default_pattern;
  return precon_mfsai_create_param(level, drop_tol, size_factor, size_exponent, default_pivot_eps, nullptr, nullptr, 0,
                                   0, 0);
}

precon_t* precon_mfsai_create_param(int level, double drop_tol, double size_factor, double size_exponent,
                                    double pivot_eps, bitvec* block_flags, perm* row_lo, int pivot_mode,
                                    int pattern_kind, int solution_method) {
  // After the level, the three integers are in the reverse order of the arguments, as Mfsai::setup
  // reads them.
  return create_with<Mfsai>(mfsai_class, {block_flags, row_lo}, {drop_tol, size_factor, size_exponent, pivot_eps},
                            {level, solution_method, pattern_kind, pivot_mode});
}
