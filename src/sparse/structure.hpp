// Rearrangements of a pattern in compressed rows. Each tells, on request, where every entry came from, so that one
// routine serves values of any kind, and none. "Upper" is the stored triangle of a symmetric matrix; its diagonal may
// have gaps. A result with more entries than an Index counts throws Failure{Error::overflow}.
#pragma once

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "base/failure.hpp"
#include "sparse/csr.hpp"

namespace tessolv {

enum class Sources : bool { drop, keep };

struct Rearranged : Pattern {
  Index columns = 0;
  std::vector<Index> source;  // the position of each entry in the original, or none for an added one

  Index entries() const { return ia.back(); }
  PatternView view() const { return {rows(), columns, ia.data(), ja.data()}; }

  // Writes the values of the entries; an added one is zero.
  template <class T>
  void gather(const T* original, T* values) const {
    std::ranges::transform(source, values, [&](Index k) { return k == none ? T{} : original[k]; });
  }
};

// Calls visit(row, column, position) for every entry, in storage order.
template <class Visit>
void for_each_entry(const PatternView a, Visit&& visit) {
  for (Index i = 0; i < a.rows; ++i) {
    for (Index k = a.begin(i), end = a.end(i); k < end; ++k) visit(i, a.column(k), k);
  }
}

// A counting sort by row. list(add) runs twice and calls add(row, column, source) for the same entries each time;
// within a row they keep that order.
template <class List>
Rearranged collect_rows(Index rows, Index columns, Sources sources, List&& list) {
  Rearranged result;
  result.columns = columns;
  // ia[i + 1] first counts row i, then is its cursor, and so ends as the start of row i + 1.
  result.ia.assign(static_cast<std::size_t>(rows) + 1, 0);
  Index* const cursor = result.ia.data() + 1;
  Offset total = 0;
  list([&](Index row, Index, Index) {
    if (++total > std::numeric_limits<Index>::max()) throw Failure(Error::overflow, 0);
    ++cursor[row];
  });
  for (Index i = 0, start = 0; i < rows; ++i) start += std::exchange(cursor[i], start);

  result.ja.resize(static_cast<std::size_t>(total));
  if (sources == Sources::keep) result.source.resize(result.ja.size());
  list([&](Index row, Index column, Index source) {
    const Index place = cursor[row]++;
    result.ja[place] = column;
    if (sources == Sources::keep) result.source[place] = source;
  });
  return result;
}

void sort_rows(Rearranged& a);
// Sorts the rows and keeps each column once. For a pattern without sources.
void sort_rows_uniquely(Pattern& a);

// The rows of these two ascend. With its sources, the transpose is an index of the columns.
Rearranged transposed(PatternView a, Sources sources);
Rearranged strict_upper_transposed(PatternView a, Sources sources);

// Both triangles: in each row the mirror images, ascending, then its own entries as they were.
Rearranged full_structure(PatternView upper, Sources sources);

// The pattern of A + Aᵀ with ascending rows, and the same without the diagonal: the graph of A.
Pattern symmetrized(PatternView a);
Pattern adjacency(PatternView a);

// P·A·Pᵀ with ascending rows, where index i becomes position_of[i]. An upper triangle gives an upper triangle.
Rearranged permuted(PatternView a, bool upper, std::span<const Index> position_of, Sources sources);

// With an entry added to each row that lacks its diagonal, and the rows ascending.
Rearranged with_diagonal(PatternView a, Sources sources);

// The given rows and columns, numbered from 0, each row in its order.
Rearranged submatrix(PatternView a, Index first_row, Index rows, Index first_column, Index columns, Sources sources);

// The position of the first entry (i, j), or none.
Index find_entry(PatternView a, Index i, Index j);

}  // namespace tessolv
