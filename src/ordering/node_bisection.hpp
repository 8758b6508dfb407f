// The multilevel search for a light separator between two halves of about equal weight.
#pragma once

#include "ordering/separator.hpp"

namespace tessolv {

// The graph has at least one vertex. The result and the coarse graphs stay in the arena.
Separator MlevelNodeBisectionMultiple_tessolv(const NDContext& context, const WeightedGraph& graph);

}  // namespace tessolv
