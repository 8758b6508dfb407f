// A vertex separator, and its improvement by the method of Fiduccia and Mattheyses.
//
// A move takes a separator vertex into one half and pulls its neighbours in the other half into the separator; its gain
// is the weight that the separator loses. A pass makes the best moves, also uphill for a while, and then returns to the
// best separator that it has seen.
#pragma once

#include <array>
#include <span>

#include "ordering/gain_queue.hpp"
#include "ordering/graph.hpp"

namespace tessolv {

class Separator {
 public:
  // Has room, which stays in the arena, for graphs of up to `capacity` vertices.
  Separator(Arena& arena, Index capacity);

  // Takes over `where`, in which no edge joins the halves. The separator is then listed in ascending order.
  void METIS_Compute2WayNodePartitionParams(const WeightedGraph& graph, std::span<Zone> where);
  // Carries the separator over to the graph that `cmap` contracts into the present one.
  void Project2WayNodePartition_tessolv(Arena& arena, const WeightedGraph& finer, std::span<const Index> cmap);

  void METIS_FM_2WayNodeBalance(const NDContext& context);
  // Each pass moves to one half only, and the halves take turns.
  void METIS_FM_2WayNodeRefine_OneSided(const NDContext& context, int pass_count);
  // Each move goes to the half with the better gain, or to the lighter half.
  void METIS_FM_2WayNodeRefine(const NDContext& context, int pass_count) {
    refine_two_sided(context, pass_count, false);
  }
  void METIS_FM_2WayNodeRefineEqWgt(const NDContext& context, int pass_count) {
    refine_two_sided(context, pass_count, true);
  }

  std::span<Zone> where() const { return where_; }
  std::span<const Index> border_list() const { return border_list_.first(nbnd_); }
  const std::array<Index, 3>& pwgts() const { return pwgts_; }

 private:
  // Kept for separator vertices only.
  struct Member {
    std::array<Index, 2> edegrees;  // the weight of its neighbours in each half
    Index border_pos;
  };
  class Pass;

  Index gain(Index v, Zone to) const { return graph_.vwgt[v] - members_[v].edegrees[opposite(to)]; }
  Zone lighter_half() const { return pwgts_[low_half] < pwgts_[high_half] ? low_half : high_half; }
  Offset part_wgt_limit(const NDContext& context) const { return scaled(context.imbalance, graph_.total_weight) / 2; }
  GainQueue make_queue(Arena& arena);
  void fill(GainQueue& queue, Zone to) const;

  template <class Met>
  void enter(Index v, Met met);
  void leave(Index v, Zone to);
  template <class Lowered, class Raised, class Pulled>
  void move(Index v, Zone to, Lowered lowered, Raised raised, Pulled pulled);
  void take_back(Index v, std::span<const Index> pulled);

  bool one_sided_pass(const NDContext& context, GainQueue& queue, Zone to);
  void refine_two_sided(const NDContext& context, int pass_count, bool by_weight);
  bool two_sided_pass(const NDContext& context, std::array<GainQueue, 2>& queues, Zone on_tie, bool by_weight);
  Zone choose_half(const NDContext& context, std::array<Index, 2> tops, Zone on_tie, bool by_weight) const;
  void trace_start(const NDContext& context, const char* variant, const char* suffix) const;
  void trace_end(const NDContext& context, const char* title, int width, Index step) const;

  WeightedGraph graph_;
  std::span<Zone> where_;
  std::array<Index, 3> pwgts_{};  // by Zone
  std::span<Member> members_;
  std::span<Index> border_list_;
  Index nbnd_ = 0;
};

}  // namespace tessolv
