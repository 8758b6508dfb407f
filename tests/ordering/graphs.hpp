// Graphs for the tests of the orderings, and the measure of an order.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "sparse/permutation.hpp"
#include "support/matrices.hpp"

namespace tessolv::test {

// The adjacency lists, ascending.
inline Pattern lists_of(const Graph& graph) {
  std::vector<std::vector<Index>> lists(graph.n);
  for (const auto& [u, v] : graph.edges) lists[u].push_back(v), lists[v].push_back(u);
  Pattern pattern;
  for (std::vector<Index>& list : lists) {
    std::ranges::sort(list);
    pattern.ja.insert(pattern.ja.end(), list.begin(), list.end());
    pattern.ia.push_back(static_cast<Index>(pattern.ja.size()));
  }
  return pattern;
}

inline Graph clique(Index n) { return grid(1, 1, 1, n); }

inline Graph star(Index n) {
  Graph graph{n};
  for (Index v = 1; v < n; ++v) graph.edges.emplace_back(0, v);
  return graph;
}

// `first`, then copies of `second`, with no edge between them.
inline Graph side_by_side(Graph first, const Graph& second, int copies = 1) {
  for (; copies > 0; --copies, first.n += second.n)
    for (const auto& [u, v] : second.edges) first.edges.emplace_back(first.n + u, first.n + v);
  return first;
}

// The entries of L with its diagonal, found by walking the subtree of each row.
inline Offset entries_of_l(const Pattern& graph, std::span<const Index> perm) {
  const std::vector<Index> position = inverse_of(perm);
  std::vector<Index> parent(graph.rows(), none), last_row(graph.rows(), none);
  Offset entries = graph.rows();
  for (Index i = 0; i < graph.rows(); ++i)
    for (const Index neighbour : graph.row(perm[i]))
      for (Index j = position[neighbour]; j < i && last_row[j] != i; j = parent[j], ++entries) {
        if (parent[j] == none) parent[j] = i;
        last_row[j] = i;
      }
  return entries;
}

}  // namespace tessolv::test
