// Sorting the entries of a row by column.
#pragma once

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "base/scalar.hpp"

namespace tessolv {

// The values, unless null, move with their columns; equal columns keep their order. Only a long unsorted row allocates.
template <class T>
void sort_row(std::span<Index> columns, T* values) {
  constexpr std::size_t longest_for_insertion = 40;
  if (std::ranges::is_sorted(columns)) return;
  if (!values) return std::sort(columns.begin(), columns.end());

  if (columns.size() <= longest_for_insertion) {
    for (std::size_t k = 1; k < columns.size(); ++k) {
      const std::pair entry{columns[k], values[k]};
      std::size_t hole = k;
      for (; hole > 0 && columns[hole - 1] > entry.first; --hole) {
        columns[hole] = columns[hole - 1];
        values[hole] = values[hole - 1];
      }
      std::tie(columns[hole], values[hole]) = entry;
    }
    return;
  }
  std::vector<std::pair<Index, T>> entries(columns.size());
  for (std::size_t k = 0; k < columns.size(); ++k) entries[k] = {columns[k], values[k]};
  std::ranges::stable_sort(entries, {}, &std::pair<Index, T>::first);
  for (std::size_t k = 0; k < columns.size(); ++k) std::tie(columns[k], values[k]) = entries[k];
}

// Every row of a matrix counted from 0.
template <class T>
void sort_rows(Index rows, const Index* ia, Index* ja, T* values) {
  for (Index i = 0; i < rows; ++i) sort_row({ja + ia[i], ja + ia[i + 1]}, values ? values + ia[i] : nullptr);
}

}  // namespace tessolv
