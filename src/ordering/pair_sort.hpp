// Two quicksorts of keyed values. Neither is stable, and the order in which each leaves equal keys decides the
// numbering of vertices, so a library sort, which is free to change that order, cannot stand in for them.
#pragma once

#include <span>

#include "base/scalar.hpp"

namespace tessolv {

struct KeyedValue {
  Index key, value;
};

// Ascending, around a median of three: for many pairs.
void METIS_ikeysort(std::span<KeyedValue> pairs);

// Ascending, around the last pair: for the neighbours of one vertex.
void metis_quicksort_int_int(std::span<KeyedValue> pairs);

}  // namespace tessolv
