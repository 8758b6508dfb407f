// Small dense matrices: records, copies and arithmetic.
#include "ITEX/corelib/matrix/dmat.hpp"

#include <cstdio>
#include <utility>

#include "ITEX/corelib/matrix/dm.hpp"
#include "base/team.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/dmat";

// The field is set to null as its array is freed, so a later release or dmat_free finds nothing
// left to free.
void release_pivots(dmat& A) { std::free(std::exchange(A.perm, nullptr)); }

// Makes the pivot state of B follow A. A null perm in A frees the one in B; otherwise B keeps its
// own array, or gets a zeroed one of B.m entries, and the two never share storage.
void copy_pivots(dmat& B, const dmat& A) {
  if (!A.perm) return release_pivots(B);
  if (!B.perm) B.perm = allocate_zeroed<int>(B.m);
  std::copy_n(A.perm, std::min(A.m, B.m), B.perm);
}

// R := A·B, row by row: row i of R is Bᵀ times row i of A.
template <class Size>
void multiply_square(Size n, const double* a, const double* b, double* r) {
  // Only a and r advance by a row; b stays at its start, because each row of R needs the whole of
  // B. R must not overlap A or B, since a row of R is cleared before the operands are read.
  for (Index i = 0; i < n; ++i, a += n, r += n) {
    // The kernel below adds to its target, so the row has to start from zero.
    std::fill(r, r + n, 0.0);
    // With the row (1, 2) of A and B = [3 4; 5 6] this adds 1·(3, 4) and then 2·(5, 6), which
    // gives (13, 16).
    add_transposed_block_product(1.0, n, n, b, a, r);
  }
}

}  // namespace

DmatPtr make_dmat(Index m, Index n) {
  DmatPtr A(allocate_zeroed<dmat>());
  // A negative order throws in checked_count, and the product is formed in Offset so that large
  // orders do not overflow an Index. If the allocation throws, the zeroed record already in A is
  // released with its null pointers.
  dmat_init_from(A.get(), m, n, allocate<double>(Offset{checked_count(m)} * checked_count(n)));
  return A;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

dmat* dmat_new(int m, int n) {
  return hand_over([&] { return make_dmat(m, n); });
}

// Allocates the record alone and stores the pointer as given. dmat_free would release `values`
// too, so an array that stays with the caller calls for dmat_free_struct.
dmat* dmat_new_from(int m, int n, double* values) {
  return hand_over([&] { return new_record<dmat, Free>({m, n, values, nullptr}); });
}

// Overwrites every field without looking at the old ones, so it also suits a raw record. Arrays
// that the record held before are not freed.
void dmat_init_from(dmat* A, int m, int n, double* values) { *A = {m, n, values, nullptr}; }
void dmat_init(dmat* A, int m, int n) { dmat_init_from(A, m, n, nullptr); }

void dmat_free(dmat* A) {
  if (!A) return;
  std::free(A->perm);
  std::free(A->a);
  std::free(A);
}

// Leaves both the values and the pivots allocated; whoever still holds those pointers has to free
// them.
void dmat_free_struct(dmat* A) { std::free(A); }

dmat* dmat_copy(const dmat* A) {
  TESSOLV_REQUIRE(source, A != NULL);
  return hand_over([&] {
    DmatPtr B = make_dmat(A->m, A->n);
    std::ranges::copy(values(*A), B->a);
    // The values may be LU factors, which are of no use to dmat_lu_solve without their pivots.
    copy_pivots(*B, *A);
    return B;
  });
}

void dmat_copy_to(dmat* B, const dmat* A) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, B != NULL);
  TESSOLV_REQUIRE(source, A->m == B->m);
  TESSOLV_REQUIRE(source, A->n == B->n);
  // std::ranges::copy may not write to the start of its own source, so a copy onto itself ends
  // here.
  if (A == B) return;
  std::ranges::copy(values(*A), B->a);
  or_abort([&] { copy_pivots(*B, *A); });
}

// B must have storage of its own: the loop writes (j, i) while entries of A are still to be read.
void dmat_copy_trans_to(dmat* B, const dmat* A) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, B != NULL);
  TESSOLV_REQUIRE(source, A->m == B->n);
  TESSOLV_REQUIRE(source, A->n == B->m);
  for (Index i = 0; i < A->m; ++i) {
    for (Index j = 0; j < A->n; ++j) at(*B, j, i) = at(*A, i, j);
  }
  or_abort([&] { copy_pivots(*B, *A); });
}

void dmat_clear(dmat* A) {
  std::ranges::fill(values(*A), 0.0);
  // The zeros are no factorization. A pivot array left behind would make dmat_lu_solve accept them
  // and dmat_dgemm refuse them.
  release_pivots(*A);
}

void dmat_ident(dmat* A) {
  TESSOLV_REQUIRE(source, A != NULL);
  TESSOLV_REQUIRE(source, A->m == A->n);
  dmat_clear(A);
  for (Index i = 0; i < A->m; ++i) at(*A, i, i) = 1;
}

// P holds its upper triangle packed row by row; for order 3 that is (0,0), (0,1), (0,2), (1,1),
// (1,2), (2,2). F takes over the dimensions but is not reallocated, so its separate array must
// already have room for m·n values.
void dmat_copy_to_full_from_sym(dmat* F, const dmat* P) {
  F->m = P->m;
  F->n = P->n;
  const double* packed = P->a;
  for (Index i = 0; i < F->m; ++i) {
    for (Index j = i; j < F->n; ++j) at(*F, i, j) = at(*F, j, i) = *packed++;
  }
}

// The inverse of the packing above: only the upper triangle of F is read. For order 3, entry (1,1)
// moves from position 4 to position 3. The dimensions in P are left alone.
void dmat_copy_to_sym_from_full(dmat* P, const dmat* F) {
  double* packed = P->a;
  for (Index i = 0; i < F->m; ++i) {
    for (Index j = i; j < F->n; ++j) *packed++ = at(*F, i, j);
  }
}

// Only trans == 1 transposes. A symmetric A is refused because its stored triangle alone would be
// copied.
void dmat_from_smat(dmat* B, const smat* A, int trans) {
  TESSOLV_REQUIRE(source, A->sym == 0);
  TESSOLV_REQUIRE(source, !A->is_complex);
  if (trans == 1) {
    TESSOLV_REQUIRE(source, A->m == B->n);
    TESSOLV_REQUIRE(source, A->n == B->m);
  } else {
    TESSOLV_REQUIRE(source, A->m == B->m);
    TESSOLV_REQUIRE(source, A->n == B->n);
  }
  // The loop below touches stored entries only, so the others have to be zero beforehand.
  dmat_clear(B);
  for_each_stored(*A, [&](Index i, Index j, Index k) { (trans == 1 ? at(*B, j, i) : at(*B, i, j)) = A->a[k]; });
}

dmat* dmat_get_diag_block_from_smat(const smat* A, int size, int start) {
  TESSOLV_REQUIRE(source, !A->is_complex);
  // Compared with m - start, because start + size could overflow for a large size.
  TESSOLV_REQUIRE(source, start >= 0 && size <= A->m - start);
  return hand_over([&] {
    DmatPtr B = make_dmat(size, size);
    dmat_clear(B.get());
    const auto a = view(*A);
    for (Index i = start; i < start + size; ++i) {
      // The scan of a row ends at the first column past the block, which relies on ascending
      // columns. With start 4 and size 2, columns 1, 4, 5, 9 give: 1 skipped, 4 and 5 stored at 0
      // and 1, and 9 ends the row.
      for (Index k = a.begin(i); k < a.end(i) && a.column(k) < start + size; ++k) {
        if (a.column(k) >= start) at(*B, i - start, a.column(k) - start) = a.value(k);
      }
    }
    return B;
  });
}

// The largest row sum of absolute values: 7 for [1 -2; 3 4]. An empty matrix gives 0.
double dmat_inf_norm(const dmat* A) {
  double largest = 0;
  for (Index i = 0; i < A->m; ++i) {
    double sum = 0;
    for (Index j = 0; j < A->n; ++j) sum += std::abs(at(*A, i, j));
    largest = std::max(largest, sum);
  }
  return largest;
}

// The tolerance is absolute, whatever the size of the entries. Pivots are not compared.
int dmat_equal(const dmat* A, const dmat* B) {
  const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-14; };
  return A->m == B->m && A->n == B->n && std::ranges::equal(values(*A), values(*B), close);
}

void dmat_print(const dmat* A) {
  for (Index i = 0; i < A->m; ++i) {
    for (Index j = 0; j < A->n; ++j) std::printf("% 8.2f ", at(*A, i, j));
    std::putchar('\n');
  }
  std::putchar('\n');
}

void dmat_add(dmat* A, const dmat* B) {
  TESSOLV_REQUIRE(source, A->m == B->m);
  TESSOLV_REQUIRE(source, A->n == B->n);
  // Compares addresses, not contents: both are null or both records share one array.
  TESSOLV_REQUIRE(source, A->perm == B->perm);
  axpy(1.0, values(*B), values(*A));
}

double* dmat_add_5x5(dmat* A, const dmat* B) {
  constexpr std::size_t entries = std::size_t{Five()} * Five();
  axpy(1.0, std::span(B->a, entries), std::span(A->a, entries));
  return A->a;
}

void dmat_scale_scalar(dmat* A, double s) {
  TESSOLV_REQUIRE(source, A != NULL);
  scale(s, values(*A));
}

void dmat_scale(dmat* A, const vec* r, const vec* c) {
  TESSOLV_REQUIRE(source, A != NULL);
  for (Index i = 0; i < A->m; ++i) {
    for (Index j = 0; j < A->n; ++j) at(*A, i, j) = r->v[i] * at(*A, i, j) * c->v[j];
  }
}

// Entry v[j] multiplies column j, so A becomes A·diag(v) and v needs n entries.
void dmat_scale_left(dmat* A, const vec* v) {
  TESSOLV_REQUIRE(source, A != NULL);
  for (Index i = 0; i < A->m; ++i) {
    for (Index j = 0; j < A->n; ++j) at(*A, i, j) *= v->v[j];
  }
}

// Only the order of A is read; B and R must be square of that same order.
void dmat_matmul(const dmat* A, const dmat* B, dmat* R) { multiply_square(A->m, A->a, B->a, R->a); }

double* dmat_matmul_5x5(const dmat* A, const dmat* B, dmat* R) {
  multiply_square(Five(), A->a, B->a, R->a);
  return B->a;
}

void dmat_matmul_blas(const dmat* A, const dmat* B, dmat* R) { dmat_dgemm('N', 'N', 1, A, B, 0, R); }
void dmat_matmul_ABt(const dmat* A, const dmat* B, dmat* R) { dmat_dgemm('N', 'T', 1, A, B, 0, R); }

void dmat_dgemm(char transA, char transB, double alpha, const dmat* A, const dmat* B, double beta, dmat* R) {
  TESSOLV_REQUIRE(source, A->perm == NULL);
  TESSOLV_REQUIRE(source, B->perm == NULL);
  const SerialBlas serial;  // Rᵀ = op(B)ᵀ·op(A)ᵀ
  // The views already are Aᵀ and Bᵀ, and op(B)ᵀ equals op applied to Bᵀ. So the operands change
  // places while each keeps its own letter.
  gemm(alpha, op_named(transB), transposed(*B), op_named(transA), transposed(*A), beta, transposed(*R));
}

void dmat_gemv(double alpha, int trans, const dmat* A, const vec* x, double beta, vec* y) {
  TESSOLV_REQUIRE(source, A->n == x->n);
  TESSOLV_REQUIRE(source, A->m == y->n);
  // The length checks above are written for the plain product; a square A makes them hold for the
  // transposed one too.
  TESSOLV_REQUIRE(source, trans != 1 || A->m == A->n);
  // β comes first because the kernels only add to y. For the same reason y must not share storage
  // with x.
  scale_or_clear(beta, values(*y));
  if (trans == 1) return add_transposed_block_product(alpha, A->m, A->n, A->a, x->v, y->v);
  add_block_product(alpha, A->m, A->n, A->a, x->v, y->v);
}

void dmat_gemv_blas(double alpha, int trans, const dmat* A, const vec* x, double beta, vec* y) {
  lapack::gemv(alpha, trans == 0 ? Op::plain : Op::transpose, transposed(*A), x->v, beta, y->v);
}
