// Dense column-major matrices, and the sorting of eigenvalues.
#include "ITEX/corelib/matrix/dm.hpp"

#include <cstdio>
#include <utility>
#include <vector>

#include "base/team.hpp"
#include "dense/lapack_real.hpp"
#include "tessolv/itex/lapack_calls.h"

namespace tessolv::itex {
namespace {

// The entries, about to be written.
DenseView<double> overwrite(dm& A) {
  // New entries make an earlier factorisation invalid, so the next solve has to factor again.
  // Routines that change entries should take their view from here.
  A.is_factored = 0;
  return view(A);
}

void sort_with_indices(std::span<double> keys, Index* indices) {
  std::vector<std::pair<double, Index>> entries(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) entries[k] = {keys[k], indices[k]};
  // A plain < would give no consistent order if a key were NaN. Here NaN comes before all numbers,
  // so {2, NaN, 1} becomes {NaN, 1, 2}.
  const auto before = [](double x, double y) { return std::isnan(x) ? !std::isnan(y) : x < y; };
  // Only the key is compared, and the sort is stable, so equal keys keep their indices in the
  // given order.
  std::ranges::stable_sort(entries, before, &std::pair<double, Index>::first);
  for (std::size_t k = 0; k < keys.size(); ++k) std::tie(keys[k], indices[k]) = entries[k];
}

}  // namespace

void orthogonalise(ConstView<double> basis, std::span<double> v, double* coefficients, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    for (Index j = 0; j < basis.columns; ++j) {
      // Each product uses v as the earlier columns have left it. The columns must have norm 1,
      // since t is not divided by their length: for the column (1, 0) and v = (3, 4), t is 3 and v
      // becomes (0, 4).
      const double t = dot(basis.column(j), v);
      axpy(-t, basis.column(j), v);
      // Coefficients add up over the passes and onto what is already there, so the caller clears
      // them first.
      if (coefficients) coefficients[j] += t;
    }
  }
}

DmPtr make_dm(Index m, Index n) {
  DmPtr A(allocate_zeroed<dm>());
  A->m = A->ld = checked_count(m);
  A->n = checked_count(n);
  A->size = checked_count(Offset{m} * n);
  A->data = allocate_zeroed<double>(A->size);
  // The LU factorisation needs min(m, n) pivots, so this is enough for either shape.
  A->ipiv = allocate_zeroed<int>(std::max(m, n));
  return A;
}

void sort_eigenvalues(std::span<const double> real, const double* imaginary, double* moduli, Index* order) {
  const auto n = static_cast<Index>(real.size());
  const auto starts_pair = [&](Index i) { return imaginary[i] != 0 && i + 1 < n; };
  Index groups = 0;
  // A conjugate pair takes two neighbouring places and is sorted as one group with one modulus.
  // For real parts {5, 1, 1, 2} and imaginary parts {0, 1, -1, 0}, the groups start at 0, 1 and 3,
  // and the final order is 1, 2, 3, 0. Only the first three moduli are written.
  for (Index i = 0; i < n; i += starts_pair(i) ? 2 : 1) {
    moduli[groups] = c_dlapy2(real[i], imaginary[i]);
    order[groups++] = i;
  }
  sort_with_indices(std::span(moduli, groups), order);
  for (Index end = n; groups > 0;) {  // from the back, so that no group is overwritten before it is read
    const Index first = order[--groups];
    if (starts_pair(first)) order[--end] = first + 1;
    order[--end] = first;
  }
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

dm* dm_new(int m, int n) {
  return hand_over([&] { return make_dm(m, n); });
}

void dm_free(dm** A) {
  if (!A || !*A) return;
  std::free((*A)->data);
  std::free((*A)->ipiv);
  // The caller's pointer becomes null, so a second call does nothing.
  std::free(std::exchange(*A, nullptr));
}

void dm_assign_vector(const dm* A, vec* v, int j) {
  v->n = A->m;
  // v borrows the column, so it must not free the data or outlive A. Writing through v does not
  // reset is_factored.
  v->v = view(*A).column(j).data();
  v->is_complex = 0;
}

void dm_copy(const dm* src, dm* dst) { dm_copy_sub_matrix(src, dst, src->m, src->n, 0, 0); }

void dm_copy_from_columns(dm* dst, const dm* src, const int* cols, int k) {
  const auto from = view(*src), to = overwrite(*dst);
  for (Index j = 0; j < k; ++j) {
    // Column j of dst is column cols[j] of src: cols = {4, 0} puts column 4 first. dst keeps its
    // own dimensions and must have room for k columns.
    for (Index i = 0; i < from.rows; ++i) to(i, j) = from(i, cols[j]);
  }
}

void dm_copy_sub_matrix(const dm* src, dm* dst, int rows, int cols, int r0, int c0) {
  const auto from = view(*src), to = overwrite(*dst);
  for (Index j = 0; j < cols; ++j) {
    for (Index i = 0; i < rows; ++i) to(i, j) = from(r0 + i, c0 + j);
  }
}

void dm_set(dm* A, double value) { dm_set_sub_matrix(A, A->m, A->n, 0, 0, value); }

void dm_set_sub_matrix(dm* A, int rows, int cols, int r0, int c0, double value) {
  const auto block = overwrite(*A).block(r0, c0, rows, cols);
  for (Index j = 0; j < cols; ++j) std::fill_n(block.column(j).data(), rows, value);
}

int dm_check_is_factored(dm* A) {
  const auto lu = view(*A);
  // The flag is set even if the factorisation fails. From here on the entries are the LU factors,
  // no longer the matrix itself.
  if (!std::exchange(A->is_factored, 1)) {
    const int info = lapack::factor_lu(lu, A->ipiv);
    if (info != 0) std::printf("WARNING: dgetrf not successful: %i\n", info);
    return info != 0;
  }
  for (Index i = 0; i < std::min(lu.rows, lu.columns); ++i) {
    // A later call does not factor again; it recognises a singular matrix by a zero on the
    // diagonal of U.
    if (lu(i, i) == 0) return 1;
  }
  return 0;
}

int dm_solve_vec(dm* A, vec* v, char trans) {
  // A singular matrix ends the evaluation before the solve, so v is left alone. Otherwise the
  // solution replaces v.
  return dm_check_is_factored(A) != 0 || lapack::solve_lu(op_named(trans), view(*A), A->ipiv, values(*v)) != 0;
}

int dm_gemv(char trans, double alpha, const dm* A, const vec* x, double beta, vec* y) {
  lapack::gemv(alpha, op_named(trans), view(*A), x->v, beta, y->v);
  return 0;
}

int dm_gemm(char transa, char transb, double alpha, const dm* A, const dm* B, double beta, dm* C) {
  const SerialBlas serial;
  gemm(alpha, op_named(transa), view(*A), op_named(transb), view(*B), beta, overwrite(*C));
  return 0;
}

void dm_orthogonalise_vector(const dm* A, vec* v, double* h, int passes) {
  // The length comes from A->m, not from v->n, so v must have at least that many entries.
  orthogonalise(view(*A), std::span(v->v, A->m), h, passes);
}

void dm_orthogonalise_column(dm* A, int j, double* h, int passes) {
  const auto columns = overwrite(*A);
  // The basis is the columns before j, which must already be orthonormal; for j = 0 it is empty.
  orthogonalise(columns.column_range(0, j), columns.column(j), h, passes);
}

void dm_orthonormalise(dm* A) {
  for (Index j = 0; j < A->n; ++j) {
    // Going from left to right means that all columns before j are normalised by now, as the
    // projection requires.
    dm_orthogonalise_column(A, j, nullptr, 1);
    const auto column = view(*A).column(j);
    // The columns must be linearly independent, because one that is reduced to zero would be
    // scaled by 1 / 0.
    scale(1 / norm(column), column);
  }
}

void quicksort_double_int(double* a, int* idx, int lo, int hi) {
  // Both bounds are inclusive, hence the + 1. With fewer than two elements nothing is touched.
  if (lo < hi) or_abort([&] { sort_with_indices(std::span(a + lo, a + hi + 1), idx + lo); });
}

void ils_sort_eigenvalues(const double* wr, const double* wi, double* mod, int* idx, int n) {
  // mod and idx both need room for n values, though mod receives just one for each conjugate pair.
  if (n > 0) or_abort([&] { sort_eigenvalues(std::span(wr, n), wi, mod, idx); });
}
