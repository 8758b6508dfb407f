// The reverse Cuthill–McKee order, which a caller may choose for the leaves of a dissection.
#pragma once

#include <span>

#include "sparse/csr.hpp"

namespace tessolv {

// perm[k] is the vertex at position k. Isolated vertices come last, unless there are no others.
void metis_rcm_impl(const PatternView& graph, std::span<Index> perm);

}  // namespace tessolv
