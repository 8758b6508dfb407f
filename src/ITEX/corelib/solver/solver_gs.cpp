// Gauss-Seidel sweeps, and the iteration that repeats them.
#include <cstdio>
#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/gauss_seidel.h"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/solver_gs";

// xᵢ := (rhs − Σⱼ aᵢⱼ·xⱼ)/aᵢᵢ over the stored j ≠ i.
inline void relax(const SmatView<double>& A, Index i, double rhs, double* x) {
  double diagonal = 0;
  for (Index k = A.begin(i), end = A.end(i); k < end; ++k) {
    if (A.column(k) == i) {
      diagonal = A.a[k];
    } else {
      rhs -= A.a[k] * x[A.column(k)];
    }
  }
  x[i] = rhs / diagonal;
}

void sweep_forward(const SmatView<double> A, double* x, const double* b, Index from, Index to) {
  for (Index i = from; i < to; ++i) relax(A, i, b[i], x);
}

void sweep_backward(const SmatView<double> A, double* x, const double* b) {
  for (Index i = A.rows; i-- > 0;) relax(A, i, b[i], x);
}

// With only the upper triangle stored, the forward sweep moves the lower one to the right-hand side as it goes.
// The backward sweep reads the entries before xᵢ as the forward one left them, so it has the same right-hand side.
void sweep_triangle(const SmatView<double> A, double* x, const double* b) {
  std::vector<double> rhs(b, b + A.rows);
  for (Index i = 0; i < A.rows; ++i) {
    relax(A, i, rhs[i], x);
    for (Index k = A.begin(i); k < A.end(i); ++k) {
      if (A.column(k) != i) rhs[A.column(k)] -= A.a[k] * x[i];
    }
  }
  sweep_backward(A, x, rhs.data());
}

bool is_real_system(const smat& A, const vec& x, const vec& b) {
  return !A.is_complex && has_shape(x, A.n, false) && has_shape(b, A.m, false) && A.m <= A.n;
}

}  // namespace
}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int gs_iter_from_to(const smat* A, vec* x, const vec* b, int from, int to) {
  TESSOLV_REQUIRE(source, A != NULL && x != NULL && b != NULL);
  TESSOLV_REQUIRE(source, A->sym == 0);
  TESSOLV_REQUIRE(source, A->m >= from);
  TESSOLV_REQUIRE(source, A->m >= to);
  TESSOLV_REQUIRE(source, from >= 0 && is_real_system(*A, *x, *b));
  sweep_forward(view(*A), x->v, b->v, from, to);
  return from < to ? to : A->m;
}

void gs_iter(const smat* A, vec* x, const vec* b) { gs_iter_from_to(A, x, b, 0, A->m); }

void sgs_iter(const smat* A, vec* x, const vec* b) {
  TESSOLV_REQUIRE(source, A != NULL && x != NULL && b != NULL);
  TESSOLV_REQUIRE(source, is_real_system(*A, *x, *b));
  if (A->sym) return or_abort([&] { sweep_triangle(view(*A), x->v, b->v); });
  sweep_forward(view(*A), x->v, b->v, 0, A->m);
  sweep_backward(view(*A), x->v, b->v);
}

int solve_gs(const smat* A, vec* x, const vec* b, precon_t*, int maxiter, double epsilon, solver*) {
  TESSOLV_REQUIRE(source, A != NULL && x != NULL && b != NULL);
  TESSOLV_REQUIRE(source, has_values(*A));
  TESSOLV_REQUIRE(source, !A->sym);
  TESSOLV_REQUIRE(source, A->m == x->n);
  TESSOLV_REQUIRE(source, A->m == b->n);
  TESSOLV_REQUIRE(source, is_real_system(*A, *x, *b));
  const VecPtr r = or_abort([&] { return make_vec(A->m); });
  const auto residual_norm = [&] { return residual(A->linop, *x, *b, *r), norm(*r); };
  double previous = residual_norm();
  for (int sweeps = 1;; ++sweeps) {
    // A sweep that would leave x not finite is undone: more sweeps than a solve may run, no convergence.
    if (!stays_finite(values(*x), values(*r), [&] { gs_iter(A, x, b); })) return std::max(maxiter, 1) + 1;
    const double current = residual_norm();
    std::printf("[GS step %3d, res.: %e, rate: %e] \n", sweeps, current, current / previous);
    if (current <= epsilon || sweeps >= maxiter) return sweeps;
    previous = current;
  }
}
