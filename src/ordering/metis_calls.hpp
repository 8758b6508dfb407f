// The k-way partition of METIS. Its nested dissection is declared with the other orderings.
#pragma once

#include <vector>

#include "sparse/csr.hpp"

namespace tessolv {

struct KwayChoices {
  const Index* vwgt = nullptr;  // null weights are all 1
  const Index* adjwgt = nullptr;
  int CType = 3;  // as in NDOptions
};

struct KwayPartition {
  std::vector<Index> part;  // of each vertex, from 0
  Index edgecut = 0;
};

// Parts beyond the number of vertices stay empty. Throws std::bad_alloc, or Error::reordering.
KwayPartition METIS41TESSOLV_PartGraphKway(const PatternView& graph, int nparts, const KwayChoices& choices = {});

}  // namespace tessolv
