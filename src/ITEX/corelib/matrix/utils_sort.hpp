// Sorting the rows of an smat by column, and the entries of a factor's row by magnitude.
#pragma once

#include <span>

#include "ITEX/corelib/matrix/smat.hpp"
#include "sparse/row_sort.hpp"

namespace tessolv::itex {

using tessolv::sort_row;
using tessolv::sort_rows;

void sort_row(smat& A, Index row, bool with_values = true);
void sort_rows(smat& A);

// Entries rank by falling magnitude, NaN first, ties in the order in which they came. The values move with their
// indices. Only rows of some hundred entries allocate. T is double or Complex.
template <class T>
void sort_by_magnitude(std::span<Index> indices, T* values);
// Brings the `count` first in rank to the front, in no particular order.
template <class T>
void select_largest(std::span<Index> indices, T* values, Index count);

}  // namespace tessolv::itex
