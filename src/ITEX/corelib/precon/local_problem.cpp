/*
 * Sets up and solves the small least-squares problems min ‖Bᵀ·x − b‖ cut out of a sparse matrix.
 * First a column set K is chosen, which also zeroes b; then extract forms B, an aim function fills
 * b, and a solver runs on scaled copies. The order matters, because extract numbers the columns of
 * B by their positions in K.
 */
#include "ITEX/corelib/precon/local_problem.hpp"

#include "dense/lapack_real.hpp"

namespace tessolv::itex {

void LocalProblem::use_columns(std::span<const Index> K) {
  b_.clear();
  for (const Index c : K) b_[c] = 0;
}

void LocalProblem::discover_columns(std::span<const Index> J, Index first, Index end) {
  b_.clear();
  for (const Index row : J) {
    // Stopping at the first column past the range needs rows of A with ascending columns.
    for (Index k = A_.begin(row); k < A_.end(row) && A_.column(k) < end; ++k) {
      if (A_.column(k) >= first) b_[A_.column(k)] = 0;
    }
  }
}

void LocalProblem::collect_columns(std::span<const Index> J, Index end, Index extra) {
  discover_columns(J, 0, end);
  if (extra != none) b_[extra] = 0;
  // The copy is needed because use_columns clears b_, where columns() points, before it reads its
  // argument.
  sorted_.assign(columns().begin(), columns().end());
  std::ranges::sort(sorted_);
  use_columns(sorted_);
}

void LocalProblem::extract(std::span<const Index> J, bool pin_empty_rows) {
  ia_.assign(1, 0);
  ja_.clear();
  a_.clear();
  const auto add = [&](Index position, double value) { ja_.push_back(position), a_.push_back(value); };
  for (const Index row : J) {
    for (Index k = A_.begin(row); k < A_.end(row); ++k) {
      if (const Index position = b_.position(A_.column(k)); position != none) add(position, A_.a[k]);
    }
    // No entry was added for this row. The pin needs the row itself to be in K, or it has no
    // position there.
    if (pin_empty_rows && std::ssize(ja_) == ia_.back()) {
      log_warning("empty row %d.", row);
      add(b_.position(row), 1);
      b_[row] = 0;
    }
    ia_.push_back(static_cast<Index>(ja_.size()));
  }
  // B_ borrows the three arrays, so it is made after their last push_back and is stale once the
  // next extract starts.
  B_ = borrow_smat({static_cast<Index>(J.size()), b_.size()}, ia_.data(), ja_.data(), a_.data());
}

void LocalProblem::aim_at_cancelling(Index row) {
  for (Index k = A_.begin(row); k < A_.end(row); ++k) {
    if (b_.position(A_.column(k)) != none) b_[A_.column(k)] = -A_.a[k];
  }
}

// The originals stay unscaled. Largest magnitudes of 12 in B and 0.5 in b give the exponents 3 and
// −1, so x is later multiplied by 2⁻⁴.
LocalProblem::Exponents LocalProblem::scale_to_unity() {
  const Exponents exponents{exponent_of_largest(a_), exponent_of_largest(rhs())};
  scaled_a_.assign(a_.begin(), a_.end());
  scaled_rhs_.assign(rhs().begin(), rhs().end());
  shift_exponents(scaled_a_, -exponents.B);
  shift_exponents(scaled_rhs_, -exponents.b);
  return exponents;
}

void LocalProblem::solve_by_lsqr(Lsqr& lsqr, std::span<double> x) {
  const Exponents exponents = scale_to_unity();
  const auto scaled = borrow_smat({B_->m, B_->n}, ia_.data(), ja_.data(), scaled_a_.data());
  lsqr.solve(*scaled, true, x, scaled_rhs_);
  shift_exponents(x, exponents.b - exponents.B);
}

void LocalProblem::solve_by_qr(std::vector<double>& dense, std::span<double> x) {
  constexpr Offset lapack_block = 32;  // with this much room for each unknown, LAPACK works on blocks
  const Index equations = B_->n, unknowns = B_->m;
  const Exponents exponents = scale_to_unity();
  dense.assign(array_length(Offset{equations} * unknowns), 0.0);
  for_each_stored(*B_, [&](Index i, Index j, Index k) { dense[Offset{i} * equations + j] = scaled_a_[k]; });
  solution_.assign(scaled_rhs_.begin(), scaled_rhs_.end());
  // LAPACK returns x in the place of b, so the array must hold the longer of the two.
  solution_.resize(std::max(equations, unknowns));
  work_.resize(array_length((lapack_block + 1) * unknowns + 1));

  const int info = lapack::solve_least_squares(Op::plain, {dense.data(), equations, unknowns}, solution_, work_);
  std::copy_n(solution_.begin(), unknowns, x.begin());
  shift_exponents(x, exponents.b - exponents.B);
  if (info != 0 || !std::ranges::all_of(x, is_finite<double>)) std::ranges::fill(x, 0.0);
}

}  // namespace tessolv::itex
