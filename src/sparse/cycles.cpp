/*
 * Turns a permutation into a list of cycles and back, and splits cycles into singles and pairs.
 * Cycles lie end to end in elems; a cycle's members are appended before the running count becomes
 * the next start, so start[0] keeps its allocated zero.
 */
#include "sparse/cycles.hpp"

#include <vector>

#include "sparse/permutation.hpp"

namespace tessolv {

Owned<permcycle> new_permcycle(unsigned n) {
  auto cycles = new_record<permcycle>({.n = n});
  cycles->elems = new_zeroed_array<Index>(n).release();
  cycles->start = new_zeroed_array<Index>(std::size_t{n} + 1).release();
  return cycles;
}

Owned<permcycle> new_permcycle(unsigned n, unsigned ncycles, const Index* elems, const Index* start) {
  auto cycles = new_permcycle(n);
  cycles->ncycles = ncycles;
  std::copy_n(elems, n, cycles->elems);
  std::copy_n(start, std::size_t{n} + 1, cycles->start);
  return cycles;
}

Owned<permcycle> cycles_of(std::span<const Index> p) {
  const auto n = static_cast<Index>(p.size());
  auto cycles = new_permcycle(n);
  std::vector<bool> placed(n);
  Index count = 0;
  for (Index first = 0; first < n; ++first) {
    if (placed[first]) continue;
    Index member = first;
    do {
      // Tested before member is used as an index. A repeated image also ends here: p = {1, 1}
      // visits 0, 1, then 1 again.
      if (member < 0 || member >= n || placed[member]) return nullptr;
      placed[member] = true;
      cycles->elems[count++] = member;
      member = p[member];
    } while (member != first);
    cycles->start[++cycles->ncycles] = count;
  }
  return cycles;
}

Owned<::perm> permutation_of(const permcycle& cycles) {
  auto result = new_perm(cycles.n);
  // Indices that no cycle lists stay fixed.
  set_identity(elements(*result));
  for (unsigned c = 0; c < cycles.ncycles; ++c) {
    const auto members = cycle(cycles, c);
    // The modulo closes the cycle: members 0, 2, 1 give p[0] = 2, p[2] = 1, p[1] = 0.
    for (std::size_t k = 0; k < members.size(); ++k) result->p[members[k]] = members[(k + 1) % members.size()];
  }
  return result;
}

Owned<permcycle> cut_into_pairs(const permcycle& cycles) {
  auto pieces = new_permcycle(cycles.n);
  Index count = 0;
  const auto add_piece = [&](auto... members) {
    ((pieces->elems[count++] = members), ...);
    pieces->start[++pieces->ncycles] = count;
  };
  // Members 0, 2, 1 become 0 and 2, 1, with starts 0, 1, 3.
  for (unsigned c = 0; c < cycles.ncycles; ++c) cut_cycle(cycle(cycles, c), add_piece, add_piece);
  return pieces;
}

}  // namespace tessolv
