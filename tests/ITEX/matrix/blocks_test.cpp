/*
 * Takes sparse matrices into two block formats and back, and holds the results against the sparse
 * originals. Comparisons go through dense copies, so the zeros that pad a block and the order of
 * storage do not matter to them. Products run through the operator interface of both formats with
 * the same vectors. Small matrices written out in place pin block order, scaling, messages and
 * printed text.
 */
#include <gmock/gmock.h>

#include "ITEX/corelib/matrix/bmat.hpp"
#include "ITEX/corelib/matrix/smat_product.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

TEST(Sbmat, CutAndReassembledGivesTheMatrixBack) {
  const SmatPtr A = to_smat(random_matrix(11, random_graph(10, 3, 1)));
  for (const int blocks : {1, 3, 12}) {
    const SbmatPtr S(sbmat_new_blockdim(A.get(), blocks));
    // The last block takes the remainder: 3 + 1 = 4 rows for three blocks. With 12 blocks the
    // quotient is 0, so the last one holds all 10 rows and the others are empty.
    EXPECT_EQ(S->block_sizes[blocks - 1], 10 / blocks + 10 % blocks);
    EXPECT_EQ(to_dense(*SmatPtr(sbmat_to_smat(S.get()))), to_dense(*A));
  }
  // Two blocks of order 1 each, so a norm is the magnitude of one entry and -2 prints as 2.
  const SbmatPtr S(sbmat_new_blockdim(sparse({{1, -2}, {0, 3}}).get(), 2));
  EXPECT_EQ(output_of([&] { sbmat_print_block_norms(S.get()); }),
            " 1.000000e+00  2.000000e+00 \n 0.000000e+00  3.000000e+00 \n");
}

TEST(Bmat, ConversionsAndProductsAgreeWithTheSparseMatrix) {
  const SmatPtr general = to_smat(random_matrix(11, random_graph(30, 3, 1)));
  const SmatPtr symmetric = to_smat(random_matrix(-2, random_graph(45, 3, 2))), wide = block_of(*general, 0, 15, 0, 30);
  keep_if(*symmetric, [](Index i, Index j, Index) { return i >= 30 || (i < 15 && j >= 15); });  // gaps and empty rows
  for (const smat* A : {general.get(), symmetric.get(), wide.get()}) {
    // Each size divides 45, 30 and 15, the dimensions in use.
    for (const int size : {1, 3, 5}) {
      const BmatPtr B(bmat_new_from_smat(A, size));
      EXPECT_TRUE(bmat_check_ja(B.get()) && bmat_check_structural_symmetry(B.get()) && bmat_equal_smat(B.get(), A));
      EXPECT_EQ(to_dense(*SmatPtr(bmat_to_smat(B.get(), 0))), to_dense(*A));
      // The tiny threshold drops the zeros that pad the blocks, which brings the count back to
      // that of A.
      EXPECT_EQ(SmatPtr(bmat_to_smat(B.get(), 1e-300))->nnz, A->nnz);

      for (const auto product : {&linop::gemv, &linop::gemv_trans}) {
        const bool plain = product == &linop::gemv;
        const VecPtr x = to_vec(random_values(plain ? A->n : A->m, false, 1));
        // Both products need the same starting y, since the factor -3 carries its old contents
        // into the result.
        const VecPtr y = to_vec(random_values(plain ? A->m : A->n, false, 2)), expected = copy_of(*y);
        (B->linop.*product)(2, B->linop.data, x.get(), -3, y.get());
        (A->linop.*product)(2, A, x.get(), -3, expected.get());
        EXPECT_LT(distance(to_values(*y), to_values(*expected)), 1e-13);
      }
    }
  }
}

TEST(Bmat, ScalingComparisonAndTheFullPattern) {
  const SmatPtr A = sparse({{4, 2, 0, 8}, {2, 16, 0, 0}, {0, 0, 1, 0}, {8, 0, 0, 64}}, SMAT_SYMMETRIC);
  const BmatPtr B(bmat_new_from_smat(A.get(), 2)), unscaled(bmat_new_from_smat(A.get(), 2));
  EXPECT_TRUE(bmat_equal(B.get(), unscaled.get()));
  // The scaling is one over the root of the diagonal: 0.5, 0.25, 1 and 0.125. Entry (0, 3) thus
  // becomes 8 · 0.5 · 0.125 = 0.5.
  const VecPtr d(bmat_get_diag_scaling(B.get()));
  bmat_scale(B.get(), d.get(), d.get());
  EXPECT_EQ(to_dense(*itex::to_smat(*B, 0)), (Dense{{1, 0.25, 0, 0.5}, {0.25, 1, 0, 0}, {0, 0, 1, 0}, {0.5, 0, 0, 1}}));
  EXPECT_FALSE(bmat_equal(B.get(), unscaled.get()) || bmat_equal_smat(B.get(), A.get()));
  EXPECT_EQ(bmat_get_ij_block(B.get(), 1, 0), B->a + 4);

  // Three stored blocks, two of them diagonal, make 2 · 3 - 2 = 4 in the full pattern. Stored
  // block 1 appears twice in the map, once for its mirror image.
  std::vector<int> map(4);
  const BmatPtr full(bmat_copy_full_structure(B.get(), 0, map.data()));
  EXPECT_EQ(to_dense(*Wrapper<smat>(bmat_fake_smat(full.get()))), (Dense{{1, 1}, {1, 1}}));
  EXPECT_THAT(map, testing::ElementsAre(0, 1, 1, 2));
  // Without diagonal blocks every block is mirrored: 2 nzb in all, where 2 nzb - m would be none.
  const BmatPtr crosswise(
      bmat_new_from_smat(sparse({{0, 0, 1, 2}, {0, 0, 3, 4}, {1, 3, 0, 0}, {2, 4, 0, 0}}, SMAT_SYMMETRIC).get(), 2));
  std::vector<int> exact(2 * crosswise->nzb);
  EXPECT_EQ(BmatPtr(bmat_copy_full_structure(crosswise.get(), 0, exact.data()))->nzb, 2);
  EXPECT_THAT(exact, testing::ElementsAre(0, 0));
  EXPECT_DEATH(bmat_get_diag_scaling(to_bmat(*sparse({{0, 1}, {1, 0}}), 1).get()), "Matrix has no diagonal block.");
}

TEST(Bmat, ChecksAndPrintsCoverEveryRowOfAWideMatrix) {
  int ia[] = {0, 2}, ja[] = {2, 3};
  double a[] = {1, 2};
  const Wrapper<bmat> B(bmat_new_from(1, 3, 1, ia, ja, a, 0));
  EXPECT_EQ(output_of([&] { bmat_print(B.get()); }),
            "\nB->n: 3\na:  1.000000e+00 2.000000e+00 \nia: 0 2 \nja: 2 3 \n    1.00     2.00 +++\n---\n");
  EXPECT_THAT(output_of([&] { bmat_print_raw(B.get()); }), HasSubstr("non-symmetric };\n*B->ia = { 0, 2 }\n"));
  EXPECT_THAT(log_of([&] { EXPECT_FALSE(bmat_check_ja(B.get())); }), HasSubstr("ja[1] out of bounds: 3 (>= 3)"));
  // B reads the test's own arrays, so this write reaches it: both columns are now in range, but
  // they descend.
  ja[1] = 0;
  EXPECT_THAT(log_of([&] { EXPECT_FALSE(bmat_check_ja(B.get())); }), HasSubstr("ja[0] >= ja[1] in row 0"));
  EXPECT_TRUE(bmat_check_ia(B.get()));
  // nzb is lowered together with ia[1] so that the two still agree; the empty row is what gets
  // reported.
  ia[1] = B->nzb = 0;
  EXPECT_THAT(log_of([&] { EXPECT_FALSE(bmat_check_ia(B.get())); }), HasSubstr("Matrix has 1 non-increasing rows."));
}

}  // namespace
}  // namespace tessolv::test
