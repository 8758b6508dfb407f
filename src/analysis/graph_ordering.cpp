/*
 * Dispatches on settings.ordering: nested dissection and constrained minimum degree each return a
 * finished Ordering, while any other method falls through to minimum degree, which fills two
 * arrays sized here by the graph's rows.
 */
#include "analysis/graph_ordering.hpp"

#include "ordering/minimum_degree.hpp"

namespace tessolv {

Ordering fill_reducing_order(PatternView graph, const AnalysisSettings& settings, int domains) {
  if (settings.ordering == OrderingMethod::nested_dissection) {
    return gepmetis_tessolv_(graph, settings.npart, settings.threaded_dissection, settings.nproc);
  }
  if (settings.ordering == OrderingMethod::constrained_minimum_degree) return gepcmd_tessolv_(graph, domains);

  Ordering order{std::vector<Index>(graph.rows), std::vector<Index>(graph.rows)};
  gepmmd_tessolv_(graph, order.perm, order.iperm);
  return order;
}

}  // namespace tessolv
