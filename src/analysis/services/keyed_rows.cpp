// The exported routines that sort and transpose rows of integer keys with values.
#include <algorithm>
#include <numeric>

#include "analysis/services/one_based.hpp"
#include "sparse/row_sort.hpp"
#include "sparse/structure.hpp"
#include "tessolv/kernels/analysis.h"

using namespace tessolv;

void keysort_tessolv_(const int* length, int* keys, int* values, int*, int*) {
  or_abort([&] { sort_row({keys, keys + std::max(*length, 0)}, values); });
}

// The sort is stable, which is all that a merge promises.
void keymerge_(const int* left, const int* right, int* keys, int* values) {
  const Index length = *left + *right;
  keysort_tessolv_(&length, keys, values, nullptr, nullptr);
}

void ipermuted_row_tessolv_(const int* length, const int* n, const int* scan_from, int* clean, const int* clean_below,
                            int* keys, int* values, int* by_key, int*, int* marks) {
  if (*length < *scan_from) return keysort_tessolv_(length, keys, values, nullptr, nullptr);

  for (Index k = 0; k < *length; ++k) by_key[keys[k] - 1] = values[k];
  if (*length == *n) {
    std::iota(keys, keys + *n, 1);
  } else {
    if (*clean == 0) std::fill_n(marks, *n, 0);
    for (Index k = 0; k < *length; ++k) marks[keys[k] - 1] = keys[k];
    std::copy_if(marks, marks + *n, keys, [](Index mark) { return mark != 0; });
    *clean = *length < *clean_below;
    if (*clean) std::for_each(keys, keys + *length, [&](Index key) { marks[key - 1] = 0; });
  }
  for (Index k = 0; k < *length; ++k) values[k] = by_key[keys[k] - 1];
}

void dcsort_tessolv_(const int* n, const int* keys, int* out) {
  const std::span order(out, std::max(*n, 0));
  std::iota(order.begin(), order.end(), 1);
  std::ranges::stable_sort(order, {}, [&](Index i) { return keys[i - 1]; });
}

// The rows above row j hold its column in the order in which row j holds theirs.
void transp_str_ia_tessolv_(const int* n, const int*, const int* ia, const int* ja, int* values, int* cursor) {
  const PatternView pattern = one_based::view(*n, ia, ja);
  for (Index j = 0; j < *n; ++j) cursor[j] = pattern.begin(j);
  for_each_entry(pattern, [&](Index i, Index j, Index k) {
    if (j > i) std::swap(values[k], values[cursor[j]++]);
  });
}
