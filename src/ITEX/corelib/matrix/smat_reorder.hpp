// The throwing forms of the orderings that the preconditioners use; tessolv/itex/smat_reorder.h describes them.
// Each fills p with p[old] = new.
#pragma once

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/smat_reorder.h"

namespace tessolv::itex {

// smat_reordering_metis. A failure other than a lack of memory gives an error line and the identity.
void order_nested_dissection(const smat& A, perm& p);

Index order_independent_blocks(const smat& A, perm& p, Index largest_block);  // smat_reordering_block_indset
Index order_independent_set(const smat& A, perm& p);                          // smat_reordering_indset_greedy

// From a matching to an order of 1×1 and 2×2 pivots, to the graph of the pivots, and back. A failed check of the
// orders that expand_order() is given and makes is reported as `check`.
void order_pivots(const perm& matching, perm& p, bitvec& pivots);  // smat_reordering_matching_sym2
void compress_pivots(smat& A, const bitvec& pivots, perm& cmap);   // compress_2x2_blocks
PermPtr expand_order(const bitvec& pivots, const perm& cmap, perm& order,
                     const char* check = "perm_is_consistent (expanded_perm)");  // expand_cond_perm

}  // namespace tessolv::itex
