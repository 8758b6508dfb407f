// The symbolic factorization: from an ordered graph to the supernodes of L, their storage and their rows.
#pragma once

#include <span>

#include "analysis/stages.hpp"

namespace tessolv {

// Finds the tree, the column counts and the supernodes of work.graph, lays out their storage, and turns the subtrees'
// ranges of positions into ranges of supernodes. Refuses a factor too large for 32-bit positions before any of its
// rows are stored.
void sfinit_tessolv_(Index panel_width, bool triangle, std::span<const Range> subtrees, AnalysisWork& work,
                     Analysis& analysis);

// Fills sparent from the elimination tree.
void stree_tessolv_(std::span<const Index> parent, Supernodes& supernodes);

// Fills lindx.
void symfct_tessolv_(const OrderedGraph& graph, Supernodes& supernodes);

}  // namespace tessolv
