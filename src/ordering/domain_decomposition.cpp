#include "ordering/domain_decomposition.hpp"

#include <algorithm>
#include <span>

#include "ordering/metis_calls.hpp"
#include "ordering/minimum_degree.hpp"
#include "ordering/ordering.hpp"
#include "sparse/structure.hpp"

namespace tessolv {
namespace {

// One end of every edge between parts. A vertex is interior unless a neighbour in another part already is.
std::vector<bool> thin_interface(const Pattern& graph, std::span<const Index> part) {
  std::vector<bool> in_interface(graph.rows(), true);
  for (Index v = 0; v < graph.rows(); ++v)
    in_interface[v] =
        std::ranges::any_of(graph.row(v), [&](Index u) { return part[u] != part[v] && !in_interface[u]; });
  return in_interface;
}

// The vertices that a minimum degree ordering holds back: the interface, and the two interior vertices before it.
std::vector<Index> ixddecomp_(const PatternView& graph, int nproc) {
  constexpr Index extra_held_back = 2;
  if (nproc < 2) return {};
  const DomainDecomposition domains = METIS41TESSOLV_ddecomp_(graph, std::min(nproc, graph.rows));
  return {domains.perm.begin() + std::max(domains.ptr.back() - extra_held_back, 0), domains.perm.end()};
}

}  // namespace

DomainDecomposition METIS41TESSOLV_ddecomp_(const PatternView& pattern, int part_count) {
  part_count = std::max(part_count, 1);
  const Pattern graph = adjacency(pattern);
  const KwayPartition partition = METIS41TESSOLV_PartGraphKway(graph.view(), part_count);
  const std::vector<bool> in_interface = thin_interface(graph, partition.part);

  Rearranged blocks = collect_rows(2 * part_count, graph.rows(), Sources::drop, [&](auto add) {
    for (Index v = 0; v < graph.rows(); ++v) add(partition.part[v] + (in_interface[v] ? part_count : 0), v, none);
  });
  blocks.ia.resize(part_count + 1);
  return {std::move(blocks.ja), std::move(blocks.ia), partition.edgecut};
}

Ordering gepcmd_tessolv_(const PatternView& graph, int nproc, bool release) {
  Ordering ordering{std::vector<Index>(graph.rows), std::vector<Index>(graph.rows)};
  MinimumDegree().cmd_tessolv_(graph, ixddecomp_(graph, nproc), release, ordering.perm, ordering.iperm);
  return ordering;
}

}  // namespace tessolv
