// The exported update primitives, which address a caller's factor from the ends of its columns.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/team.hpp"
#include "dense/lapack_style.hpp"
#include "dense/pivots.hpp"
#include "tessolv/kernels/supernodal.h"

using namespace tessolv;

namespace {

// The entry of relative index 0 in the column that ends before the signed pointer `end`.
template <class T>
T* last_entry(RealOf<T>* values, int end) {
  // A pointer counts from 1 and names the place after the column, so the last entry is 2 below it
  // when counted from 0: an end of 11 gives offset 9. The cast comes first, so that offsets into a
  // complex factor count complex entries.
  return reinterpret_cast<T*>(values) + (std::abs(end) - 2);
}

// Adds the m by q block in temp to the target. Row indices count back from a column's last entry,
// so one rowrel serves all the columns wherever they start.
template <class T>
void scatter_add(int m, int q, RealOf<T>* temp, const int* colrel, const int* rowrel, const int* xp, RealOf<T>* values,
                 int height) {
  const DenseView<T> block = callers_block<T>(temp, m, q, m);
  for (Index j = 0; j < block.columns; ++j) {
    // colrel counts from the bottom too: with height 6, a relative index of 4 is the second
    // column, and xp[2], the start of the third, is its end. So xp must begin at the target's
    // first column.
    T* const last = last_entry<T>(values, xp[height - colrel[j]]);
    // The exchange leaves zeros in temp, ready for the next product.
    for (Index i = 0; i < block.rows; ++i) last[-rowrel[i]] += std::exchange(block(i, j), T{});
  }
}

// Subtracts x·yᵀ, or x·y* if conjugate, straight from the factor without a temp block. Each of the
// q columns takes all m rows, with no cut at the diagonal.
template <class T, bool conjugate = false>
void subtract_outer_product(int m, int q, const int* rows, const int* columns, const RealOf<T>* x, const RealOf<T>* y,
                            const int* xp, RealOf<T>* values, const int* indmap) {
  for (Index j = 0; j < q; ++j) {
    // Column numbers count from 1, so used as an index from 0 they reach the start of the next
    // column. Here xp begins at column 1 of the factor, unlike in scatter_add.
    T* const last = last_entry<T>(values, xp[columns[j]]);
    const T weight = conj_if<conjugate>(reinterpret_cast<const T*>(y)[j]);
    for (Index i = 0; i < m; ++i) last[-indmap[rows[i] - 1]] -= weight * reinterpret_cast<const T*>(x)[i];
  }
}

template <class T>
void exchange_columns(int m, int n, RealOf<T>* a, int lda, const int* ipiv) {
  const DenseView<T> block = callers_block<T>(a, m, n, lda);
  // The exchanges build on one another, so they run in ascending order: {3, 3, 3} swaps columns 1
  // and 3, then 2 and 3. Signs are ignored, and the last pivot is not read, as no later column is
  // left to swap with.
  for (Index j = 0; j + 1 < n; ++j)
    if (const Index p = std::abs(ipiv[j]) - 1; p != j) swap_columns(block, j, p);
}

// Calls combine(x(i, j), y(i, j)) on every entry.
template <class X, class Y, class Combine>
void combine_blocks(int m, int n, const X* x, int ldx, Y* y, int ldy, Combine combine) {
  const auto from = callers_block<const X>(x, m, n, ldx);
  const auto to = callers_block<Y>(y, m, n, ldy);
  for (Index j = 0; j < n; ++j)
    for (Index i = 0; i < m; ++i) combine(from(i, j), to(i, j));
}

}  // namespace

// Maps a row number to its distance from the bottom of the list: rows 2, 5, 9 give indmap[1] = 2,
// indmap[4] = 1 and indmap[8] = 0. Other places keep what they held, so only listed rows may be
// looked up.
void ldindx_tessolv_(const int* length, const int* rows, int* indmap) {
  for (Index i = 0; i < *length; ++i) indmap[rows[i] - 1] = *length - 1 - i;
}

// With ldindx_tessolv_'s map as x and row numbers as idx, this yields the relative indices that
// the scatters take.
void igtr_tessolv_(const int* n, const int* idx, const int* x, int* y) {
  for (Index i = 0; i < *n; ++i) y[i] = x[idx[i] - 1];
}

void scatt_tessolv_(const int* m, const int* q, double* temp, const int* colrel, const int* rowrel, const int* xp,
                    double* values, const int* height) {
  scatter_add<double>(*m, *q, temp, colrel, rowrel, xp, values, *height);
}
void scatt_32_tessolv_(const int* m, const int* q, float* temp, const int* colrel, const int* rowrel, const int* xp,
                       float* values, const int* height) {
  scatter_add<float>(*m, *q, temp, colrel, rowrel, xp, values, *height);
}
void c_scatt_tessolv_(const int* m, const int* q, double* temp, const int* colrel, const int* rowrel, const int* xp,
                      double* values, const int* height) {
  scatter_add<Complex>(*m, *q, temp, colrel, rowrel, xp, values, *height);
}

void mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x, const double* y,
                    const int* xp, double* values, const int* indmap) {
  subtract_outer_product<double>(*m, *q, rows, columns, x, y, xp, values, indmap);
}
void mmpyi_32_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const float* x, const float* y,
                       const int* xp, float* values, const int* indmap) {
  subtract_outer_product<float>(*m, *q, rows, columns, x, y, xp, values, indmap);
}
void c_mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x, const double* y,
                      const int* xp, double* values, const int* indmap) {
  subtract_outer_product<Complex>(*m, *q, rows, columns, x, y, xp, values, indmap);
}
void ch_mmpyi_tessolv_(const int* m, const int* q, const int* rows, const int* columns, const double* x,
                       const double* y, const int* xp, double* values, const int* indmap) {
  subtract_outer_product<Complex, true>(*m, *q, rows, columns, x, y, xp, values, indmap);
}

void lusp_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv) {
  exchange_columns<double>(*m, *n, a, *lda, ipiv);
}
// One routine serves both names because exchange_columns drops the signs of the pivots.
void luspym_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv) {
  lusp_tessolv_(m, n, a, lda, ipiv);
}
void lusp_32_tessolv_(const int* m, const int* n, float* a, const int* lda, const int* ipiv) {
  exchange_columns<float>(*m, *n, a, *lda, ipiv);
}
void luspym_32_tessolv_(const int* m, const int* n, float* a, const int* lda, const int* ipiv) {
  lusp_32_tessolv_(m, n, a, lda, ipiv);
}
void c_lusp_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv) {
  exchange_columns<Complex>(*m, *n, a, *lda, ipiv);
}
void c_luspym_tessolv_(const int* m, const int* n, double* a, const int* lda, const int* ipiv) {
  c_lusp_tessolv_(m, n, a, lda, ipiv);
}

// A negative index asks for the conjugate: −3 puts conj(src[i]) in dst[2]. Blocks may run on
// several threads at once, so no two indices may share a magnitude, and dst must not overlap src.
void ch_scat_cmplx_(const int* n, const int* idx, const double* src, double* dst) {
  constexpr Offset block = 1 << 16;
  const auto* const from = reinterpret_cast<const Complex*>(src);
  auto* const to = reinterpret_cast<Complex*>(dst);
  for_each_block(default_team(), std::max(*n, 0), block, [&](Offset begin, Offset end) {
    for (Offset i = begin; i < end; ++i) to[std::abs(idx[i]) - 1] = idx[i] < 0 ? std::conj(from[i]) : from[i];
  });
}

void conv84_(const int* m, const int* n, const double* x, const int* ldx, float* y, const int* ldy) {
  combine_blocks(*m, *n, x, *ldx, y, *ldy, [](double from, float& to) { to = static_cast<float>(from); });
}
void conv44_(const int* m, const int* n, const float* x, const int* ldx, float* y, const int* ldy) {
  // Moves bytes rather than a float value, so a NaN keeps its bits.
  combine_blocks(*m, *n, x, *ldx, y, *ldy, [](const float& from, float& to) { std::memmove(&to, &from, sizeof to); });
}
void add48_(const int* m, const int* n, const double* alpha, const float* x, const int* ldx, const double* beta,
            double* y, const int* ldy) {
  // x is widened before it is multiplied, so the sum is formed in double. The old y is read even
  // if beta is 0.
  combine_blocks(*m, *n, x, *ldx, y, *ldy, [&](float from, double& to) { to = *beta * to + *alpha * from; });
}
void add44_(const int* m, const int* n, const float* alpha, const float* x, const int* ldx, const float* beta, float* y,
            const int* ldy) {
  combine_blocks(*m, *n, x, *ldx, y, *ldy, [&](float from, float& to) { to = *beta * to + *alpha * from; });
}
