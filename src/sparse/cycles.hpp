// The cycles of a permutation, and their cutting into singles and pairs.
#pragma once

#include <span>

#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

inline std::span<const Index> cycle(const permcycle& cycles, unsigned c) {
  return {cycles.elems + cycles.start[c], cycles.elems + cycles.start[c + 1]};
}

Owned<permcycle> new_permcycle(unsigned n);  // without cycles
// A copy of n members and n + 1 starts.
Owned<permcycle> new_permcycle(unsigned n, unsigned ncycles, const Index* elems, const Index* start);

// Each cycle begins with its smallest member, and they ascend by it. Null if p is no permutation.
Owned<permcycle> cycles_of(std::span<const Index> p);
Owned<::perm> permutation_of(const permcycle& cycles);

// Cuts a cycle into the pairs of neighbours; a cycle of odd length leaves its first member single.
template <class Single, class Pair>
void cut_cycle(std::span<const Index> members, Single&& single, Pair&& pair) {
  const std::size_t odd = members.size() % 2;
  if (odd) single(members[0]);
  for (std::size_t k = odd; k < members.size(); k += 2) pair(members[k], members[k + 1]);
}

// Every cycle cut in this way.
Owned<permcycle> cut_into_pairs(const permcycle& cycles);

}  // namespace tessolv
