// Looking at a sparse matrix: single entries, listings, and the residual report.
#include <cfloat>
#include <cstdio>

#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/smat_algebra.hpp"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/smat";
// Marks an entry that is absent from the pattern, so that it can be told from a stored zero.
// DBL_MIN is the smallest positive normal double, not a negative number.
constexpr Complex not_stored(DBL_MIN, DBL_MIN);

Complex entry_or(const smat& A, Index i, Index j, Complex fallback) {
  // Symmetric storage is searched in its upper triangle, so a request for (3, 1) looks up (1, 3).
  if (A.sym && j < i) std::swap(i, j);
  const Index k = find_entry(pattern(A), i, j);
  if (k == none) return fallback;
  return A.is_complex ? view<Complex>(A).value(k) : view(A).value(k);
}

// Returns 1 whether or not the entry is stored; a caller recognizes a missing one only by the
// fallback. That is zero in smat_get_ij_elem(), where it looks like a stored zero, and not_stored
// in smat_get_ij_elem_ex(). For a real matrix *im receives 0.
int get_entry(const smat* A, Index i, Index j, Complex fallback, double* re, double* im) {
  TESSOLV_REQUIRE(source, A->is_complex == 0 || A->is_complex == 1);
  TESSOLV_REQUIRE(source, i >= 0 && i < A->m && j >= 0);
  const Complex value = entry_or(*A, i, j, fallback);
  *re = value.real();
  *im = value.imag();
  return 1;
}

// One line to a row, made of print_field(i, j) for every column, and an empty line.
template <class PrintField>
void print_grid(const smat& A, PrintField print_field) {
  // The newline sits in the loop's step, so it follows the last column of each row.
  for (Index i = 0; i < A.m; ++i, std::putchar('\n')) {
    for (Index j = 0; j < A.n; ++j) print_field(i, j);
  }
  std::putchar('\n');
}

}  // namespace

int smat_get_ij_elem(const smat* A, int i, int j, double* re, double* im) { return get_entry(A, i, j, 0, re, im); }

int smat_get_ij_elem_ex(const smat* A, int i, int j, double* re, double* im) {
  return get_entry(A, i, j, not_stored, re, im);
}

void smat_print(const smat* A) {
  constexpr Index most_columns = 40;
  constexpr double shown_as_zero = 1e-16;
  // Wider matrices print nothing here, though smat_print_named() still writes its heading. The
  // number of rows is not limited.
  if (A->n > most_columns) return;
  print_grid(*A, [&](Index i, Index j) {
    const Complex value = entry_or(*A, i, j, not_stored);
    if (value == not_stored) {
      std::printf("  .    ");
    } else if (std::abs(static_cast<float>(value.real())) < shown_as_zero) {
      std::printf("  0    ");
    } else {
      std::printf("% 6.2f % 6.2f ", value.real(), value.imag());
    }
  });
}

void smat_print_named(const smat* A, const char* name) {
  std::printf("Matrix %s (%dx%d):\n", name, A->m, A->n);
  smat_print(A);
}

void smat_print_raw(const smat* A) {
  std::printf("*A     = { %d, %d, %d, %s };\n", A->m, A->n, A->nnz, A->sym ? "symmetric" : "non-symmetric");
  print_arrays("A", *A, A->a, A->nnz);
}

void smat_print_structure(const smat* A) {
  constexpr Index most_rows = 90;
  if (A->m > most_rows) return;
  // Looks up (i, j) as it stands, without the swap in entry_or(), so a symmetric matrix shows only
  // its stored triangle.
  print_grid(*A, [&](Index i, Index j) { std::fputs(find_entry(pattern(*A), i, j) == none ? " ." : "[]", stdout); });
}

// Returns the first of the three ratios, |b - Ax| / |b|, which is finite only for a nonzero b.
// With |r| = 1e-8, |b| = 2, |A| = 10 and |x| = 3 the report shows 1e-8 / 2 = 5e-9, then 1e-8 / 12
// = 8.3e-10, then 1e-8 / 32 = 3.1e-10.
double print_residual(const smat* A, const vec* x, const vec* b) {
  return or_abort([&] {
    const VecPtr r = make_vec(A->m, A->is_complex);
    residual(A->linop, *x, *b, *r);
    const double norm_a = one_norm(*A), norm_r = norm(*r), norm_b = norm(*b), norm_x = norm(*x);
    log_separator();
    log_status("Relative residual against original matrix:  %e   |b - Ax| / |b|", norm_r / norm_b);
    log_status(" Scaled  residual against original matrix:  %e   |b - Ax| / (|A| + |b|)", norm_r / (norm_a + norm_b));
    log_status("Backward error    against original matrix:  %e   |b - Ax| / (|A||x| + |b|)",
               norm_r / (norm_b + norm_a * norm_x));
    log_separator();
    log_status("|A|: %e   |b|: %e   |x|: %e   |b-Ax|: %e", norm_a, norm_b, norm_x, norm_r);
    return norm_r / norm_b;
  });
}
