/*
 * Checks the index arrays of a compressed-row matrix that may be corrupt, and answers questions
 * about its pattern. The checks share one Checker, whose accessors subtract the index base and
 * clamp row ranges to 0..nnz, so the later checks can still run when the row starts are wrong.
 * is_consistent runs all four checks, while the C functions run them singly with base 0. The
 * functions that count entries or build the column index bypass the Checker and so need sound
 * arrays.
 */
#include "ITEX/corelib/matrix/smat_check.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat";

// The checks on arrays that cannot be trusted. Indices are read as unsigned, so a negative one is far too large.
class Checker {
 public:
  Checker(const smat& A, Index base) : A_(A), base_(base) {}

  // An empty row fails this check as well, though it is logged only as a warning: ia = {0, 2, 2,
  // 3} stalls at i = 2, so the result is false even if nnz is 3.
  bool row_starts() const {
    if (start(0) != 0) log_error("ia[0] != 0");
    Index stalled = 0;
    for (Index i = 1; i <= A_.m; ++i) {
      if (start(i) > start(i - 1)) continue;
      if (stalled++ == 0) log_warning("ia[%d] (%d) <= ia[%d] (%d)", i, start(i), i - 1, start(i - 1));
    }
    if (stalled) log_warning("Matrix has %d non-increasing rows.", stalled);
    const bool ends_at_nnz = start(A_.m) == static_cast<unsigned>(A_.nnz);
    if (!ends_at_nnz) log_error("Matrix nnz not consistent!");
    return start(0) == 0 && !stalled && ends_at_nnz;
  }

  bool columns(bool terse = false) const {
    Index unordered = 0, outside = 0;
    for (Index i = 0; i < A_.m; ++i) {
      for (Index k = begin(i), end = begin(i + 1); k < end; ++k) {
        // Columns must strictly increase, so a duplicate counts as out of order. Testing k + 1 <
        // end first keeps the comparison inside the row, and the increment behind && counts each
        // case but logs only the first.
        if (k + 1 < end && column(k) >= column(k + 1) && unordered++ == 0) {
          terse ? log_error("ja[%d] >= ja[%d] in row %d", k, k + 1, i)
                : log_error("ja[%d] (%d) >= ja[%d] (%d) in row %d", k, column(k), k + 1, column(k + 1), i);
        }
        if (column(k) >= static_cast<unsigned>(A_.n) && outside++ == 0) {
          log_error("ja[%d] out of bounds: %d (>= %d)", k, column(k), A_.n);
        }
      }
    }
    if (outside) log_error("Matrix has %d out-of-bounds elements.", outside);
    if (unordered) log_error("Matrix has %d elements in wrong order.", unordered);
    return !outside && !unordered;
  }

  bool triangle() const {
    Index below = 0;
    for (Index i = 0; A_.sym && i < A_.m; ++i) {
      for (Index k = begin(i); k < begin(i + 1); ++k) {
        if (column(k) < static_cast<unsigned>(i) && below++ == 0) {
          log_error("Symmetric matrix has element (%d, %d) in lower part.", i, column(k));
        }
      }
    }
    if (below) log_error("Symmetric matrix has %d elements in lower part.", below);
    return !below;
  }

  // Scans each row linearly, so it does not depend on the column order. A missing diagonal entry
  // fails the check; a stored zero only warns.
  bool diagonal() const {
    Index missing = 0, first_missing = none, zeros = 0, first_zero = none;
    for (Index i = 0; i < A_.m; ++i) {
      Index k = begin(i);
      while (k < begin(i + 1) && column(k) != static_cast<unsigned>(i)) ++k;
      if (k >= begin(i + 1)) {
        if (missing++ == 0) first_missing = i;
      } else if (is_zero(k)) {
        if (zeros++ == 0) first_zero = i;
      }
    }
    if (missing) log_error("Matrix has %d missing diagonal elements (first: %d).", missing, first_missing);
    if (zeros) log_warning("Matrix has %d zero diagonal elements (first: %d).", zeros, first_zero);
    return !missing;
  }

 private:
  unsigned start(Index i) const { return static_cast<unsigned>(A_.ia[i]) - base_; }
  unsigned column(Index k) const { return static_cast<unsigned>(A_.ja[k]) - base_; }
  // With base 1 and ia[0] = 0, start(0) wraps to the largest unsigned value, which is -1 as an
  // Index and is raised to 0 here. A start beyond nnz is cut to nnz.
  Index begin(Index i) const { return std::max(0, std::min(static_cast<Index>(start(i)), A_.nnz)); }
  bool is_zero(Index k) const { return A_.a && (A_.is_complex ? values<Complex>(A_)[k] == 0.0 : A_.a[k] == 0); }

  const smat& A_;
  unsigned base_;
};

}  // namespace

bool is_consistent(const smat& A, Index base) {
  log_debug(source, "Checking consistency of matrix...");
  log_debug(source, "Dimension: %d", A.n);
  log_debug(source, "Nonzeros: %d", A.nnz);
  const Checker check(A, base);
  // The list evaluates all four checks before taking the minimum, so each one logs its findings;
  // && would stop at the first failure.
  return std::ranges::min({check.row_starts(), check.columns(), check.triangle(), check.diagonal()});
}

bool check_block_columns(const smat& blocks) { return Checker(blocks, 0).columns(true); }

Index missing_diagonals(const smat& A) {
  Index missing = 0;
  // Adds 1 for each index without an entry. Rows past the last column have no diagonal position
  // and are not counted.
  for (Index i = 0; i < std::min(A.m, A.n); ++i) missing += find_entry(pattern(A), i, i) == none;
  return missing;
}

PermPtr row_counts(const smat& A, Region region) {
  PermPtr counts = new_perm(A.m);
  std::ranges::fill(elements(*counts), 0);
  for_each_in_full(A, [&](Index i, Index j, Index) {
    // A diagonal entry satisfies both j >= i and j <= i, so it counts in either triangle.
    counts->p[i] += region == Region::full || (region == Region::upper ? j >= i : j <= i);
  });
  return counts;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

int smat_check_ia(const smat* A) { return Checker(*A, 0).row_starts(); }
int smat_check_ja(const smat* A) { return Checker(*A, 0).columns(); }
int smat_check_structural_symmetry(const smat* A) { return Checker(*A, 0).triangle(); }
int smat_check_diagonal(const smat* A) { return Checker(*A, 0).diagonal(); }
int smat_is_consistent(const smat* A) { return is_consistent(*A); }

perm* smat_get_row_nnzs(const smat* A) {
  return hand_over([&] { return row_counts(*A); });
}

perm* smat_get_row_nnzs_U(const smat* A) {
  return hand_over([&] { return row_counts(*A, Region::upper); });
}

perm* smat_get_row_nnzs_L(const smat* A) {
  return hand_over([&] { return row_counts(*A, Region::lower); });
}

smat_col_index* smat_col_index_new(const smat* A) {
  TESSOLV_REQUIRE(source, A && pattern(*A).entries() == A->nnz);
  return hand_over([&] {
    const Rearranged columns = transposed(pattern(*A), Sources::keep);
    const auto copy = [](const std::vector<Index>& array) { return copy_array(array.data(), array.size()).release(); };
    // The index keeps a plain pointer to A, which must outlive any use of it. The array pointers
    // start null, so if a later copy fails, smat_col_index_free can release the partly filled
    // record.
    auto index = new_record<smat_col_index, ReleaseWith<smat_col_index_free>>({.A = A});
    index->col_start = copy(columns.ia);
    index->row_ind = copy(columns.ja);
    index->val_pos = copy(columns.source);
    return index;
  });
}

void smat_col_index_free(smat_col_index* index) {
  if (!index) return;
  std::free(index->col_start);
  std::free(index->row_ind);
  std::free(index->val_pos);
  std::free(index);
}
