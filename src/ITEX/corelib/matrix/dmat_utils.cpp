// Factorizations, solvers and eigenvalues of small dense matrices. LAPACK works on the transpose of what is stored.
#include "ITEX/corelib/matrix/dmat.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/dmat_utils";

// Overwrites A with the LU factors of its transpose. An existing pivot array is reused, so it must
// have m entries.
int factor(dmat& A) {
  if (!A.perm) A.perm = allocate_zeroed<int>(A.m);
  return lapack::factor_lu(transposed(A), A.perm);
}

}  // namespace

int invert(dmat& A) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  const int info = factor(A);
  // A nonzero info ends the work here, with the output of the factorization still in A instead of
  // an inverse.
  return info != 0 ? info : lapack::invert_from_lu(transposed(A), A.perm);
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void dmat_lu(dmat* A) {
  or_abort([&] { factor(*A); });
}

// A pivot array is taken as the sign that dmat_lu has run.
void dmat_lu_solve(const dmat* A, vec* b) {
  TESSOLV_REQUIRE(source, A->perm != NULL);
  TESSOLV_REQUIRE(source, A->m == A->n && b->n >= A->n);
  // The factors belong to Aᵀ, so solving with their transpose gives the solution for A itself.
  lapack::solve_lu(Op::transpose, transposed(*A), A->perm, values(*b));
}

// DMAT_NO_MEMORY stands for a failed allocation; other results are LAPACK's info.
int dmat_invert(dmat* A) {
  return or_on_failure(DMAT_NO_MEMORY, [&] { return invert(*A); });
}

// A symmetric matrix equals its transpose, so the storage order does not matter. Pivots are
// refused, since they mark A as factored.
int dmat_invert_sym(dmat* A) {
  TESSOLV_REQUIRE(source, A->perm == NULL);
  TESSOLV_REQUIRE(source, A->m == A->n);
  lapack::Scratch scratch;
  return or_on_failure(DMAT_NO_MEMORY, [&] { return lapack::invert_symmetric(transposed(*A), scratch); });
}

int dmat_solve_least_squares(dmat* A, vec* b, double* work, int lwork) {
  // The vector holds the m right-hand values on entry and the n unknowns afterwards, so it needs
  // the larger count: 5 entries for 3 × 5 as well as for 5 × 3.
  TESSOLV_REQUIRE(source, b->n >= A->m && b->n >= A->n);
  TESSOLV_REQUIRE(source, lwork >= 0);
  return or_on_failure(DMAT_NO_MEMORY, [&] {
    return lapack::solve_least_squares(Op::transpose, transposed(*A), values(*b), std::span(work, lwork));
  });
}

int dmat_sym_eigenvalues(dmat* A, vec* w, dmat* Z) {
  TESSOLV_REQUIRE(source, A->m == A->n);
  TESSOLV_REQUIRE(source, w->n >= A->n && Z->m >= A->n && Z->n >= A->n);
  lapack::Scratch scratch;
  return or_on_failure(DMAT_NO_MEMORY,
                       [&] { return lapack::symmetric_eigenpairs(transposed(*A), w->v, transposed(*Z), scratch); });
}

void dmat_generalized_eigenvalues(dmat* A, dmat* B, vec* eig_real, vec* eig_imag) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, B != NULL);
  TESSOLV_REQUIRE(source, A->m == B->m);
  TESSOLV_REQUIRE(source, A->m == A->n && B->m == B->n);
  TESSOLV_REQUIRE(source, eig_real != NULL);
  TESSOLV_REQUIRE(source, eig_real->n == A->m);
  TESSOLV_REQUIRE(source, eig_imag != NULL);
  TESSOLV_REQUIRE(source, eig_imag->n == A->m);
  // Transposing both matrices leaves det(A − λB) unchanged, so the row-wise storage needs no
  // correction here.
  or_abort([&] { lapack::generalized_eigenvalues(transposed(*A), transposed(*B), eig_real->v, eig_imag->v); });
}

void smat_eigenvalues() { stop(Stop::unavailable, "ARPACK not available!"); }
void smat_eigenvalues_jdbsym() { stop(Stop::unavailable, "JDBSYM not available!"); }
