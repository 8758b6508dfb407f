// The exported solves with a Bunch–Kaufman factor in product form, L = P₁·L₁·P₂·L₂···, and pivots counted from 1.
#include <cstdlib>

#include "dense/lapack_style.hpp"
#include "dense/pivots.hpp"
#include "tessolv/kernels/dense.h"

using namespace tessolv;

namespace {

// Bits that an entry point combines. Whatever the combination, sytrs applies them in the order
// forward, diagonal, backward.
enum Piece : unsigned { forward = 1, diagonal = 2, backward = 4 };

// x := L⁻¹·x. The pivot of a step is the columns first to last, and its interchange moves the last.
template <class T>
void solve_forward(ConstView<T> l, const int* ipiv, std::span<T> x) {
  // With ipiv = {1, −4, −4, 4} the steps are column 0, the pair 1 and 2, and column 3. The pair
  // exchanges x[2] with x[3], as |−4| − 1 = 3.
  for (Index first = 0, last; first < l.columns; first = last + 1) {
    last = ipiv[first] > 0 ? first : first + 1;
    // Must precede the elimination: in product form the multipliers of a step refer to the order
    // after its own interchange, but not to later ones.
    std::swap(x[last], x[std::abs(ipiv[first]) - 1]);
    // Starting below `last` leaves out the entry between the two columns of a pair, which belongs
    // to D and not to L.
    for (Index k = first; k <= last; ++k)
      for (Index i = last + 1; i < l.rows; ++i) x[i] -= l(i, k) * x[k];
  }
}

// x := L⁻ᵀ·x or L⁻ᴴ·x
template <bool hermitian, class T>
void solve_backward(ConstView<T> l, const int* ipiv, std::span<T> x) {
  // Takes the steps of solve_forward in reverse. A pair is recognised from its second column,
  // because both of its entries in ipiv are negative.
  for (Index last = l.columns - 1, first; last >= 0; last = first - 1) {
    first = ipiv[last] > 0 ? last : last - 1;
    for (Index k = first; k <= last; ++k)
      for (Index i = last + 1; i < l.rows; ++i) x[k] -= conj_if<hermitian>(l(i, k)) * x[i];
    // Transposing reverses the order within a step as well, so here the interchange follows the
    // elimination.
    std::swap(x[last], x[std::abs(ipiv[last]) - 1]);
  }
}

template <class T, bool hermitian>
void sytrs(std::string_view routine, unsigned pieces, int n, int nrhs, const RealOf<T>* a, int lda, const int* ipiv,
           RealOf<T>* b, int ldb, int* info) {
  // The positions count the unread character argument in front: n is the second and ldb the
  // eighth.
  if (!check_arguments(routine, info, {{2, n >= 0}, {3, nrhs >= 0}, {5, holds_rows(lda, n)}, {8, holds_rows(ldb, n)}}))
    return;
  const DenseView<const T> l = callers_block<const T>(a, n, n, lda);
  const DenseView<T> x = callers_block<T>(b, n, nrhs, ldb);
  for (Index j = 0; j < nrhs && (pieces & forward); ++j) solve_forward<T>(l, ipiv, x.column(j));
  // D is solved for all right-hand sides at once. These pivots count from 1, yet the sign that
  // marks a pair is the same as when counting from 0.
  if (pieces & diagonal) BlockDiagonal<T, hermitian>{l, std::span(ipiv, n), Triangle::lower}.solve_left(x);
  for (Index j = 0; j < nrhs && (pieces & backward); ++j) solve_backward<hermitian, T>(l, ipiv, x.column(j));
}

}  // namespace

// Arrays are declared with the real type, so complex data are passed as pairs of reals.
#define TESSOLV_BLOCK_SOLVE(name, routine, T, hermitian, pieces)                                             \
  void name(const char*, const int* n, const int* nrhs, const RealOf<T>* a, const int* lda, const int* ipiv, \
            RealOf<T>* b, const int* ldb, int* info) {                                                       \
    sytrs<T, hermitian>(routine, pieces, *n, *nrhs, a, *lda, ipiv, b, *ldb, info);                           \
  }

// A full solve is one of these followed by the bklbw routine of the same type, or else noscal,
// scal and bklbw in that order.
TESSOLV_BLOCK_SOLVE(dsytrs_bklfw_tessolv_, "DSYTRS", double, false, forward | diagonal)
TESSOLV_BLOCK_SOLVE(ssytrs_bklfw_tessolv_, "SSYTRS", float, false, forward | diagonal)
TESSOLV_BLOCK_SOLVE(zsytrs_bklfw_tessolv_, "ZSYTRS", Complex, false, forward | diagonal)
TESSOLV_BLOCK_SOLVE(zhetrs_bklfw_tessolv_, "ZHETRS", Complex, true, forward | diagonal)

TESSOLV_BLOCK_SOLVE(dsytrs_bklfw_noscal_tessolv_, "DSYTRS", double, false, forward)
TESSOLV_BLOCK_SOLVE(ssytrs_bklfw_noscal_tessolv_, "SSYTRS", float, false, forward)
TESSOLV_BLOCK_SOLVE(zsytrs_bklfw_noscal_tessolv_, "ZSYTRS", Complex, false, forward)
TESSOLV_BLOCK_SOLVE(zhetrs_bklfw_noscal_tessolv_, "ZHETRS", Complex, true, forward)

TESSOLV_BLOCK_SOLVE(dsytrs_bkl_scal_tessolv_, "DSYTRS", double, false, diagonal)
TESSOLV_BLOCK_SOLVE(ssytrs_bkl_scal_tessolv_, "SSYTRS", float, false, diagonal)
TESSOLV_BLOCK_SOLVE(zsytrs_bkl_scal_tessolv_, "ZSYTRS", Complex, false, diagonal)
TESSOLV_BLOCK_SOLVE(zhetrs_bkl_scal_tessolv_, "ZHETRS", Complex, true, diagonal)

TESSOLV_BLOCK_SOLVE(dsytrs_bklbw_tessolv_, "DSYTRS", double, false, backward)
TESSOLV_BLOCK_SOLVE(ssytrs_bklbw_tessolv_, "SSYTRS", float, false, backward)
TESSOLV_BLOCK_SOLVE(zsytrs_bklbw_tessolv_, "ZSYTRS", Complex, false, backward)
TESSOLV_BLOCK_SOLVE(zhetrs_bklbw_tessolv_, "ZHETRS", Complex, true, backward)
