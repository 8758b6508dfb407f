/*
 * A counting sort by group, and its use to pack scattered subtrees to the front of an order with
 * the separator behind them.
 */
#include "analysis/partition.hpp"

#include <numeric>
#include <utility>

namespace tessolv {

std::vector<Index> regroup(std::span<const Index> group, std::span<Range> ranges) {
  std::vector<Index> next(ranges.size() + 2, 0), source(group.size());
  for (const Index g : group) ++next[g + 1];
  // Now next[g] is where group g starts. Groups {1, 0, 2, 0} with two ranges give starts 0, 2, 3
  // and the result {1, 3, 0, 2}. The ranges must be read before the scatter advances these starts.
  std::partial_sum(next.begin(), next.end(), next.begin());
  for (Index g = 0; g < std::ssize(ranges); ++g) ranges[g] = {next[g], next[g + 1] - 1};
  for (Index k = 0; k < std::ssize(group); ++k) source[next[group[k]]++] = k;
  return source;
}

void settle_subtrees(std::vector<Range>& subtrees, std::vector<Index>& perm) {
  const auto n = static_cast<Index>(perm.size()), npart = static_cast<Index>(subtrees.size());
  if (npart < 2) {
    subtrees = {{0, n - 2}};
    return;
  }
  std::vector<Index> group(n, npart);
  for (Index g = 0; g < npart; ++g) {
    for (Index k = subtrees[g].first; k <= subtrees[g].last; ++k) group[k] = g;
  }
  // The last position goes to the separator even if a subtree claims it.
  group[n - 1] = npart;

  std::vector<Index> regrouped = regroup(group, subtrees);
  for (Index& node : regrouped) node = perm[node];
  perm = std::move(regrouped);
}

}  // namespace tessolv
