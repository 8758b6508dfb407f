/*
 * Builds the adjacency lists of a matrix, without its diagonal, and renumbers them by an
 * elimination order. ladjun_tessolv_ permutes the rows if an order is given and then takes the
 * graph, while ladj_mod_tessolv_ relies on symmetry and only mirrors a stored triangle.
 * OrderedGraph splits each renumbered list into earlier and later neighbours, for which perm and
 * invp must be inverse to each other.
 */
#include "analysis/adjacency.hpp"

#include "base/team.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

constexpr Offset nodes_per_job = 1 << 15;

// Row i of the result is row row_order[i].
Pattern perm_str_tessolv_(PatternView pattern, std::span<const Index> row_order) {
  Pattern permuted;
  permuted.ia.reserve(row_order.size() + 1);
  permuted.ja.reserve(pattern.entries());
  for (const Index i : row_order) {
    for (Index k = pattern.begin(i); k < pattern.end(i); ++k) permuted.ja.push_back(pattern.column(k));
    permuted.ia.push_back(static_cast<Index>(permuted.ja.size()));
  }
  return permuted;
}

Pattern diafree_adjnodia_tessolv_(PatternView pattern) { return adjacency(pattern); }

}  // namespace

Pattern ladj_mod_tessolv_(PatternView pattern, bool triangle) {
  return collect_rows(pattern.rows, pattern.rows, Sources::drop, [&](auto add) {
    for_each_entry(pattern, [&](Index i, Index j, Index k) {
      if (triangle ? j > i : j != i) add(i, j, k);
      if (triangle && j > i) add(j, i, k);
    });
  });
}

Pattern ladjun_tessolv_(PatternView pattern, std::span<const Index> row_order) {
  if (row_order.empty()) return diafree_adjnodia_tessolv_(pattern);
  return diafree_adjnodia_tessolv_(perm_str_tessolv_(pattern, row_order).view());
}

OrderedGraph::OrderedGraph(PatternView graph, std::span<const Index> perm, std::span<const Index> invp, int threads)
    : start_(Offset{graph.rows} + 1), split_(graph.rows), lists_(graph.entries()) {
  start_[0] = 0;
  for (Index j = 0; j < graph.rows; ++j) start_[j + 1] = start_[j] + graph.length(perm[j]);

  for_each_block(threads, graph.rows, nodes_per_job, [&](Offset begin, Offset end) {
    for (auto j = static_cast<Index>(begin); j < end; ++j) {
      // For j = 2 and renumbered neighbours 4, 0, 3 the list becomes 0, 3, 4 and split_ points at
      // the 3. The unwanted copy of each write is overwritten by a later one, and the last entry
      // has front equal to back.
      Index front = start_[j], back = start_[j + 1] - 1;
      // Written to both ends and kept at one: which end is too random for a branch.
      for (Index k = graph.begin(perm[j]); front <= back; ++k) {
        const Index i = lists_[front] = lists_[back] = invp[graph.column(k)];
        front += i < j;
        back -= i >= j;
      }
      split_[j] = front;
    }
  });
}

}  // namespace tessolv
