// The exported routines that make, check, scale and save an AUXLTSLV_smat.
#include <cmath>
#include <cstdio>
#include <functional>

#include "analysis/support/faces.hpp"
#include "sparse/row_sort.hpp"
#include "sparse/structure.hpp"

using namespace tessolv;
using namespace tessolv::support;

namespace {

constexpr Contract require{"src/smat"};

// Makes a matrix without room for entries: ia holds m + 1 zeros, so every row is empty, while ja
// and a stay null. The owning pointer frees the partly built record if a later allocation fails.
MatrixPtr new_matrix(unsigned m, unsigned n, unsigned nnz, int sym) {
  MatrixPtr matrix = new_record<AUXLTSLV_smat, FreeMatrix>({m, n, nnz, sym});
  matrix->ia = new_zeroed_array<Index>(std::size_t{m} + 1).release();
  return matrix;
}

MatrixPtr new_matrix_with_room(unsigned m, unsigned n, unsigned nnz, int sym, bool with_values) {
  MatrixPtr matrix = new_matrix(m, n, nnz, sym);
  resize_array(matrix->ja, nnz);
  // Without values the array stays null, which is how other routines tell a pattern from a matrix
  // with numbers.
  if (with_values) resize_array(matrix->a, nnz);
  return matrix;
}

// By nnz rather than by ia, so that a matrix that counts from 1, or is still being filled, is copied whole.
MatrixPtr copy_matrix(const AUXLTSLV_smat& source, bool with_values) {
  MatrixPtr copy = new_matrix_with_room(source.m, source.n, source.nnz, source.sym, with_values);
  // The addition is done in size_t so that it cannot wrap around in unsigned.
  std::copy_n(source.ia, std::size_t{source.m} + 1, copy->ia);
  std::copy_n(source.ja, source.nnz, copy->ja);
  if (with_values) std::copy_n(source.a, source.nnz, copy->a);
  return copy;
}

void shift_indices(AUXLTSLV_smat& matrix, int step) {
  for (int& start : std::span(matrix.ia, std::size_t{matrix.m} + 1)) start += step;
  for (int& column : std::span(matrix.ja, matrix.nnz)) column += step;
}

template <class Test>
bool every_row(const AUXLTSLV_smat& matrix, Test&& test) {
  for (Index i = 0; i < static_cast<Index>(matrix.m); ++i) {
    // Starts that run backwards would give a negative length, so the length is cut off at 0. The
    // walk stops at the first row that fails the test.
    if (!test(i, std::span(matrix.ja + matrix.ia[i], std::max(matrix.ia[i + 1] - matrix.ia[i], 0)))) return false;
  }
  return true;
}

}  // namespace

MatrixPtr tessolv::support::copy_of(CsrView<double> matrix, int sym) {
  const auto size = [](Index count) { return static_cast<unsigned>(count); };
  // The casts only make the view fit a temporary record, which copy_matrix takes as const and
  // reads from. The last argument is the value pointer used as a flag: null copies the pattern
  // alone.
  return copy_matrix({size(matrix.rows), size(matrix.columns), size(matrix.entries()), sym, const_cast<int*>(matrix.ia),
                      const_cast<int*>(matrix.ja), const_cast<double*>(matrix.a)},
                     matrix.a);
}

AUXLTSLV_smat* AUXLTSLV_smat_new(unsigned m, unsigned n, int sym) {
  return made([&] { return new_matrix(m, n, 0, sym); });
}

AUXLTSLV_smat* AUXLTSLV_smat_new_nnz_struct(unsigned m, unsigned n, unsigned nnz, int sym) {
  return made([&] { return new_matrix_with_room(m, n, nnz, sym, false); });
}

AUXLTSLV_smat* AUXLTSLV_smat_new_nnz(unsigned m, unsigned n, unsigned nnz, int sym) {
  return made([&] { return new_matrix_with_room(m, n, nnz, sym, true); });
}

AUXLTSLV_smat* AUXLTSLV_smat_new_from(unsigned m, unsigned n, int* ia, int* ja, double* a, int sym, int base_index) {
  require(base_index == 0 || base_index == 1, "base_index == 0 || base_index == 1");
  // The entry count comes from the last start: ia = 1 3 4 with base 1 gives 3.
  const auto nnz = static_cast<unsigned>(ia[m] - base_index);
  // The record takes over the three arrays without copying. AUXLTSLV_smat_free later passes them
  // to std::free, so they must come from the malloc family.
  AUXLTSLV_smat* const matrix = made([&] { return new_record<AUXLTSLV_smat, Free>({m, n, nnz, sym, ia, ja, a}); });
  // Shifts the caller's own arrays in place, so they count from 0 afterwards.
  if (matrix && base_index == 1) AUXLTSLV_smat_to_c_indexing(matrix);
  return matrix;
}

AUXLTSLV_smat* AUXLTSLV_smat_copy_structure(const AUXLTSLV_smat* A) {
  return made([&] { return copy_matrix(*A, false); });
}

AUXLTSLV_smat* AUXLTSLV_smat_copy(const AUXLTSLV_smat* A) {
  return made([&] { return copy_matrix(*A, A->a); });
}

void AUXLTSLV_smat_realloc(AUXLTSLV_smat* A, unsigned nnz) {
  or_abort([&] {
    // Only the entry arrays change size, and a pattern gains a value array. ia is left alone, so
    // after shrinking or growing the caller has to bring the row starts into line with nnz.
    resize_array(A->a, nnz);
    resize_array(A->ja, nnz);
  });
  A->nnz = nnz;
}

void AUXLTSLV_smat_free(AUXLTSLV_smat* A) {
  // Null is accepted but reported on standard output. The frees below need no tests of their own,
  // since std::free ignores null.
  if (!A) return void(std::puts("Trying to free NULL matrix."));
  std::free(A->ia);
  std::free(A->ja);
  std::free(A->a);
  std::free(A);
}

void AUXLTSLV_smat_to_fortran_indexing(AUXLTSLV_smat* mat) {
  // Catches a matrix that already counts from 1, which would otherwise be shifted twice.
  require(mat->ia[0] == 0, "mat->ia[0] == 0");
  shift_indices(*mat, 1);
  // Compares after the shift: with 3 entries, ia[m] has gone from 3 to 4. A mismatch is therefore
  // reported with the indices already changed.
  require(static_cast<int>(mat->nnz) == mat->ia[mat->m] - 1, "(int) mat->nnz == mat->ia[mat->m]-1");
}

void AUXLTSLV_smat_to_c_indexing(AUXLTSLV_smat* mat) {
  require(mat->ia[0] == 1, "mat->ia[0] == 1");
  shift_indices(*mat, -1);
  require(static_cast<int>(mat->nnz) == mat->ia[mat->m], "(int) mat->nnz == mat->ia[mat->m]");
}

int AUXLTSLV_smat_check_ia(const AUXLTSLV_smat* A) {
  const std::span starts(A->ia, std::size_t{A->m} + 1);
  // Starts must rise strictly, so an empty row is rejected: 0 2 2 5 fails. The span has at least
  // one element even for m = 0.
  return starts.front() == 0 && starts.back() == static_cast<int>(A->nnz) &&
         std::ranges::adjacent_find(starts, std::greater_equal{}) == starts.end();
}

int AUXLTSLV_smat_check_ja(const AUXLTSLV_smat* A) {
  return every_row(*A, [&](Index, std::span<Index> row) {
    // Strict order also rules out repeated columns. Taking the column as unsigned turns -1 into a
    // huge value, so one comparison rejects both ends of the range.
    return std::ranges::adjacent_find(row, std::greater_equal{}) == row.end() &&
           std::ranges::all_of(row, [&](unsigned column) { return column < A->n; });
  });
}

int AUXLTSLV_smat_check_diagonal(const AUXLTSLV_smat* A) {
  // Searches the whole row, so the columns need not be sorted; an empty row fails.
  return every_row(*A, [](Index i, std::span<Index> row) { return std::ranges::find(row, i) != row.end(); });
}

int AUXLTSLV_smat_check_symmetry(const AUXLTSLV_smat* A) {
  // An unsymmetric matrix passes untested. A symmetric one must store its upper triangle only.
  // Empty rows are let through first because ranges::min has no result for them.
  return !A->sym ||
         every_row(*A, [](Index i, std::span<Index> row) { return row.empty() || std::ranges::min(row) >= i; });
}

// The rows are read only once their starts have proved sound.
int AUXLTSLV_smat_is_consistent(const AUXLTSLV_smat* A) {
  return AUXLTSLV_smat_check_ia(A) && AUXLTSLV_smat_check_ja(A) && AUXLTSLV_smat_check_symmetry(A) &&
         AUXLTSLV_smat_check_diagonal(A);
}

void AUXLTSLV_sort_row(AUXLTSLV_smat* A, int i, int with_values) {
  or_abort(
      [&] { sort_row({A->ja + A->ia[i], A->ja + A->ia[i + 1]}, with_values && A->a ? A->a + A->ia[i] : nullptr); });
}

void AUXLTSLV_smat_get_diag(const AUXLTSLV_smat* A, double* d) {
  const CsrView<double> a = view_of(*A);
  for (Index i = 0; i < a.rows; ++i) {
    // A row without a diagonal entry leaves d[i] as it was, so the caller should set d beforehand.
    if (const Index k = find_entry(a, i, i); k != none) d[i] = a.a[k];
  }
}

void AUXLTSLV_smat_scale(AUXLTSLV_smat* A, const double* r, const double* c) {
  for_each_entry(view_of(*A), [&](Index i, Index j, Index k) { A->a[k] *= r[i] * c[j]; });
}

void AUXLTSLV_smat_scale_exp(AUXLTSLV_smat* A, const double* r, const double* c) {
  // r and c are logarithms here, so adding them before one exp multiplies both factors; zeros
  // leave the entry unchanged.
  for_each_entry(view_of(*A), [&](Index i, Index j, Index k) { A->a[k] *= std::exp(r[i] + c[j]); });
}

double AUXLTSLV_vec_inf_norm(const double* v, int len) {
  double norm = 0;
  // An empty vector gives 0. A NaN compares false and leaves the running maximum as it is, so it
  // does not show in the result.
  for (int k = 0; k < len; ++k) norm = std::max(norm, std::abs(v[k]));
  return norm;
}

int AUXLTSLV_smat_save_iajaa(const char* path, int n, const int* ia, const int* ja, const double* a) {
  std::FILE* const file = std::fopen(path, "w");
  if (!file) return EOF;
  // Expects starts that count from 1: for n = 2 and ia = 1 3 4, three entries are written.
  const int nnz = ia[n] - 1;
  std::fprintf(file, "%d\n%d\n", n, nnz);
  for (int i = 0; i <= n; ++i) std::fprintf(file, "%d\n", ia[i]);
  for (int k = 0; k < nnz; ++k) std::fprintf(file, "%d\n", ja[k]);
  // Sixteen digits after the point make 17 significant ones, enough to read back the same double.
  // A pattern is saved with ones as its values.
  for (int k = 0; k < nnz; ++k) std::fprintf(file, "%24.16e\n", a ? a[k] : 1.0);
  // The error flag has to be read before fclose ends the stream. fclose is still called in either
  // case, and its result catches a failure in the last flush.
  const bool written = !std::ferror(file);
  return std::fclose(file) == 0 && written ? 0 : EOF;
}
