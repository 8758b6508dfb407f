/*
 * Shrinks a graph in one of two independent ways. CompressGraph_tessolv computes two sums per
 * vertex in parallel, derives a cheap estimate of the number of groups from them, and only if that
 * looks promising sorts the vertices, forms the exact groups and builds their quotient graph. It
 * returns nullopt as soon as a count shows too little gain. METIS_PruneGraph takes out the
 * vertices of high degree, writes their positions to iperm itself, and returns the subgraph
 * induced by the rest.
 */
#include "ordering/reduction.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "ordering/named_arrays.hpp"
#include "ordering/pair_sort.hpp"

namespace tessolv {
namespace {

constexpr Offset vertices_per_block = 8192;

// Two sums over a vertex and its neighbours, which identical vertices share. Both wrap around.
struct Signature {
  std::uint32_t key, hash;
  bool operator==(const Signature&) const = default;
};

Buffer<Signature> signatures_of(const PatternView& graph, int threads) {
  Buffer<Signature> signatures =
      named_array("CompressGraph_tessolv: signatures", graph.rows * Offset{sizeof(Signature)},
                  [&] { return Buffer<Signature>(graph.rows); });
  for_each_block(threads, graph.rows, vertices_per_block, [&](Offset begin, Offset end) {
    for (auto v = static_cast<Index>(begin); v < end; ++v) {
      Signature sums{};
      const auto add = [&](std::uint32_t u) {
        const std::uint32_t spread = u * 0x9E3779B1U;
        sums = {sums.key + u, sums.hash + (spread ^ (spread >> 15))};
      };
      // The vertex counts itself, because identical vertices are neighbours whose lists differ
      // exactly in naming each other. In a triangle 0, 1, 2 all three keys are 0 + 1 + 2 = 3.
      add(v);
      for (Index k = graph.begin(v); k < graph.end(v); ++k) add(graph.column(k));
      signatures[v] = sums;
    }
  });
  return signatures;
}

// A lower bound on the number of groups, so that most graphs are turned down before anything is sorted.
Index fewest_groups(const PatternView& graph, const Buffer<Signature>& signatures, int threads) {
  std::atomic<Index> groups = 0;
  for_each_block(threads, graph.rows, vertices_per_block, [&](Offset begin, Offset end) {
    Index leaders = 0;
    for (auto v = static_cast<Index>(begin); v < end; ++v)
      leaders += std::none_of(graph.ja + graph.begin(v), graph.ja + graph.end(v), [&](Index column) {
        return signatures[column - graph.base] == signatures[v] && column - graph.base < v;
      });
    groups += leaders;
  });
  return groups;
}

// Of 100 vertices, 84 groups pass and 85 do not. An empty graph never passes, since 0 < 0 is
// false.
bool worth_compressing(Offset groups, Index n) { return 100 * groups < Offset{85} * n; }

// Fills cptr and cind, and returns the group of each vertex. Groups and their members follow the order of the keys.
// Identical vertices are neighbours, so a leader need not look through all the vertices that share its key.
std::vector<Index> find_groups(const PatternView& graph, const Buffer<Signature>& signatures, CompressedGraph& groups) {
  const Index n = graph.rows;
  std::vector<KeyedValue> keys = named_vector<KeyedValue>("CompressGraph_tessolv: keys", n);
  for (Index v = 0; v < n; ++v) keys[v] = {static_cast<Index>(signatures[v].key), v};
  METIS_ikeysort(keys);
  std::vector<Index> rank = named_vector<Index>("CompressGraph_tessolv: rank", n);
  std::vector<Index> map = named_vector("CompressGraph_tessolv: map", n, none);
  std::vector<Index> mark = named_vector("CompressGraph_tessolv: mark", n, none);
  // The sort is not stable, so the place of each vertex is kept to put group members back into
  // exactly this order.
  for (Index k = 0; k < n; ++k) rank[keys[k].value] = k;

  auto& cind = groups.cind;
  named_array("CompressGraph_tessolv: cind", n * Offset{sizeof(Index)}, [&] { cind.reserve(n); });
  named_array("CompressGraph_tessolv: cptr", (n + Offset{1}) * Offset{sizeof(Index)},
              [&] { groups.cptr.reserve(n + 1); });
  groups.cptr = {0};
  for (const auto [key, v] : keys) {
    if (map[v] != none) continue;
    const auto group = static_cast<Index>(groups.cptr.size()) - 1;
    map[v] = group;
    cind.push_back(v);
    // Stamping with the leader's own number makes the marks of earlier leaders void without
    // clearing the array.
    mark[v] = v;
    for (Index k = graph.begin(v); k < graph.end(v); ++k) mark[graph.column(k)] = v;
    const auto is_marked = [&, leader = v](Index column) { return mark[column - graph.base] == leader; };
    for (Index k = graph.begin(v); k < graph.end(v); ++k) {
      const Index w = graph.column(k);
      if (signatures[w] != signatures[v] || map[w] != none || graph.length(w) != graph.length(v)) continue;
      // w is itself marked as a neighbour of v. With equal list lengths, it is enough that all of
      // w's neighbours are marked for the two closed neighbourhoods to be equal.
      if (!std::all_of(graph.ja + graph.begin(w), graph.ja + graph.end(w), is_marked)) continue;
      map[w] = group;
      cind.push_back(w);
    }
    // Members were found in the order of v's list. The leader stays first, since a vertex of lower
    // rank would already have a group.
    std::sort(cind.begin() + groups.cptr.back(), cind.end(), [&](Index a, Index b) { return rank[a] < rank[b]; });
    groups.cptr.push_back(static_cast<Index>(cind.size()));
  }
  return map;
}

// A group is joined to the groups of its leader's neighbours.
Subgraph quotient_graph(const PatternView& graph, const CompressedGraph& groups, std::span<const Index> map,
                        ArenaPool* pool) {
  const auto count = static_cast<Index>(groups.cptr.size()) - 1;
  const auto leader = [&](Index g) { return groups.cind[groups.cptr[g]]; };
  Offset entries = 0;
  // The leaders' lists bound the room needed, as merging neighbours into groups only shortens
  // them.
  for (Index g = 0; g < count; ++g) entries += graph.length(leader(g));

  Subgraph quotient(count, entries, pool);
  std::vector<Index> mark = named_vector("CompressGraph_tessolv: group mark", count, none);
  for (Index g = 0; g < count; ++g) {
    Index* end = quotient.next_list();
    // Marking g first keeps the group's own members from becoming a loop, and the exchange below
    // lets each neighbouring group in once. If 0 and 1 form a group and both are joined to 2,
    // vertex 2 gets one entry for them.
    mark[g] = g;
    for (Index k = graph.begin(leader(g)); k < graph.end(leader(g)); ++k)
      if (const Index h = map[graph.column(k)]; std::exchange(mark[h], g) != g) *end++ = h;
    quotient.add_vertex(g, groups.cptr[g + 1] - groups.cptr[g], end);
  }
  return quotient;
}

}  // namespace

std::optional<CompressedGraph> CompressGraph_tessolv(const PatternView& graph, int threads, ArenaPool* pool) {
  const Buffer<Signature> signatures = signatures_of(graph, threads);
  if (!worth_compressing(fewest_groups(graph, signatures, threads), graph.rows)) return std::nullopt;
  CompressedGraph groups;
  const std::vector<Index> map = find_groups(graph, signatures, groups);
  // The first test used a lower bound, so the exact count can still fail.
  if (!worth_compressing(std::ssize(groups.cptr) - 1, graph.rows)) return std::nullopt;
  groups.graph = quotient_graph(graph, groups, map, pool);
  return groups;
}

Subgraph METIS_PruneGraph(const PatternView& graph, float factor, std::span<Index> iperm, ArenaPool* pool) {
  // A star of five vertices has 8 entries. With a factor of 2 the threshold is 2 * 8 / 5 = 3.2, so
  // the hub of degree 4 goes and gets position 4.
  const float threshold = factor * static_cast<float>(graph.entries()) / static_cast<float>(graph.rows);
  std::vector<Index> kept, rename = named_vector("METIS_PruneGraph: rename", graph.rows, none);
  named_array("METIS_PruneGraph: kept", graph.rows * Offset{sizeof(Index)}, [&] { kept.reserve(graph.rows); });
  Index last = graph.rows;
  for (Index v = 0; v < graph.rows; ++v) {
    if (static_cast<float>(graph.length(v)) < threshold) {
      rename[v] = static_cast<Index>(kept.size());
      kept.push_back(v);
    } else {
      iperm[v] = --last;
    }
  }
  return induced_subgraph(working_copy(graph, pool), kept, rename, pool);
}

}  // namespace tessolv
