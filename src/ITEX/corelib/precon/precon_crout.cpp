// ILUC and ILU0: incomplete LU in Crout order, where step k forms row k of U and column k of L from the finished ones.
// The two differ in the entries that they keep and in what they make of a tiny pivot.
#include <array>

#include "ITEX/corelib/matrix/general_form.hpp"
#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/utils_sort.hpp"
#include "ITEX/corelib/matrix/waiting_lists.hpp"
#include "ITEX/corelib/precon/dropping.hpp"
#include "ITEX/corelib/precon/precon_class.hpp"
#include "ITEX/corelib/precon/record_objects.hpp"
#include "ITEX/corelib/precon/sparse_row.hpp"
#include "tessolv/itex/ilu.h"

namespace tessolv::itex {
namespace {

// Factors a square real matrix as (I + L)·(D + U), with L and U strictly triangular and some
// entries left out. factorize keeps U by rows and L by columns in two Triangle objects that
// advance together: each assembles its new line with multipliers taken from the other, a rule cuts
// both lines and settles the pivot, and the lines are stored for later steps. ILU0 passes a rule
// that keeps the pattern of A, ILUC one that drops by size and clips by count. Both leave their
// factors in CroutFactors, whose apply solves with them.
constexpr char iluc_source[] = "src/ITEX/corelib/precon_iluc";
constexpr char ilu0_source[] = "src/ITEX/corelib/precon_ilu0";

// A row of U or a column of L, without the pivot.
struct Line {
  std::vector<Index> indices;
  std::vector<double> values;
  // Valid until the line is sorted or cut. It relies on w listing its columns in the order in
  // which they were first touched, with the entries of A put in before the updates.
  Index original = 0;  // so many at the front lie on the pattern of A

  Index size() const { return static_cast<Index>(indices.size()); }
  void resize(Index count) { indices.resize(count), values.resize(count); }
};

// The finished rows of U, or columns of L. Each waits under the index of its first entry that is still to be used.
class Triangle {
 public:
  // Keeps a reference, so the split matrix must outlive the triangle.
  explicit Triangle(const smat& original)
      : original_(original), lines_({original.m, original.m}, original.nnz), next_(original.m), waiting_(original.m) {}

  // w := line k of A − Σ other(i, k)·(what is left of line i). The other triangle then moves beyond k.
  void assemble(Index k, Triangle& other, SparseRow& w) {
    for (Index p = original_.ia[k]; p < original_.ia[k + 1]; ++p) w[original_.ja[p]] += original_.a[p];
    const smat &own = lines_.matrix(), &others = other.lines_.matrix();
    // The lines waiting in `other` under k are those with an entry at index k, and that entry is
    // the multiplier. Lines without one contribute nothing and are not visited.
    other.waiting_.for_each_under(k, [&](Index i) {
      const double factor = others.a[other.next_[i]];
      for (Index p = next_[i]; p < own.ia[i + 1]; ++p) w[own.ja[p]] -= factor * own.a[p];
      // Indices in a line ascend, so the line now waits under an index beyond k or, if it is used
      // up, nowhere.
      other.wait(i, other.next_[i] + 1);
    });
  }

  // Moves all of w but its entry k into `line`.
  void extract(Index k, SparseRow& w, Line& line) const {
    line.resize(0);
    line.original = pattern(original_).length(k);
    for (const Index j : w.columns()) {
      // The pivot is left out because it is kept in D.
      if (j != k) line.indices.push_back(j), line.values.push_back(w.value(j));
    }
    w.clear();
  }

  void store(Index k, Line& line, double divisor) {
    // Sorting makes the first unused entry the one with the smallest index, which the waiting
    // lists depend on. It has to come after the rule's cut, since NoFill selects by position.
    sort_row(std::span(line.indices), line.values.data());
    const Index start = lines_.entries();
    for (Index p = 0; p < line.size(); ++p) lines_.add(line.indices[p], line.values[p] / divisor);
    lines_.end_row();
    // Must follow end_row, because wait reads the end of line k. An empty line starts at its own
    // end and is never queued.
    wait(k, start);
  }

  SmatPtr finish() { return lines_.finish_quietly(); }

 private:
  void wait(Index i, Index position) {
    const smat& own = lines_.matrix();
    next_[i] = position;
    if (position < own.ia[i + 1]) waiting_.enqueue(i, own.ja[position]);
  }

  const smat& original_;
  SmatBuilder<double> lines_;
  std::vector<Index> next_;
  WaitingLists waiting_;
};

// rule.select(row, column, d) cuts both lines down, and rule.pivot(k, d) gives the pivot to use for d.
template <class Rule>
void factorize(const smat& A, Rule& rule, ldu& factors) {
  // For [4 2; 2 5], step 0 gives d = 4, the U entry 2 and the L entry 2 / 4 = 0.5. Step 1 gives d
  // = 5 − 0.5·2 = 4.
  const LduPtr original = split_triangles(A, false);
  Triangle L(*original->L), U(*original->U);
  SparseRow w(A.m);
  Line row, column;
  for (Index k = 0; k < A.m; ++k) {
    // A reference into D: the diagonal of A is overwritten by the pivots as the steps go on.
    double& d = original->D->v[k];
    // The diagonal goes in first, so that the updates of row k also turn it into the pivot.
    w[k] = d;
    // U before L: this call uses the entries of L at index k and then moves L past them, so that
    // L.assemble starts beyond the diagonal. In turn that call moves U past k, and both are ready
    // for step k + 1.
    U.assemble(k, L, w);
    d = w.value(k);
    U.extract(k, w, row);
    L.assemble(k, U, w);
    L.extract(k, w, column);
    // The rule sees the pivot as computed; a raised one is used only for D and for dividing the
    // column of L.
    rule.select(row, column, d);
    d = rule.pivot(k, d);
    U.store(k, row, 1);
    L.store(k, column, d);
  }
  // Both results have owners before either is released, so an exception in the second finish does
  // not leak the first.
  SmatPtr lower = L.finish(), upper = U.finish();
  // D changes owner, and the null left behind keeps `original` from freeing it.
  factors = {lower.release(), upper.release(), std::exchange(original->D, nullptr)};
}

// A pivot below 1e-20 at the unit size of A becomes the unit size itself.
class NoFill {
 public:
  explicit NoFill(int unit_exponent) : unit_(std::ldexp(1.0, unit_exponent)) {}

  static void select(Line& row, Line& column, double) { row.resize(row.original), column.resize(column.original); }
  // The sign is not kept. With unit exponent 3, a pivot of −1e-20 lies below 8e-20 in magnitude
  // and becomes +8.
  double pivot(Index, double d) const { return std::abs(d) < tiny_pivot * unit_ ? unit_ : d; }

 private:
  static constexpr double tiny_pivot = 1e-20;
  double unit_;
};

// pivot_floor is taken at the unit size 2^unit_exponent of A.
class Threshold {
 public:
  // A floor of 1e-8 with unit exponent 10 becomes 1.024e-5, so scaling A by a power of two scales
  // the floor with it. The limit is the largest number of entries kept in a line.
  Threshold(const precon_t& self, int unit_exponent, Offset limit)
      : drop_tol_(self.dparam[0]),
        pivot_floor_(std::ldexp(self.dparam[2], unit_exponent)),
        style_(without_inverse_dropping(self.iparam[0])),
        limit_(limit) {}

  void select(Line& row, Line& column, double d) {
    // What is recorded is the reference magnitude returned by cut, and for L it is taken before
    // the division by the pivot.
    largest_in_u_ = std::max(largest_in_u_, cut(row, d));
    largest_in_l_ = std::max(largest_in_l_, cut(column, d));
  }

  double pivot(Index k, double d) {
    // The count rises only when the first test holds, and k is noted while the count is still 0.
    if (std::abs(d) < pivot_floor_ && perturbed_++ == 0) first_perturbed_ = k;
    return floored(d, pivot_floor_);
  }

  void report(Index l_entries) const {
    const Offset unclipped = l_entries + clipped_;
    log_status("Max norm L:                  %8.2e", largest_in_l_);
    log_status("Max norm U:                  %8.2e", largest_in_u_);
    log_separator();
    log_status("Perturbed entries:           %8d  (first: %d)", perturbed_, first_perturbed_);
    log_separator();
    log_status("Number of dropped entries:   %8d / %8d (%6.2f%%)", 0, l_entries, 0.0);  // they are not counted
    log_separator();
    // The counters may exceed an int, which %8d expects, hence saturated.
    log_status("Number of clipped entries:   %8d / %8d (%6.2f%%)", saturated(clipped_), saturated(unclipped),
               percent_or_zero(clipped_, unclipped));
    log_separator();
    log_status("Number of clipped rows:      %8d", saturated(clipped_lines_));
  }

 private:
  // Drops and clips. Returns the magnitude to which the tolerance was related.
  double cut(Line& line, double d) {
    const double reference = drop_reference(style_, std::abs(d), max_magnitude(line.values));
    Index kept = 0;
    for (Index p = 0; p < line.size(); ++p) {
      // Written as a negation so that NaN is dropped too, as are zeros when the reference is 0.
      // With a tolerance of 0.005 and a reference of 4, an entry must exceed 0.02 in magnitude to
      // stay.
      if (!(std::abs(line.values[p]) > drop_tol_ * reference)) continue;
      line.indices[kept] = line.indices[p];
      line.values[kept++] = line.values[p];
    }
    line.resize(kept);
    // Clipping acts on what survived dropping: 14 survivors with a limit of 10 add 4 to clipped_
    // and 1 to clipped_lines_.
    if (kept > limit_) {
      select_largest(std::span(line.indices), line.values.data(), static_cast<Index>(limit_));
      line.resize(static_cast<Index>(limit_));
      clipped_ += kept - limit_;
      ++clipped_lines_;
    }
    return reference;
  }

  double drop_tol_, pivot_floor_;
  int style_;
  Offset limit_;
  double largest_in_l_ = 0, largest_in_u_ = 0;
  Index perturbed_ = 0, first_perturbed_ = none;
  Offset clipped_ = 0, clipped_lines_ = 0;
};

// The object is itself the ldu record, so factorize can fill it and the solver can take `this`.
struct CroutFactors : LduObject {
  bool start(const precon_t& self, const smat& A) {
    TESSOLV_REQUIRE(iluc_source, A.m == A.n);
    // Old factors are discarded before the matrix is examined, so a complex matrix also costs the
    // object its earlier set-up.
    discard();
    return accepts_real_only(self, A);
  }

  void apply(vec& x, const vec& b) const {
    TESSOLV_REQUIRE(iluc_source, L != NULL);
    ldu_fw_bw_solve_ldu(this, &x, &b);
  }
};

struct Iluc : CroutFactors {
  int setup(precon_t& self, const smat& stored) {
    if (!start(self, stored)) return 0;
    if (stored.sym) log_warning("ILUC needs full matrix structure!");
    log_status("Setting up ILUC (%s dropping, %.2e, %.1f, %.1e) ...", drop_style_name(self.iparam[0]), self.dparam[0],
               self.dparam[1], self.dparam[2]);
    const Stopwatch watch;
    // Unlike a complex matrix, an unknown strategy is not answered with 0 but goes to abort_with.
    if (self.iparam[1] != ITEX_FILL_MAX_AVERAGE) abort_with("Max fill strategy %d unknown.", self.iparam[1]);
    const GeneralForm A(stored);
    Threshold rule(self, unit_exponent(stored), average_fill_limit(*A, self.dparam[1], iluc_source));
    factorize(*A, rule, *this);
    // Counts both triangles and the diagonal, summed as Offset and saturated to fit the int slot.
    const Offset entries = Offset{L->nnz} + U->nnz + A->m;
    self.iparam[factor_entries_slot] = saturated(entries);

    log_status("[ILUC finished.  L: %d,  U: %d,  mat: %d  (%6.2f%%).]", L->nnz, U->nnz, A->nnz,
               percent(entries, A->nnz));
    log_separator();
    log_status("ILUC took %f secs.", watch.seconds());
    log_separator();
    rule.report(L->nnz);
    // With a pivot_floor of 0, an exactly zero pivot is not below the floor and stays zero. The
    // column of L was then divided by it, so the set-up is refused here.
    if (std::ranges::find(values(*D), 0.0) == values(*D).end()) return 1;
    return log_error("ILUC: a pivot is zero, and pivot_floor does not raise it."), 0;
  }
};

struct Ilu0 : CroutFactors {
  int setup(precon_t& self, const smat& A) {
    if (!start(self, A)) return 0;
    log_debug(ilu0_source, "Setting up ILU(0)...");
    log_status("Setting up ILU(0)...");
    const Stopwatch watch;
    // The rule needs nothing from self: ILU0 has no parameters, and L and U get no entries outside
    // the pattern of A.
    NoFill rule(unit_exponent(A));
    factorize(A, rule, *this);
    log_status("ILU(0) took %f secs.", watch.seconds());
    smat_print(&A);
    ldu_print(this);
    return 1;
  }
};

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

// dparam holds drop tolerance, fill ratio and pivot floor; iparam holds drop style and fill
// strategy.
const precon_t iluc_class = {.name = "ILUC",
                             .apply = precon_iluc,
                             .create = precon_iluc_create,
                             .setup = precon_iluc_setup,
                             .free = precon_iluc_free,
                             .dparam = {0.005, 10, 1e-8},
                             .iparam = {ITEX_DROP_DIAG, ITEX_FILL_MAX_AVERAGE}};

precon_t* precon_iluc_create() { return create_slot<Iluc>(iluc_class); }
int precon_iluc_setup(precon_t* self, smat* A) { return setup_slot<Iluc>(self, A); }
vec* precon_iluc(vec* x, precon_t* self, const vec* b) { return apply_slot<Iluc>(x, self, b); }
void precon_iluc_free(precon_t* self) { free_slot<Iluc>(self); }

precon_t* precon_iluc_create_param(int drop_style, double drop_tol, double fill_ratio, int max_fill_strat,
                                   double pivot_floor) {
  return create_slot<Iluc>(iluc_class, [&](precon_t& self) {
    // The order in both arrays must match the slots that Threshold and Iluc::setup read. Values
    // are not checked here; the fill strategy is tested in set-up.
    std::ranges::copy(std::array{drop_tol, fill_ratio, pivot_floor}, self.dparam);
    std::ranges::copy(std::array{drop_style, max_fill_strat}, self.iparam);
  });
}

const precon_t ilu0_class = {.name = "ILU0",
                             .apply = precon_ilu0,
                             .create = precon_ilu0_create,
                             .setup = precon_ilu0_setup,
                             .free = precon_ilu0_free};

precon_t* precon_ilu0_create() { return create_slot<Ilu0>(ilu0_class); }
int precon_ilu0_setup(precon_t* self, smat* A) { return setup_slot<Ilu0>(self, A); }
vec* precon_ilu0(vec* x, precon_t* self, const vec* b) { return apply_slot<Ilu0>(x, self, b); }
void precon_ilu0_free(precon_t* self) { free_slot<Ilu0>(self); }
