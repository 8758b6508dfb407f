// Cutting a sparse matrix into blocks, and joining blocks.
#include <numeric>
#include <optional>

#include "ITEX/corelib/matrix/contract.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"

namespace tessolv::itex {
namespace {

// Copies parts of a sparse matrix into new matrices, and merges two matrices row by row into one.
// Cutting goes two ways: block_of takes out one rectangle, while split_into_blocks sends each
// entry to the builder of its block in a single pass. Joining goes through join, which leaves the
// content of a row to a callback made of add_row calls. The C entries release the results to the
// caller, except that the two append entries replace their first argument.
constexpr char source[] = "src/ITEX/corelib/smat_utils";

SmatPtr warn_if_empty(SmatPtr A) {
  if (A->nnz == 0) resize_entries(*A, 0);
  return A;
}

// Adds the entries of row i of A whose columns lie in first ≤ j < end, `shift` columns further right.
template <class T>
void add_row(SmatBuilder<T>& builder, const SmatView<T>& A, Index i, Index shift, Offset first, Offset end) {
  for (Index k = A.begin(i); k < A.end(i); ++k) {
    // The column is tested before it is shifted, so `first` and `end` count columns of A. Entries
    // outside the range are dropped.
    if (const Index j = A.column(k); j >= first && j < end) builder.add(j + shift, A.value(k));
  }
}

template <class T>
void add_row(SmatBuilder<T>& builder, const SmatView<T>& A, Index i, Index shift = 0) {
  add_row(builder, A, i, shift, 0, A.columns);
}

// The matrix whose row i is written by fill_row(builder, view of A, view of B, i).
template <class FillRow>
SmatPtr join(const smat& A, const smat& B, Shape shape, FillRow fill_row) {
  TESSOLV_REQUIRE(source, A.is_complex == B.is_complex);
  return with_scalar(A.is_complex, [&]<class T>(T) {
    // An upper bound, since the callbacks copy an entry at most once. The sum is formed in Offset
    // because two counts together may exceed an Index.
    SmatBuilder<T> builder(shape, Offset{A.nnz} + B.nnz);
    // The loop header closes the row, so a callback may return early or add nothing and the row
    // count still comes out right.
    for (Index i = 0; i < shape.rows; ++i, builder.end_row()) fill_row(builder, view<T>(A), view<T>(B), i);
    return builder.finish_quietly();
  });
}

SmatPtr with_block_at(const smat& A, const smat& B, Index row, Index column) {
  // B replaces the whole rectangle it covers, so entries of A under it vanish even where B stores
  // none. With a 2×2 B at (1, 1) in a 4×4 A, row 1 takes column 0 from A, columns 1 and 2 from B,
  // and column 3 from A.
  return warn_if_empty(join(A, B, {A.m, A.n}, [&](auto& builder, auto a, auto b, Index i) {
    if (i < row || i - row >= B.m) return add_row(builder, a, i);
    add_row(builder, a, i, 0, 0, column);
    // Cuts off what would stick out on the right: with A.n = 5 and column = 3, columns 0 and 1 of
    // B are kept. Rows of B below the last row of A are not reached by the loop in join.
    add_row(builder, b, i - row, column, 0, A.n - column);
    add_row(builder, a, i, 0, Offset{column} + B.n, A.n);
  }));
}

template <class T>
std::vector<SmatPtr> split_into_blocks(SmatView<T> A, std::span<const Index> sizes) {
  const std::size_t count = sizes.size();
  std::vector<Index> first(count), block_of_index;
  std::exclusive_scan(sizes.begin(), sizes.end(), first.begin(), 0);
  // resize fills just the new places, so sizes 2, 0, 3 give first = 0 2 2 and block_of_index = 0 0
  // 2 2 2. An empty block adds nothing.
  for (std::size_t block = 0; block < count; ++block) block_of_index.resize(first[block] + sizes[block], block);

  std::vector<std::optional<SmatBuilder<T>>> builders(count * count);
  for_each_entry(A, [&](Index i, Index j, Index k) {
    const Index I = block_of_index[i], J = block_of_index[j];
    auto& builder = builders[I * count + J];
    // A builder is made at the first entry of its block. The loop after it closes the rows of the
    // block that were passed without an entry, which works only if entries arrive by ascending
    // row.
    if (!builder) builder.emplace(Shape{.rows = sizes[I], .columns = sizes[J], .valued = A.a != nullptr}, sizes[I]);
    while (builder->rows() < i - first[I]) builder->end_row();
    builder->add(j - first[J], A.value(k));
  });

  std::vector<SmatPtr> blocks;
  blocks.reserve(builders.size());
  // The blocks come out row by row, block (I, J) at I·count + J. One without entries is null, not
  // an empty matrix.
  for (auto& builder : builders) blocks.push_back(builder ? builder->finish() : nullptr);
  return blocks;
}

// The body of a C entry that cuts a matrix in two.
template <class Cut>
void hand_over_halves(smat** first, smat** second, Cut cut) {
  // The fallback is a pair of null owners, so after a failure both outputs are null.
  auto halves = or_on_failure(std::pair<SmatPtr, SmatPtr>(), cut);
  *first = halves.first.release();
  *second = halves.second.release();
}

}  // namespace

SmatPtr block_of(const smat& A, Index first_row, Index rows, Index first_column, Index columns) {
  // Once first_row is known to be non-negative, the subtraction cannot overflow, as first_row +
  // rows could.
  TESSOLV_REQUIRE(source, first_row >= 0 && rows >= 0 && rows <= A.m - first_row);
  TESSOLV_REQUIRE(source, first_column >= 0 && columns >= 0 && columns <= A.n - first_column);
  Shape shape = shape_of(A);
  // A block of a symmetric matrix is itself symmetric when it covers the same rows and columns,
  // such as 2 to 4 by 2 to 4. Any other block must be marked general.
  shape.symmetric &= first_row == first_column && rows == columns;
  return rearranged(A, submatrix(pattern(A), first_row, rows, first_column, columns, sources_for(shape)), shape);
}

FineCoarseBlocks split_fine_coarse(const smat& A, Index fine, bool with_lower_blocks) {
  TESSOLV_REQUIRE(source, A.m == A.n);
  // `fine` needs no check of its own: a negative one, or one above A.m, fails the first
  // requirement in block_of.
  const Index coarse = A.m - fine;
  FineCoarseBlocks blocks;
  blocks.a11 = warn_if_empty(block_of(A, 0, fine, 0, fine));
  blocks.a12 = warn_if_empty(block_of(A, 0, fine, fine, coarse));
  // With no rows, `fine` and `coarse` are both 0, the row and column ranges coincide, and block_of
  // leaves the flag set.
  blocks.a12->sym = 0;  // also when A has no rows
  if (!with_lower_blocks) return blocks;
  blocks.a21 = warn_if_empty(block_of(A, fine, coarse, 0, fine));
  blocks.a21->sym = 0;
  blocks.a22 = warn_if_empty(block_of(A, fine, coarse, fine, coarse));
  return blocks;
}

std::vector<SmatPtr> split_blocks(const smat& A, std::span<const Index> sizes) {
  // Non-negative sizes that add up to A.m put each index into exactly one block, on which the
  // lookups in split_into_blocks rely.
  TESSOLV_REQUIRE(source, std::ranges::all_of(sizes, [](Index size) { return size >= 0; }));
  TESSOLV_REQUIRE(source, A.m == A.n && std::accumulate(sizes.begin(), sizes.end(), Offset{0}) == A.m);
  return with_scalar(A.is_complex, [&]<class T>(T) { return split_into_blocks(view<T>(A), sizes); });
}

SmatPtr stacked(const smat& top, const smat& bottom) {
  TESSOLV_REQUIRE(source, top.n == bottom.n);
  Shape shape = shape_of(top);
  shape.rows = checked_count(Offset{top.m} + bottom.m);
  return join(top, bottom, shape, [](auto& builder, auto a, auto b, Index i) {
    i < a.rows ? add_row(builder, a, i) : add_row(builder, b, i - a.rows);
  });
}

SmatPtr side_by_side(const smat& left, const smat& right) {
  TESSOLV_REQUIRE(source, left.m == right.m);
  Shape shape = shape_of(left);
  shape.columns = checked_count(Offset{left.n} + right.n);
  return join(left, right, shape, [](auto& builder, auto a, auto b, Index i) {
    add_row(builder, a, i);
    // Column 0 of the right matrix lands just after the last column of the left: at 3 if that has
    // three columns.
    add_row(builder, b, i, a.columns);
  });
}

}  // namespace tessolv::itex

using namespace tessolv;
using namespace tessolv::itex;

void smat_fc_split(const smat* A, int nf, smat** A11, smat** A12, smat** A21, smat** A22) {
  // The lower blocks are made only if both pointers are given. With just one of them, that output
  // is not written.
  const bool lower = A21 && A22;
  FineCoarseBlocks blocks = or_on_failure(FineCoarseBlocks{}, [&] { return split_fine_coarse(*A, nf, lower); });
  *A11 = blocks.a11.release();
  *A12 = blocks.a12.release();
  if (!lower) return;
  *A21 = blocks.a21.release();
  *A22 = blocks.a22.release();
}

void smat_horiz_split(const smat* mat, int k, smat** left, smat** right) {
  TESSOLV_REQUIRE(source, mat->sym == 0);
  hand_over_halves(left, right, [&] {
    // A cut at k = 0 or k = mat->n is allowed and makes one side empty.
    return std::pair{warn_if_empty(block_of(*mat, 0, mat->m, 0, k)),
                     warn_if_empty(block_of(*mat, 0, mat->m, k, mat->n - k))};
  });
}

void smat_vert_split(const smat* mat, int k, smat** top, smat** bottom) {
  require(source, "! mat->sym", !mat->sym);
  hand_over_halves(top, bottom, [&] {
    return std::pair{block_of(*mat, 0, k, 0, mat->n), block_of(*mat, k, mat->m - k, 0, mat->n)};
  });
}

void smat_split(const smat* A, int nb, const int* sizes, smat** blocks) {
  TESSOLV_REQUIRE(source, nb >= 0);
  // `blocks` needs room for nb² pointers. For nb = 2 they are (0,0), (0,1), (1,0), (1,1), and the
  // caller must expect null for a block without entries.
  for (SmatPtr& block : or_abort([&] { return split_blocks(*A, std::span(sizes, nb)); })) *blocks++ = block.release();
}

void smat_append_row(smat* A11, const smat* A21) {
  TESSOLV_REQUIRE(source, A11->n == A21->n);
  // The joined matrix is finished before it takes the place of A11.
  or_abort([&] { replace(*A11, stacked(*A11, *A21)); });
}

void smat_append_col(smat* A11, const smat* A12) {
  TESSOLV_REQUIRE(source, A11->m == A12->m);
  or_abort([&] { replace(*A11, side_by_side(*A11, *A12)); });
}

smat* smat_insert_at(const smat* A, const smat* B, int r, int c) {
  // There is no upper limit: with r or c past the end of A, no entry of B fits and the result has
  // the entries of A.
  TESSOLV_REQUIRE(source, r >= 0 && c >= 0);
  return hand_over([&] { return with_block_at(*A, *B, r, c); });
}
