/*
 * Multiplies a sparse matrix or its transpose by a vector, for real and complex values. The C
 * functions check their pointers and pass through gemv() or gemv_transposed(), which check the
 * vector shapes, to product(). There the scalar type and one of two kernels are chosen: dot
 * products along the rows for a plain unsymmetric product, and scattering into y for transposed or
 * symmetric ones. The first kernel applies β itself, while the second only adds, so y must be
 * scaled before it runs.
 */
#include "ITEX/corelib/matrix/smat_product.hpp"

#include <functional>

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat";

// y := α·A·x + β·y, one dot product to a row.
template <class T>
void multiply_rows(double alpha, CsrView<T> A, const T* x, double beta, T* y) {
  for (Index i = 0; i < A.rows; ++i) {
    T sum{};
    for (Index k = A.begin(i), end = A.end(i); k < end; ++k) sum += A.a[k] * x[A.column(k)];
    // For β = 0 the old y[i] must not enter the sum at all, since 0 times a NaN or an infinity
    // left in y would give NaN.
    y[i] = beta == 0 ? alpha * sum : beta * y[i] + alpha * sum;
  }
}

// y += α·Aᵀ·x; with `mirrored`, y += α·A·x for the symmetric matrix of which A is a triangle.
template <bool mirrored, class T>
void add_columns(double alpha, CsrView<T> A, const T* x, T* y) {
  for (Index i = 0; i < A.rows; ++i) {
    const T weight = alpha * x[i];
    T sum{};
    for (Index k = A.begin(i), end = A.end(i); k < end; ++k) {
      const Index j = A.column(k);
      const T value = A.a[k];
      if constexpr (mirrored) sum += value * x[j];
      // An off-diagonal entry of a triangle counts twice, once for y[i] through sum and once for
      // y[j] here; the diagonal counts once. With entries (0,0) = 2 and (0,1) = 3, x = (1, 4) and
      // α = 1, row 0 adds 3 to y[1] and 2 + 12 = 14 to y[0].
      if (!mirrored || j != i) y[j] += value * weight;
    }
    if constexpr (mirrored) y[i] += alpha * sum;
  }
}

bool overlap(std::span<const double> x, std::span<const double> y) {
  // std::less orders pointers into different arrays consistently, which the built-in < does not
  // promise.
  const std::less<const double*> before;
  // The ranges are half-open, so vectors that merely touch do not overlap.
  return before(x.data(), y.data() + y.size()) && before(y.data(), x.data() + x.size());
}

void product(double alpha, const smat& A, bool transposed, const vec& x, double beta, vec& y) {
  // The kernels write y while they still read x, so an overlapping x is copied first. The copy has
  // its own storage, so the call repeats only once, and it lives until that call returns.
  if (overlap(doubles(x), doubles(y))) return product(alpha, A, transposed, *copy_of(x), beta, y);
  with_scalar(A.is_complex, [&]<class T>(T) {
    const T* in = values<T>(x).data();
    T* out = values<T>(y).data();
    if (!A.sym && !transposed) return multiply_rows<T>(alpha, view<T>(A), in, beta, out);
    scale_or_clear(beta, doubles(y));
    // The transposed flag plays no part here: a symmetric matrix equals its transpose, and nothing
    // is conjugated.
    if (A.sym) return add_columns<true, T>(alpha, view<T>(A), in, out);
    add_columns<false, T>(alpha, view<T>(A), in, out);
  });
}

}  // namespace

void gemv(double alpha, const smat& A, const vec& x, double beta, vec& y) {
  TESSOLV_REQUIRE(source, has_shape(x, A.n, A.is_complex) && has_shape(y, A.m, A.is_complex));
  product(alpha, A, false, x, beta, y);
}

void gemv_transposed(double alpha, const smat& A, const vec& x, double beta, vec& y) {
  TESSOLV_REQUIRE(source, has_shape(x, A.m, A.is_complex) && has_shape(y, A.n, A.is_complex));
  product(alpha, A, true, x, beta, y);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

vec* smat_gemv(double alpha, const void* A, const vec* x, double beta, vec* y) {
  TESSOLV_REQUIRE(source, A && x && y);
  return or_on_failure<vec*>(nullptr, [&] { return gemv(alpha, *static_cast<const smat*>(A), *x, beta, *y), y; });
}

vec* smat_gemv_trans(double alpha, const void* A, const vec* x, double beta, vec* y) {
  TESSOLV_REQUIRE(source, A && x && y);
  return or_on_failure<vec*>(nullptr,
                             [&] { return gemv_transposed(alpha, *static_cast<const smat*>(A), *x, beta, *y), y; });
}

vec* smat_vecmul(vec* y, const smat* A, const vec* x) {
  TESSOLV_REQUIRE(source, A && x);
  // With β = 0 the previous contents of the result do not matter.
  return into(y, A->m, A->is_complex, [&](vec& result) { gemv(1, *A, *x, 0, result); });
}

vec* smat_vecmul_cpx(vec* y, const smat* A, const vec* x) {
  TESSOLV_REQUIRE("src/ITEX/corelib/smat_cpx", A && A->is_complex);
  return smat_vecmul(y, A, x);
}

vec* smat_vecmul_trans(vec* y, const smat* A, const vec* x) {
  TESSOLV_REQUIRE(source, A && x);
  return into(y, A->n, A->is_complex, [&](vec& result) { gemv_transposed(1, *A, *x, 0, result); });
}

vec* smat_vecaddmul(vec* y, const smat* A, const vec* x) { return smat_gemv(1, A, x, 1, y); }

vec* smat_vecaddmul_trans(vec* y, const smat* A, const vec* x) {
  TESSOLV_REQUIRE(source, A && x);
  return into(y, A->n, A->is_complex, [&](vec& result) { gemv_transposed(1, *A, *x, 1, result); });
}

vec* smat_vecmul_external(vec* y, const smat* A, const vec* x) {
  TESSOLV_REQUIRE(source, A && x);
  TESSOLV_REQUIRE(source, A->n == x->n && (!y || A->m == y->n));
  // Ends each call that passes the argument checks; no product is computed and no value is
  // returned.
  abort_on_broken_contract("an external sparse BLAS is linked", source, __LINE__, __func__);
}
