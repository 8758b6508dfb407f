// Symmetric matchings, which pair indices into 2×2 pivots, and the orders and structures that follow from them.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_filter.hpp"
#include "ITEX/corelib/matrix/smat_match.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/pivot_blocks.hpp"

namespace tessolv::itex {
namespace {

// Pairs the indices of a symmetric matrix into 2×2 pivots, computes scalings to go with them, and
// derives orders in which partners are neighbours. The two greedy rules and the matching by weight
// all record their result through Pairing: partners point at each other in `match`, and both have
// their bit set in `paired`. build_diag22_reordering turns these records into positions and pivot
// bits. combine_2x2 instead takes the matching and the ordering as callbacks, and lets the
// ordering work on a smaller graph in which a pivot is one node.
constexpr char source[] = "src/ITEX/corelib/smat_symmatch";

// A symmetric matching in the caller's records. It starts with every index single.
class Pairing {
 public:
  Pairing(const smat& A, perm& match, bitvec& paired) : match_(elements(match)), paired_(paired) {
    // The sizes must agree exactly, since the records are overwritten over their full length.
    TESSOLV_REQUIRE(source, A.m == A.n && std::cmp_equal(match.n, A.m) && paired.size == match.n);
    set_identity(match_);
    clear_all(paired_);
  }

  bool is_free(Index i) const { return match_[i] == i; }
  // Both indices must be free. Swapping two fixed points makes them point at each other: pairing 1
  // and 4 gives match[1] = 4 and match[4] = 1. An index already paired would end up in a longer
  // cycle.
  void pair(Index i, Index j) {
    std::swap(match_[i], match_[j]);
    set_bit(paired_, i);
    set_bit(paired_, j);
    ++pairs_;
  }
  void report() const {
    // What is not in a pair is single: 7 indices with 2 pairs leave 3.
    log_status("Cycle lengths:  (len 1: %d) (len 2: %d)", static_cast<Index>(match_.size()) - 2 * pairs_, pairs_);
  }

 private:
  std::span<Index> match_;
  bitvec& paired_;
  Index pairs_ = 0;
};

struct Partner {
  Index column = none;
  double factor = 1;  // for both rows
};

// The first of the largest entries with a free column.
struct LargestFreeEntry {
  static constexpr bool descending = false;
  static constexpr double least_diagonal = 1e-8;

  static Partner find(const smat& A, Index i, const Pairing& pairing) {
    const PatternView a = pattern(A);
    Index best = none;
    double largest = 0;
    // Running backwards and accepting ties leaves the first of equal entries as the winner:
    // magnitudes 3, 5, 5 in columns 2, 4, 6 choose column 4.
    for (Index k = a.end(i) - 1; k >= a.begin(i); --k) {
      // The negated comparison also skips a NaN, which a plain test for smaller would let through.
      if (a.column(k) == i || !pairing.is_free(a.column(k)) || !(magnitude(A, k) >= largest)) continue;
      best = a.column(k);
      largest = magnitude(A, k);
    }
    // `largest` is 0 if no entry qualified or those that did are all zero. The factor 1 avoids a
    // division by zero.
    return {best, largest > 0 ? 1 / largest : 1};
  }
};

// The first entry right of the diagonal with a free column. It is only ever scaled down.
struct FirstFreeEntry {
  // Rows run from last to first, so a column to the right has had its turn and is free only
  // because it found no partner.
  static constexpr bool descending = true;
  static constexpr double least_diagonal = 1e-16;

  static Partner find(const smat& A, Index i, const Pairing& pairing) {
    const PatternView a = pattern(A);
    for (Index k = a.begin(i); k < a.end(i); ++k) {
      // An entry of magnitude 4 gives the factor 0.25, and one of 0.5 gives 1.
      if (a.column(k) > i && pairing.is_free(a.column(k))) return {a.column(k), 1 / std::max(1.0, magnitude(A, k))};
    }
    return {};
  }
};

// A row that finds no partner stays free, so that a later one may still take it.
template <class Rule>
int match_greedily(const smat& A, perm& match, bitvec& paired, vec& scaling) {
  TESSOLV_REQUIRE(source, scaling.n >= A.m);
  log_debug(source, "Greedy symmetric matching ...");
  const Stopwatch watch;
  if (!A.sym) log_warning("Match only really symmetric matrices!");
  Pairing pairing(A, match, paired);
  Index bad_diagonals = 0;
  for (Index step = 0; step < A.m; ++step) {
    const Index i = Rule::descending ? A.m - 1 - step : step;
    if (!pairing.is_free(i)) continue;
    if (const auto [j, factor] = Rule::find(A, i, pairing); j != none) {
      pairing.pair(i, j);
      // Overwrites the factor that j may have received as a single row when its own turn came
      // earlier.
      scaling.v[i] = scaling.v[j] = factor;
    } else if (const double diagonal = diagonal_magnitude(A, i); diagonal >= Rule::least_diagonal) {
      // Brings the scaled diagonal to magnitude 1: for 4 the factor is 0.5, and 0.5 · 4 · 0.5 = 1.
      scaling.v[i] = 1 / std::sqrt(diagonal);
    } else {
      // Too small a diagonal would give a huge factor, so the row is left unscaled. It may still
      // be taken as a partner later, so the count can exceed the number of bad rows that stay
      // single.
      scaling.v[i] = 1;
      if (bad_diagonals++ == 0) log_warning("Bad diagonal matched in %d.", i);
    }
  }
  if (bad_diagonals > 0) log_debug(source, "Bad matched diagonals:  %8d", bad_diagonals);
  log_status("Greedy symmetric matching took %f secs.", watch.seconds());
  pairing.report();
  return 1;
}

// Cuts the cycles of the matching of largest weight into pairs. The weights are symmetric, so the mean of the row and
// column duals is as feasible as they are; it is returned, with 0 for an empty row.
std::vector<double> match_symmetric_weights(const smat& G, perm& match, bitvec& paired) {
  require(source, "! G->sym", !G.sym);
  Pairing pairing(G, match, paired);
  std::vector<double> u(G.m);
  symmetric_duals(G, u);
  const MaximumMatching found = match_weights(G, u);
  const auto cycles = cycles_of(found.match);
  for (unsigned c = 0; c < cycles->ncycles; ++c) {
    // Singles need no action, because Pairing starts with every index single. A cycle of odd
    // length, such as 3, leaves at least one.
    cut_cycle(cycle(*cycles, c), [](Index) {}, [&](Index i, Index j) { pairing.pair(i, j); });
  }
  for (Index i = 0; i < G.m; ++i) u[i] = pattern(G).length(i) > 0 ? (found.u[i] + found.v[i]) / 2 : 0;
  pairing.report();
  return u;
}

}  // namespace

void combine_2x2(const smat& A, perm& p, vec& scaling, const MatchingRoutine& match, const OrderingRoutine& order,
                 bitvec& pivots) {
  TESSOLV_REQUIRE(source, A.m == A.n && has_shape(scaling, A.m, false));
  ScaledMatching found{identity_permutation(A.m), std::vector<double>(A.m), std::vector<double>(A.m)};
  // This and the two vectors below borrow the arrays of `found`, so the callback writes its
  // results straight into it.
  perm matching{static_cast<unsigned>(A.m), found.match.data()};
  vec first = as_vec(found.column), second = as_vec(found.row);
  match(A, matching, first, second);
  guard_scaling(found);
  if (is_identity(found.match)) log_warning("Permutation is the identical permutation!");
  order_pivots(matching, p, pivots);
  // The duals are logarithms, so half their sum is the geometric mean of the row and column
  // factors: 0 and ln 4 give 2.
  for (Index i = 0; i < A.m; ++i) scaling.v[i] = std::exp((found.row[i] + found.column[i]) / 2);

  const SmatPtr graph = permuted(*structure_of(A), elements(p));
  const PermPtr first_positions = new_perm(A.m);
  // Shrinks the graph to one node for each pivot, so graph->m below is the number of nodes and no
  // longer A.m.
  compress_pivots(*graph, pivots, *first_positions);
  const PermPtr node_order = new_perm(identity_permutation(graph->m));
  order(*graph, *node_order);
  // The order of the nodes is expanded back to single indices and then applied on top of the one
  // already in p.
  compose(elements(p), elements(*expand_order(pivots, *first_positions, *node_order)));
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int smat_symmetrize_combine_2x2_frr(const smat* A, perm* p, vec* scal, smat_matching_routine* match,
                                    smat_ordering_routine* order, bitvec* pivots) {
  const auto call_match = [&](const smat& B, perm& q, vec& first, vec& second) { match(&B, &q, &first, &second); };
  const auto call_order = [&](const smat& B, perm& q) { order(&B, &q); };
  // The comma makes the call yield 1 on success; a failure yields 0.
  return or_on_failure(0, [&] { return combine_2x2(*A, *p, *scal, call_match, call_order, *pivots), 1; });
}

int smat_symmatch_greedy(const smat* A, perm* match, bitvec* paired, vec* scal) {
  return match_greedily<LargestFreeEntry>(*A, *match, *paired, *scal);
}

int smat_symmatch_greedy2(const smat* A, perm* match, bitvec* paired, vec* scal) {
  return match_greedily<FirstFreeEntry>(*A, *match, *paired, *scal);
}

int smat_symmatch_mps(const smat* A, perm* match, bitvec* paired, vec* scal) {
  TESSOLV_REQUIRE(source, scal->n >= A->m);
  return or_on_failure(0, [&] {
    // match_symmetric_weights insists on general storage, so both triangles are built here.
    const SmatPtr G = full_log_magnitudes(*A);
    log_debug(source, "Symmetric MPS matching ...");
    const Stopwatch watch;
    ScaledMatching duals{.row = match_symmetric_weights(*G, *match, *paired)};
    guard_scaling(duals);
    // Scaling an entry by the factors of its row and column multiplies it by exp(−uᵢ − uⱼ).
    std::ranges::transform(duals.row, scal->v, [](double u) { return std::exp(-u); });
    log_status("Symmetric MPS matching took %f secs.", watch.seconds());
    return 1;
  });
}

int smat_symmatch_msd(const smat* G, perm* match, bitvec* paired, vec* u, vec* v) {
  TESSOLV_REQUIRE(source, u->n >= G->m && v->n >= G->m);
  return or_on_failure(0, [&] {
    const std::vector<double> duals = match_symmetric_weights(*G, *match, *paired);
    std::ranges::copy(duals, u->v);
    // Rows and columns share one set of duals, the mean formed in match_symmetric_weights.
    // Anything in u or v beyond G->m is left alone.
    std::ranges::copy(duals, v->v);
    return 1;
  });
}

void build_diag22_reordering(const perm* sm, const bitvec* paired, perm* s22p, bitvec* pivots) {
  TESSOLV_REQUIRE(source, s22p->n == sm->n && paired->size == sm->n && pivots->size == sm->n);
  const std::span<Index> position = elements(*s22p);
  std::ranges::fill(position, none);
  clear_all(*pivots);
  Index placed = 0;
  // Partners get neighbouring positions, and a set pivot bit marks the position of a single index.
  // With 0 and 2 paired among four indices, the positions are 0 2 1 3 and bits 2 and 3 are set.
  for (Index i = 0; i < std::ssize(position); ++i) {
    if (position[i] != none) continue;
    if (!is_set(*paired, i)) set_bit(*pivots, placed);
    position[i] = placed++;
    if (!is_set(*paired, i)) continue;
    const Index partner = sm->p[i];
    // A smaller partner would have placed i already. One that is not above i, is out of range or
    // has a position means that `sm` and `paired` disagree.
    const bool is_unplaced = partner > i && partner < std::ssize(position) && position[partner] == none;
    require(source, "perm_is_consistent (s22p)", is_unplaced);
    position[partner] = placed++;
  }
}

smat* build_padded_2x2_mat(const smat* A, const perm* p, bitvec* pivots, perm* map_o2f) {
  require(source, "map_o2f->n == A->nnz", std::cmp_equal(map_o2f->n, A->nnz));
  TESSOLV_REQUIRE(source, A->sym);
  TESSOLV_REQUIRE(source, std::cmp_equal(p->n, A->m) && pivots->size == p->n);
  return hand_over([&] {
    const Pattern padded = pad_pairs(pattern(*A), inverse_of(elements(*p)), *pivots);
    locate_entries(pattern(*A), padded.view(), elements(*map_o2f));
    // The result must outlive `padded`, whose arrays are only lent to the matrix that structure_of
    // copies.
    SmatPtr Af = structure_of(*borrow_smat({A->m, A->n, true}, padded.ia.data(), padded.ja.data(), nullptr));
    // Must come after pad_pairs, which still needs the pairs. From here on the caller's bits mark
    // every index as single.
    for (Index k = 0; k < A->m; ++k) set_bit(*pivots, k);
    return Af;
  });
}
