// What the layer adds to the permutations of sparse/permutation.hpp.
#pragma once

#include <span>

#include "sparse/permutation.hpp"
#include "tessolv/itex/perm.h"

namespace tessolv::itex {

using PermPtr = Owned<::perm>;

// Logs an error for each kind of defect.
bool is_consistent(std::span<const Index> p);

// The permutation of the blocks of `size` indices that p moves whole. Aborts if it tears one.
PermPtr condensed(std::span<const Index> p, Index size);

}  // namespace tessolv::itex
