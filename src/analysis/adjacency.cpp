#include "analysis/adjacency.hpp"

#include <limits>
#include <numeric>

#include "analysis/failures.hpp"
#include "base/team.hpp"

namespace tessolv {
namespace {

constexpr Offset nodes_per_job = 1 << 15;

// A counting sort of the pairs that for_each_pair(add) hands to add(list, entry), which keeps their order in each list.
template <class ForEachPair>
Pattern collect_lists(Index n, ForEachPair for_each_pair) {
  Pattern lists;
  lists.ia.assign(Offset{n} + 2, 0);
  Index* const next = lists.ia.data() + 1;
  Offset total = 0;
  for_each_pair([&](Index list, Index) { ++next[list + 1], ++total; });
  if (total > std::numeric_limits<Index>::max()) throw Failure(Error::overflow, structure_too_large);

  std::partial_sum(lists.ia.begin(), lists.ia.end(), lists.ia.begin());
  lists.ja.resize(total);
  for_each_pair([&](Index list, Index entry) { lists.ja[next[list]++] = entry; });
  lists.ia.pop_back();
  return lists;
}

template <class Visit>
void for_each_entry(PatternView pattern, Visit visit) {
  for (Index i = 0; i < pattern.rows; ++i) {
    for (Index k = pattern.begin(i), end = pattern.end(i); k < end; ++k) visit(i, pattern.column(k));
  }
}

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

}  // namespace

Pattern ladj_mod_tessolv_(PatternView pattern, bool triangle) {
  return collect_lists(pattern.rows, [&](auto add) {
    for_each_entry(pattern, [&](Index i, Index j) {
      if (triangle ? j > i : j != i) add(i, j);
      if (triangle && j > i) add(j, i);
    });
  });
}

// Each node in turn enters the lists of its neighbours, which therefore come out ascending.
Pattern diafree_adjnodia_tessolv_(PatternView pattern) {
  const Index n = pattern.rows;
  const Pattern transposed =
      collect_lists(n, [&](auto add) { for_each_entry(pattern, [&](Index i, Index j) { add(j, i); }); });
  return collect_lists(n, [&](auto add) {
    std::vector<Index> latest(n, none);  // the node that entered each list last
    for (Index j = 0; j < n; ++j) {
      latest[j] = j;
      const auto enter = [&](Index i) {
        if (std::exchange(latest[i], j) != j) add(i, j);
      };
      for (Index k = pattern.begin(j); k < pattern.end(j); ++k) enter(pattern.column(k));
      for (const Index i : transposed.row(j)) enter(i);
    }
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
