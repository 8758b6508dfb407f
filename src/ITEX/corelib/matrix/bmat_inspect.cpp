// Reading, comparing, checking and printing a matrix of dense blocks.
#include <cstdio>
#include <utility>

#include "ITEX/corelib/matrix/bmat.hpp"
#include "ITEX/corelib/matrix/print.hpp"
#include "ITEX/corelib/matrix/smat_check.hpp"

using namespace tessolv;
using namespace tessolv::itex;

namespace {

constexpr char source[] = "src/ITEX/corelib/bmat";
// The printing routines return without any output for a matrix with more block columns than this.
constexpr Index most_block_columns_printed = 20;

Index find_block(const bmat& B, Index i, Index j) {
  // A symmetric matrix is looked up in its upper triangle, so the row check below applies to the
  // swapped indices.
  if (B.sym && j < i) std::swap(i, j);
  TESSOLV_REQUIRE(source, i >= 0 && i < B.m);
  return find_entry(pattern(B), i, j);
}

double element(const bmat& B, Index i, Index j) {
  // The scalar indices are swapped before they are split, so that the position inside the block is
  // mirrored as well. With bn = 2, element (3, 0) becomes (0, 3), which is entry (0, 1) of block
  // (0, 1). After this, find_block has nothing left to swap.
  if (B.sym && j < i) std::swap(i, j);
  const Index k = find_block(B, i / B.bn, j / B.bn);
  return k == none ? 0 : at(block(B, k), i % B.bn, j % B.bn);
}

Complex element(const smat& A, Index i, Index j) {
  double re = 0, im = 0;
  smat_get_ij_elem(&A, i, j, &re, &im);
  return {re, im};
}

// Whether the two agree wherever B stores a scalar. What neither stores is 0 in both.
template <class Other>
bool agrees_where_stored(const bmat& B, const Other& other) {
  bool equal = true;
  for_each_entry(pattern(B), [&](Index row, Index column, Index) {
    // The visit of the blocks runs to its end, but once a difference is found the remaining blocks
    // are not read. Values are compared exactly, so a NaN differs even from itself.
    for (Index i = row * B.bn; equal && i < (row + 1) * B.bn; ++i) {
      for (Index j = column * B.bn; j < (column + 1) * B.bn; ++j) equal &= element(B, i, j) == element(other, i, j);
    }
  });
  return equal;
}

std::span<const double> block_values(const bmat& B, Index first, Index end) {
  // Without values there is no pointer to offset, so the range is empty.
  if (!B.a) return {};
  return {block(B, first).a, block(B, end).a};
}

}  // namespace

void bmat_get_ij_elem(const bmat* B, int i, int j, double* re, double* im) {
  *re = element(*B, i, j);
  *im = 0;
}

double* bmat_get_ij_block(const bmat* B, int block_row, int block_column) {
  const Index k = find_block(*B, block_row, block_column);
  // The pointer leads into B's own values. For a symmetric B, a position below the diagonal yields
  // the stored mirror block, whose entries are the transpose of those asked for.
  return k == none ? nullptr : block(*B, k).a;
}

int bmat_equal(const bmat* A, const bmat* B) {
  const auto shape = [](const bmat& M) { return std::tie(M.m, M.n, M.nzb, M.bn, M.bn2, M.sym); };
  // Both directions are needed, because equal block counts can hide different positions. A stored
  // block of zeros equals an absent one.
  return shape(*A) == shape(*B) && agrees_where_stored(*A, *B) && agrees_where_stored(*B, *A);
}

int bmat_equal_smat(const bmat* B, const smat* A) {
  if (B->m * B->bn != A->m || B->n * B->bn != A->n || B->sym != A->sym) return 0;
  bool equal = agrees_where_stored(*B, *A);
  // This pass catches entries of A that lie outside B's blocks; zeros that merely fill up a block
  // were already compared with 0 above.
  for_each_stored(*A, [&](Index i, Index j, Index) { equal = equal && element(*B, i, j) == element(*A, i, j); });
  return equal;
}

int bmat_check_ia(const bmat* B) {
  const Index* ia = B->ia;
  if (ia[0] != 0) log_error("ia[0] != 0");
  Index not_increasing = 0;
  for (Index k = 1; k <= B->m; ++k) {
    // An empty block row counts as an error. Only the first offender is logged by itself, the rest
    // just add to the total: for ia = {0, 2, 2, 5} the message names k = 2.
    if (ia[k] > ia[k - 1] || not_increasing++ > 0) continue;
    log_error("ia[%5d] (%7d) <= ia[%5d] (%7d)", k, ia[k], k - 1, ia[k - 1]);
  }
  if (not_increasing > 0) log_error("Matrix has %d non-increasing rows.", not_increasing);
  if (ia[B->m] != B->nzb) log_error("Matrix nzb not consistent! ia[%d]=%d, nzb=%d.", B->m, ia[B->m], B->nzb);
  return ia[0] == 0 && not_increasing == 0 && ia[B->m] == B->nzb;
}

int bmat_check_ja(const bmat* B) { return check_block_columns(block_structure(*B)); }

int bmat_check_structural_symmetry(const bmat* B) {
  const smat structure = block_structure(*B);
  return smat_check_structural_symmetry(&structure);
}

void bmat_print_raw(const bmat* B) {
  std::printf("*B     = { %d, %d, bdim: %d, nzb: %d, %s };\n", B->m, B->n, B->bn, B->nzb,
              B->sym ? "symmetric" : "non-symmetric");
  print_arrays("B", block_structure(*B), B->a, Offset{B->nzb} * B->bn2);
}

void bmat_print(const bmat* B) {
  if (B->n > most_block_columns_printed) return;
  std::printf("\nB->n: %d\na:  ", B->n);
  for (const double value : block_values(*B, 0, B->ia[B->m])) std::printf("%e ", value);
  std::printf("\nia: ");
  for (const Index start : std::span(B->ia, B->m + 1)) std::printf("%d ", start);
  std::printf("\nja: ");
  for (const Index column : std::span(B->ja, B->ia[B->m])) std::printf("%d ", column);
  std::putchar('\n');
  for (Index i = 0; i < B->m; ++i) {
    // A block row goes on one line, its values in storage order.
    for (const double value : block_values(*B, B->ia[i], B->ia[i + 1])) std::printf("%8.2f ", value);
    std::puts("+++");
  }
  std::puts("---");
}

void bmat_print_ij(const bmat* B) {
  if (B->n > most_block_columns_printed) return;
  for (Index i = 0; i < B->m * B->bn; ++i) {
    // The full matrix is written out, with zeros where no block is stored and the lower triangle
    // of a symmetric B mirrored. The second number of each pair is the imaginary part.
    for (Index j = 0; j < B->n * B->bn; ++j) std::printf("%8.2f %8.2f ", element(*B, i, j), 0.0);
    std::putchar('\n');
  }
  std::putchar('\n');
}
