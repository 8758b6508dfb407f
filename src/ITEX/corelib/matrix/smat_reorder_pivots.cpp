// Orders that are made of 1×1 and 2×2 pivots.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/pivot_blocks.hpp"
#include "sparse/record_text.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_reorder";

// The graph has no more entries than A, so it fits into A's arrays.
void condense(smat& A, const bitvec& pivots, perm& cmap) {
  TESSOLV_REQUIRE(source, std::cmp_equal(pivots.size, A.m) && cmap.n >= pivots.size);
  const std::vector<Index> starts = node_starts(pivots);
  require(source, "i < A_struct->m - 1", starts.back() == A.m);  // the last position opens no pair
  // Built in arrays of its own, since it reads the pattern of A that the copies below overwrite.
  const Pattern graph = condense_pairs(pattern(A), starts);
  std::ranges::copy(graph.ia, A.ia);
  std::ranges::copy(graph.ja, A.ja);
  // Leaves out the final end mark. With a pair at 0 and 1, a single at 2 and a pair at 3 and 4,
  // starts is 0, 2, 3, 5 and cmap receives 0, 2, 3, the first position of each node.
  std::copy_n(starts.begin(), graph.rows(), cmap.p);
  // Only the structure of A is rewritten. Its values are not condensed and no longer belong to the
  // entries.
  A.nnz = graph.ia.back();
  A.sym = 1;
  set_dimensions(A, graph.rows(), graph.rows());
}

}  // namespace

void order_pivots(const perm& matching, perm& p, bitvec& pivots) {
  constexpr Index most_lengths_shown = 100;
  log_debug(source, "Symmetric maxmatching reordering ...");
  TESSOLV_REQUIRE(source, p.n == matching.n && pivots.size == matching.n);
  auto cycles = cycles_of(elements(matching));
  if (cycles) {
    log_status("%s", cycle_histogram(*cycles, most_lengths_shown).c_str());
  } else {
    log_error("Symmetric permutation is not consistent!");
    // The identity consists of fixed points alone, so an inconsistent matching still leads to a
    // valid order, one without pairs from the matching.
    cycles = cycles_of(identity_permutation(static_cast<Index>(matching.n)));
  }
  // place_pivots() lists the indices by position and fills pivots to match; the inversion turns
  // that list into p[old] = new.
  tessolv::invert(place_pivots(*cycles, FixedPoints::in_turn, pivots), elements(p));
  log_status("Symmetric maxmatching reordering finished.");
}

void compress_pivots(smat& A, const bitvec& pivots, perm& cmap) {
  condense(A, pivots, cmap);
  log_debug(source, "Condensed system has dimension: %d", A.m);
}

// Expands an order of nodes into one of single positions, keeping pairs together. With nodes {0,
// 1}, {2}, {3, 4} and order = {2, 0, 1}, the inverse lists nodes 1, 2, 0, which expand to 2, 3, 4,
// 0, 1, and inverting again gives 3, 4, 0, 1, 2. The caller's order is left inverted.
PermPtr expand_order(const bitvec& pivots, const perm& cmap, perm& order, const char* check) {
  require(source, check, order.n <= cmap.n && is_consistent(elements(order)));
  tessolv::invert(elements(order));
  PermPtr expanded = new_perm(expand_nodes(elements(order), elements(cmap), pivots));
  // Catches a cmap and pivots that do not belong together, whose nodes would not cover each
  // position once.
  require(source, check, expanded->n == pivots.size && is_consistent(elements(*expanded)));
  tessolv::invert(elements(*expanded));
  return expanded;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void smat_reordering_matching_sym2(const smat* A, const perm* matching, perm* p, bitvec* pivots) {
  require(source, "sym_perm_1x1_pivots != NULL", pivots);
  TESSOLV_REQUIRE(source, std::cmp_equal(matching->n, A->m));
  or_abort([&] { order_pivots(*matching, *p, *pivots); });
}

void compress_2x2_blocks(smat* A, const bitvec* pivots, perm* cmap) {
  or_abort([&] { compress_pivots(*A, *pivots, *cmap); });
}

perm* expand_cond_perm(const bitvec* pivots, const perm* cmap, perm* order) {
  return hand_over([&] { return expand_order(*pivots, *cmap, *order); });
}

perm* condense_metis_perm(const smat* A, const bitvec* pivots, const perm* p) {
  return hand_over([&] {
    smat_is_consistent(A);
    // The permutation by p comes first because pivots describes positions in that order, where the
    // two halves of a pair are neighbours. The result therefore reorders those positions, not the
    // original indices of A.
    const SmatPtr graph = permuted(*structure_of(*A), elements(*p));
    smat_is_consistent(graph.get());
    // Sized for the case that every pivot is 1×1 and nothing is condensed.
    const PermPtr cmap = new_perm(A->m);
    condense(*graph, *pivots, *cmap);
    log_debug(source, "Condensed system has dimension %d", graph->m);
    const PermPtr order = new_perm(graph->m);
    order_nested_dissection(*graph, *order);
    return expand_order(*pivots, *cmap, *order, "perm_is_consistent (metis_perm)");
  });
}

void enforce_2x2_blocking_order(const smat* A, perm* p, const permcycle* cycles) {
  constexpr double small_diagonal = 1e-6;
  TESSOLV_REQUIRE(source, A->sym);
  TESSOLV_REQUIRE(source, std::cmp_equal(p->n, A->m) && cycles->n == p->n);
  const JoinedPivots counts =
      or_abort([&] { return join_small_pivots(RealView(*A).view(), *cycles, small_diagonal, elements(*p)); });
  log_status("1x1 elements:            %d", counts.singles);
  log_status("2x2 couples:             %d", counts.couples);
  log_status("Untouched 2-c elements:  %d", counts.untouched);
  // Singles, couples and untouched elements together must account for every index, or p would not
  // be a full order.
  require(source, "mod_cnt == A->m", counts.placed() == A->m);
}

void put_zero_1x1s_to_end(const smat* A, perm* p, const bitvec* pivots) {
  TESSOLV_REQUIRE(source, A->sym);
  TESSOLV_REQUIRE(source, std::cmp_equal(p->n, A->m) && pivots->size == p->n);
  // order[k] is the index at position k. It must be taken before the loop, which overwrites p.
  const std::vector<Index> order = or_abort([&] { return inverse_of(elements(*p)); });
  Index top = 0, bottom = A->m;
  for (Index k = 0; k < A->m; ++k) {
    // Zero pivots fill the end backwards while the rest keep their sequence: of four positions
    // with zero 1×1 pivots at 1 and 2, the new positions are 0, 3, 2, 1. The bits are read by old
    // position, and pivots is not updated to the new order.
    p->p[order[k]] = is_set(*pivots, k) && diagonal_magnitude(*A, order[k]) == 0 ? --bottom : top++;
  }
  log_status("Number of 1x1 zero diagonals put to end:  %d", A->m - bottom);
}
