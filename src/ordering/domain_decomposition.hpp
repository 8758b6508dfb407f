// A graph as several domains whose interiors no edge joins, and the interface between them.
#pragma once

#include <vector>

#include "sparse/csr.hpp"

namespace tessolv {

struct DomainDecomposition {
  std::vector<Index> perm;  // the interiors part by part, then the interface part by part; ascending within each
  std::vector<Index> ptr;   // part_count + 1: where each interior starts, and then the interface
  Index cut_weight = 0;     // the edges between parts
};

// Of the graph of A + Aᵀ, for any square pattern A.
DomainDecomposition METIS41TESSOLV_ddecomp_(const PatternView& pattern, int part_count);

}  // namespace tessolv
