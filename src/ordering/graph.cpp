/*
 * Builds the graphs of a dissection and cuts them along a separator. working_copy turns the
 * caller's pattern into the first Subgraph; the two splitting functions then number the vertices
 * that remain and leave the copying to induced_subgraph. Each graph is filled vertex by vertex
 * through next_list and add_vertex. Numberings and member lists are scratch in the arena and end
 * with the frame of the split, whereas the resulting graphs own their memory and outlive it.
 */
#include "ordering/graph.hpp"

#include <algorithm>
#include <array>

#include "ordering/named_arrays.hpp"

namespace tessolv {
namespace {

// The components of the graph without its separator, each in breadth-first order from its lowest vertex. Also gives
// every vertex its place in its component, and the separator none.
std::vector<std::span<const Index>> METIS_FindComponents(Arena& arena, const WeightedGraph& graph,
                                                         std::span<const Zone> where, std::span<Index> place) {
  std::vector<std::span<const Index>> components;
  const auto cind = arena.take<Index>(graph.nvtxs);
  // none also marks a vertex as not yet reached.
  std::fill(place.begin(), place.end(), none);
  Index tail = 0;
  for (Index seed = 0; seed < graph.nvtxs; ++seed) {
    const Index start = tail;
    // cind is both the queue and the result. On the path 0-1-2-3 with 1 in the separator, the
    // components are {0} and {2, 3}, and the places are 0, none, 0, 1.
    const auto reach = [&](Index v) {
      if (where[v] == in_separator || place[v] != none) return;
      place[v] = tail - start;
      cind[tail++] = v;
    };
    reach(seed);
    // reach moves tail while the loop runs. A seed in the separator or already placed leaves tail
    // at start, so no component is added.
    for (Index head = start; head < tail; ++head)
      for (const Index u : graph.neighbours(cind[head])) reach(u);
    if (tail > start) components.push_back(cind.subspan(start, tail - start));
  }
  return components;
}

}  // namespace

Subgraph::Subgraph(Index vertices, Offset entries, ArenaPool* pool) : capacity_(vertices) {
  // One block holds xadj, vwgt, label and adjncy in turn. For 4 vertices and 6 entries they start
  // at 0, 5, 9 and 13, and the block has 19 ints.
  const Offset ints = 3 * Offset{vertices} + 1 + entries;
  memory_ = named_array("Subgraph: gdata", ints * Offset{sizeof(Index)}, [&] { return PooledInts(pool, ints); });
  memory_[0] = 0;
}

// The list must start at next_list(), which is read before nedges_ grows. Weight and label go to
// the old nvtxs_; the increment then puts the end of the list into xadj.
void Subgraph::add_vertex(Index label, Index weight, const Index* list_end) {
  nedges_ += static_cast<Index>(list_end - next_list());
  memory_[vwgt_start() + nvtxs_] = weight;
  memory_[label_start() + nvtxs_] = label;
  memory_[++nvtxs_] = nedges_;
  total_weight_ += weight;
}

// The lists have no gaps, so xend is xadj shifted by one. The spans point into memory_ and are
// good only as long as it is.
WeightedGraph Subgraph::view() const {
  return {.nvtxs = nvtxs_,
          .nedges = nedges_,
          .total_weight = total_weight_,
          .xadj = slice(0, nvtxs_),
          .xend = slice(1, nvtxs_),
          .adjncy = slice(adjncy_start(), nedges_),
          .vwgt = slice(vwgt_start(), nvtxs_)};
}

Subgraph working_copy(const PatternView& graph, ArenaPool* pool) {
  Subgraph copy(graph.rows, graph.entries(), pool);
  for (Index v = 0; v < graph.rows; ++v)
    copy.add_vertex(v, 1,
                    std::transform(graph.ja + graph.begin(v), graph.ja + graph.end(v), copy.next_list(),
                                   [base = graph.base](Index u) { return u - base; }));
  return copy;
}

Subgraph induced_subgraph(const Subgraph& graph, std::span<const Index> vertices, std::span<const Index> rename,
                          ArenaPool* pool) {
  const WeightedGraph whole = graph.view();
  const auto label = graph.label();
  // Full degrees give an upper bound, as neighbours outside the part are dropped later.
  Offset entries = 0;
  for (const Index v : vertices) entries += whole.degree(v);

  Subgraph part(static_cast<Index>(vertices.size()), entries, pool);
  for (const Index v : vertices) {
    Index* end = part.next_list();
    for (const Index u : whole.neighbours(v)) {
      // Writes first and advances only for a neighbour that stays, so the next one overwrites a
      // dropped one: renamed to 2, none, 5, a list becomes 2, 5. The dropped entries were counted
      // above, so the write has room.
      const Index renamed = rename[u];
      *end = renamed;
      end += renamed != none;
    }
    part.add_vertex(label[v], whole.vwgt[v], end);
  }
  return part;
}

std::vector<Subgraph> SplitGraphOrder_tessolv(const NDContext& context, const Subgraph& graph,
                                              std::span<const Zone> where) {
  const Timed timed(context, NDTimer::splitting);
  const Arena::Frame frame(context.arena);
  const Index n = graph.nvtxs();
  const auto rename = context.arena.take<Index>(n);
  const std::array members{context.arena.take<Index>(n), context.arena.take<Index>(n)};
  std::array<Index, 2> count{};
  for (Index v = 0; v < n; ++v) {
    const Zone zone = where[v];
    rename[v] = zone == in_separator ? none : count[zone]++;
    if (zone != in_separator) members[zone][rename[v]] = v;
  }

  std::vector<Subgraph> halves(2);
  const int jobs = std::min(context.jobs_for(n), 2);
  context.team.for_each(jobs, [&](int job) {
    // One job builds both halves in turn, two jobs one each. The high half lands in halves[0]
    // either way.
    for (int k = job; k < 2; k += jobs) {
      const Zone half = k == 0 ? high_half : low_half;
      halves[k] = induced_subgraph(graph, members[half].first(count[half]), rename, &context.arena.pool());
    }
  });
  return halves;
}

std::vector<Subgraph> METIS_SplitGraphOrderCC(const NDContext& context, const Subgraph& graph,
                                              std::span<const Zone> where) {
  const Timed timed(context, NDTimer::splitting);
  const Arena::Frame frame(context.arena);
  const auto rename = context.arena.take<Index>(graph.nvtxs());
  std::vector<Subgraph> components;
  // Places in different components coincide, but one table serves them all: no edge joins two
  // components, so a neighbour is in the same one or in the separator, where its place is none.
  for (const auto vertices : METIS_FindComponents(context.arena, graph.view(), where, rename))
    components.push_back(induced_subgraph(graph, vertices, rename, &context.arena.pool()));
  return components;
}

}  // namespace tessolv
