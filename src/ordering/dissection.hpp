// Nested dissection: a separator takes the last positions of a graph's range, and the pieces that it leaves are
// ordered in the same way below it, independently and so in parallel. Every entry is this one algorithm with a policy.
#pragma once

#include <span>

#include "ordering/ordering.hpp"

namespace tessolv {

struct DissectionPolicy {
  NDOptions options;
  bool may_compress = true;
  bool always_bisect_top = true;  // even a graph of the size of a leaf
  bool minimum_degree_leaves = true;
  Index leaf_size = 200;
  float imbalance = 1.1F;
  int subtree_depth = 0;  // Ordering::ddist lists the subtrees this far below the root, and the leaves above them
  // Receives four positions for each of the first nodes of the separator tree that is split; see tessolv/ordering.h.
  std::span<Index> tree;
};

// The policies of METIS41TESSOLV_NodeND_tessolv and of METIS_NodeND_tessolv.
DissectionPolicy default_policy(const NDOptions& options, int ndomains);
DissectionPolicy threaded_policy(const NDOptions& options, int ndomains);

Ordering NodeND_tessolv_2(const PatternView& graph, DissectionPolicy policy, int threads);

}  // namespace tessolv
