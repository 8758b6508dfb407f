// A row under construction, for the set-ups that add up sparse rows.
#pragma once

#include <span>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv::itex {

// The entries lie packed in the order of their first mention. Every operation takes constant time for each entry.
class SparseRow {
 public:
  explicit SparseRow(Index n) : position_(n, none) {}

  // The value in column j, which enters as 0. The reference lasts until the next column enters.
  double& operator[](Index j) {
    if (position_[j] == none) {
      position_[j] = size();
      columns_.push_back(j);
      values_.push_back(0);
    }
    return values_[position_[j]];
  }

  Index position(Index j) const { return position_[j]; }  // or none
  double value(Index j) const { return position_[j] == none ? 0 : values_[position_[j]]; }
  Index size() const { return static_cast<Index>(columns_.size()); }
  std::span<const Index> columns() const { return columns_; }
  std::span<const double> values() const { return values_; }

  void clear() {
    for (const Index j : columns_) position_[j] = none;
    columns_.clear();
    values_.clear();
  }

 private:
  std::vector<Index> position_, columns_;
  std::vector<double> values_;
};

}  // namespace tessolv::itex
