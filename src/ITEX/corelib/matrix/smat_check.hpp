// The consistency checks of a sparse matrix, and questions about its structure.
#pragma once

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat.hpp"

namespace tessolv::itex {

// Logs every defect, with indices from 0. The arrays should count from `base`; however corrupt they are, nothing is
// read beyond m + 1 starts and nnz entries.
bool is_consistent(const smat& A, Index base = 0);

// smat_check_ja in the words of a block matrix, whose pattern `blocks` is.
bool check_block_columns(const smat& blocks);

// The rows that store no diagonal entry.
Index missing_diagonals(const smat& A);

// The entries in each row of the full matrix, or of one of its triangles with the diagonal.
enum class Region { full, upper, lower };
PermPtr row_counts(const smat& A, Region region = Region::full);

}  // namespace tessolv::itex
