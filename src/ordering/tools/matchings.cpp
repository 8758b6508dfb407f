// One level of coarsening on a caller's graph record.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>

#include "base/clock.hpp"
#include "base/failure.hpp"
#include "ordering/coarsening.hpp"
#include "sparse/owned.hpp"
#include "tessolv/kernels/dissection.h"

namespace tessolv {
namespace {

// Each entry point does one coarsening step: it views the caller's graph record through spans, has
// a matching routine pair the vertices, contracts the pairs and hangs a newly allocated coarser
// record on the finer one. The shared path is coarsen_once, which takes the matching step as a
// callable. Working memory comes from an arena that lives for one call, so whatever the caller
// keeps is copied out before the return.
WeightedGraph view_of(Arena& arena, const NDGraph& record) {
  const auto n = static_cast<std::size_t>(record.nvtxs), m = static_cast<std::size_t>(record.nedges);
  const std::span<const Index> vwgt = record.vwgt ? std::span(record.vwgt, n) : arena.take<Index>(record.nvtxs, 1);
  return {.nvtxs = record.nvtxs,
          .nedges = record.nedges,
          .total_weight = std::accumulate(vwgt.begin(), vwgt.end(), 0),
          .xadj = {record.xadj, n},
          .xend = {record.xadj + 1, n},
          .adjncy = {record.adjncy, m},
          .vwgt = vwgt,
          .adjwgt = {record.adjwgt, record.adjwgt ? m : 0}};
}

// A record of its own for a coarse graph whose lists have no gaps.
NDGraph* record_of(const WeightedGraph& graph, NDGraph& finer) {
  const Index n = graph.nvtxs, m = graph.nedges;
  // Four arrays of n, the extra entry of xadj and two arrays of m: n = 3 and m = 4 take 12 + 8 + 1
  // = 21 ints. CArray owns the block until the record exists, so a failed second allocation does
  // not leak it.
  CArray<int> gdata = new_array<int>(std::size_t{4} * n + std::size_t{2} * m + 1);
  NDGraph& record = *new_array<NDGraph>(1).release();
  int* next = gdata.release();
  const auto carve = [&](Index count) { return std::exchange(next, next + count); };
  record = {.gdata = next, .nvtxs = n, .nedges = m, .ncon = 1, .finer_graph = &finer};
  record.xadj = carve(n + 1), record.vwgt = carve(n), record.wdegree = carve(n), record.cmap = carve(n);
  record.adjncy = carve(m), record.adjwgt = carve(m);

  *std::ranges::copy(graph.xadj, record.xadj).out = m;
  std::ranges::copy(graph.vwgt, record.vwgt);
  std::copy_n(graph.adjncy.begin(), m, record.adjncy);
  std::copy_n(graph.adjwgt.begin(), m, record.adjwgt);
  for (Index c = 0; c < n; ++c) record.wdegree[c] = METIS_idxsum(graph.degree(c), record.adjwgt + graph.xadj[c]);
  return &record;
}

VertexMatching empty_matching(Arena& arena, const WeightedGraph& graph) {
  return {arena, graph.nvtxs, arena.take<VertexMatching::Pair>(graph.nvtxs)};
}

// match(arena, graph, matching) pairs the vertices.
template <class Match>
int coarsen_once(NDControl& control, NDGraph& record, Match match) {
  Arena arena;
  NDTimers timers{};
  TaskTeam alone;
  const NDContext context{{.debug_bits = control.debug_bits}, 1, arena, alone, timers};
  const WeightedGraph graph = view_of(arena, record);
  VertexMatching matching = empty_matching(arena, graph);
  {
    const Timed timed(context, NDTimer::matching);
    match(arena, graph, matching);
  }
  // Building the record may fail, and coarser_graph is assigned only once it is complete.
  record.coarser_graph = record_of(CreateCoarseGraph_tessolv(context, graph, matching), record);
  std::ranges::copy(matching.cmap(), record.cmap);
  std::ranges::transform(control.timers, timers, control.timers, std::plus());
  return 0;
}

// First fit within each block, and then among the vertices that are left.
VertexMatching match_in_blocks(Arena& arena, const WeightedGraph& graph, Offset vwgt_limit, Offset blocks) {
  VertexMatching matching = empty_matching(arena, graph);
  // Maps 0..nvtxs-1 onto 0..blocks-1 in nearly equal runs: 10 vertices in 4 blocks give runs of 2,
  // 3, 2 and 3.
  const auto block_of = [&](Index v) { return ((v + 1) * blocks - 1) / graph.nvtxs; };
  for (Index v = 0; v < graph.nvtxs; ++v) {
    if (!matching.is_free(v)) continue;
    const auto neighbours = graph.neighbours(v);
    const auto partner = std::ranges::find_if(neighbours, [&](Index u) {
      return block_of(u) == block_of(v) && matching.is_free(u) && Offset{graph.vwgt[v]} + graph.vwgt[u] <= vwgt_limit;
    });
    if (partner != neighbours.end()) matching.match(v, *partner);
  }
  Match_RM_tessolv(graph, vwgt_limit, matching);
  return matching;
}

void match_in_fewer_blocks(const NDControl& control, int& blocks, Arena& arena, const WeightedGraph& graph,
                           VertexMatching& matching) {
  for (blocks = std::max(blocks, 1);; blocks /= 2) {
    // The trial's memory goes back at the end of each round, so the accepted trial has to be
    // copied into the caller's matching, which was taken before the frame.
    const Arena::Frame frame(arena);
    const VertexMatching trial = match_in_blocks(arena, graph, control.vwgt_limit, blocks);
    const auto kept = static_cast<double>(trial.pairs().size());
    // Too little shrinkage: try again with half the blocks. A single block is accepted whatever it
    // yields, which ends the loop.
    if (blocks > 1 && kept > control.vfrac * graph.nvtxs) continue;
    // This trial stands, but the next call starts with fewer blocks. The bound is midway between
    // vfrac and the half that a perfect matching keeps: with vfrac = 0.9, keeping 70 to 90 percent
    // halves the count.
    if (blocks > 1 && kept > (control.vfrac + 0.5) / 2 * graph.nvtxs) blocks /= 2;
    for (Index v = 0; v < graph.nvtxs; ++v) {  // coarse vertices are numbered by their first vertex
      // The trial numbers pairs within blocks first: (0,2), (3,5), then (1,4). Replayed by vertex,
      // (1,4) becomes coarse vertex 1 and (3,5) becomes 2.
      const auto [first, second] = trial.pairs()[trial.cmap()[v]];
      if (matching.is_free(v)) matching.match(v, first == v ? second : first);
    }
    return;
  }
}

int sorted_matching_with_report(NDControl& control, NDGraph& record, bool both_forms) {
  return or_on_failure(-1, [&] {
    return coarsen_once(control, record, [&](Arena& arena, const WeightedGraph& graph, VertexMatching& matching) {
      const Stopwatch watch;
      Match_SHEM_tessolv(arena, graph, control.vwgt_limit, matching);
      // Each pair removes one vertex, so 10 vertices with 6 coarse ones mean 4 pairs and 2
      // singles.
      const Index pairs = graph.nvtxs - static_cast<Index>(matching.pairs().size()), singles = graph.nvtxs - 2 * pairs;
      if (both_forms) std::printf("counter1: %i     counter2: %i\n", pairs, singles);
      std::printf("counter1: %i, counter2: %i%s\n", pairs, singles, both_forms ? "" : " ");
      std::printf("SHEM parallel: %e\n", watch.seconds());
    });
  });
}

}  // namespace
}  // namespace tessolv

using namespace tessolv;

void METIS_Match_RM_NVW(NDControl* ctrl, NDGraph* graph) {
  or_abort([&] {
    coarsen_once(*ctrl, *graph, [](Arena&, const WeightedGraph& fine, VertexMatching& matching) {
      // The largest Index serves as the weight limit, and the control's vwgt_limit plays no part.
      Match_RM_tessolv(fine, std::numeric_limits<Index>::max(), matching);
    });
  });
}

// The block count is read and written back, so blocks must point to a valid int, and passing it on
// to the next level carries the reduction along.
int Match_RM_tessolv_parallel(NDControl* ctrl, NDGraph* graph, int* blocks) {
  return or_on_failure(-1, [&] {
    return coarsen_once(*ctrl, *graph, [&](Arena& arena, const WeightedGraph& fine, VertexMatching& matching) {
      match_in_fewer_blocks(*ctrl, *blocks, arena, fine, matching);
    });
  });
}

int Match_SHEM_tessolv_parallel(NDControl* ctrl, NDGraph* graph, int*) {
  return sorted_matching_with_report(*ctrl, *graph, false);
}

int Match_SHEM_tessolv_parallel2(NDControl* ctrl, NDGraph* graph, int*) {
  return sorted_matching_with_report(*ctrl, *graph, true);
}
