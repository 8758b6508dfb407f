// Two ways to make a graph smaller before it is dissected.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ordering/graph.hpp"

namespace tessolv {

// Vertex g of the graph stands for the caller's vertices cind[cptr[g]] to cind[cptr[g + 1] − 1].
struct CompressedGraph {
  Subgraph graph;
  std::vector<Index> cptr, cind;
};

// Merges the vertices that are joined to each other and to the same others. Nothing if that keeps 85 % or more. The
// graph comes from the pool if there is one.
std::optional<CompressedGraph> CompressGraph_tessolv(const PatternView& graph, int threads, ArenaPool* pool = nullptr);

// The graph without the vertices of at least `factor` times the mean degree, from the pool if there is one. Its labels
// are the caller's vertices. Those that are left out get the last positions in iperm, the first of them the very last.
Subgraph METIS_PruneGraph(const PatternView& graph, float factor, std::span<Index> iperm, ArenaPool* pool = nullptr);

}  // namespace tessolv
