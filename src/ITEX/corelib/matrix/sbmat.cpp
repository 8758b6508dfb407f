// A square matrix cut into a few sparse blocks.
#include <cstdio>
#include <numeric>

#include "ITEX/corelib/matrix/bmat.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"

namespace tessolv::itex {
namespace {

constexpr char source[] = "src/ITEX/corelib/sbmat";

// Empty while there is no block array. Widening nb before the multiplication keeps the square out
// of int arithmetic.
std::span<smat*> all_blocks(const sbmat& S) { return {S.blocks, S.blocks ? static_cast<std::size_t>(S.nb) * S.nb : 0}; }

// Each row of the result is put together from the blocks of one block row, left to right, with
// `first` as the number of columns already passed. With block sizes 2 and 3, column 1 of the
// second block becomes column 3. S.nnz is only the expected size, as the builder grows when
// needed.
template <class T>
SmatPtr reassemble(const sbmat& S) {
  SmatBuilder<T> A({S.n, S.n}, S.nnz);
  for (Index row = 0; row < S.nb; ++row) {
    for (Index i = 0; i < S.block_sizes[row]; ++i, A.end_row()) {
      for (Index column = 0, first = 0; column < S.nb; first += S.block_sizes[column++]) {
        // An absent block adds no entries, but its width still moves `first` on.
        if (!block(S, row, column)) continue;
        const auto b = view<T>(*block(S, row, column));
        for (Index k = b.begin(i); k < b.end(i); ++k) A.add(first + b.column(k), b.value(k));
      }
    }
  }
  return A.finish_quietly();
}

void print_table(const sbmat& S, double measure(const smat*)) {
  for (Index row = 0; row < S.nb; ++row) {
    for (Index column = 0; column < S.nb; ++column) {
      std::printf("% e ", block(S, row, column) ? measure(block(S, row, column)) : 0.0);
    }
    std::putchar('\n');
  }
}

}  // namespace

std::vector<Index> even_block_sizes(const smat& A, Index blocks) {
  TESSOLV_REQUIRE(source, blocks >= 1);
  std::vector<Index> sizes(blocks, A.m / blocks);
  // The last block takes the remainder: 10 rows in 3 blocks give 3, 3 and 4, and 2 rows in 3
  // blocks give 0, 0 and 2.
  sizes.back() += A.m % blocks;
  for (Index b = 0; b < blocks; ++b) log_status("block %d: %d", b, sizes[b]);
  return sizes;
}

SbmatPtr make_sbmat(const smat& A, std::span<const Index> sizes) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  std::vector<SmatPtr> blocks = split_blocks(A, sizes);
  SbmatPtr S(allocate_zeroed<sbmat>());
  *S = {static_cast<Index>(sizes.size()), A.m, A.nnz};
  S->block_sizes = copy_array(sizes.data(), sizes.size()).release();
  S->blocks = allocate<smat*>(std::ssize(blocks));
  // Ownership of each block passes from its SmatPtr to S here, and sbmat_free releases it later.
  // The new array has no usable pointers before this, so nothing that can throw belongs between
  // the two statements.
  std::ranges::transform(blocks, S->blocks, &SmatPtr::release);
  return S;
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

sbmat* sbmat_new(const smat* A, int nb, const int* sizes) {
  TESSOLV_REQUIRE(source, nb >= 1);
  return hand_over([&] { return make_sbmat(*A, std::span(sizes, nb)); });
}

sbmat* sbmat_new_blockdim(const smat* A, int nb) {
  return hand_over([&] { return make_sbmat(*A, even_block_sizes(*A, nb)); });
}

void smat_find_blocks(const smat* A, int nb, int** sizes) {
  or_abort([&] {
    const std::vector<Index> found = even_block_sizes(*A, nb);
    // An array supplied by the caller must have room for nb sizes; otherwise the caller receives a
    // new one.
    if (!*sizes) *sizes = allocate<int>(nb);
    std::ranges::copy(found, *sizes);
  });
}

smat* sbmat_to_smat(const sbmat* S) {
  // One complex block makes the whole result complex. reassemble reads each block as the chosen
  // type, so the blocks must all be of one kind.
  const bool complex = std::ranges::any_of(all_blocks(*S), [](const smat* B) { return B && B->is_complex; });
  return hand_over([&] { return complex ? reassemble<Complex>(*S) : reassemble<double>(*S); });
}

void sbmat_free(sbmat* S) {
  if (!S) return;
  for (smat* B : all_blocks(*S)) {
    // smat_free logs a warning for null, and absent blocks are normal here.
    if (B) smat_free(B);
  }
  std::free(S->blocks);
  std::free(S->block_sizes);
  std::free(S);
}

void sbmat_print_block_norms(const sbmat* S) { print_table(*S, smat_1_norm); }
void sbmat_print_block_row_sums(const sbmat* S) { print_table(*S, smat_row_sum_norm); }
