// The exported routines of the analysis take and return arrays that count from 1. A link of 0 is `none` inside.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "sparse/csr.hpp"

namespace tessolv::one_based {

inline PatternView view(Index n, const Index* ia, const Index* ja) { return {n, n, ia, ja, 1}; }

inline std::vector<Index> read(const Index* indices, Index count) {
  std::vector<Index> shifted(indices, indices + std::max(count, 0));
  for (Index& index : shifted) --index;
  return shifted;
}

inline void write(std::span<const Index> indices, Index* out) {
  std::ranges::transform(indices, out, [](Index index) { return index + 1; });
}

inline void write(const Pattern& pattern, Index* ia, Index* ja) {
  write(pattern.ia, ia);
  write(pattern.ja, ja);
}

}  // namespace tessolv::one_based
