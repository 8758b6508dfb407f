// Coarsening: vertices are matched in pairs and each pair is contracted, until the graph is small.
#pragma once

#include <span>
#include <vector>

#include "ordering/graph.hpp"

namespace tessolv {

// A matching, as the vertices of the coarse graph that it makes. They are numbered in the order of matching.
class VertexMatching {
 public:
  struct Pair {
    Index first, second;  // the same vertex twice if it has no partner
  };

  // Nothing is matched yet. cmap stays in the arena; `room` is scratch for as many pairs as there are vertices.
  VertexMatching(Arena& arena, Index nvtxs, std::span<Pair> room) : cmap_(arena.take(nvtxs, none)), room_(room) {}

  bool is_free(Index v) const { return cmap_[v] == none; }
  void match(Index v, Index partner) {
    cmap_[v] = cmap_[partner] = cnvtxs_;
    room_[cnvtxs_++] = {v, partner};
  }

  std::span<const Index> cmap() const { return cmap_; }
  std::span<const Pair> pairs() const { return room_.first(cnvtxs_); }

 private:
  std::span<Index> cmap_;
  std::span<Pair> room_;
  Index cnvtxs_ = 0;
};

// Each free vertex in turn takes its first free neighbour, or the one on its heaviest edge, that makes a pair of at
// most vwgt_limit. The sorted matching takes the vertices by ascending degree, and gives partners to those without
// edges.
void Match_RM_tessolv(const WeightedGraph& graph, Offset vwgt_limit, VertexMatching& matching);
void Match_SHEM_tessolv(Arena& arena, const WeightedGraph& graph, Offset vwgt_limit, VertexMatching& matching);

// A coarse vertex lists its neighbours in the order in which its two vertices first meet them. It stays in the arena.
WeightedGraph CreateCoarseGraph_tessolv(const NDContext& context, const WeightedGraph& graph,
                                        const VertexMatching& matching);

// A graph and ever coarser ones; cmaps[l] takes the vertices of graphs[l] to those of graphs[l + 1].
struct Hierarchy {
  std::vector<WeightedGraph> graphs;
  std::vector<std::span<const Index>> cmaps;
};

struct CoarseningGoal {
  Index coarsen_stop;  // few enough vertices
  Offset vwgt_limit;
  int first_level = 0;  // 1 for a graph that has been coarsened before, and so needs no first fit
};

// Coarsens at least once, and on until the goal is met or a level gains little. The graphs stay in the arena.
Hierarchy Coarsen2Way_tessolv(const NDContext& context, const WeightedGraph& graph, CoarseningGoal goal);

}  // namespace tessolv
