/*
 * Covers routines that drop, condense, invert or measure entries of a sparse matrix. Most take
 * small matrices whose results can be worked out by hand, often with values exactly on a
 * threshold, so that a change between strict and loose comparison shows. Random matrices serve
 * where a property is tested instead, such as a product that must survive sparsification. Several
 * routines change the matrix in place, so those tests build a fresh one for each call.
 */
#include <gmock/gmock.h>

#include "ITEX/corelib/matrix/smat_algebra.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/support.hpp"
#include "sparse/bitvec.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

TEST(Sparsify, CompensationKeepsTheProductWithTheTarget) {
  for (const int type : {-2, 6}) {
    const Matrix a = random_matrix(type, random_graph(60, 6, 1));
    const Values t = random_values(a.n, a.complex());
    const auto sparsified = [&](double tol) {
      const SmatPtr A = to_smat(a);
      smat_sparsify_compens_sym(A.get(), tol, to_vec(t, a.complex()).get());
      // Whatever is dropped must be made up for on the diagonal, so that A·t stays that of the
      // original a.
      EXPECT_LT(distance(times(to_dense(*A), t), a.times(t)), 1e-13);
      return A->nnz;
    };
    EXPECT_EQ(sparsified(0), std::ssize(a.ja));
    EXPECT_THAT(sparsified(0.01), testing::AllOf(testing::Gt(a.n), testing::Lt(std::ssize(a.ja))));
    // With a huge tolerance the diagonal alone is left, one entry per row.
    EXPECT_EQ(sparsified(1e9), a.n);
  }
}

TEST(Sparsify, ThresholdsUseTheDiagonalOnEntryAndSquareOnlyRealValues) {
  const Dense rows{{1, 0.25, 0}, {0.25, 1, 0.5}, {0, 0.5, 1}};
  const SmatPtr real = sparse(rows, SMAT_SYMMETRIC), complex = sparse(rows, SMAT_COMPLEX_SYMMETRIC);
  // Real values are squared: 0.25² = 0.0625 is below 0.25 and goes, 0.5² = 0.25 is not and stays.
  // Dropping the first raises the diagonal to 1.25; a bound that followed it would drop the second
  // as well. Complex values are taken unsquared, so 0.25 itself just stays.
  smat_sparsify_compens_sym(real.get(), 0.25, to_vec({1, 1, 1}).get());
  smat_sparsify_compens_sym(complex.get(), 0.25, to_vec({1, 1, 1}, true).get());
  EXPECT_EQ(to_dense(*real), (Dense{{1.25, 0, 0}, {0, 1.25, 0.5}, {0, 0.5, 1}}));
  EXPECT_EQ(to_dense(*complex), rows);

  for (const int type : {SMAT_GENERAL, SMAT_SYMMETRIC}) {
    for (const int compensate : {0, 1}) {
      const SmatPtr A = sparse({{4, 1, 0}, {1, 4, 1}, {0, 1, 0}}, type);  // a missing diagonal counts as 0
      smat_sparsify_thresh_diag(A.get(), 1, compensate);
      // Entry (1, 2) survives because the diagonal at index 2 is 0, although row 1 has a 4. Each
      // dropped 1 is added to the diagonal of its row when compensating, which gives 5.
      EXPECT_EQ(to_dense(*A), (Dense{{4.0 + compensate, 0, 0}, {0, 4.0 + compensate, 1}, {0, 1, 0}}));
    }
  }
}

TEST(Filter, KeepsTheDiagonalAndWhatIsAsked) {
  const SmatPtr A = sparse({{0.1, {3, 4}}, {{0, 6}, 1}}, SMAT_COMPLEX_GENERAL);
  // |3 + 4i| is exactly 5 and goes, so an entry must exceed the threshold. The diagonal entries
  // 0.1 and 1 stay whatever their size.
  EXPECT_THAT(log_of([&] { smat_filter(A.get(), 5); }), HasSubstr("has 3 from 4 non-zero values left ( 75.0%)."));
  EXPECT_EQ(to_dense(*A), (Dense{{0.1, 0}, {{0, 6}, 1}}));

  const SmatPtr B(smat_diagonalize_11(sparse({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}).get(), 1));
  // The leading 2 × 2 block is reduced to its diagonal; the last row and column are untouched.
  EXPECT_EQ(to_dense(*B), (Dense{{1, 0, 3}, {0, 5, 6}, {7, 8, 9}}));
}

TEST(Magnitudes, LeaveOutStoredZeros) {
  const SmatPtr A = to_smat(Matrix::dense(6, {{0, {3, -4}}, {{3, -4}, -2}}));
  const SmatPtr sizes(smat_copy_abs(A.get())), logs(smat_copy_log_to_full(A.get()));
  EXPECT_EQ(std::tie(sizes->nnz, sizes->sym, sizes->is_complex), std::tuple(2, 1, 0));
  EXPECT_EQ(to_dense(*sizes), (Dense{{0, 5}, {5, 2}}));
  // The full pattern holds both images of the entry off the diagonal and the -2. The stored zero
  // is left out, as its logarithm is not finite.
  EXPECT_EQ(std::tie(logs->nnz, logs->sym), std::tuple(3, 0));
  EXPECT_EQ(to_dense(*logs), (Dense{{0, std::log(5.0)}, {std::log(5.0), std::log(2.0)}}));
}

TEST(Condense, TakesTheLastValueOfLargestMagnitudeInAnyShape) {
  // In the first block 2 and -2 tie and the later one wins. The middle block is empty and gets no
  // entry, as the check of ja shows.
  const SmatPtr K(smat_block_condense_max(sparse({{0, 0, 0, 0, -3, 1}, {2, -2, 0, 0, 2, 0}}).get(), 2));
  EXPECT_EQ(to_dense(*K), (Dense{{-2, 0, -3}}));
  EXPECT_THAT(std::vector(K->ja, K->ja + K->nnz), testing::ElementsAre(0, 2));
  EXPECT_EQ(to_dense(*SmatPtr(smat_block_condense_max(sparse({{0, 7}, {0, 0}}).get(), 2))), (Dense{{7}}));
}

TEST(BlockDiagonal, InversesAndRootsOfBlocksOfAnyOrder) {
  const Index n = 24;  // blocks of 1, 20 and 3
  const auto block = [](Index i) { return (i > 0) + (i > 20); };
  Dense rows(n, Values(n));
  for (Index i = 0; i < n; ++i) {
    // Each block is a part of a Hilbert matrix plus the identity, so it is positive definite and
    // has a real inverse root.
    for (Index j = 0; j < n; ++j) rows[i][j] = block(i) == block(j) ? 1.0 / (1 + i + j) + (i == j) : 0;
  }
  const SmatPtr A = sparse(rows, SMAT_SYMMETRIC);
  const Dense inverse = to_dense(*SmatPtr(smat_inv_sym_block_diag(A.get())));
  const Dense root = to_dense(*SmatPtr(smat_invroot_sym_block_diag(A.get())));
  const Values x = random_values(n, false);
  EXPECT_LT(distance(times(inverse, times(rows, x)), x), 1e-13);
  EXPECT_LT(distance(times(root, times(root, x)), times(inverse, x)), 1e-12);

  const SmatPtr fives(smat_get_sym_block_diag(A.get()));
  // Cut into fives, the rows 0 to 4 hold the single entry and a triangle of order 4, and the last
  // four rows a single entry and a triangle of order 3.
  EXPECT_EQ(fives->nnz, (1 + 10) + 3 * 15 + (1 + 6));

  const SmatPtr singular = sparse({{2, 0, 0}, {0, 1, 1}, {0, 1, 1}}, SMAT_SYMMETRIC);
  EXPECT_THAT(log_of([&] { EXPECT_EQ(smat_inv_sym_block_diag(singular.get()), nullptr); }), HasSubstr("row 1"));
  const SmatPtr tridiagonal = to_smat(stencil(2, grid(3), 2));
  EXPECT_DEATH(smat_inv_sym_block_diag(tridiagonal.get()), "block_is_dense");
}

TEST(Inspection, ScalingsCountsAndTheResidual) {
  const SmatPtr A = sparse({{4, -4, 0}, {1, 0.25, -16}, {0, 0, 16}});
  EXPECT_EQ(to_values(*VecPtr(smat_get_diag_scaling(A.get()))), (Values{0.5, 2, 0.25}));
  // Scales by the largest magnitude in a row, not by the row sum: row 0 gives 1/√4, not 1/√8.
  EXPECT_EQ(to_values(*VecPtr(smat_get_inf_norm_scaling(A.get()))), (Values{0.5, 0.25, 0.25}));
  // Row 0 has 4 against 4, so equality counts as dominant.
  EXPECT_EQ(smat_get_num_diag_dominant_rows(A.get()), 2);
  // Column 2 is empty and lies beyond the last row, yet it counts: 0 against 0.
  EXPECT_EQ(smat_get_num_diag_dominant_cols(sparse({{1, 0, 0}, {2, 1, 0}}).get()), 2);
  EXPECT_EQ(smat_maxval(A.get()), 16);
  EXPECT_EQ(Owned<bitvec>(smat_get_precious_rows(A.get(), 2, 4))->words[0], 0b011u);
  EXPECT_EQ(Owned<bitvec>(smat_get_precious_rows(A.get(), 1, 4))->words[0], 0b001u);
  // With null as the target a new vector is returned. Row 1 gives 2 - (1 - 16) = 17.
  const VecPtr r(smat_calc_residual(nullptr, A.get(), to_vec({1, 0, 1}).get(), to_vec({1, 2, 3}).get()));
  EXPECT_EQ(to_values(*r), (Values{-3, 17, -13}));
}

}  // namespace
}  // namespace tessolv::test
