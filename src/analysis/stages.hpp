// The stages of the analysis, in the order in which they run. Each adds its share to the Analysis.
// They throw std::bad_alloc, or a Failure with Error::reordering or Error::overflow. The matrix has n ≥ 1.
#pragma once

#include <vector>

#include "analysis/adjacency.hpp"
#include "analysis/analysis.hpp"
#include "analysis/matching.hpp"
#include "analysis/settings.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// What lives only between the stages.
struct AnalysisWork {
  std::vector<Index> invp;    // the position of each of the caller's columns
  OrderedGraph graph;         // of the matched matrix, by position; stage 2 releases it
  std::vector<Index> parent;  // the elimination tree
  std::vector<Index> colcnt;  // the nonzeros in each column of L, with the diagonal
  std::vector<Index> nmod;    // the number of supernodes that update each supernode
};

struct OrderingTimes {
  double adjacency = 0, ordering = 0, symbolic = 0;  // seconds
};

// Stage 1: the order, the scaling by position, the supernode partition, its storage and the independent subtrees.
OrderingTimes reorder1_tessolv_(const InputMatrix& matrix, const AnalysisSettings& settings, const Matching& matching,
                                AnalysisWork& work, Analysis& analysis);

// Stage 2: the tree of the supernodes and the rows of each.
void reorder2_tessolv_(AnalysisWork& work, Analysis& analysis);

// Stage 3: the entry map of a stored triangle, or the two maps of a matrix stored in full ...
void invs_perm_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis);
void inv_perm_mod_mod_tessolv_(const InputMatrix& matrix, const AnalysisWork& work, Analysis& analysis);

// ... and the update lists, which every factorization reads, on one thread too.
void reorder3_tessolv_(const AnalysisSettings& settings, const AnalysisWork& work, Analysis& analysis);

// The floating-point operations of one factorization, in millions.
double flops_tessolv_(const Analysis& analysis, MatrixType type);

}  // namespace tessolv
