// The first bisection of a coarsest graph: two halves of about their target weights, with light edges between them.
#pragma once

#include <array>
#include <cstdlib>
#include <span>

#include "ordering/gain_queue.hpp"
#include "ordering/graph.hpp"

namespace tessolv {

using TargetWeights = std::array<Index, 2>;

// Keeps the books of a bisection while its vertices change sides. Its arrays stay in the arena.
class EdgeBisection {
 public:
  // Takes over `where`, which has every vertex in one of the halves.
  EdgeBisection(const NDContext& context, const WeightedGraph& graph, std::span<Zone> where, TargetWeights tpwgts);

  void METIS_Balance2Way();
  void METIS_FM_2WayEdgeRefine(int pass_count);

  Index mincut() const { return mincut_; }
  std::span<Zone> where() const { return where_; }
  // The vertices with an edge into the other half, and those without edges.
  std::span<const Index> border() const { return border_list_.first(nbnd_); }

 private:
  struct Vertex {
    Index in_wgt, ex_wgt;  // of its edges into its own half and into the other
    Index border_pos;      // in border_list_, or none
  };

  Index gain(Index v) const { return vertices_[v].ex_wgt - vertices_[v].in_wgt; }
  bool on_border(Index v) const { return vertices_[v].border_pos != none; }
  Index off_target() const { return std::abs(tpwgts_[0] - pwgts_[0]); }
  void update_border(Index v);
  template <class Changed>
  void move(Index v, Changed changed);
  void requeue(GainQueue& queue, Index v, bool was_on_border, Index change) const;
  bool refinement_pass(std::array<GainQueue, 2>& queues, Offset worst_balance);

  const NDContext& context_;
  const WeightedGraph& graph_;
  TargetWeights tpwgts_, pwgts_{};
  std::span<Zone> where_;
  std::span<Vertex> vertices_;
  std::span<Index> border_list_;
  Index nbnd_ = 0, mincut_ = 0, top_gain_ = 0;
};

// The low half grown breadth-first, or filled with the first vertices; then balanced and refined. Further trials would
// repeat the same fixed choices, so one stands for them.
EdgeBisection GrowBisection_tessolv(const NDContext& context, const WeightedGraph& graph, TargetWeights tpwgts);
EdgeBisection METIS_RandomBisection(const NDContext& context, const WeightedGraph& graph, TargetWeights tpwgts);

}  // namespace tessolv
