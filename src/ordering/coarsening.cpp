#include "ordering/coarsening.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "tessolv/kernels/dissection.h"

namespace tessolv {
namespace {

using Pair = VertexMatching::Pair;

// The values of NDOptions::CType. Adding `skip_first_fit` to one treats every graph as coarsened before.
enum MatchingScheme { first_fit = 1, heavy_edge, sorted_after_first_fit, sorted_only, skip_first_fit = 20 };

Index first_free_neighbour(const WeightedGraph& graph, Offset vwgt_limit, const VertexMatching& matching, Index v) {
  const Offset room = vwgt_limit - graph.vwgt[v];
  for (const Index u : graph.neighbours(v))
    if (matching.is_free(u) && graph.vwgt[u] <= room) return u;
  return v;
}

// The first of equally heavy edges wins.
Index heaviest_free_neighbour(const WeightedGraph& graph, Offset vwgt_limit, const VertexMatching& matching, Index v) {
  if (graph.adjwgt.empty()) return first_free_neighbour(graph, vwgt_limit, matching, v);
  const Offset room = vwgt_limit - graph.vwgt[v];
  Index partner = v, heaviest = 0;
  for (Index k = graph.xadj[v], end = graph.xend[v]; k < end; ++k) {
    // Whether a neighbour is free is as good as random, so it is a factor here and not a branch.
    const Index u = graph.adjncy[k];
    const Index weight = graph.adjwgt[k] * (Index{matching.is_free(u)} & Index{graph.vwgt[u] <= room});
    partner = weight > heaviest ? u : partner;
    heaviest = std::max(heaviest, weight);
  }
  return partner;
}

void METIS_Match_HEM(const WeightedGraph& graph, Offset vwgt_limit, VertexMatching& matching) {
  for (Index v = 0; v < graph.nvtxs; ++v)
    if (matching.is_free(v)) matching.match(v, heaviest_free_neighbour(graph, vwgt_limit, matching, v));
}

// The vertices by ascending degree; all from 0.7 of the mean upwards count as equal, and equals keep their order.
std::span<const Index> by_degree(Arena& arena, const WeightedGraph& graph) {
  const auto cap = static_cast<Index>(scaled(0.7, graph.nedges / std::max(graph.nvtxs, 1)));
  const auto perm = arena.take<Index>(graph.nvtxs);
  const auto next = arena.take<Index>(cap + 1, 0);
  for (Index v = 0; v < graph.nvtxs; ++v)
    if (graph.degree(v) < cap) ++next[graph.degree(v) + 1];
  std::partial_sum(next.begin(), next.end(), next.begin());
  Index next_capped = next[cap];  // most vertices
  for (Index v = 0; v < graph.nvtxs; ++v) perm[graph.degree(v) < cap ? next[graph.degree(v)]++ : next_capped++] = v;
  return perm;
}

// Each island at the front of the order takes the last free vertex that has edges.
void match_islands(const WeightedGraph& graph, std::span<const Index> perm, VertexMatching& matching) {
  Index last = graph.nvtxs - 1;
  for (Index k = 0; k < graph.nvtxs; ++k) {
    const Index v = perm[k];
    if (!matching.is_free(v)) continue;
    if (graph.degree(v) > 0) return;
    while (last > k && (!matching.is_free(perm[last]) || graph.degree(perm[last]) == 0)) --last;
    matching.match(v, last > k ? perm[last] : v);
  }
}

void match_level(const NDContext& context, const WeightedGraph& graph, Offset vwgt_limit, int level,
                 VertexMatching& matching) {
  const Timed timed(context, NDTimer::matching);
  int scheme = context.options.CType;
  if (scheme > skip_first_fit) scheme -= skip_first_fit, ++level;
  if (scheme < first_fit || scheme > sorted_only) METIS_errexit("Unknown CType: %d\n", scheme);

  if (scheme == first_fit || (level == 0 && scheme != sorted_only))
    return Match_RM_tessolv(graph, vwgt_limit, matching);
  if (scheme == heavy_edge) return METIS_Match_HEM(graph, vwgt_limit, matching);
  Match_SHEM_tessolv(context.arena, graph, vwgt_limit, matching);
}

// Writes the lists of a coarse graph, any run of its vertices at a time.
struct Contraction {
  const WeightedGraph& fine;
  std::span<const Index> cmap;
  std::span<const Pair> pairs;
  std::span<Index> xadj, xend, vwgt, adjncy, adjwgt;

  // The most entries that the list of c can have.
  Index bound(Index c) const {
    const auto [v, u] = pairs[c];
    return fine.degree(v) + (u != v ? fine.degree(u) : 0);
  }

  // Writes the lists of begin ≤ c < end from `start` on, and returns their length. slot[x] is where coarse vertex x
  // was last listed: one that lies before the current list is stale, so the table is never cleared.
  template <bool weighted>
  Index write_lists(Index begin, Index end, Index start, std::span<Index> slot) const {
    std::fill(slot.begin(), slot.end(), none);
    Index next = start;
    for (Index c = begin; c < end; ++c) {
      const auto [v, u] = pairs[c];
      const Index list = next;
      const auto merge = [&](Index w) {
        for (Index k = fine.xadj[w], last = fine.xend[w]; k < last; ++k) {
          const Index x = cmap[fine.adjncy[k]], known = slot[x];
          const bool is_new = known < list;
          const Index at = is_new ? next : known;
          adjwgt[next] = 0;
          next += is_new;
          slot[x] = at;
          adjncy[at] = x;
          adjwgt[at] += weighted ? fine.adjwgt[k] : 1;
        }
      };
      // An edge inside the pair goes to the last place that the list could have had, which it then cannot reach.
      if (const Index most = bound(c); most > 0) adjwgt[slot[c] = list + most - 1] = 0;
      merge(v);
      if (u != v) merge(u);
      slot[c] = none;
      xadj[c] = list;
      xend[c] = next;
      vwgt[c] = fine.vwgt[v] + (u != v ? fine.vwgt[u] : 0);
    }
    return next - start;
  }
};

}  // namespace

void Match_RM_tessolv(const WeightedGraph& graph, Offset vwgt_limit, VertexMatching& matching) {
  for (Index v = 0; v < graph.nvtxs; ++v)
    if (matching.is_free(v)) matching.match(v, first_free_neighbour(graph, vwgt_limit, matching, v));
}

void Match_SHEM_tessolv(Arena& arena, const WeightedGraph& graph, Offset vwgt_limit, VertexMatching& matching) {
  const Arena::Frame frame(arena);
  const auto perm = by_degree(arena, graph);
  match_islands(graph, perm, matching);
  for (const Index v : perm)
    if (matching.is_free(v)) matching.match(v, heaviest_free_neighbour(graph, vwgt_limit, matching, v));
}

WeightedGraph CreateCoarseGraph_tessolv(const NDContext& context, const WeightedGraph& graph,
                                        const VertexMatching& matching) {
  const Timed timed(context, NDTimer::contraction);
  Arena& arena = context.arena;
  const auto n = static_cast<Index>(matching.pairs().size());
  const auto array = [&](Offset size) { return arena.take<Index>(size); };
  // The lists and after them their weights, each with room for every entry of the fine graph until they are written.
  const Offset room = graph.nedges;
  const auto xadj = array(n), xend = array(n), vwgt = array(n);
  std::span<Index> entries = array(2 * room);
  const Contraction coarse{graph, matching.cmap(),     matching.pairs(),  xadj, xend,
                           vwgt,  entries.first(room), entries.last(room)};

  Index nedges = 0;
  {
    // A job writes its lists where they would start if no edges merged, which needs no word from the other jobs.
    const Arena::Frame frame(arena);
    const int jobs = context.jobs_for(n);
    const auto first = [&](int job) { return static_cast<Index>(Offset{n} * job / jobs); };
    const auto start = arena.take<Index>(jobs, 0), length = array(jobs), slots = array(Offset{n} * jobs);
    context.team.for_each(jobs - 1, [&](int job) {
      Index bound = 0;
      for (Index c = first(job), end = first(job + 1); c < end; ++c) bound += coarse.bound(c);
      start[job + 1] = bound;
    });
    std::partial_sum(start.begin(), start.end(), start.begin());
    context.team.for_each(jobs, [&](int job) {
      const auto write = graph.adjwgt.empty() ? &Contraction::write_lists<false> : &Contraction::write_lists<true>;
      length[job] = (coarse.*write)(first(job), first(job + 1), start[job], slots.subspan(std::size_t{1} * job * n, n));
    });
    nedges = std::accumulate(length.begin(), length.end(), 0);

    // Closes the gaps, so that the next level begins where this one ends: first the lists, job by job, then the
    // weights behind them. Nothing moves up, and the weights move only over lists that have already moved.
    const auto move_down = [](const Index* from, Index count, Index* to) {
      if (to != from) std::copy(from, from + count, to);
    };
    Index closed = 0;
    for (int job = 0; job < jobs; ++job) {
      const Index shift = start[job] - closed;
      move_down(coarse.adjncy.data() + start[job], length[job], coarse.adjncy.data() + closed);
      for (Index c = first(job), end = first(job + 1); shift > 0 && c < end; ++c) xadj[c] -= shift, xend[c] -= shift;
      closed += length[job];
    }
    closed = 0;
    for (int job = 0; job < jobs; ++job) {
      move_down(coarse.adjwgt.data() + start[job], length[job], entries.data() + nedges + closed);
      closed += length[job];
    }
  }
  entries = arena.shorten_last(entries, Offset{2} * nedges);
  return {n, nedges, graph.total_weight, xadj, xend, entries.first(nedges), vwgt, entries.last(nedges)};
}

Hierarchy Coarsen2Way_tessolv(const NDContext& context, const WeightedGraph& graph, CoarseningGoal goal) {
  const Timed timed(context, NDTimer::coarsening);
  const auto trace = [&](const WeightedGraph& level) {
    if (!context.traces(Trace::coarsening)) return;
    std::printf("%6d %7d [%d] [%d %d]\n", level.nvtxs, level.nedges, goal.coarsen_stop,
                static_cast<int>(goal.vwgt_limit), level.total_weight);
  };
  const auto room = context.arena.take<Pair>(graph.nvtxs);
  Hierarchy hierarchy{{graph}, {}};
  trace(graph);
  for (int level = goal.first_level;; ++level) {
    const WeightedGraph fine = hierarchy.graphs.back();
    VertexMatching matching(context.arena, fine.nvtxs, room);
    match_level(context, fine, goal.vwgt_limit, level, matching);
    const WeightedGraph coarse = CreateCoarseGraph_tessolv(context, fine, matching);
    hierarchy.cmaps.push_back(matching.cmap());
    hierarchy.graphs.push_back(coarse);
    trace(coarse);

    const bool shrinks = Offset{10} * coarse.nvtxs < Offset{9} * fine.nvtxs;
    if (coarse.nvtxs <= goal.coarsen_stop || !shrinks || coarse.nedges <= coarse.nvtxs / 2) return hierarchy;
  }
}

}  // namespace tessolv
