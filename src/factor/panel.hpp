// One supernode of a factor in the making.
#pragma once

#include <span>

#include "analysis/factor_plan.hpp"
#include "dense/view.hpp"

namespace tessolv {

template <class T>
struct Panel {
  const Index* rows = nullptr;  // ascending, its own columns first
  DenseView<T> lower;           // the diagonal block and L21
  T* upper_values = nullptr;    // U12ᵀ; LU only
  Index* pivot = nullptr;       // null where the pivoting rule has none
  Index* colpivot = nullptr;

  Index width() const { return lower.columns; }
  Index height() const { return lower.rows; }
  Strip whole() const { return {0, height()}; }
  DenseView<T> diagonal_block() const { return lower.row_range(0, width()); }
  std::span<Index> pivots() const { return {pivot, pivot + width()}; }
  std::span<Index> colpivots() const { return {colpivot, colpivot + width()}; }

  // The part of a strip that lies below the diagonal block.
  Strip below(Strip strip) const { return {strip.begin == 0 ? width() : strip.begin, strip.end}; }

  DenseView<T> l(Strip strip) const { return lower.row_range(strip.begin, strip.end - strip.begin); }
  // The rows of U12ᵀ that mirror a strip below the diagonal block.
  DenseView<T> u(Strip strip) const {
    return {upper_values + (strip.begin - width()), strip.end - strip.begin, width(), height() - width()};
  }
};

}  // namespace tessolv
