// The graphs of a dissection, and how a separator cuts one into smaller ones.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/buffer.hpp"
#include "ordering/context.hpp"
#include "sparse/csr.hpp"

namespace tessolv {

// Where a bisection puts a vertex. The low half takes the lowest positions, the separator the highest.
enum Zone : std::uint8_t { low_half, high_half, in_separator };

inline Zone opposite(Zone half) { return static_cast<Zone>(half ^ 1); }

// A view, counted from 0. There may be gaps between the lists, so that threads can write them without meeting.
struct WeightedGraph {
  Index nvtxs = 0, nedges = 0;        // nedges counts each edge under both ends
  Index total_weight = 0;             // of the vertices
  std::span<const Index> xadj, xend;  // the list of v is xadj[v] ≤ k < xend[v]
  std::span<const Index> adjncy;
  std::span<const Index> vwgt;
  std::span<const Index> adjwgt;  // empty if every edge weighs 1

  Index degree(Index v) const { return xend[v] - xadj[v]; }
  std::span<const Index> neighbours(Index v) const { return adjncy.subspan(xadj[v], degree(v)); }
  Index edge_weight(Index k) const { return adjwgt.empty() ? 1 : adjwgt[k]; }
};

// A graph that is waiting to be ordered and owns its arrays, on the heap or on loan from the pool of a dissection. Its
// edges weigh 1, and a vertex weighs as much as the number of the caller's vertices that it stands for.
class Subgraph {
 public:
  Subgraph() = default;
  // An empty graph with room for so many vertices and adjacency entries, from the pool if there is one.
  Subgraph(Index vertices, Offset entries, ArenaPool* pool = nullptr);

  // To add a vertex, write its neighbours from next_list() on, then say where they end.
  Index* next_list() { return memory_.data() + adjncy_start() + nedges_; }
  void add_vertex(Index label, Index weight, const Index* list_end);

  Index nvtxs() const { return nvtxs_; }
  Index total_weight() const { return total_weight_; }
  // The number of each vertex in the graph with which the dissection began.
  std::span<const Index> label() const { return slice(label_start(), nvtxs_); }
  WeightedGraph view() const;
  PatternView pattern() const { return {nvtxs_, nvtxs_, memory_.data(), memory_.data() + adjncy_start()}; }

 private:
  Offset vwgt_start() const { return capacity_ + 1; }  // xadj comes first
  Offset label_start() const { return 2 * capacity_ + 1; }
  Offset adjncy_start() const { return 3 * capacity_ + 1; }
  std::span<const Index> slice(Offset start, Index count) const {
    return {memory_.data() + start, static_cast<std::size_t>(count)};
  }

  PooledInts memory_;
  Offset capacity_ = 0;
  Index nvtxs_ = 0, nedges_ = 0, total_weight_ = 0;
};

// The caller's graph as it is, from the pool if there is one.
Subgraph working_copy(const PatternView& graph, ArenaPool* pool = nullptr);

// The graph on `vertices`, in that order. rename[v] is the place of v among them, or none for a neighbour outside.
Subgraph induced_subgraph(const Subgraph& graph, std::span<const Index> vertices, std::span<const Index> rename,
                          ArenaPool* pool = nullptr);

// What is left without the separator: the high half and the low half, or the connected components.
std::vector<Subgraph> SplitGraphOrder_tessolv(const NDContext& context, const Subgraph& graph,
                                              std::span<const Zone> where);
std::vector<Subgraph> METIS_SplitGraphOrderCC(const NDContext& context, const Subgraph& graph,
                                              std::span<const Zone> where);

}  // namespace tessolv
