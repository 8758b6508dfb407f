// The exported operations on the cycles of a permutation.
#include "ITEX/corelib/matrix/memory.hpp"
#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/runtime.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"
#include "sparse/permutation.hpp"
#include "tessolv/itex/containers.h"

using namespace tessolv;
using namespace tessolv::itex;

constexpr char source[] = "src/ITEX/corelib/permcycle";

permcycle* permcycle_new(unsigned n) {
  return hand_over([&] { return new_permcycle(n); });
}

permcycle* permcycle_new_copy_from(unsigned n, unsigned ncycles, const int* elems, const int* start) {
  return hand_over([&] { return new_permcycle(n, ncycles, elems, start); });
}

permcycle* permcycle_new_from(const perm* p) {
  // Tells the two null results apart. cycles_of returns null for something that is no permutation,
  // which fails the check below; if memory runs out it throws, the flag stays true and the caller
  // gets null.
  bool is_permutation = true;
  permcycle* pc = hand_over([&] {
    auto cycles = cycles_of(elements(*p));
    is_permutation = cycles != nullptr;
    return cycles;
  });
  TESSOLV_REQUIRE(source, is_permutation);
  return pc;
}

void permcycle_free(permcycle* pc) { free_record(pc); }

perm* permcycle_to_new_perm(const permcycle* pc) {
  return hand_over([&] { return permutation_of(*pc); });
}

permcycle* permcycle_split_2(const permcycle* pc) {
  return hand_over([&] { return cut_into_pairs(*pc); });
}

// Expects cycles of one or two members. With {3} and {1, 4}, bit 3 is set and map gets map[1] = 4
// and map[4] = 1; the result is 2, the number of cycles. Entries of map for single members and
// bits of pairs are not touched, so the caller prepares both beforehand.
int permcycle_map_2_cycles(const permcycle* pc, perm* map, bitvec* mark_1x1) {
  TESSOLV_REQUIRE(source, pc && map && mark_1x1);
  for (unsigned c = 0; c < pc->ncycles; ++c) {
    const auto members = cycle(*pc, c);
    if (members.size() == 1) {
      // The cast makes a negative member fail the check too.
      TESSOLV_REQUIRE(source, static_cast<unsigned>(members[0]) < mark_1x1->size);
      set_bit(*mark_1x1, members[0]);
    } else {
      map->p[members[0]] = members[1];
      map->p[members[1]] = members[0];
    }
  }
  return static_cast<int>(pc->ncycles);
}

void permcycle_print(const permcycle* pc) { print_record(*pc); }

void permcycle_print_hist(const permcycle* pc) {
  // Building the text may run out of memory, which aborts.
  or_abort([&] { log_status("%s", cycle_histogram(*pc).c_str()); });
}
