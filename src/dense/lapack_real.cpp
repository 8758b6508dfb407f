/*
 * Thin calls into double-precision Fortran BLAS and LAPACK, which take each argument by address.
 * Empty input is mostly settled before the call, because a view's stride may then be too small for
 * LAPACK's argument checks. Workspace comes from a query followed by a temporary vector, from the
 * caller's Scratch, or from a span. LU factors and pivots from factor_lu feed solve_lu and
 * invert_from_lu.
 */
#include "dense/lapack_real.hpp"

#include <algorithm>

#include "base/team.hpp"
#include "dense/lapack_symbols.hpp"

namespace tessolv::lapack {
namespace {

constexpr int one = 1;

// Runs call(work, lwork), which returns an info, first as a workspace query and then in earnest.
template <class Call>
int with_workspace(Call call) {
  // With a size of -1 LAPACK computes nothing and writes the best size into the first workspace
  // entry, as a double. The callable runs twice, so it must start from a fresh info each time.
  double wanted = 0;
  if (const int info = call(&wanted, -1); info != 0) return info;
  const int size = std::max(1, static_cast<int>(wanted));
  return call(std::vector<double>(size).data(), size);
}

}  // namespace

void gemv(double alpha, Op op, ConstView<double> a, const double* x, double beta, double* y) {
  // The length follows op: a 3×0 matrix with Op::plain still scales three entries. A zero beta
  // stores zeros without reading y, so NaN or unset entries vanish.
  if (a.empty()) {  // BLAS would return without scaling y
    for (double& entry : std::span(y, op == Op::plain ? a.rows : a.columns)) entry = beta == 0 ? 0 : beta * entry;
    return;
  }
  const SerialBlas serial;
  const char trans = static_cast<char>(op);
  dgemv_(&trans, &a.rows, &a.columns, &alpha, a.data, &a.stride, x, &one, &beta, y, &one, 1);
}

int factor_lu(DenseView<double> a, int* pivots) {
  const SerialBlas serial;
  int info = 0;
  // A positive info names the first exactly zero pivot of U; the factors are complete, but solving
  // with them would divide by zero.
  if (!a.empty()) dgetrf_(&a.rows, &a.columns, a.data, &a.stride, pivots, &info);
  return info;
}

int solve_lu(Op op, ConstView<double> lu, const int* pivots, std::span<double> b) {
  const SerialBlas serial;
  const char trans = static_cast<char>(op);
  const int length = static_cast<int>(b.size());
  int info = 0;
  if (!lu.empty()) dgetrs_(&trans, &lu.columns, &one, lu.data, &lu.stride, pivots, b.data(), &length, &info, 1);
  return info;
}

int invert_from_lu(DenseView<double> lu, const int* pivots) {
  if (lu.empty()) return 0;
  const SerialBlas serial;
  return with_workspace([&](double* work, int size) {
    int info = 0;
    dgetri_(&lu.rows, lu.data, &lu.stride, pivots, work, &size, &info);
    return info;
  });
}

int invert_symmetric(DenseView<double> a, Scratch& scratch) {
  if (a.empty()) return 0;
  const SerialBlas serial;
  constexpr int panel_width = 256;
  // The factorization wants n times its block size, and the inversion reuses the same array,
  // needing n. For n = 1000 this is 256000 doubles.
  const int n = a.rows, size = std::min(n, panel_width) * n;
  auto& [work, pivots] = scratch;
  work.resize(size);
  pivots.resize(n);
  int info = 0;
  dsytrf_("L", &n, a.data, &a.stride, pivots.data(), work.data(), &size, &info, 1);
  if (info == 0) dsytri_("L", &n, a.data, &a.stride, pivots.data(), work.data(), &info, 1);
  if (info != 0) return info;
  // LAPACK wrote only the lower triangle, so it is mirrored, and only after success.
  for (Index j = 0; j < n; ++j) {
    for (Index i = j + 1; i < n; ++i) a(j, i) = a(i, j);
  }
  return 0;
}

int solve_least_squares(Op op, DenseView<double> a, std::span<double> b, std::span<double> work) {
  const SerialBlas serial;
  const char trans = static_cast<char>(op);
  // An empty A does reach LAPACK here, which demands leading dimensions of at least 1.
  const int lda = std::max(a.stride, 1), ldb = std::max({a.rows, a.columns, 1});
  const auto solve = [&](double* space, int size) {
    int info = 0;
    dgels_(&trans, &a.rows, &a.columns, &one, a.data, &lda, b.data(), &ldb, space, &size, &info, 1);
    return info;
  };
  return work.empty() ? with_workspace(solve) : solve(work.data(), static_cast<int>(work.size()));
}

int symmetric_eigenpairs(DenseView<double> a, double* values, DenseView<double> vectors, Scratch& scratch) {
  if (a.empty()) return 0;
  const SerialBlas serial;
  constexpr double tolerance = 1e-16, no_bound = 0;
  const int n = a.rows, real_size = 26 * n, integer_size = 10 * n;
  auto& [work, integer_work] = scratch;
  work.resize(real_size);
  integer_work.resize(integer_size + 2 * n);
  // Taken after the resize, which may move the array. For n = 3, entries 0 to 29 are workspace and
  // 30 to 35 hold the support pairs.
  int* const support = integer_work.data() + integer_size;
  int found = 0, info = 0;
  dsyevr_("V", "A", "U", &n, a.data, &a.stride, &no_bound, &no_bound, &one, &n, &tolerance, &found, values,
          vectors.data, &vectors.stride, support, work.data(), &real_size, integer_work.data(), &integer_size, &info, 1,
          1, 1);
  return info;
}

int generalized_eigenvalues(DenseView<double> a, DenseView<double> b, double* real, double* imaginary) {
  if (a.empty()) return 0;
  const SerialBlas serial;
  std::vector<double> beta(a.rows);
  double no_vectors = 0;
  const int status = with_workspace([&](double* work, int size) {
    int info = 0;
    dggev_("N", "N", &a.rows, a.data, &a.stride, b.data, &b.stride, real, imaginary, beta.data(), &no_vectors, &one,
           &no_vectors, &one, work, &size, &info, 1, 1);
    return info;
  });
  // LAPACK returns each eigenvalue as a fraction; a zero beta gives an infinity or NaN here.
  for (Index i = 0; i < a.rows; ++i) {
    real[i] /= beta[i];
    imaginary[i] /= beta[i];
  }
  return status;
}

}  // namespace tessolv::lapack
