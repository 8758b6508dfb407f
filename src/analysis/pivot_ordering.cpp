#include "analysis/pivot_ordering.hpp"

#include "analysis/graph_ordering.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/permutation.hpp"
#include "sparse/pivot_blocks.hpp"
#include "sparse/structure.hpp"
#include "sparse/unit_size.hpp"

namespace tessolv {
namespace {

// Turns each pair whose diagonal entries can both be pivots into two 1×1 pivots, which the ordering may then part. A
// diagonal entry can be a pivot unless it is missing or negligible beside its row.
void release_sound_pairs(CsrView<double> upper, int unit_exponent, std::span<const Index> order, bitvec& singles) {
  constexpr double negligible = 1e-8;
  const DiagonalTest diagonal(upper, true, unit_exponent, negligible);
  const auto has_pivot = [&](Index i) {
    const Index k = find_entry(upper, i, i);
    return k != none && !diagonal.negligible(i, upper.a[k]);
  };
  for (Index k = 0; k < upper.rows; ++k) {
    if (is_set(singles, k)) continue;
    const Index first = k++;
    if (!has_pivot(order[first]) || !has_pivot(order[k])) continue;
    set_bit(singles, first);
    set_bit(singles, k);
  }
}

// The order in which the matching pairs the variables off, before any regard for fill.
std::vector<Index> AUXLTSLV_reordering_matching_sym2x2(CsrView<double> upper, int unit_exponent,
                                                       std::span<const Index> matching, bitvec& singles) {
  std::vector<Index> order = place_pivots(*cycles_of(matching), FixedPoints::first, singles);
  release_sound_pairs(upper, unit_exponent, order, singles);
  return order;
}

// Ranges of places in an order of the nodes, as ranges of the positions that those nodes take.
std::vector<Range> expand_ranges(std::vector<Range> ranges, std::span<const Index> nodes,
                                 std::span<const Index> node_start) {
  std::vector<Index> start(nodes.size() + 1, 0);
  for (std::size_t q = 0; q < nodes.size(); ++q)
    start[q + 1] = start[q] + (node_start[nodes[q] + 1] - node_start[nodes[q]]);
  for (Range& range : ranges) range = {start[range.first], start[range.last + 1] - 1};
  return ranges;
}

}  // namespace

Ordering order_pattern(PatternView a, const AnalysisSettings& settings) {
  const Index n = a.rows;
  const bool dissecting = settings.ordering == OrderingMethod::nested_dissection;
  Ordering order = n <= (dissecting ? largest_undissected_graph : 0)
                       ? Ordering{identity_permutation(n), identity_permutation(n)}
                       : fill_reducing_order(adjacency(a).view(), settings, settings.npart);
  if (order.ddist.empty()) order.ddist.push_back({0, n - 1});
  return order;
}

PivotOrder order_matched_pivots(CsrView<double> upper, int unit_exponent, std::span<const Index> matching,
                                const AnalysisSettings& settings) {
  const auto singles = new_bitvec(upper.rows);
  const std::vector<Index> paired = AUXLTSLV_reordering_matching_sym2x2(upper, unit_exponent, matching, *singles);

  const std::vector<Index> node_start = node_starts(*singles);
  const Ordering nodes = order_pattern(condense_pairs(upper, node_start, inverse_of(paired)).view(), settings);

  PivotOrder result{.perm = expand_nodes(nodes.perm, node_start, *singles)};
  result.singles = permuted(*singles, inverse_of(result.perm));
  result.subtrees = expand_ranges(nodes.ddist, nodes.perm, node_start);
  compose(result.perm, paired);
  return result;
}

}  // namespace tessolv
