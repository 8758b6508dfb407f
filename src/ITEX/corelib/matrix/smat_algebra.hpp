// Arithmetic on whole sparse matrices, real or complex. A result without entries warns, as resize_entries does.
#pragma once

#include <span>

#include "ITEX/corelib/matrix/smat.hpp"

namespace tessolv::itex {

// A·B of general matrices of one kind.
SmatPtr product(const smat& A, const smat& B);
// The sum of the stored entries; symmetric if both are.
SmatPtr sum(const smat& A, const smat& B);
// The difference of the full matrices, in general storage.
SmatPtr difference(const smat& A, const smat& B);
SmatPtr transposed(const smat& A);

// Walks the ascending rows i of A and B together: visit(j, ka, kb) has the positions of column j in both, or `none`.
template <class Visit>
void merge_rows(const PatternView& A, const PatternView& B, Index i, Visit&& visit) {
  constexpr Index past_all = std::numeric_limits<Index>::max();
  for (Index ka = A.begin(i), kb = B.begin(i); ka < A.end(i) || kb < B.end(i);) {
    const Index ja = ka < A.end(i) ? A.column(ka) : past_all;
    const Index jb = kb < B.end(i) ? B.column(kb) : past_all;
    visit(std::min(ja, jb), ja <= jb ? ka++ : none, jb <= ja ? kb++ : none);
  }
}

// Of A's kind, with 0 where no entry is stored.
VecPtr diagonal(const smat& A);
// The matrix with d on its diagonal, of d's kind.
SmatPtr diagonal_matrix(const vec& d, bool symmetric);

// Real vectors of the sums and of the maxima of the magnitudes in each row or column of the full matrix.
VecPtr row_1_norms(const smat& A);
VecPtr row_inf_norms(const smat& A);
VecPtr column_1_norms(const smat& A);
VecPtr column_inf_norms(const smat& A);
double one_norm(const smat& A);
double inf_norm(const smat& A);
double frobenius_norm(const smat& A);
// m of the unit size 2^m of the stored values, as UnitSize finds it: one triangle of a symmetric matrix, and the larger
// part of a complex entry. A constant that the classes state for entries near 1 is meant at 2^m.
int unit_exponent(const smat& A);

// Real A only: dᵢ = Σ aᵢⱼ² over the stored entries with i < rows and j ≥ first_column.
VecPtr row_squares(const smat& A, Index rows, Index first_column = 0);

// These log what they do at debug level. aᵢⱼ := uᵢ·aᵢⱼ·vⱼ, uᵢ·aᵢⱼ and aᵢⱼ·exp(uᵢ + vⱼ).
void scale_both_sides(smat& A, std::span<const double> u, std::span<const double> v);
void scale_rows(smat& A, std::span<const double> u);
void scale_by_exp(smat& A, std::span<const double> u, std::span<const double> v);

// One sweep x := (1 − ω)·x + ω·D⁻¹·(b − (A − D)·x) with a real A whose diagonal D has no zero.
void damped_jacobi(const smat& A, double omega, std::span<double> x, std::span<const double> b);

}  // namespace tessolv::itex
