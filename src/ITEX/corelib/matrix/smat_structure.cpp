// Converting between symmetric and general storage, and mending the structure of a sparse matrix.
#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/matrix/utils_sort.hpp"

namespace tessolv::itex {
namespace {

// Rewrites the pattern of a sparse matrix, in place or into a new one: a stored triangle is
// mirrored, a general matrix is cut back to its upper triangle, repeated entries are merged and
// missing diagonal ones added. Most operations first compute the new structure and then apply it,
// either with rearranged, which can carry the values along, or with replace_pattern, which does
// not move them. The sym flag tells the two storage forms apart; conversions in place test it
// first and change it last.
constexpr char source[] = "src/ITEX/corelib/smat_utils";

// Gives A another pattern. Its values stay where they are, and are padded with zeros to one for each entry.
void replace_pattern(smat& A, const Pattern& entries) {
  const Index before = A.nnz, after = entries.ia.back();
  if (after > before) {
    resize_entries(A, after);
    // The bounds count doubles, not entries, so that both parts of a complex value are cleared.
    if (A.a) std::fill(A.a + doubles_in(before, A.is_complex), A.a + doubles_in(after, A.is_complex), 0.0);
  }
  A.nnz = after;
  // ia is not resized, so the new pattern must have as many rows as A.
  std::ranges::copy(entries.ia, A.ia);
  std::ranges::copy(entries.ja, A.ja);
}

// Both triangles of a symmetric matrix. Fills the map, if there is one.
Rearranged mirrored(const smat& A, bool with_values, Index* map) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  // The sources tell which entry of A each new entry comes from. They are needed to move values
  // and to fill the map, and are left out otherwise.
  Rearranged full = full_structure(pattern(A), with_values || map ? Sources::keep : Sources::drop);
  if (map) std::ranges::copy(full.source, map);
  return full;
}

bool lacks_diagonal(const smat& upper, const Rearranged& full) {
  // With a complete diagonal, s entries above it make nnz = m + s, and the mirrored matrix has m +
  // 2s = 2·nnz − m. For m = 3 and s = 2 that is 5 and 7. With one diagonal entry gone, the counts
  // are 4 and 6, but the formula gives 5.
  return full.entries() != 2 * Offset{upper.nnz} - upper.m;
}

// Runs a conversion to general storage between its two debug lines.
template <class Convert>
void log_conversion(Convert convert) {
  log_debug(source, "Converting to full structure ...");
  const Stopwatch watch;
  convert();
  log_debug(source, "Converting to full structure took %f secs.", watch.seconds());
}

// Returns the number of entries added.
Index complete_diagonal(smat& A) {
  const Index missing = missing_diagonals(A);
  const Shape shape = shape_of(A);
  if (missing) replace(A, rearranged(A, with_diagonal(pattern(A), sources_for(shape)), shape));
  return missing;
}

}  // namespace

SmatPtr full_copy(const smat& A, bool with_values, Index* map) {
  SmatPtr copy;
  log_conversion([&] {
    if (!A.sym) {
      copy = with_values ? copy_of(A) : structure_of(A);
      // Nothing moves in a matrix that is already general, so each entry is its own source.
      if (map) set_identity(std::span(map, A.nnz));
      return;
    }
    const Shape shape{.complex = A.is_complex != 0, .valued = with_values && shape_of(A).valued};
    const Rearranged full = mirrored(A, shape.valued, map);
    if (lacks_diagonal(A, full)) log_warning("Matrix has incomplete diagonal!");
    copy = rearranged(A, full, shape);
  });
  return copy;
}

void expand_to_full(smat& A, bool with_values, Index* map) {
  log_conversion([&] {
    if (!A.sym) return;
    // A matrix without values takes the path that changes the pattern alone.
    with_values = with_values && A.a;
    const Rearranged full = mirrored(A, with_values, map);
    if (lacks_diagonal(A, full)) log_debug(source, "Matrix has incomplete diagonal!");
    // shape_of(A) still reports a symmetric matrix here, and `full` refers to the old entries, so
    // A must stay untouched until this line and its flag is cleared after it.
    with_values ? replace(A, rearranged(A, full, shape_of(A))) : replace_pattern(A, full);
    A.sym = 0;
  });
}

void keep_upper_triangle(smat& A) {
  if (A.sym) return log_debug(source, "Matrix is already symmetric.");
  log_debug(source, "Cutting off lower triangular part of matrix...");
  // Lower entries are dropped without being compared with their mirror images, so the result
  // stands for the same matrix only if A was symmetric in its values.
  keep_if(A, [](Index i, Index j, Index) { return j >= i; });
  A.sym = 1;
}

void symmetrize_structure(smat& A) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  log_debug(source, "Symmetrizing structure ...");
  const Stopwatch watch;
  if (A.sym) {
    expand_to_full(A, false);
  } else {
    const Pattern sorted = symmetrized(pattern(A));
    log_debug(source, "sorting took %f secs.", watch.seconds());
    replace_pattern(A, sorted);
  }
  log_debug(source, "Symmetrizing structure took %f secs.", watch.seconds());
}

void merge_repeated_entries(smat& A) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  log_debug(source, "Eliminating double entries ...");
  const Stopwatch watch;
  Index merged = 0, last = none, row_of_last = none;  // `last` is the new position of the last entry kept
  // Rows must be sorted, because a column not greater than the last one kept counts as a repeat.
  // Columns 1 3 3 5 with values 2 4 6 8 become 1 3 5 with 2 10 8.
  keep_if(A, [&](Index i, Index j, Index k) {
    // The row is compared first: at the very first entry `last` is still none and must not be used
    // as an index.
    if (i != row_of_last || j > A.ja[last]) return ++last, row_of_last = i, true;
    if (merged++ == 0) log_warning("Double entry: a(%d,%d) = %e, %e", i, j, A.a[last], A.a[k]);
    A.a[last] += A.a[k];
    return false;
  });
  // Fits the arrays to the count that is left after merging.
  resize_entries(A, A.nnz);
  if (merged) log_warning("Matrix had %d inconsistent multiple entries.  Values were ADDED!", merged);
  log_debug(source, "Eliminating took %f secs.", watch.seconds());
}

void insert_zero_diagonals(smat& A) {
  log_debug(source, "Filling in missing diagonal entries...");
  sort_rows(A);
  if (const Index added = complete_diagonal(A)) log_status("Filled in %d missing diagonal entries.", added);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void smat_to_full_structure(smat* A, int with_values, int* map) {
  or_abort([&] { expand_to_full(*A, with_values, map); });
}

smat* smat_copy_full_structure(const smat* A, int with_values, int* map) {
  return hand_over([&] { return full_copy(*A, with_values, map); });
}

void smat_to_symmetric_structure(smat* A) { keep_upper_triangle(*A); }

void smat_symmetrize_structure(smat* A) {
  or_abort([&] { symmetrize_structure(*A); });
}

smat* smat_sym_trans_pta(const smat* A, int* pos) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, A->sym);
  // The caller's `pos` has room for nnz − m positions, which is enough only with a complete diagonal.
  Index above = 0;
  for_each_stored(*A, [&](Index i, Index j, Index) { above += j > i; });
  // With only the upper triangle stored, this holds exactly when all m diagonal entries are
  // present: nnz = 5 and m = 3 leave two entries above the diagonal.
  require(source, "AT->nnz == AT->ia[AT->m]", above == A->nnz - A->m);
  return hand_over([&] {
    const Rearranged columns = strict_upper_transposed(pattern(*A), pos ? Sources::keep : Sources::drop);
    std::ranges::copy(columns.source, pos);
    return rearranged(*A, columns, {.symmetric = true, .valued = false});
  });
}

void smat_eliminate_double_entries(smat* A) { merge_repeated_entries(*A); }

void smat_insert_zero_diags(smat* A) {
  or_abort([&] { insert_zero_diagonals(*A); });
}

void smat_insert_zero_diags_cpx(smat* A) {
  TESSOLV_REQUIRE("src/ITEX/corelib/smat_cpx", A->is_complex);
  const Index added = or_abort([&] { return complete_diagonal(*A); });
  if (added) log_warning("Filled in %d missing COMPLEX diagonal entries.", added);
}
