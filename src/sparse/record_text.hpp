// The small records as text, for the routines that print them.
#pragma once

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/scalar.hpp"
#include "tessolv/records.h"

namespace tessolv {

// Each ends with its line break.
std::string to_text(const ::perm& record);  // a long one without its middle
std::string to_text(const bitvec& bits);
std::string to_text(const prioq& queue);
std::string to_text(const permcycle& cycles);
std::string to_text(const jdxlist& list);

// "Cycle lengths:  " and how often each length occurs, shortest first. No line break.
std::string cycle_histogram(const permcycle& cycles, Index most_lengths = std::numeric_limits<Index>::max());

// One message for each kind of defect, then the verdict; none for a permutation. No line breaks.
std::vector<std::string> permutation_complaints(std::span<const Index> p);

}  // namespace tessolv
