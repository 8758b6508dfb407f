// The fill-reducing order of a symmetric indefinite matrix that keeps matched pairs together as 2×2 pivots.
#pragma once

#include <span>
#include <vector>

#include "analysis/settings.hpp"
#include "ordering/ordering.hpp"
#include "sparse/csr.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

// Nested dissection leaves a graph of at most this many vertices as it is.
inline constexpr Index largest_undissected_graph = 8;

// Orders the graph of A + Aᵀ by the method of the settings. There is always at least one subtree.
Ordering order_pattern(PatternView a, const AnalysisSettings& settings);

struct PivotOrder {
  std::vector<Index> perm;      // the variable at each position
  Owned<bitvec> singles;        // the positions that hold a 1×1 pivot; the others are neighbours in twos
  std::vector<Range> subtrees;  // as positions; none cuts a pair
};

// Cuts the cycles of the matching into pairs, and orders the graph in which each pair that needs to be a 2×2 pivot is
// one vertex. 2^unit_exponent is the unit size of the caller's matrix, whose magnitudes `upper` holds.
PivotOrder order_matched_pivots(CsrView<double> upper, int unit_exponent, std::span<const Index> matching,
                                const AnalysisSettings& settings);

}  // namespace tessolv
