// The elimination tree of an ordered graph, and the column counts of its Cholesky factor L.
// The parent of column j is the first row below the diagonal in column j of L, or none.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "analysis/adjacency.hpp"

namespace tessolv {

// The children of each node, ascending. The roots are brothers too, descending from the last node.
struct ChildLists {
  std::vector<Index> fson, brother;
};

struct EliminationTree {
  std::vector<Index> parent;
  ChildLists children;
};

// Liu's construction: a forest that grows by one column at a time, with compressed paths to its roots.
class GrowingForest {
 public:
  explicit GrowingForest(Index n) : parent_(n, none), ancestor_(n, none) {}

  // Hangs the tree that holds i under its later neighbour j.
  void link(Index i, Index j) {
    for (Index above; (above = std::exchange(ancestor_[i], j)) != j; i = above) {
      if (above != none) continue;
      parent_[i] = j;
      return;
    }
  }
  std::vector<Index> parents() && { return std::move(parent_); }

 private:
  std::vector<Index> parent_, ancestor_;
};

std::vector<Index> etep_tessolv_(const OrderedGraph& graph);
ChildLists betee_tessolv_(std::span<const Index> parent);
EliminationTree etdr_tessolv_(const OrderedGraph& graph);

// The nodes under `root` and under its later brothers, each after its children. The root and the two lists count
// from `base`, the result from 0.
std::vector<Index> postorder(const Index* fson, const Index* brother, Index root, Index base = 0);

// The nonzeros in each column of L, with the diagonal, in time about linear in the size of the graph.
std::vector<Index> lnnt_tessolv_(const OrderedGraph& graph, const EliminationTree& tree);

}  // namespace tessolv
