/*
 * Builds, inverts, composes and checks permutations in linear time. invert and compose use the
 * elements as indices without a range check, so doubtful input has to pass permutation_defects
 * first. inverse_of and identity_permutation allocate, then call the span versions.
 */
#include "sparse/permutation.hpp"

#include <numeric>

namespace tessolv {

Owned<::perm> new_perm(std::size_t n) {
  auto record = new_record<::perm>({.n = static_cast<unsigned>(n)});
  resize_array(record->p, n);
  return record;
}

Owned<::perm> new_perm(std::span<const Index> elements) {
  auto record = new_perm(elements.size());
  std::ranges::copy(elements, record->p);
  return record;
}

void set_identity(std::span<Index> p) { std::iota(p.begin(), p.end(), 0); }

std::vector<Index> identity_permutation(Index n) {
  std::vector<Index> p(n);
  set_identity(p);
  return p;
}

bool is_identity(std::span<const Index> p) {
  for (Index i = 0; i < std::ssize(p); ++i) {
    if (p[i] != i) return false;
  }
  return true;
}

void invert(std::span<const Index> p, std::span<Index> inverse) {
  for (Index i = 0; i < std::ssize(p); ++i) inverse[p[i]] = i;
}

// Works from a copy, since the scattered writes would overwrite elements not yet read.
void invert(std::span<Index> p) { invert(std::vector<Index>(p.begin(), p.end()), p); }

std::vector<Index> inverse_of(std::span<const Index> p) {
  std::vector<Index> inverse(p.size());
  invert(p, inverse);
  return inverse;
}

void compose(std::span<Index> first, std::span<const Index> second) {
  std::vector<Index> copy;
  // Composing {1, 2, 0} with itself has to give {2, 0, 1}; without the copy, the last element
  // would read the first, already changed to 2.
  if (first.data() == second.data()) {
    copy.assign(second.begin(), second.end());
    second = copy;
  }
  for (Index& image : first) image = second[image];
}

PermutationDefects permutation_defects(std::span<const Index> p) {
  PermutationDefects defects;
  std::vector<bool> seen(p.size());
  for (Index i = 0; i < std::ssize(p); ++i) {
    // The range test comes first because it guards the index into `seen`.
    if (p[i] < 0 || p[i] >= std::ssize(p)) {
      if (defects.out_of_range++ == 0) defects.first_out_of_range = i;
    } else if (seen[p[i]]) {
      if (defects.repeats++ == 0) defects.first_repeat = p[i];
    } else {
      seen[p[i]] = true;
    }
  }
  return defects;
}

}  // namespace tessolv
