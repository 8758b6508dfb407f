// How a left-looking elimination finds, without a search, the finished rows that bear on the next one.
#pragma once

#include <utility>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv::itex {

// Finished rows wait in lists for later ones. One slot per row serves first as the head of its own list and, once the
// row is finished, as its link in the list that it waits in.
class WaitingLists {
 public:
  explicit WaitingLists(Index size) : row_link_(size, none) {}

  void enqueue(Index row, Index under) {
    row_link_[row] = row_link_[under];
    row_link_[under] = row;
  }
  // visit(k) may enqueue k again.
  template <class Visit>
  void for_each_under(Index row, Visit&& visit) {
    for (Index k = row_link_[row]; k != none;) visit(std::exchange(k, row_link_[k]));
  }

 private:
  std::vector<Index> row_link_;
};

}  // namespace tessolv::itex
