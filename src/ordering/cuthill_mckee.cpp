/*
 * Searches breadth first from a vertex of least nonzero degree and fills perm from the top down,
 * with perm itself as the queue: the entries from read down to unfilled await expansion.
 */
#include "ordering/cuthill_mckee.hpp"

#include <numeric>
#include <vector>

#include "ordering/pair_sort.hpp"

namespace tessolv {

void metis_rcm_impl(const PatternView& graph, std::span<Index> perm) {
  const Index n = graph.rows;
  // Without entries the scan below would find no start.
  if (graph.entries() == 0) return std::iota(perm.begin(), perm.end(), 0);

  std::vector<bool> reached(n);
  Index unfilled = n;  // positions are filled from the top
  const auto place = [&](Index v) {
    reached[v] = true;
    perm[--unfilled] = v;
  };
  Index start = none;
  for (Index v = 0; v < n; ++v) {
    if (graph.length(v) == 0) {
      place(v);
    } else if (start == none || graph.length(v) < graph.length(start)) {
      start = v;
    }
  }
  place(start);

  std::vector<KeyedValue> found;
  for (Index read = unfilled, lowest_unreached = 0; read >= 0; --read) {
    // The queue has run dry, so another component begins; as position read is still unfilled, an
    // unreached vertex must exist.
    if (read < unfilled) {
      while (reached[lowest_unreached]) ++lowest_unreached;
      place(lowest_unreached);
    }
    found.clear();
    for (Index k = graph.begin(perm[read]); k < graph.end(perm[read]); ++k) {
      const Index u = graph.column(k);
      if (!reached[u]) found.push_back({graph.length(u), u});
      // Marked at once, so that a column listed twice is placed once.
      reached[u] = true;
    }
    metis_quicksort_int_int(found);
    for (const KeyedValue& neighbour : found) place(neighbour.value);
  }
}

}  // namespace tessolv
