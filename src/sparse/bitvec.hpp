// Sets of indices as `bitvec` records. Nothing here checks an index.
#pragma once

#include <algorithm>
#include <span>

#include "base/scalar.hpp"
#include "sparse/owned.hpp"

namespace tessolv {

inline constexpr unsigned bits_per_word = 32;

constexpr unsigned words_for(unsigned bits) { return bits == 0 ? 0 : (bits - 1) / bits_per_word + 1; }
inline std::span<unsigned> words(const bitvec& bits) { return {bits.words, bits.nwords}; }

inline bool is_set(const bitvec& bits, unsigned i) { return bits.words[i / bits_per_word] >> i % bits_per_word & 1u; }
inline void set_bit(bitvec& bits, unsigned i) { bits.words[i / bits_per_word] |= 1u << i % bits_per_word; }
inline void clear_bit(bitvec& bits, unsigned i) { bits.words[i / bits_per_word] &= ~(1u << i % bits_per_word); }
inline void clear_word_of(bitvec& bits, unsigned i) { bits.words[i / bits_per_word] = 0; }
inline void clear_all(bitvec& bits) { std::ranges::fill(words(bits), 0u); }

// The spare bits of the last word flip too.
inline void flip_all(bitvec& bits) {
  for (unsigned& word : words(bits)) word = ~word;
}

// The empty set.
inline Owned<bitvec> new_bitvec(unsigned size) {
  auto bits = new_record<bitvec>({.size = size, .nwords = words_for(size), .owns_words = 1});
  bits->words = new_zeroed_array<unsigned>(bits->nwords).release();
  return bits;
}

// A record over the caller's words.
inline Owned<bitvec> wrap_bitvec(unsigned size, unsigned* words) {
  return new_record<bitvec>({.size = size, .nwords = words_for(size), .owns_words = 0, .words = words});
}

// The set of p[i] for every i in `bits`.
inline Owned<bitvec> permuted(const bitvec& bits, std::span<const Index> p) {
  auto image = new_bitvec(bits.size);
  for (unsigned i = 0; i < bits.size; ++i) {
    if (is_set(bits, i)) set_bit(*image, p[i]);
  }
  return image;
}

inline void permute(bitvec& bits, std::span<const Index> p) {
  std::ranges::copy(words(*permuted(bits, p)), bits.words);
}

}  // namespace tessolv
