// Bertsekas's auction for a matching with the largest weight; the weights are finite. It is quick where augmenting
// paths are long, but never ends unless every row that has entries can have a column, so it works in instalments.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "sparse/csr.hpp"
#include "sparse/path_search.hpp"

namespace tessolv {

class Auction {
 public:
  explicit Auction(CsrView<double> weights) : weights_(weights), price_(weights.columns) { open_round(); }

  // Goes on for about this many entries. Returns a matching once duals have been found that prove it best.
  std::optional<Assignment> advance(Offset entries);

 private:
  void open_round();
  void bid(Index row);
  std::optional<Assignment> with_least_duals();

  const CsrView<double> weights_;
  std::vector<double> price_;  // by column
  std::vector<Index> owner_;   // by column
  std::deque<Index> bidders_;  // the rows without a column
  double increment_ = 1;       // a round ends with every row within this of its best bargain
  Offset credit_ = 0;          // the entries that may still be read
};

}  // namespace tessolv
