// Orders of a symmetric matrix that are made of 1×1 and 2×2 pivots.
//
// An `order` lists the index at each position, and `position_of` is its inverse. `singles` has the bit of every
// position that holds a 1×1 pivot; a clear bit opens a 2×2 pivot on that position and the next. Each pivot is one node.
#pragma once

#include <span>
#include <vector>

#include "sparse/csr.hpp"
#include "tessolv/records.h"

namespace tessolv {

enum class FixedPoints { first, in_turn };

// The order that cuts the cycles of a matching into pairs. What an odd cycle leaves over is placed from the back.
// Overwrites `singles`.
std::vector<Index> place_pivots(const permcycle& cycles, FixedPoints fixed_points, bitvec& singles);

// The first position of each node, and the end of the last, which is beyond n if the last position opens a pair.
std::vector<Index> node_starts(const bitvec& singles);

// The upper triangle of the graph of the nodes, with ascending rows. The first diagonal entry of a pair does not count.
// Without `position_of`, the matrix is in pivot order already.
Pattern condense_pairs(PatternView upper, std::span<const Index> node_start, std::span<const Index> position_of = {});

// The positions of the listed nodes, one after the other. `node_start` may lack its last element.
std::vector<Index> expand_nodes(std::span<const Index> nodes, std::span<const Index> node_start, const bitvec& singles);

// The triangle widened until each pair is a full block whose two rows have the same columns. The rows ascend.
Pattern pad_pairs(PatternView upper, std::span<const Index> order, const bitvec& singles);

// Where each entry of a pattern lies in one that contains it.
void locate_entries(PatternView a, PatternView wider, std::span<Index> places);

// Changes an order so that a member of a pair whose diagonal is below `small` waits for its partner; of the two, the
// one with the larger diagonal then goes first. The diagonal is the modulus of the first value of a row.
struct JoinedPivots {
  Index singles = 0, couples = 0, untouched = 0;

  Index placed() const { return singles + 2 * couples + untouched; }
};
JoinedPivots join_small_pivots(CsrView<double> upper, const permcycle& pieces, double small,
                               std::span<Index> position_of);

}  // namespace tessolv
