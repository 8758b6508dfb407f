// The exported operations on bit vectors. The spare bits of the last word may hold anything; no query counts them.
#include "sparse/bitvec.hpp"

#include <bit>

#include "ITEX/corelib/matrix/memory.hpp"
#include "ITEX/corelib/matrix/print.hpp"
#include "tessolv/itex/containers.h"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/bitvec";

// The bits of word w that lie in lo .. hi.
unsigned mask_of(unsigned w, unsigned lo, unsigned hi) {
  // Only the words holding lo and hi are trimmed; those between keep all their bits. For lo = 5
  // and hi = 40, word 0 gives bits 5 .. 31 and word 1 is ~0u >> 23, bits 0 .. 8. Both shifts stay
  // within 0 .. 31, as C++ requires.
  const unsigned from_lo = w == lo / bits_per_word ? ~0u << lo % bits_per_word : ~0u;
  const unsigned up_to_hi = w == hi / bits_per_word ? ~0u >> (bits_per_word - 1 - hi % bits_per_word) : ~0u;
  return from_lo & up_to_hi;
}

// The first bit from `start` on that has the given value, or the size. start < size.
unsigned first_bit(const bitvec& bits, bool value, unsigned start) {
  for (unsigned w = start / bits_per_word; w < bits.nwords; ++w) {
    // Inverting the word turns the search for a 0 into a search for a 1. The mask then hides the
    // bits before `start` and the spare bits of the last word.
    const unsigned hits = (value ? bits.words[w] : ~bits.words[w]) & mask_of(w, start, bits.size - 1);
    if (hits) return w * bits_per_word + std::countr_zero(hits);
  }
  return bits.size;
}

}  // namespace

bitvec* bitvec_new(unsigned size) {
  return hand_over([&] { return new_bitvec(size); });
}

bitvec* bitvec_new_from(unsigned size, unsigned* storage) {
  return hand_over([&] { return wrap_bitvec(size, storage); });
}

bitvec* bitvec_copy(const bitvec* src) {
  bitvec* copy = bitvec_new(src->size);
  if (copy) bitvec_copy_to(copy, src);
  return copy;
}

void bitvec_copy_to(bitvec* dst, const bitvec* src) {
  TESSOLV_REQUIRE(source, dst && dst->size == src->size);
  // A copy onto itself is skipped, because the standard copy must not write to the start of its
  // own source range.
  if (dst != src) std::ranges::copy(words(*src), dst->words);
}

void bitvec_release(bitvec* bv) { free_record(bv); }
void bitvec_clear(bitvec* bv) { clear_all(*bv); }
void bitvec_invert(bitvec* bv) { flip_all(*bv); }

void bitvec_set(bitvec* bv, unsigned i) {
  TESSOLV_REQUIRE(source, i < bv->size);
  set_bit(*bv, i);
}

void bitvec_unset(bitvec* bv, unsigned i) {
  TESSOLV_REQUIRE(source, i < bv->size);
  clear_bit(*bv, i);
}

int bitvec_is_set(const bitvec* bv, unsigned i) {
  TESSOLV_REQUIRE(source, i < bv->size);
  return is_set(*bv, i);
}

void bitvec_set_range(bitvec* bv, unsigned lo, unsigned hi) { bitvec_add_range(bv, lo, hi); }

unsigned bitvec_add_range(bitvec* bv, unsigned lo, unsigned hi) {
  TESSOLV_REQUIRE(source, lo <= hi && hi < bv->size);
  unsigned added = 0;
  for (unsigned w = lo / bits_per_word; w <= hi / bits_per_word; ++w) {
    const unsigned mask = mask_of(w, lo, hi);
    // The count has to come before the bits are set. With bit 31 already set, the range 30 .. 33
    // adds 1 in word 0 and 2 in word 1, so 3 is returned.
    added += std::popcount(mask & ~bv->words[w]);
    bv->words[w] |= mask;
  }
  return added;
}

void bitvec_unset_sloppily(bitvec* bv, unsigned i) {
  TESSOLV_REQUIRE(source, i < bv->size);
  clear_word_of(*bv, i);
}

void bitvec_unset_range_sloppily(bitvec* bv, unsigned lo, unsigned hi) {
  TESSOLV_REQUIRE(source, hi < bv->size);
  // Whole words are cleared, so neighbours of the range go too: 40 .. 41 clears all of 32 .. 63.
  for (unsigned w = lo / bits_per_word; w <= hi / bits_per_word; ++w) bv->words[w] = 0;
}

unsigned bitvec_first_zero(const bitvec* bv, unsigned start) {
  // A start at or past the end comes back unchanged, so any result not below the size means that
  // no zero was found.
  return start < bv->size ? first_bit(*bv, false, start) : start;
}

// Size 0 is tested first, since first_bit computes size - 1, which would wrap around.
int bitvec_is_zero(const bitvec* bv) { return bv->size == 0 || first_bit(*bv, true, 0) == bv->size; }
void bitvec_print(const bitvec* bv) { print_record(*bv); }
