// The exported routines on permutations and their cycles.
#include <cstdio>

#include "analysis/support/faces.hpp"
#include "sparse/cycles.hpp"
#include "sparse/permutation.hpp"
#include "sparse/record_text.hpp"

using namespace tessolv;
using support::made;

namespace {
constexpr support::Contract require{"src/perm"};
}

AUXLTSLV_perm* AUXLTSLV_perm_new(unsigned n) {
  return made([&] { return new_perm(n); });
}

AUXLTSLV_perm* AUXLTSLV_perm_new_from(unsigned n, int* p) {
  // The record is built around the given pointer instead of a copy of its numbers, unlike
  // AUXLTSLV_perm_new_copy_from below, so later changes to the permutation show in the caller's
  // array.
  return made([&] { return new_record<AUXLTSLV_perm>({n, p}); });
}

AUXLTSLV_perm* AUXLTSLV_perm_new_copy_from(unsigned n, const int* src) {
  return made([&] { return new_perm(std::span(src, n)); });
}

void AUXLTSLV_perm_free(AUXLTSLV_perm* p) { free_record(p); }

void AUXLTSLV_perm_ident(AUXLTSLV_perm* p) {
  require(p, "perm");
  set_identity(elements(*p));
}

void AUXLTSLV_perm_set(AUXLTSLV_perm* p, int value) {
  require(p, "perm != ((void *)0)");
  // Puts the same value everywhere, so for n > 1 the result is no permutation until the caller
  // fills it in.
  std::ranges::fill(elements(*p), value);
}

void AUXLTSLV_perm_clear(AUXLTSLV_perm* p) { AUXLTSLV_perm_set(p, 0); }

AUXLTSLV_perm* AUXLTSLV_perm_copy(AUXLTSLV_perm* dst, const AUXLTSLV_perm* src) {
  require(src, "src != ((void *)0)");
  // Without a destination a new record is made, and the result may then be null.
  if (!dst) return AUXLTSLV_perm_new_copy_from(src->n, src->p);
  // Two records may share one array, in which case there is nothing to copy. dst keeps its own n
  // and must have room for src->n entries.
  if (dst->p != src->p) std::ranges::copy(elements(*src), dst->p);
  return dst;
}

AUXLTSLV_perm* AUXLTSLV_perm_copy_invert(AUXLTSLV_perm* dst, const AUXLTSLV_perm* src) {
  require(src, "src != ((void *)0)");
  if (!dst) dst = AUXLTSLV_perm_new(src->n);
  // A shared array needs the in-place routine, because a direct inversion would overwrite entries
  // before reading them: for 1 2 0, storing position 0 at index 1 destroys the 2. If the
  // allocation above failed, this is skipped and null is returned.
  if (dst) dst->p == src->p ? AUXLTSLV_perm_invert(dst) : invert(elements(*src), elements(*dst));
  return dst;
}

void AUXLTSLV_perm_invert(AUXLTSLV_perm* p) {
  or_abort([&] { invert(elements(*p)); });
}

void AUXLTSLV_perm_permute(AUXLTSLV_perm* p1, const AUXLTSLV_perm* p2) {
  require(p1->n == p2->n, "p1->n == p2->n");
  or_abort([&] { compose(elements(*p1), elements(*p2)); });
}

int AUXLTSLV_perm_equal(const AUXLTSLV_perm* perm1, const AUXLTSLV_perm* perm2) {
  // Different lengths break the contract; they are not reported as unequal.
  require(perm1->n == perm2->n, "perm1->n == perm2->n");
  return std::ranges::equal(elements(*perm1), elements(*perm2));
}

// Reverses the sequence of entries, not the values: 2 0 1 becomes 1 0 2.
void AUXLTSLV_perm_mirror(AUXLTSLV_perm* p) { std::ranges::reverse(elements(*p)); }

void AUXLTSLV_vec_copy_permute_dstsrc(double* dst, const double* src, const AUXLTSLV_perm* p) {
  // Scatters: source entry i lands at p[i], so with p = 2 0 1 the values a b c become b c a. dst
  // and src must not overlap, or values would be overwritten before they are read.
  for (unsigned i = 0; i < p->n; ++i) dst[p->p[i]] = src[i];
}

int AUXLTSLV_perm_is_consistent(const AUXLTSLV_perm* p) {
  const auto complaints = or_abort([&] { return permutation_complaints(elements(*p)); });
  // Prints each complaint as well as returning the verdict; the result is 1 only if there were
  // none.
  for (const std::string& complaint : complaints) std::fputs(complaint.c_str(), stdout);
  return complaints.empty();
}

void AUXLTSLV_perm_print(const AUXLTSLV_perm* p) {
  or_abort([&] { std::fputs(to_text(*p).c_str(), stdout); });
}

AUXLTSLV_permcycle* AUXLTSLV_permcycle_new(unsigned n) {
  return made([&] { return new_permcycle(n); });
}

AUXLTSLV_permcycle* AUXLTSLV_permcycle_new_from(const AUXLTSLV_perm* p) {
  return made([&] { return cycles_of(elements(*p)); });
}

AUXLTSLV_permcycle* AUXLTSLV_permcycle_new_copy_from(unsigned n, unsigned ncycles, const int* elems, const int* start) {
  return made([&] { return new_permcycle(n, ncycles, elems, start); });
}

void AUXLTSLV_permcycle_free(AUXLTSLV_permcycle* pc) { free_record(pc); }

AUXLTSLV_perm* AUXLTSLV_permcycle_to_new_perm(const AUXLTSLV_permcycle* pc) {
  return made([&] { return permutation_of(*pc); });
}

AUXLTSLV_permcycle* AUXLTSLV_permcycle_split_2(const AUXLTSLV_permcycle* pc) {
  return made([&] { return cut_into_pairs(*pc); });
}

void AUXLTSLV_permcycle_print(const AUXLTSLV_permcycle* pc) {
  or_abort([&] { std::fputs(to_text(*pc).c_str(), stdout); });
}

void AUXLTSLV_permcycle_print_hist(const AUXLTSLV_permcycle* pc) {
  // puts adds the final newline, which the fputs calls of the other printers do not.
  or_abort([&] { std::puts(cycle_histogram(*pc).c_str()); });
}
