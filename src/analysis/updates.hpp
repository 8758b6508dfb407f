// The updates of a left-looking factorization. A supernode updates each later one in whose columns it has rows.
#pragma once

#include <span>
#include <vector>

#include "analysis/analysis.hpp"

namespace tessolv {

// The entries of the largest update block or panel below a diagonal block; 0 if there is neither.
Offset fntz_tessolv_(const Supernodes& supernodes);

// The number of sources of each supernode.
std::vector<Index> fnpmod_tessolv_(const Supernodes& supernodes);

UpdateLists blkpre_tessolv_(const Supernodes& supernodes, std::span<const Index> nmod);

}  // namespace tessolv
