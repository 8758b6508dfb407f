// Dropping entries, and matrices of magnitudes: the throwing forms of the routines that tessolv/itex/smat_filter.h
// describes. What works in place needs a matrix that owns its arrays.
#pragma once

#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "sparse/assignment.hpp"

namespace tessolv::itex {

void sparsify_compensated(smat& A, double tolerance, const vec& target);  // smat_sparsify_compens_sym
void sparsify_by_diagonal(smat& A, double tolerance, bool compensate);    // smat_sparsify_thresh_diag
SmatPtr with_diagonal_leading_block(const smat& A, Index trailing);       // smat_diagonalize_11
SmatPtr condensed_by_blocks(const smat& A, Index block_size);             // smat_block_condense_max

// smat_filter. Its report includes the entries that were `left_out` while A was formed.
void filter(smat& A, double threshold, Offset left_out = 0);

SmatPtr magnitudes(const smat& A);           // smat_copy_abs
SmatPtr log_magnitudes(const smat& A);       // smat_copy_log
SmatPtr full_log_magnitudes(const smat& A);  // smat_copy_log_to_full

// The magnitude of the value at position k, real or complex.
inline double magnitude(const smat& A, Index k) {
  return A.is_complex ? std::abs(values<Complex>(A)[k]) : std::abs(A.a[k]);
}

// |a_ii|, and 0 where none is stored.
inline double diagonal_magnitude(const smat& A, Index i) {
  const Index k = find_entry(pattern(A), i, i);
  return k == none ? 0 : magnitude(A, k);
}

// A for the routines that need only magnitudes and take them from real values: a complex A shows its moduli.
class RealView {
 public:
  explicit RealView(const smat& A) : A_(A) {
    if (A.is_complex) moduli_ = convert2abs_(values<Complex>(A));
  }
  CsrView<double> view() const { return {pattern(A_), A_.is_complex ? moduli_.data() : A_.a}; }

 private:
  const smat& A_;
  std::vector<double> moduli_;
};

}  // namespace tessolv::itex
