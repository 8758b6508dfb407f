/*
 * Chooses, row by row, the columns left of the diagonal that a sparse approximate inverse may
 * fill. The pattern comes from the full range, from the matrix itself or from products with it,
 * and is cut to the heaviest columns when it exceeds a size limit. All rows share the same work
 * arrays, so a returned span holds only until the next call.
 */
#include "ITEX/corelib/precon/fsai_pattern.hpp"

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/utils_sort.hpp"
#include "ITEX/corelib/precon/dropping.hpp"

namespace tessolv::itex {

// The transpose is owned, but A is only viewed and must outlive this object.
RowPatterns::RowPatterns(const smat& A, const PatternOptions& options)
    : A_(view(A)), columns_(transposed(A)), options_(options), reached_(A.n) {
  J_.reserve(A.n / 5);
}

std::span<const Index> RowPatterns::gen_row_pat(Index i, Index lowest, std::span<const PivotRole> roles) {
  J_.clear();
  weights_.clear();
  if (options_.level == 0) {
    for (Index c = lowest; c < i; ++c) J_.push_back(c);
    return J_;
  }
  // The limit grows with the distance from lowest: factor 2, exponent 0.5 and distance 9 allow 6
  // columns.
  const Offset limit = fill_limit(options_.size_factor * std::pow(i - lowest, options_.size_exponent));
  if (options_.level == 1) {
    const smat& columns = *columns_;
    // The loop stops at the first column that is not below i, which relies on ascending order.
    for (Index k = columns.ia[i]; k < columns.ia[i + 1] && columns.ja[k] < i; ++k) take(columns.ja[k], columns.a[k]);
  } else {
    reach_by_powers(i, lowest, limit);
    take_with_partners(i, roles);
  }
  if (std::ssize(J_) > limit) {
    select_largest(std::span(J_), weights_.data(), static_cast<Index>(limit));
    J_.resize(static_cast<std::size_t>(limit));
    // Selection by weight loses the column order, so it is restored here. The weights no longer
    // match J_ afterwards and are cleared by the next call.
    std::ranges::sort(J_);
  }
  return J_;
}

std::span<const Index> RowPatterns::get_row_pat(const smat& S, Index i, Index offset) {
  J_.clear();
  make_room(pattern(S).length(i));
  // The last stored entry of the row is left out whatever its column.
  for (Index k = S.ia[i]; k + 1 < S.ia[i + 1] && S.ja[k] < i - offset; ++k) J_.push_back(S.ja[k]);
  return J_;
}

// Level 2 gives the weights (A·Aᵀ)(i, ·), and each further level multiplies them by A.
void RowPatterns::reach_by_powers(Index i, Index lowest, Offset limit) {
  reached_.clear();
  for (Index k = A_.begin(i); k < A_.end(i); ++k) {
    if (A_.column(k) >= lowest) spread(A_.column(k), A_.a[k], lowest);
  }
  for (int level = 2; level < options_.level && reached_.size() <= limit; ++level) {
    previous_.assign(reached_.values().begin(), reached_.values().end());
    // Only the values are reset. The columns keep their positions, so previous_[k] still belongs
    // to column k of the list while spread appends new ones.
    for (const Index r : reached_.columns()) reached_[r] = 0;
    for (std::size_t k = 0; k < previous_.size(); ++k) spread(reached_.columns()[k], previous_[k], lowest);
  }
}

void RowPatterns::spread(Index column, double weight, Index lowest) {
  const smat& columns = *columns_;
  for (Index k = columns.ia[column]; k < columns.ia[column + 1]; ++k) {
    const double product = weight * columns.a[k];
    // The tolerance applies to each single product, not to the accumulated weight.
    if (columns.ja[k] >= lowest && std::abs(product) > options_.drop_tol) reached_[columns.ja[k]] += product;
  }
}

// A pair enters as a whole, with the weight of the first of its rows that was reached.
void RowPatterns::take_with_partners(Index i, std::span<const PivotRole> roles) {
  candidates_.clear();
  std::ranges::copy_if(reached_.columns(), std::back_inserter(candidates_), [&](Index c) { return c < i; });
  std::ranges::sort(candidates_);
  for (const Index c : candidates_) {
    // The second test catches a partner already taken. If 4 and 5 form a pair and both were
    // reached, 4 brings in 5, and 5 is then skipped.
    if (roles[c] == PivotRole::delayed || (!J_.empty() && J_.back() == c)) continue;
    const double weight = reached_.value(c);
    if (roles[c] == PivotRole::second_of_pair) take(c - 1, weight);
    take(c, weight);
    if (roles[c] == PivotRole::first_of_pair) take(c + 1, weight);
  }
}

void RowPatterns::take(Index column, double weight) {
  make_room(J_.size() + 1);
  J_.push_back(column);
  weights_.push_back(weight);
}

void RowPatterns::make_room(std::size_t count) {
  constexpr double growth = 1.3;
  if (count <= J_.capacity()) return;
  // Reserving beyond the need keeps reallocations rare: a count of 10 reserves 14.
  J_.reserve(static_cast<std::size_t>(growth * static_cast<double>(count + 1)));
  log_status("New J_prealloc: %zu", J_.capacity());
}

}  // namespace tessolv::itex
