/*
 * Builds, converts, prints and solves with a matrix kept as strict lower part, diagonal and strict
 * upper part. The lower part is stored as its transpose: row k of L holds column k of the
 * triangle, and the conversions, the solves and the printing all rely on that. Each solve copies b
 * into x and then works there, first with a forward sweep over the rows of L, then with a backward
 * one. The record owns its parts, and ldu_free releases them with it.
 */
#include "ITEX/corelib/precon/ldu.hpp"

#include <cstdio>

#include "ITEX/corelib/matrix/smat_algebra.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/ldu";

SmatPtr join_parts(const ldu& factors, int parts) {
  const SmatPtr lower = parts & LDU_L && factors.L ? transposed(*factors.L) : nullptr;
  const vec* D = parts & LDU_D ? factors.D : nullptr;
  const smat* U = parts & LDU_U ? factors.U : nullptr;
  // The first part present in the order U, D, L sets the size; with none of them the result is
  // 0×0.
  const Index n = U ? U->m : D ? D->n : lower ? lower->n : 0;
  SmatBuilder<double> result({n, n}, n);
  const auto add_row = [&](const smat* part, Index i) {
    if (!part || i >= part->m) return;
    for (Index k = part->ia[i]; k < part->ia[i + 1]; ++k) result.add(part->ja[k], part->a[k]);
  };
  // Lower, diagonal, upper: in this order the columns of a row ascend if those of the parts do.
  for (Index i = 0; i < n; ++i, result.end_row()) {
    add_row(lower.get(), i);
    if (D) result.add(i, D->v[i]);
    add_row(U, i);
  }
  return result.finish_quietly();
}

// Every solve works in x.
double* start_from(const vec& b, vec& x, const smat& factor) {
  // Checked before the sweeps, which index x by stored column numbers without a test of their own.
  TESSOLV_REQUIRE(source, has_shape(b, factor.m, false) && same_shape(x, b));
  assign(x, b);
  return x.v;
}

// x −= α·(row k of R)
void subtract_row(const smat& R, Index k, double alpha, double* x) {
  for (Index p = R.ia[k], end = R.ia[k + 1]; p < end; ++p) x[R.ja[p]] -= R.a[p] * alpha;
}

// value − (row k of R)·x
double minus_row_product(double value, const smat& R, Index k, const double* x) {
  for (Index p = R.ia[k], end = R.ia[k + 1]; p < end; ++p) value -= R.a[p] * x[R.ja[p]];
  return value;
}

// Column-oriented: x[k] is final when step k begins, and its multiples are then taken from later
// entries. The unit diagonal is implied. With 0.5 stored at (0, 1) and x = (2, 3), x[1] becomes 3
// − 0.5·2 = 2.
void solve_unit_lower(const smat& L, double* x) {
  for (Index k = 0; k < L.m; ++k) subtract_row(L, k, x[k], x);
}

// x := (D + U)⁻¹·x
void solve_upper(const smat& U, const vec& D, double* x) {
  // Runs from the last row up, since row k needs the final x of the columns behind it. D holds the
  // pivots themselves, not their inverses.
  for (Index k = U.m; k-- > 0;) x[k] = minus_row_product(x[k], U, k, x) / D.v[k];
}

double stored_or_zero(const smat* A, Index i, Index j) {
  const Index k = A && i < A->m ? find_entry(pattern(*A), i, j) : none;
  return k == none ? 0 : A->a[k];
}

}  // namespace

LduPtr make_ldu(SmatPtr L, SmatPtr U, VecPtr D) {
  // Allocated before the parts are released: if this throws, the arguments still own them. The
  // memory must suit std::free, with which ldu_free ends.
  LduPtr factors(allocate_zeroed<ldu>());
  *factors = {L.release(), U.release(), D.release()};
  return factors;
}

LduPtr split_triangles(const smat& A, bool lower_only) {
  TESSOLV_REQUIRE(source, !A.is_complex);
  log_debug(source, "Converting CSR -> LDU ...");
  const Stopwatch watch;
  const auto collect = [&](Shape shape, auto list) {
    return rearranged(A, collect_rows(shape.rows, shape.columns, Sources::keep, list), shape);
  };
  SmatPtr L = collect({A.n, A.m}, [&](auto add) {
    for_each_in_full(A, [&](Index i, Index j, Index k) {
      // Stored transposed: an entry at row 2, column 0 of A goes to row 0, column 2. Its value is
      // not scaled, so this is a splitting of A and not a factorization.
      if (j < i) add(j, i, k);
    });
  });
  SmatPtr U = lower_only ? nullptr : collect({A.m, A.n}, [&](auto add) {
    for_each_stored(A, [&](Index i, Index j, Index k) {
      if (j > i) add(i, j, k);
    });
  });
  VecPtr D = lower_only ? nullptr : diagonal(A);
  log_debug(source, "Conversion took %f secs.", watch.seconds());
  return make_ldu(std::move(L), std::move(U), std::move(D));
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

ldu* ldu_new() {
  return hand_over([] { return make_ldu(nullptr, nullptr, nullptr); });
}

ldu* ldu_new_dim(int m, int n, int nnz) {
  return hand_over([&] { return make_ldu(make_smat({n, m}, nnz), make_smat({m, n}, nnz), make_vec(m)); });
}

void ldu_free(ldu* factors) {
  if (!factors) return;
  if (factors->L) smat_free(factors->L);
  if (factors->U) smat_free(factors->U);
  vec_release(factors->D);
  std::free(factors);
}

ldu* smat_to_ldu(const smat* A, int lower_only) {
  return hand_over([&] { return split_triangles(*A, lower_only); });
}

smat* ldu_to_smat(const ldu* factors, int parts) {
  return hand_over([&] { return join_parts(*factors, parts); });
}

void ldu_fw_bw_solve_ldlt(const ldu* factors, vec* x, const vec* b) {
  const smat& L = *factors->L;
  double* y = start_from(*b, *x, L);
  solve_unit_lower(L, y);
  // Division by D and the sweep with Lᵀ in one pass; only y[k] is divided, as the later entries
  // are already solution values. With the 0.5 above, D = (2, 4) and b = (2, 3), y goes from (2, 2)
  // to y[1] = 0.5 and y[0] = 1 − 0.25 = 0.75.
  for (Index k = L.m; k-- > 0;) y[k] = minus_row_product(y[k] / factors->D->v[k], L, k, y);
}

void ldu_fw_bw_solve_ldlt_V1(const ldu* factors, vec* x, const vec* b) { ldu_fw_bw_solve_ldlt(factors, x, b); }

void ldu_fw_bw_solve_ldu(const ldu* factors, vec* x, const vec* b) {
  double* y = start_from(*b, *x, *factors->L);
  solve_unit_lower(*factors->L, y);
  solve_upper(*factors->U, *factors->D, y);
}

// Solves (D + U)ᵀ·D⁻¹·(D + U)·x = b, with U read from the L slot. The forward sweep divides only
// the multiplier by the pivot and leaves y[k] undivided, because solve_upper divides by D
// afterwards.
void ldu_fw_bw_solve_udut(const ldu* factors, vec* x, const vec* b) {
  const smat& U = *factors->L;
  double* y = start_from(*b, *x, U);
  for (Index k = 0; k < U.m; ++k) subtract_row(U, k, y[k] / factors->D->v[k], y);
  solve_upper(U, *factors->D, y);
}

void ldu_print(const ldu* factors) {
  constexpr Index most_rows = 40, block_width = 10;
  const smat* L = factors->L;
  if (!L || L->m > most_rows) return;
  for (Index first = 0; first < L->n; first += block_width) {
    for (Index i = 0; i < L->m; ++i) {
      for (Index j = first; j < std::min(first + block_width, L->n); ++j) {
        if (j == i) {
          std::printf("% 1.2e]", factors->D && i < factors->D->n ? factors->D->v[i] : 0.0);
        } else {
          // Below the diagonal the indices are swapped, because L is stored transposed.
          std::printf("% 1.2e ", j < i ? stored_or_zero(L, j, i) : stored_or_zero(factors->U, i, j));
        }
      }
      std::printf("\n");
    }
    std::printf("\n");
  }
}
