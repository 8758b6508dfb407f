// Permutations of 0 .. n − 1, as spans and as `perm` records.
#pragma once

#include <span>
#include <vector>

#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

inline std::span<Index> elements(const ::perm& record) { return {record.p, record.n}; }

Owned<::perm> new_perm(std::size_t n);  // not initialised
Owned<::perm> new_perm(std::span<const Index> elements);

void set_identity(std::span<Index> p);
std::vector<Index> identity_permutation(Index n);
bool is_identity(std::span<const Index> p);

// inverse[p[i]] = i. The two must not overlap.
void invert(std::span<const Index> p, std::span<Index> inverse);
void invert(std::span<Index> p);
std::vector<Index> inverse_of(std::span<const Index> p);

// first[i] := second[first[i]]. The two may be the same array.
void compose(std::span<Index> first, std::span<const Index> second);

// Why an array is no permutation.
struct PermutationDefects {
  Index out_of_range = 0, first_out_of_range = none;  // a count, and the position of the first
  Index repeats = 0, first_repeat = none;             // a count, and the first value met twice

  bool any() const { return out_of_range > 0 || repeats > 0; }
};
PermutationDefects permutation_defects(std::span<const Index> p);

}  // namespace tessolv
