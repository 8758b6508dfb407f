// Permuting the rows and columns of a sparse matrix.
#include <utility>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/corelib/matrix/utils_sort.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/smat_utils";

// The length is compared first, so the entries of p are examined only when there is one for each
// of the n indices.
bool permutes(std::span<const Index> p, Index n) { return std::ssize(p) == n && !permutation_defects(p).any(); }

}  // namespace

// Works in two steps: the pattern is permuted together with a record of where each entry came
// from, and rearranged() then builds B from A by that record. A itself stays as it is.
SmatPtr permuted(const smat& A, std::span<const Index> p) {
  TESSOLV_REQUIRE(source, A.m == A.n && permutes(p, A.m));
  log_debug(source, "Permuting matrix ...");
  const Stopwatch watch;
  const Shape shape = shape_of(A);
  SmatPtr B = rearranged(A, permuted(pattern(A), A.sym, p, sources_for(shape)), shape);
  log_debug(source, "Permuting matrix took %f secs.", watch.seconds());
  return B;
}

SmatPtr with_rows_permuted(const smat& A, std::span<const Index> p) {
  // Symmetric storage is refused because moving rows without the matching columns would destroy
  // the symmetry that a single stored triangle relies on.
  TESSOLV_REQUIRE(source, !A.sym && permutes(p, A.m));
  log_debug(source, "Permuting rows ...");
  const Stopwatch watch;
  const Shape shape = shape_of(A);
  // Row i of A is listed as row p[i] with its columns unchanged: p = {2, 0, 1} sends row 0 to row
  // 2.
  const auto list = [&](auto add) { for_each_stored(A, [&](Index i, Index j, Index k) { add(p[i], j, k); }); };
  SmatPtr B = rearranged(A, collect_rows(A.m, A.n, sources_for(shape), list), shape);
  log_debug(source, "Permuting rows took %f secs.", watch.seconds());
  return B;
}

void permute_columns(smat& A, std::span<const Index> p) {
  TESSOLV_REQUIRE(source, A.n == std::ssize(p));
  log_debug(source, "Permuting columns ...");
  // Renames the columns in place by p[old] = new. No entry changes its row, so the row pointers
  // stay valid.
  for (Index& column : std::span(A.ja, A.nnz)) column = p[column];
  // Renaming upsets the order within a row: with p = {2, 0, 1}, columns 0, 1 become 2, 0.
  sort_rows(A);
}

void sort_columns(smat& A) {
  log_debug(source, "Sorting column indices ...");
  const Stopwatch watch;
  sort_rows(A);
  log_debug(source, "Sorting took %f secs.", watch.seconds());
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

smat* smat_copy_permute(const smat* src, const struct perm* perm) {
  require(source, "src->m == perm->n", std::cmp_equal(src->m, perm->n));
  require(source, "src->n == perm->n", std::cmp_equal(src->n, perm->n));
  return hand_over([&] { return permuted(*src, elements(*perm)); });
}

void smat_permute(smat* A, const struct perm* perm) {
  // The permuted copy is complete before A is touched, so both matrices are in memory at once. A
  // keeps its address and only its contents are exchanged.
  SmatPtr result(smat_copy_permute(A, perm));
  if (!result) abort_without_memory(__func__);
  replace(*A, std::move(result));
}

smat* smat_copy_permute_rows(const smat* src, const perm* row_perm) {
  TESSOLV_REQUIRE(source, src->sym == 0);
  require(source, "src->m == row_perm->n", std::cmp_equal(src->m, row_perm->n));
  return hand_over([&] { return with_rows_permuted(*src, elements(*row_perm)); });
}

void smat_permute_columns(smat* A, const perm* col_perm) {
  require(source, "A->n == col_perm->n", std::cmp_equal(A->n, col_perm->n));
  or_abort([&] { permute_columns(*A, elements(*col_perm)); });
}

void smat_column_sort(smat* A) {
  or_abort([&] { sort_columns(*A); });
}
