// The diagonal of a sparse matrix, its scalings, and the Jacobi sweep.
#include <numeric>
#include <vector>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"

namespace tessolv::itex {
namespace {

// Changes or reads the values of a sparse matrix while its pattern stays as it is: diagonals are
// extracted, built, shifted and inverted, entries are scaled, and a vector is relaxed by one
// sweep. The functions inside the namespace work on references and spans, and the C entries at the
// end check arguments and pass them on. Updates go through the stored entries or through a search
// for the diagonal one, so a position that is not stored stays absent.
constexpr char source[] = "src/ITEX/corelib/smat";

// aᵢⱼ := f(i, j, aᵢⱼ) for every stored entry.
template <class F>
void transform_entries(smat& A, F f) {
  with_scalar(A.is_complex, [&]<class T>(T) {
    const auto a = values<T>(A);
    for_each_stored(A, [&](Index i, Index j, Index k) { a[k] = f(i, j, a[k]); });
  });
}

// Calls change(i, aᵢᵢ) for the stored diagonal entries of the rows first ≤ i < end of a real matrix.
template <class Change>
void change_diagonal(smat& A, Index first, Index end, Change change) {
  // A.a is an array of doubles, so a[k] is entry k only in a real matrix.
  TESSOLV_REQUIRE(source, !A.is_complex);
  for (Index i = first; i < end; ++i) {
    // A row without a stored diagonal entry is skipped silently: adding to its diagonal has no
    // effect, as there is no place to keep the sum.
    if (const Index k = find_entry(pattern(A), i, i); k != none) change(i, A.a[k]);
  }
}

}  // namespace

VecPtr diagonal(const smat& A) {
  // Starts at zero, which is what a row without a stored diagonal entry keeps.
  VecPtr d = make_zero_vec(A.m, A.is_complex);
  with_scalar(A.is_complex, [&]<class T>(T) {
    const auto a = view<T>(A);
    for (Index i = 0; i < A.m; ++i) {
      if (const Index k = find_entry(a, i, i); k != none) values<T>(*d)[i] = a.value(k);
    }
  });
  return d;
}

SmatPtr diagonal_matrix(const vec& d, bool symmetric) {
  SmatPtr D = make_smat({d.n, d.n, symmetric, d.is_complex != 0}, d.n);
  // One entry in each row, on the diagonal: for n = 3, ia becomes 0 1 2 3 and ja becomes 0 1 2.
  std::iota(D->ia, D->ia + d.n + 1, 0);
  std::iota(D->ja, D->ja + d.n, 0);
  std::ranges::copy(doubles(d), D->a);
  return D;
}

void scale_both_sides(smat& A, std::span<const double> u, std::span<const double> v) {
  TESSOLV_REQUIRE(source, A.m == std::ssize(u) && A.n == std::ssize(v));
  log_debug(source, "Scaling matrix ...");
  const Stopwatch watch;
  transform_entries(A, [&](Index i, Index j, auto a) { return u[i] * a * v[j]; });
  log_debug(source, "Scaling matrix took %f secs.", watch.seconds());
}

void scale_rows(smat& A, std::span<const double> u) {
  TESSOLV_REQUIRE(source, A.m == std::ssize(u));
  log_debug(source, "Row scaling matrix ...");
  transform_entries(A, [&](Index i, Index, auto a) { return u[i] * a; });
}

void scale_by_exp(smat& A, std::span<const double> u, std::span<const double> v) {
  TESSOLV_REQUIRE(source, A.m == std::ssize(u) && A.n == std::ssize(v));
  log_debug(source, "Scaling matrix by exp (u + v) ...");
  const Stopwatch watch;
  // The logarithms are added before exp, so large opposite ones cancel: 800 and −800 give the
  // factor 1, though exp(800) alone overflows.
  transform_entries(A, [&](Index i, Index j, auto a) { return a * std::exp(u[i] + v[j]); });
  log_debug(source, "Scaling matrix took %f secs.", watch.seconds());
}

// One sweep x := (1 − ω)·x + ω·D⁻¹·(b − R·x), where R is A without its diagonal D. With rows (2 1)
// and (1 2), b = (3, 3), x = 0 and ω = 0.5, both components become 0.5 · 3 / 2 = 0.75.
void damped_jacobi(const smat& A, double omega, std::span<double> x, std::span<const double> b) {
  TESSOLV_REQUIRE(source, !A.is_complex && A.m == A.n);
  TESSOLV_REQUIRE(source, x.size() == b.size() && A.m == std::ssize(x));
  std::vector<double> d(x.size()), rest(b.begin(), b.end());
  // All products with the old x are taken here, before the next loop changes it. Merging the two
  // loops would mix new values into later rows.
  for_each_in_full(A, [&](Index i, Index j, Index k) { i == j ? d[i] = A.a[k] : rest[i] -= A.a[k] * x[j]; });
  for (Index i = 0; i < A.m; ++i) {
    // Also catches a row with no diagonal entry, whose d[i] is still 0. The rows before i have
    // been updated by then.
    TESSOLV_REQUIRE(source, d[i] != 0);
    x[i] = (1 - omega) * x[i] + omega * rest[i] / d[i];
  }
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

vec* smat_get_diag(const smat* A) {
  return hand_over([&] { return diagonal(*A); });
}

smat* vec_trans_matrix(const vec* v) {
  smat* D = hand_over([&] { return diagonal_matrix(as_vec(values(*v)), true); });
  if (D) is_consistent(*D);  // for its lines alone
  return D;
}

smat* smat_invert_diag(const smat* A) {
  TESSOLV_REQUIRE(source, !A->is_complex && A->nnz >= A->m);
  return hand_over([&] {
    SmatPtr inverse = copy_of(*A);
    // The first m stored values are taken as the diagonal, wherever they lie, so the matrix must
    // keep it there, as one from diagonal_matrix does. Later values are copied unchanged.
    for (double& value : values(*inverse).first(A->m)) value = 1 / value;
    return inverse;
  });
}

void smat_scale_diag(smat* A, double alpha) {
  change_diagonal(*A, 0, A->m, [=](Index, double& a) { a *= alpha; });
}

void smat_add_diag(smat* A, double alpha) {
  change_diagonal(*A, 0, A->m, [=](Index, double& a) { a += alpha; });
}

void smat_add_diag_vec(smat* A, double alpha, const vec* v, int ind) {
  // Written as a subtraction so that a large ind cannot overflow ind + v->n.
  TESSOLV_REQUIRE(source, ind >= 0 && v->n <= A->m - ind);
  // With ind = 2 and v->n = 3, rows 2, 3 and 4 receive alpha times v[0], v[1] and v[2].
  change_diagonal(*A, ind, ind + v->n, [=](Index i, double& a) { a += alpha * v->v[i - ind]; });
}

void smat_scale(smat* A, const vec* u, const vec* v) {
  TESSOLV_REQUIRE(source, !v->is_complex);
  scale_both_sides(*A, values(*u), values(*v));
}

void smat_scale_scalar(smat* A, double alpha) {
  TESSOLV_REQUIRE(source, A);
  with_scalar(A->is_complex, [&]<class T>(T) { scale(alpha, values<T>(*A)); });
}

void smat_scale_left(smat* A, const vec* u) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  scale_rows(*A, values(*u));
}

void smat_scale_exp(smat* A, const vec* u, const vec* v) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  scale_by_exp(*A, values(*u), values(*v));
}

void smat_add_r2(smat* A, const vec* u, const vec* v) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  TESSOLV_REQUIRE(source, A->m == u->n && A->n == v->n);
  log_debug(source, "Adding u_i + v_j ...");
  for_each_stored(*A, [&](Index i, Index j, Index k) { A->a[k] = A->a[k] + u->v[i] + v->v[j]; });
}

void smat_damped_jacobi(const smat* A, double omega, vec* x, const vec* b) {
  or_abort([&] { damped_jacobi(*A, omega, values(*x), values(*b)); });
}
