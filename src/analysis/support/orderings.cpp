// The exported orderings of an AUXLTSLV_smat, plain and with 2×2 pivots.
#include <array>

#include "analysis/pivot_ordering.hpp"
#include "analysis/support/faces.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/permutation.hpp"
#include "sparse/pivot_blocks.hpp"
#include "sparse/structure.hpp"
#include "sparse/unit_size.hpp"
#include "tessolv/kernels/matching.h"

using namespace tessolv;
using namespace tessolv::support;

namespace {

// Two modules, because the plain orderings report under one name and the matching-based routines
// under the other.
constexpr Contract require_of_ordering{"src/smat"}, require{"src/mpssym"};
// Shared by both callers of join_small_pivots, so a diagonal counts as small by the same limit in
// each.
constexpr double small_diagonal = 1e-4;

// One number sets both the process count and the part count. Only a use_copy_b of exactly 1 turns
// threaded dissection on; 0, 2 or -1 leave it off.
AnalysisSettings choice(OrderingMethod method, int parts = 1, int use_copy_b = 0) {
  return {.nproc = parts, .npart = parts, .ordering = method, .threaded_dissection = use_copy_b == 1};
}

// The table of a graph that is not dissected: its one subdomain, and an empty separator.
void write_whole_range(Index n, Index base, int* ddist) {
  // Writes four entries, so ddist needs that much room even for one domain. For n = 5, base 0
  // gives 0 4 5 5 and base 1 gives 1 5 6 6; the ends of the ranges are inclusive.
  std::ranges::copy(std::array{base, base + n - 1, base + n, base + n}, ddist);
}

// Returns the number of ranges.
int write_ranges(std::span<const Range> ranges, int* ddist) {
  // Two entries per range, so three ranges fill six. No ranges write nothing and return 0, which
  // leaves in place whatever the caller put there before.
  for (const Range range : ranges) {
    *ddist++ = range.first;
    *ddist++ = range.last;
  }
  return static_cast<int>(ranges.size());
}

// Writes the positions, and hands the subtrees to `take`. Returns 1, or 0 on failure.
template <class Take>
int order_matrix(const AUXLTSLV_smat& matrix, AUXLTSLV_perm* positions, const AnalysisSettings& settings, Take&& take,
                 const char* routine = __builtin_FUNCTION()) {
  // The routine name comes in from the caller's default argument and is passed on, so the report
  // names the exported routine and not this helper.
  require_of_ordering(positions, "perm != ((void *)0)", __LINE__, routine);
  require_of_ordering(positions->n == matrix.m, "perm->n == A->m", __LINE__, routine);
  return or_on_failure(0, [&] {
    // The ordering is complete before positions is written, so a failure inside order_pattern
    // returns 0 with the caller's permutation unchanged. The subtrees are handed over last.
    const Ordering order = order_pattern(view_of(matrix), settings);
    std::ranges::copy(order.iperm, positions->p);
    take(order.ddist);
    return 1;
  });
}

constexpr auto ignore_subtrees = [](std::span<const Range>) {};

}  // namespace

void AUXLTSLV_smat_build_adjacency(const AUXLTSLV_smat* A, int** xadj, int** adjncy) {
  const auto fill = [](int*& array, const std::vector<Index>& values) {
    // An array the caller supplies is reused and must already be long enough; only a null one is
    // allocated. The pointer is taken by reference so that the new array reaches the caller.
    if (!array) resize_array(array, values.size());
    std::ranges::copy(values, array);
  };
  or_abort([&] {
    const Pattern graph = adjacency(view_of(*A));
    fill(*xadj, graph.ia);
    fill(*adjncy, graph.ja);
  });
}

int AUXLTSLV_smat_reordering_gepmmd(const AUXLTSLV_smat* A, AUXLTSLV_perm* p) {
  return order_matrix(*A, p, choice(OrderingMethod::minimum_degree), ignore_subtrees);
}

int AUXLTSLV_smat_reordering_gepcmd(const AUXLTSLV_smat* A, AUXLTSLV_perm* p, int part_count) {
  return order_matrix(*A, p, choice(OrderingMethod::constrained_minimum_degree, part_count), ignore_subtrees);
}

int AUXLTSLV_smat_reordering_metis_ddist(const AUXLTSLV_smat* A, AUXLTSLV_perm* p, int ndomains, AUXLTSLV_perm* ddist,
                                         int use_copy_b) {
  require_of_ordering(ddist, "ddist != ((void *)0)");
  // The table holds pairs of first and last, so its length must be even on entry.
  require_of_ordering(ddist->n % 2 == 0, "(ddist->n & 1) == 0");
  const auto n = static_cast<Index>(A->m);
  const AnalysisSettings settings = choice(OrderingMethod::nested_dissection, ndomains, use_copy_b);
  return order_matrix(*A, p, settings, [&](std::span<const Range> subtrees) {
    // A graph this small gets the four-entry default table and a count of 1. Otherwise the count
    // becomes twice the number of subtrees: three subtrees leave ddist->n at 6. The incoming
    // ddist->n is overwritten in either case.
    if (n <= largest_undissected_graph) {
      write_whole_range(n, 0, ddist->p);
      ddist->n = 1;
    } else {
      ddist->n = 2 * write_ranges(subtrees, ddist->p);
    }
  });
}

int AUXLTSLV_mps_sym_tessolv(int n, const int* ia, const int* ja, const double* a, int selector, const int* npart_in,
                             int* order, AUXLTSLV_bitvec* pivots, int* npart_out, int* ddist, const int* use_copy_b) {
  // The routine name is spelled out and differs from this function's own, so the default argument
  // cannot supply it.
  require(pivots, "sym_perm_1x1_pivots != ((void *)0)", __LINE__, "AUXLTSLV_reordering_matching_sym2x2");
  // order is both input and output: it brings the matching in and takes the permutation out. The
  // span looks at the caller's array, so order must not be written until the matching has been
  // used.
  const std::span matching(order, n);
  return or_on_failure(0, [&] {
    // A matching that is not a permutation is turned down with 0 before an output is touched.
    if (permutation_defects(matching).any()) return 0;
    const CsrView<double> upper{{n, n, ia, ja}, a};
    const PivotOrder found = order_matched_pivots(upper, unit_exponent(upper), matching,
                                                  choice(OrderingMethod{selector}, *npart_in, *use_copy_b));
    std::ranges::copy(found.perm, order);
    // Clearing first leaves zeros in whatever part of pivots lies beyond the words copied next.
    clear_all(*pivots);
    std::ranges::copy(words(*found.singles), pivots->words);
    // The default goes in first and the ranges then overwrite it from the front. With n = 5 and
    // the single range 0 to 4, the last two entries keep their 5 5.
    write_whole_range(n, 0, ddist);
    *npart_out = write_ranges(found.subtrees, ddist);
    return 1;
  });
}

int AUXLTSLV_mps_sym_2(int n, const int* ia, const int* ja, const double* a, int selector, const int* npart_in,
                       int* order, int* npart_out, int* ddist, const int* use_copy_b) {
  const CsrView<double> upper{{n, n, ia, ja}, a};
  const AnalysisSettings settings = choice(OrderingMethod{selector}, *npart_in, *use_copy_b);
  return or_on_failure(0, [&] {
    const auto cycles = cycles_of(std::span(order, n));
    // No cycles means order could not be read as a permutation; 0 is returned with the outputs
    // unchanged.
    if (!cycles) return 0;
    Ordering found = order_pattern(upper, settings);
    const bool dissected = settings.ordering == OrderingMethod::nested_dissection;
    // The base depends on the case: for n = 5 a small graph under nested dissection gets 0 4 5 5,
    // while other methods get 1 5 6 6. For a larger dissected graph this is a default that
    // write_ranges overwrites from the front.
    write_whole_range(n, dissected && n <= largest_undissected_graph ? 0 : 1, ddist);
    *npart_out = dissected ? write_ranges(found.ddist, ddist) : 1;

    const auto pieces = cut_into_pairs(*cycles);
    // Prints to standard output the cycle lengths before and after the cut into pairs.
    AUXLTSLV_permcycle_print_hist(cycles.get());
    AUXLTSLV_permcycle_print_hist(pieces.get());
    // Adjusts the positions in place, so it has to come before they are inverted. order is
    // overwritten only by the inversion: positions 2 0 1 become the order 1 2 0.
    join_small_pivots(upper, *pieces, small_diagonal, found.iperm);
    invert(found.iperm, std::span(order, n));
    return 1;
  });
}

void AUXLTSLV_enforce_2x2_blocking_order(const AUXLTSLV_smat* A, AUXLTSLV_perm* positions,
                                         const AUXLTSLV_permcycle* pieces) {
  require(A->sym, "A->sym");
  const JoinedPivots counts =
      or_abort([&] { return join_small_pivots(view_of(*A), *pieces, small_diagonal, elements(*positions)); });
  // Checked after the fact: by the time this fails, positions has already been changed.
  require(counts.placed() == static_cast<Index>(A->m), "mod_cnt == A->m");
}

AUXLTSLV_smat* AUXLTSLV_build_padded_2x2_mat(const AUXLTSLV_smat* A, const AUXLTSLV_perm* order,
                                             AUXLTSLV_bitvec* pivots, AUXLTSLV_perm* map_o2f) {
  // The map needs one slot for each stored entry of A.
  require(map_o2f->n == A->nnz, "map_o2f->n == A->nnz");
  require(A->sym, "A->sym");
  require(AUXLTSLV_smat_check_symmetry(A), "o2f_cnt == A->nnz");  // an entry below the diagonal has no place
  return made([&] {
    MatrixPtr padded = copy_of({pad_pairs(view_of(*A), elements(*order), *pivots).view()}, A->sym);
    locate_entries(view_of(*A), view_of(*padded), elements(*map_o2f));
    // Must stay last: pad_pairs takes pivots as an argument, and from here on each of its bits is
    // set, so the earlier marking is gone. A failure above skips this loop and returns null.
    for (unsigned k = 0; k < pivots->size; ++k) set_bit(*pivots, k);
    return padded;
  });
}
