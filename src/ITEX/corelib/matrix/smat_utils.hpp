// Cutting, joining, permuting and converting sparse matrices of either kind, with or without values. Several of these
// log their running time at debug level.
#pragma once

#include <span>
#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/smat_utils.h"

namespace tessolv::itex {

// The stored entries in the given rows and columns. A diagonal block of a symmetric matrix is symmetric.
SmatPtr block_of(const smat& A, Index first_row, Index rows, Index first_column, Index columns);

// The blocks of a square matrix cut at index `fine`; each empty one warns. Of a symmetric matrix a21 is empty.
struct FineCoarseBlocks {
  SmatPtr a11, a12, a21, a22;
};
FineCoarseBlocks split_fine_coarse(const smat& A, Index fine, bool with_lower_blocks = true);

// The stored entries in general blocks of the given sizes, block row by block row. An empty block is null.
std::vector<SmatPtr> split_blocks(const smat& A, std::span<const Index> sizes);

// [top; bottom] and [left right], marked symmetric if the first is.
SmatPtr stacked(const smat& top, const smat& bottom);
SmatPtr side_by_side(const smat& left, const smat& right);

// Index i becomes p[i]: P·A·Pᵀ in A's storage, the rows alone of a general matrix, or the columns alone.
SmatPtr permuted(const smat& A, std::span<const Index> p);
SmatPtr with_rows_permuted(const smat& A, std::span<const Index> p);
void permute_columns(smat& A, std::span<const Index> p);
// sort_rows with its debug lines.
void sort_columns(smat& A);

// Symmetric storage to general; a general matrix is copied, or left. `map`, unless null, receives the old position of
// each entry. Without values, those left in place mean nothing. The copy warns about an incomplete diagonal.
SmatPtr full_copy(const smat& A, bool with_values = true, Index* map = nullptr);
void expand_to_full(smat& A, bool with_values = true, Index* map = nullptr);
// Drops the entries below the diagonal and marks A symmetric.
void keep_upper_triangle(smat& A);
// The pattern of A + Aᵀ in general storage; the values mean nothing afterwards.
void symmetrize_structure(smat& A);

// Adds up the entries that a sorted row of a real matrix repeats, with a warning.
void merge_repeated_entries(smat& A);
// Sorts the rows, and stores a zero wherever the diagonal has no entry.
void insert_zero_diagonals(smat& A);

// Real and general.
SmatPtr identity_matrix(Index n);

// The order of the trailing zero block of a real saddle-point matrix; it is logged.
Index guess_constraint_size(const smat& A);

}  // namespace tessolv::itex
