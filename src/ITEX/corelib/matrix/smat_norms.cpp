// Norms of a sparse matrix, and of its rows and columns.
#include <numeric>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat";

enum class Lines { rows, columns };

// Folds the magnitudes in each row or column of the full matrix, starting from 0.
template <class Fold>
VecPtr fold_magnitudes(const smat& A, Lines lines, Fold fold) {
  // Starting from zeros gives a row or column without entries the norm 0.
  VecPtr result = make_zero_vec(lines == Lines::rows ? A.m : A.n);
  with_scalar(A.is_complex, [&]<class T>(T) {
    const auto a = values<T>(A);
    for_each_in_full(A, [&](Index i, Index j, Index k) {
      // In a symmetric matrix an off-diagonal entry is visited at (i, j) and at (j, i), so it
      // reaches both lines although it is stored once.
      double& line = result->v[lines == Lines::rows ? i : j];
      line = fold(line, std::abs(a[k]));
    });
  });
  return result;
}

constexpr auto add = [](double a, double b) { return a + b; };
// A NaN magnitude does not replace the running maximum, because a < NaN is false; with `add` it
// would spread to the sum.
constexpr auto larger = [](double a, double b) { return std::max(a, b); };

}  // namespace

VecPtr row_1_norms(const smat& A) { return fold_magnitudes(A, Lines::rows, add); }
VecPtr row_inf_norms(const smat& A) { return fold_magnitudes(A, Lines::rows, larger); }
VecPtr column_1_norms(const smat& A) { return fold_magnitudes(A, Lines::columns, add); }
VecPtr column_inf_norms(const smat& A) { return fold_magnitudes(A, Lines::columns, larger); }

// For rows (1, -2) and (3, 4) the column sums are 4 and 6, so this norm is 6; the row sums 3 and 7
// make inf_norm 7.
double one_norm(const smat& A) { return max_magnitude(values(*column_1_norms(A))); }
double inf_norm(const smat& A) { return max_magnitude(values(*row_1_norms(A))); }

int unit_exponent(const smat& A) {
  // The qualified name is needed because the function being defined hides the outer one.
  return with_scalar(A.is_complex, [&]<class T>(T) { return tessolv::unit_exponent(values<T>(A)); });
}

double frobenius_norm(const smat& A) {
  const double stored = with_scalar(A.is_complex, [&]<class T>(T) { return norm(values<T>(A)); });
  // Returning here also avoids 0/0 and inf/inf in the quotient below.
  if (!A.sym || stored == 0 || !std::isfinite(stored)) return stored;
  // ‖A‖² = 2·‖stored triangle‖² − ‖diagonal‖², without forming the squares.
  const double share = norm(*diagonal(A)) / stored;
  // For stored entries 3 on the diagonal and 4 beside it, stored = 5 and share = 0.6, giving
  // 5·√1.64 = √41, which matches 9 + 16 + 16. Since share is at most 1, the root's argument stays
  // near 1 or above.
  return stored * std::sqrt(2 - share * share);
}

VecPtr row_squares(const smat& A, Index rows, Index first_column) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  VecPtr squares = make_zero_vec(A.m);
  for_each_stored(A, [&](Index i, Index j, Index k) {
    // The result has A.m entries whatever the limits, and rows from `rows` on stay 0.
    if (i < rows && j >= first_column) squares->v[i] += A.a[k] * A.a[k];
  });
  return squares;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

double smat_1_norm(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  return or_abort([&] { return one_norm(*A); });
}

double smat_inf_norm(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  return or_abort([&] { return inf_norm(*A); });
}

double smat_frobenius_norm(const smat* A) {
  return or_abort([&] { return frobenius_norm(*A); });
}

double smat_row_sum_norm(const smat* A) {
  // The loop walks the stored real values row by row, so complex pairs or a lone triangle would
  // give wrong sums.
  TESSOLV_REQUIRE(source, !A->is_complex && !A->sym);
  double total = 0;
  // Signs cancel within a row: (1, -1), (-2, -3) and (4, 0) give 0 + 5 + 4 = 9.
  for (Index i = 0; i < A->m; ++i) total += std::abs(std::accumulate(A->a + A->ia[i], A->a + A->ia[i + 1], 0.0));
  return total;
}

vec* smat_row_1_norms(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex && !A->sym);
  return hand_over([&] { return row_1_norms(*A); });
}

vec* smat_row_inf_norms(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  return hand_over([&] { return row_inf_norms(*A); });
}

vec* smat_col_1_norms(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  // The diagonal search runs only for a symmetric matrix.
  TESSOLV_REQUIRE(source, !A->sym || missing_diagonals(*A) == 0);
  return hand_over([&] { return column_1_norms(*A); });
}

vec* smat_col_inf_norms(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  return hand_over([&] { return column_inf_norms(*A); });
}

vec* smat_matmul_diag_BBt(const smat* B) {
  return hand_over([&] { return row_squares(*B, B->m); });
}

vec* smat_matmul_diag_BBt_kkt(const smat* B, int k) {
  // Only the block right of column k in the first k rows counts: with k = 2, a 3 at (1, 3) adds 9
  // to entry 1, while (1, 1) and (3, 1) add nothing.
  return hand_over([&] { return row_squares(*B, k, k); });
}
