/*
 * Checks a call step by step and throws a Refusal, with a code and a finished line, at the first
 * thing wrong. The order is arguments, null arrays, pattern, permutation, and it matters: later
 * checks index arrays by sizes, pointers and columns that earlier ones have tested.
 * check_input_fc_ runs the whole chain, while check_arrays_before_analysis reports nothing but
 * null arrays. missing_array is the form that names an array without throwing.
 */
#include "control/input_check.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "control/settings.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

// Codes that several checks share. check_arrays_before_analysis also uses null_array to tell a
// null array from other refusals.
constexpr int bad_pattern = 12, bad_permutation = 13, null_array = 14;

[[noreturn]] void refuse_null(const char* name) { throw Refusal(null_array, "*** Input check: %s is null", name); }

void check_factor_number(const Call& call, const Problem& stored) {
  const int ido = call.phase.ido;
  // The limit may shrink but not grow while a problem is stored: with 2 stored, 3 is refused and 1
  // passes. A stored 0 means that there is nothing to compare with.
  if (stored.max_fac_store > 0 && call.max_fac_store > stored.max_fac_store)
    throw Refusal(2, "*** Input check: max_fac_store_new %d _old %d are incompatible", call.max_fac_store,
                  stored.max_fac_store);
  if (call.matrix_number > call.max_fac_store || call.max_fac_store < 1)
    throw Refusal(3, "*** Input check: max_fac_store_in %d matrix_number_in %d", call.max_fac_store,
                  call.matrix_number);
  // A number below 1 passes where no factor is involved: with 0, ido 11 is accepted, but 12 and 33
  // are refused.
  if (call.matrix_number < 1 && (ido > 21 || call.phase.factorizes()))
    throw Refusal(4, "*** Input check: matrix_number_new %d ido %d are incompatible", call.matrix_number, ido);
}

void check_type_and_size(const InputMatrix& matrix, const Problem& stored) {
  const int type = number(matrix.type);
  const Index n = matrix.n();
  const bool is_stored = stored.n > 0;
  if (!is_known(matrix.type)) throw Refusal(15, "*** Input check: matrix_type_new %d (out of bounds)", type);
  // Only the absolute value has to agree, so a stored type 2 accepts −2.
  if (is_stored && std::abs(type) != std::abs(number(stored.type)))
    throw Refusal(5, "*** Input check: matrix_type_new %d _old %d are incompatible", type, number(stored.type));
  if (is_stored && n != stored.n)
    throw Refusal(6, "*** Input check: neqns_new %d _old %d are incompatible", n, stored.n);
  if (n < 1) throw Refusal(7, "*** Input check: neqns_new %d", n);

  // Must come before the read of ia[n] below.
  if (!matrix.pattern.ia) refuse_null("ia");
  const Index last_start = matrix.pattern.ia[n];
  // There must be at least n entries: for n = 3 and base 1, ia[3] must be 4 or more. The
  // difference is taken as an Offset so that it cannot overflow an Index. Against a stored problem
  // the last row start must be the same.
  if (Offset{last_start} - matrix.pattern.base < n || (is_stored && last_start != stored.last_start))
    throw Refusal(8, "*** Input check: ia(neqns+1)_new %d _old %d are incompatible", last_start, stored.last_start);
}

// Equal neighbours pass, so a row may be empty here. Starts that begin at the base and never fall
// keep the positions that check_row visits between 0 and the last row start.
void check_row_starts(const PatternView& pattern) {
  if (pattern.ia[0] != pattern.base)
    throw Refusal(bad_pattern, "*** Input check: row 1 starts at %d, not at %d", pattern.ia[0], pattern.base);
  for (Index i = 0; i < pattern.rows; ++i)
    if (pattern.ia[i + 1] < pattern.ia[i])
      throw Refusal(bad_pattern, "*** Input check: row %d ends before it starts", i + 1);
}

// last_row[j] is the latest row that held column j.
void check_row(const InputMatrix& matrix, Index i, std::vector<Index>& last_row) {
  const PatternView pattern = matrix.pattern;
  const bool triangle = stores_triangle(matrix.type);
  for (Index k = pattern.begin(i); k < pattern.end(i); ++k) {
    // Must precede the use of last_row, which the column indexes.
    if (pattern.ja[k] < pattern.base || pattern.column(k) >= pattern.columns)
      throw Refusal(bad_pattern, "*** Input check: row %d has column %d (out of bounds)", i + 1, pattern.ja[k]);
    const Index j = pattern.column(k);
    // Because each row writes its own number, the list needs no reset between rows. If row 4 holds
    // column 2 twice, the second visit finds last_row[2] equal to 4.
    if (last_row[j] == i) throw Refusal(bad_pattern, "*** Input check: row %d has column %d twice", i + 1, j + 1);
    if (triangle && j < i)
      throw Refusal(bad_pattern, "*** Input check: row %d has column %d below the diagonal", i + 1, j + 1);
    last_row[j] = i;
  }
  // After the loop last_row[i] equals i exactly if the row held its diagonal entry. A row that
  // passes is not empty, so the next test can read its first entry. The other columns may come in
  // any order.
  if (!is_unsymmetric(matrix.type) && last_row[i] != i)
    throw Refusal(bad_pattern, "*** Input check: row %d has no diagonal entry", i + 1);
  if (triangle && pattern.column(pattern.begin(i)) != i)
    throw Refusal(bad_pattern, "*** Input check: row %d does not start with its diagonal entry", i + 1);
}

// Whatever column i holds must be found in row i.
void check_symmetry(const PatternView& pattern) {
  // Row i of `columns` lists the rows that hold column i. An entry at (0, 2) puts 0 into row 2 of
  // it, so row 2 must hold column 0, or the message says that row 3 lacks column 1. Columns must
  // already be known to be in range.
  const Rearranged columns = transposed(pattern, Sources::drop);
  std::vector<Index> last_row(pattern.rows, none);
  for (Index i = 0; i < pattern.rows; ++i) {
    for (Index k = pattern.begin(i); k < pattern.end(i); ++k) last_row[pattern.column(k)] = i;
    for (const Index j : columns.row(i))
      if (last_row[j] != i)
        throw Refusal(bad_pattern, "*** Input check: row %d lacks column %d (pattern not symmetric)", i + 1, j + 1);
  }
}

void check_permutation(const Index* perm, Index n) {
  std::vector<bool> seen(n);
  for (Index i = 0; i < n; ++i) {
    // The range test comes first because the value indexes `seen`. With n values in 1 to n and
    // none twice, every number occurs: 2, 2, 1 fails at perm(2).
    if (perm[i] < 1 || perm[i] > n || seen[perm[i] - 1])
      throw Refusal(bad_permutation, "*** Input check: perm(%d) %d (not a permutation)", i + 1, perm[i]);
    seen[perm[i] - 1] = true;
  }
}

}  // namespace

// vsnprintf cuts a text that is too long and still ends it with a null, so `line` can be printed
// as a string.
Refusal::Refusal(int code, const char* format, ...) : Failure(Error::input, code) {
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(line.data(), line.size(), format, values);
  va_end(values);
}

// Reads scalars, iparam and ia[n], but none of the other arrays. A phase inside the bounds that
// names no valid stages, such as 21, is refused last, so any other bad argument is reported before
// it.
void check_arguments(const Call& call, const Problem& stored) {
  const int ido = call.phase.ido;
  if (ido < Phase::release_all || ido > 33) throw Refusal(1, "*** Input check: ido_new %d (out of bounds)", ido);
  check_factor_number(call, stored);
  check_type_and_size(call.matrix, stored);
  if (call.lacks_right_hand_sides())
    throw Refusal(9, "*** Input check: nb_new  %d  ido %d are incompatible", call.nb, ido);
  if (const int in_b = call.iparam[Param::solution_in_b]; in_b != 0 && in_b != 1)
    throw Refusal(10, "*** Input check: iparam(6) %d (out of bounds)", in_b);
  const int ordering = call.iparam[Param::ordering];
  if (call.iparam[Param::panel_width] == 0 && (ordering < 0 || ordering > 2))
    throw Refusal(11, "*** Input check: preprocessing %d (out of bounds)", ordering);
  if (!call.phase.runs_stages()) throw Refusal(20, "*** wrong controlstep parameter ido %d", ido);
}

// Gives the first null array that the call needs, or nullptr. The caller chooses ja, a and perm
// through `read`, whereas b and x follow from the phase and may be null when nb is 0.
const char* missing_array(const Call& call, ArraysRead read) {
  const PatternView& pattern = call.matrix.pattern;
  if (!pattern.ia) return "ia";
  // A matrix without entries has neither columns nor values to read.
  const bool has_entries = pattern.entries() > 0, solves = call.phase.solves() && call.nb > 0;
  if (read.ja && has_entries && !pattern.ja) return "ja";
  if (read.a && has_entries && !call.matrix.values) return "a";
  if (read.perm && !call.perm) return "perm";
  if (solves && !call.b) return "b";
  if (solves && !call.x) return "x";
  return nullptr;
}

void check_arrays(const Call& call, ArraysRead read) {
  if (const char* name = missing_array(call, read)) refuse_null(name);
}

namespace {

// Without iparam(1) an analysis takes the defaults, which match an unsymmetric matrix and take no permutation; so this
// holds before they are set as well as after. A solve without a factorization reads A only when it needs it, and says
// so then.
ArraysRead arrays_read(const Call& call) {
  const bool analyses = call.phase.analyses(), factorizes = call.phase.factorizes();
  const bool given = call.iparam[Param::use_given] != 0;
  const bool matches = given ? matching_mode(call) > 0 : is_unsymmetric(call.matrix.type);
  // An analysis alone reads the values only for matching, so without it `a` may be null in phase
  // 11. Any nonzero permutation entry needs perm: a positive one reads it, a negative one writes
  // it.
  return {.ja = analyses || factorizes,
          .a = factorizes || (analyses && matches),
          .perm = analyses && given && call.iparam[Param::permutation] != 0};
}

}  // namespace

void check_arrays_before_analysis(const Call& call) {
  try {
    // The empty Problem stands for nothing stored, which leaves out the comparisons with an
    // earlier call.
    check_arguments(call, Problem{});
  } catch (const Refusal& refusal) {
    // A null ia is found by check_arguments itself and must get out like the other null arrays.
    if (refusal.code == null_array) throw;
    return;  // refused in its turn, as if the arrays were there
  }
  check_arrays(call, arrays_read(call));
}

// The row starts must hold before the rows are walked, and the columns must be in range before
// check_symmetry transposes the pattern.
void check_pattern(const InputMatrix& matrix) {
  check_row_starts(matrix.pattern);
  std::vector<Index> last_row(matrix.n(), none);
  for (Index i = 0; i < matrix.n(); ++i) check_row(matrix, i, last_row);
  if (is_structural(matrix.type)) check_symmetry(matrix.pattern);
}

void check_input_fc_(const Call& call, const Problem& stored) {
  // An analysis begins a new problem, so phases 11 to 13 may change size and type. Phases 22 to 33
  // must fit what is stored.
  check_arguments(call, call.phase.first() == 1 ? Problem{} : stored);
  check_arrays(call, arrays_read(call));
  // Later phases stop here: for them the pattern is compared only by its size and last row start.
  if (!call.phase.analyses()) return;
  check_pattern(call.matrix);
  if (call.iparam[Param::permutation] > 0) check_permutation(call.perm, call.matrix.n());
}

}  // namespace tessolv
