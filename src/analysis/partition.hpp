// The independent subtrees of an order: ranges of positions that no edge joins. All other positions are the separator.
#pragma once

#include <span>
#include <vector>

#include "base/range.hpp"

namespace tessolv {

// A stable sort of positions by group: 0 ≤ group[k] ≤ ranges.size(), the last being the separator.
// Returns the old position at each new one, and sets the new range of every group but the last.
std::vector<Index> regroup(std::span<const Index> group, std::span<Range> ranges);

// Makes the subtrees contiguous from position 0 and leaves the separator, never empty, last. Fewer than two subtrees
// become one that holds all but the last position.
void settle_subtrees(std::vector<Range>& subtrees, std::vector<Index>& perm);

}  // namespace tessolv
