// What the matching and scaling hand to the ordering. Everything counts from 0.
#pragma once

#include <optional>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/settings.hpp"
#include "sparse/csr.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// All empty when no matching was asked for.
struct Matching {
  // Unsymmetric types: the row matched to each column.
  // Indefinite types: the finished fill-reducing order, in which the two halves of a 2×2 block are neighbours.
  std::vector<Index> match_perm;

  // 2n factors by the caller's index, the columns' and then the rows'; empty without scaling.
  // For the indefinite types the first n serve both sides.
  std::vector<double> scale_rc;

  // Indefinite types: the positions in match_perm of each independent subtree.
  std::vector<Range> subtrees;

  // The caller's triangle, widened so that both rows of each 2×2 block have the same columns. Only the graph is built
  // from it: the added entries are zeros, so the entry maps read the caller's own values.
  std::optional<Pattern> padded;
};

// The matching and scaling that the settings ask for, from the values that the matrix has now.
// Throws Failure{Error::matching} for an unknown mode or a value that is not finite, and Failure{Error::reordering}.
Matching match_and_scale(const InputMatrix& matrix, const AnalysisSettings& settings);

}  // namespace tessolv
