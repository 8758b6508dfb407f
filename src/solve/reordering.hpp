// How right-hand sides enter the factor's order, and solutions leave it: for the solver's own solves, and for the
// exported transfers, which are given a caller's tables in place of an analysis.
#pragma once

#include <span>
#include <utility>

#include "base/scalar.hpp"
#include "solve/solve.hpp"

namespace tessolv {

// Between the caller's order and the factor's, for the rows or for the columns of the matrix that is factorized
// (analysis.hpp): the entry at position i is the caller's entry caller_at(i), times scale_at(i). The default changes
// nothing.
class Reordering {
 public:
  Reordering() = default;

  // An analysis's tables, counted from 0: the caller's index at each position, the position of each of the caller's
  // indices, and the scale factor at each position. Empty ones change nothing.
  Reordering(std::span<const Index> caller, std::span<const Index> position, std::span<const double> scale)
      : caller_(data_of(caller)), position_(data_of(position)), scale_(data_of(scale)) {}

  // A caller's tables, counted from 1: position i holds the caller's entry perm(i), or match(perm(i)) if `match` is
  // given, and the scale factors are by the caller's index. Null ones change nothing. Such an order has no position_of.
  static Reordering of_caller(const Index* perm, const Index* match, const double* scale) {
    Reordering order;
    order.caller_ = perm;
    order.through_ = match;
    order.scale_ = scale;
    order.base_ = 1;
    order.scaled_by_caller_ = true;
    return order;
  }

  bool changes_nothing() const { return caller_ == nullptr && scale_ == nullptr; }

  Index caller_at(Index i) const {
    if (caller_ == nullptr) return i;
    const Index index = caller_[i] - base_;
    return through_ == nullptr ? index : through_[index] - base_;
  }
  Index position_of(Index p) const { return position_ == nullptr ? p : position_[p]; }
  double scale_at(Index i) const { return scale_ == nullptr ? 1.0 : scale_[scaled_by_caller_ ? caller_at(i) : i]; }

 private:
  template <class T>
  static const T* data_of(std::span<const T> table) {
    return table.empty() ? nullptr : table.data();
  }

  const Index* caller_ = nullptr;
  const Index* through_ = nullptr;
  const Index* position_ = nullptr;
  const double* scale_ = nullptr;
  Index base_ = 0;
  bool scaled_by_caller_ = false;
};

// The orders in which b comes and x goes: those of the rows and of the columns, or the other way round for Aᵀ. A solve
// that starts with the backward sweep takes b in the factor's order, and one that stops after the forward sweep leaves
// x in it.
inline std::pair<Reordering, Reordering> orders_of_solve(Reordering rows, Reordering columns, bool transposed,
                                                         SolvePart part) {
  if (transposed) std::swap(rows, columns);
  if (part == SolvePart::backward) rows = {};
  if (part == SolvePart::forward) columns = {};
  return {rows, columns};
}

}  // namespace tessolv
