#include "ordering/pair_sort.hpp"

#include <utility>

namespace tessolv {
namespace {

using Pairs = std::span<KeyedValue>;

// partition(pairs) puts a pivot in its final place and returns that. Recursing into the shorter side bounds the depth.
template <class Partition>
void quicksort(Pairs pairs, Partition partition) {
  while (pairs.size() > 1) {
    const std::size_t pivot = partition(pairs);
    Pairs shorter = pairs.first(pivot), longer = pairs.subspan(pivot + 1);
    if (shorter.size() > longer.size()) std::swap(shorter, longer);
    quicksort(shorter, partition);
    pairs = longer;
  }
}

// The pivot starts a quarter of the way in, and travels whenever one of the two scans reaches it.
std::size_t keyiqst(Pairs pairs) {
  constexpr std::size_t fewest_for_median = 12;
  std::size_t i = 0, j = pairs.size() - 1, mid = pairs.size() / 4;
  if (pairs.size() >= fewest_for_median) {
    std::size_t median = pairs[i].key > pairs[mid].key ? i : mid;
    if (pairs[j].key < pairs[median].key) {
      median = median == i ? mid : i;
      if (pairs[median].key < pairs[j].key) median = j;
    }
    std::swap(pairs[median], pairs[mid]);
  }
  while (true) {
    while (i < mid && pairs[i].key <= pairs[mid].key) ++i;
    while (j > mid && pairs[mid].key <= pairs[j].key) --j;
    if (i == j) return mid;
    std::swap(pairs[i], pairs[j]);
    if (i == mid) {
      mid = j, ++i;
    } else if (j == mid) {
      mid = i, --j;
    } else {
      ++i, --j;
    }
  }
}

std::size_t partition_around_last(Pairs pairs) {
  const std::size_t last = pairs.size() - 1;
  const Index pivot = pairs[last].key;
  std::size_t i = 0;
  for (std::size_t j = last;; ++i) {
    while (pairs[i].key < pivot) ++i;
    while (j > i) {
      if (pairs[--j].key <= pivot) break;
    }
    if (i >= j) break;
    std::swap(pairs[i], pairs[j]);
  }
  std::swap(pairs[i], pairs[last]);
  return i;
}

}  // namespace

void METIS_ikeysort(std::span<KeyedValue> pairs) { quicksort(pairs, keyiqst); }

void metis_quicksort_int_int(std::span<KeyedValue> pairs) { quicksort(pairs, partition_around_last); }

}  // namespace tessolv
