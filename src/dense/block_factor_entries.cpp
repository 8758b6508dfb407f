// The exported faces of the block factorizations.
#include "base/team.hpp"
#include "dense/block_factor.hpp"
#include "dense/lapack_style.hpp"
#include "tessolv/kernels/dense.h"

using namespace tessolv;

namespace {

// The caller's counters. Complex routines have no inertia.
struct Counters {
  // npert must point to a counter. npos and nneg are given together or not at all.
  int* npert;
  int *npos = nullptr, *nneg = nullptr;

  // Adds to the caller's counters without resetting them, so they can run over several blocks and
  // must be initialised before the first.
  void add(const PivotCounts& counts) const {
    *npert += counts.nperturbed;
    // This one test stands for both pointers.
    if (!npos) return;
    *npos += counts.npospiv;
    *nneg += counts.nnegpiv;
  }
};

// Right-looking LU in panels of 80 columns. Each pivot is sought only on the diagonal of its own
// panel, so the pivots can differ from those of the unblocked routine. With 200 steps the panels
// have 80, 80 and 40 columns.
template <class T>
void factor_lu_diagonal_blocked(DenseView<T> a, std::span<Index> pivot, double eps, PivotCounts& counts) {
  constexpr Index block_width = 80;
  const Index steps = std::min(a.rows, a.columns);
  if (steps <= block_width) return factor_lu_diagonal<false>(a, pivot, eps, counts);
  // Covers the trsm and gemm calls below, as dense/blas.hpp demands.
  const SerialBlas serial;
  for (Index j = 0; j < steps; j += block_width) {
    const Index width = std::min(block_width, steps - j), next = j + width;
    const std::span<Index> local = pivot.subspan(j, width);
    const DenseView<T> u12 = a.block(j, next, width, a.columns - next);
    // The view reaches down to the last row, so the multipliers below the diagonal block come out
    // of the same call. Its interchanges stay within the first `width` rows, and the recorded
    // indices count from j.
    factor_lu_diagonal<false>(a.block(j, j, a.rows - j, width), local, eps, counts);
    // The panel has exchanged only its own columns, from row j down. The same exchanges are still
    // due in the rows to its left, in the columns above it and in the rows of u12. They must
    // precede trsm, which expects u12 in pivoted order.
    for_each_interchange(local, [&](Index k, Index p) {
      swap_rows(a.block(j, 0, width, j), k, p);
      swap_columns(a.block(0, j, j, width), k, p);
      swap_rows(u12, k, p);
    });
    // Only now do the indices become those of the whole block, because the exchanges above need
    // them relative to the panel: 3 in the panel at j = 80 becomes 83.
    for (Index& p : local) p += j;
    trsm(Side::left, Triangle::lower, Op::plain, a.block(j, j, width, width), u12, Diagonal::unit);
    // Needs u12 after the solve. After the last panel of a square block nothing is left, and gemm
    // returns at once.
    gemm<T>(-1, Op::plain, a.block(next, j, a.rows - next, width), Op::plain, u12, 1,
            a.block(next, next, a.rows - next, u12.columns));
  }
}

// The factorization is a template argument, which lets the blocked one share the checks and the
// counting. T has to be named by the caller, since a complex matrix arrives as an array of double.
template <class T, auto factor = factor_lu_diagonal<false, T>>
void getf2(std::string_view routine, int m, int n, RealOf<T>* a, int lda, int* ipiv, Counters counters, double eps,
           int* info) {
  // The numbers are positions in the exported argument list, where lda is the fourth.
  if (!check_arguments(routine, info, {{1, m >= 0}, {2, n >= 0}, {4, holds_rows(lda, m)}})) return;
  const std::span pivot(ipiv, std::min(m, n));
  PivotCounts counts;
  factor(callers_block<T>(a, m, n, lda), pivot, eps, counts);
  // The factorization counts rows from 0, the exported interface from 1.
  count_from_one(pivot);
  counters.add(counts);
}

template <class T>
void getc2(int n, double* a, int lda, int* ipiv, int* jpiv, Counters counters, double eps, int* info) {
  *info = 0;
  // Neither the arrays nor the counters are touched for such an n.
  if (n <= 0) return;
  const std::span pivot(ipiv, n), colpivot(jpiv, n);
  PivotCounts counts;
  factor_lu_complete(callers_block<T>(a, n, n, lda), pivot, colpivot, eps, counts);
  count_from_one(pivot);
  count_from_one(colpivot);
  counters.add(counts);
}

template <class T, bool hermitian = false>
void sytf2(std::string_view routine, int n, RealOf<T>* a, int lda, int* ipiv, Counters counters, double eps,
           int* info) {
  // The positions include the leading character argument of the exported routines, which makes n
  // the second.
  if (!check_arguments(routine, info, {{2, n >= 0}, {4, holds_rows(lda, n)}})) return;
  const std::span pivot(ipiv, n);
  PivotCounts counts;
  factor_bunch_kaufman<hermitian>(callers_block<T>(a, n, n, lda), pivot, eps, counts);
  // A 2×2 pivot is recorded as ~partner, which is already the negative of the index counted from
  // 1: partner 4 gives −5.
  count_from_one(pivot);
  counters.add(counts);
}

}  // namespace

void dgetf2_tessolv_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* npert, int* npos, int* nneg,
                     const double* eps, int* info) {
  getf2<double>("DGETF2", *m, *n, a, *lda, ipiv, {npert, npos, nneg}, *eps, info);
}
void sgetf2_tessolv_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* npert, int* npos, int* nneg,
                     const double* eps, int* info) {
  getf2<float>("SGETF2", *m, *n, a, *lda, ipiv, {npert, npos, nneg}, *eps, info);
}
// With npert alone, the sign counters stay null and are skipped.
void zgetf2_tessolv_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* npert, const double* eps,
                     int* info) {
  getf2<Complex>("ZGETF2", *m, *n, a, *lda, ipiv, {npert}, *eps, info);
}
void sgetrf_p_tessolv_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* npert, int* npos,
                       int* nneg, const double* eps, int* info) {
  getf2<float, factor_lu_diagonal_blocked<float>>("SGETRF_P", *m, *n, a, *lda, ipiv, {npert, npos, nneg}, *eps, info);
}

void dgetc2_tessolv_(const int* n, double* a, const int* lda, int* ipiv, int* jpiv, int* npert, const double* eps,
                     int* info) {
  getc2<double>(*n, a, *lda, ipiv, jpiv, {npert}, *eps, info);
}
void zgetc2_tessolv_(const int* n, double* a, const int* lda, int* ipiv, int* jpiv, int* npert, const double* eps,
                     int* info) {
  getc2<Complex>(*n, a, *lda, ipiv, jpiv, {npert}, *eps, info);
}

// The character argument is not read: the lower triangle is used whatever it says.
void dsytf2_tessolv_(const char*, const int* n, double* a, const int* lda, int* ipiv, int* npert, int* npos, int* nneg,
                     const double* eps, int* info) {
  sytf2<double>("DSYTF2", *n, a, *lda, ipiv, {npert, npos, nneg}, *eps, info);
}
void ssytf2_tessolv_(const char*, const int* n, float* a, const int* lda, int* ipiv, int* npert, int* npos, int* nneg,
                     const double* eps, int* info) {
  sytf2<float>("SSYTF2", *n, a, *lda, ipiv, {npert, npos, nneg}, *eps, info);
}
void zsytf2_tessolv_(const char*, const int* n, double* a, const int* lda, int* ipiv, int* npert, const double* eps,
                     int* info) {
  sytf2<Complex>("ZSYTF2", *n, a, *lda, ipiv, {npert}, *eps, info);
}
// Differs from zsytf2_tessolv_ in the conjugation that the hermitian flag switches on.
void zhetf2_tessolv_(const char*, const int* n, double* a, const int* lda, int* ipiv, int* npert, const double* eps,
                     int* info) {
  sytf2<Complex, true>("ZHETF2", *n, a, *lda, ipiv, {npert}, *eps, info);
}
