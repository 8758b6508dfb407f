#include "analysis/elimination_tree.hpp"

#include <numeric>

namespace tessolv {
namespace {

// The root of a node's set; halves the path to it.
Index find_set(std::vector<Index>& set, Index node) {
  while (set[node] != node) node = set[node] = set[set[node]];
  return node;
}

}  // namespace

std::vector<Index> etep_tessolv_(const OrderedGraph& graph) {
  GrowingForest forest(graph.size());
  for (Index j = 0; j < graph.size(); ++j) {
    for (const Index i : graph.earlier(j)) forest.link(i, j);
  }
  return std::move(forest).parents();
}

ChildLists betee_tessolv_(std::span<const Index> parent) {
  const auto n = static_cast<Index>(parent.size());
  ChildLists lists{std::vector<Index>(n, none), std::vector<Index>(n, none)};
  for (Index node = n - 2, last_root = n - 1; node >= 0; --node) {
    if (parent[node] == none) {
      lists.brother[std::exchange(last_root, node)] = node;
    } else {
      lists.brother[node] = std::exchange(lists.fson[parent[node]], node);
    }
  }
  return lists;
}

EliminationTree etdr_tessolv_(const OrderedGraph& graph) {
  EliminationTree tree{etep_tessolv_(graph)};
  tree.children = betee_tessolv_(tree.parent);
  return tree;
}

std::vector<Index> postorder(const Index* fson, const Index* brother, Index root, Index base) {
  std::vector<Index> order, path;
  for (Index node = root - base; node != none || !path.empty(); path.pop_back()) {
    for (; node != none; node = fson[node] - base) path.push_back(node);
    order.push_back(path.back());
    node = brother[path.back()] - base;
  }
  return order;
}

// The method of Gilbert, Ng and Peyton. Row i of L is a subtree of the elimination tree, and the count of a column is
// the number of row subtrees that hold it. Put +1 on each leaf of a row subtree, −1 on the least common ancestor of
// each two consecutive leaves and −1 above its root: the sum under a node is then 1 inside that subtree and 0 outside.
std::vector<Index> lnnt_tessolv_(const OrderedGraph& graph, const EliminationTree& tree) {
  struct Row {
    Index latest_rank = none;  // in the postorder, of the neighbour met last
    Index latest_leaf = none;
  };
  const Index n = graph.size();
  const std::vector<Index> order = postorder(tree.children.fson.data(), tree.children.brother.data(), n - 1);
  std::vector<Row> rows(n);
  std::vector<Index> count(n, 0), first_rank(n, none), set(n);
  std::iota(set.begin(), set.end(), 0);

  for (Index rank = 0; rank < n; ++rank) {
    const Index j = order[rank], parent = tree.parent[j];
    if (first_rank[j] == none) first_rank[j] = rank, ++count[j];  // childless: its own row subtree is one leaf
    for (const Index i : graph.later(j)) {
      const bool leaf = std::exchange(rows[i].latest_rank, rank) < first_rank[j];
      if (!leaf) continue;
      ++count[j];
      if (const Index previous = std::exchange(rows[i].latest_leaf, j); previous != none) {
        --count[find_set(set, previous)];
      }
    }
    if (parent == none) continue;
    // The sum under j is complete: whatever follows in the postorder lies outside.
    count[parent] += count[j] - 1;
    set[j] = parent;
    if (first_rank[parent] == none) first_rank[parent] = first_rank[j];
  }
  return count;
}

}  // namespace tessolv
