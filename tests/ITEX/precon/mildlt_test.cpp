/*
 * Multilevel factorizations are set up on small matrices and judged by how well they undo the
 * matrix on a vector, by their depth and by the counts left in iparam. Each test names only the
 * settings it changes; mildlt() passes them on in the order of the long parameter list, and some
 * tests then overwrite iparam entries ahead of the set-up. The depth is checked along with the
 * accuracy, since a factorization that stopped at one level would leave the coarse levels
 * untested.
 */
#include <gmock/gmock.h>

#include "ITEX/precon/applied.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;

// The settings of the iterative path, but without dropping and with levels down to a few rows.
struct Settings {
  double kappa = 3, drop_tol = 0, sparsify = 0, fill_ratio = 0;
  int preorder = 3, max_levels = 10, min_level_size = 4, compens_mode = 0;
  // Not owned: the test that sets it must keep the vector alive as long as the preconditioner.
  vec* target = nullptr;
};

PreconPtr mildlt(const Settings& s) {
  return adopt(precon_mildlt_create_param(ITEX_DROP_INVERSE, s.kappa, s.preorder, s.max_levels, s.min_level_size,
                                          s.fill_ratio, ITEX_FILL_MAX_AVERAGE, s.compens_mode, s.target, 3, s.drop_tol,
                                          s.sparsify, 1e-8, ITEX_SMALL_PIVOT_DELAY, 0.616, ITEX_PIVOT_TRIDIAGONAL, 0));
}

// Derives the depth from the memory figure, which has a fixed part of 1416 and grows by 44 a
// level: 1548 gives 132 / 44 = 3. It means something only after a set-up.
int levels(const PreconPtr& M) { return static_cast<int>(precon_mildlt_get_mem(M.get()) - 1416) / 44; }

TEST(Mildlt, WithoutDroppingItIsExactAndHasTheMatrixsInertia) {
  const Matrix shifted = stencil(-2, grid(30, 30), 3.5);
  const SmatPtr A = to_smat(shifted);
  for (int preorder = 0; preorder <= 4; ++preorder) {
    SCOPED_TRACE(preorder);
    const PreconPtr M = mildlt({.preorder = preorder});
    ASSERT_EQ(set_up_quietly(*M, *borrow(shifted)), 1);
    EXPECT_GE(levels(M), 3);
    EXPECT_LT(defect(*M, *A, random_values(900, false)), 1e-9);
    // By Sylvester's law the numbers of positive and negative pivots do not depend on the
    // elimination order, so one pair holds for all five preorders. 868 + 32 = 900 accounts for
    // every row.
    EXPECT_EQ(std::pair(M->iparam[10], M->iparam[11]), std::pair(868, 32));
  }
}

TEST(Mildlt, ComplexMatricesAndSaddlePoints) {
  Dense saddle = to_dense(*to_smat(random_matrix(-2, grid(8, 8))));
  // Every third diagonal entry becomes zero, so those rows offer no 1×1 pivot until others have
  // been eliminated.
  for (int i = 0; i < 64; i += 3) saddle[i][i] = 0;
  for (const SmatPtr& A : {sparse(saddle, SMAT_SYMMETRIC), to_smat(stencil(6, grid(20, 20), {3.5, 0.05}))}) {
    const PreconPtr M = mildlt({.kappa = 2});
    ASSERT_EQ(set_up_quietly(*M, *A), 1);
    EXPECT_GE(levels(M), 2);
    EXPECT_LT(defect(*M, *A, random_values(A->m, A->is_complex)), 1e-9);
  }
}

TEST(Mildlt, ComplexPivotsThatAreZeroButForRoundingAreDelayed) {
  // A 1×1 pivot, and then a pair, of the size that cancellation leaves. Neither kappa nor a pivot threshold stops them.
  const Complex z{0.3, 0.7}, noise = 1e-17 * z;
  for (const Dense& rows : {Dense{{noise, 0, z}, {0, z, 2.0 * z}, {z, 2.0 * z, z}},
                            Dense{{0, noise, z, z}, {noise, 0, z, -z}, {z, z, z, 0}, {z, -z, 0, 3.0 * z}}}) {
    const SmatPtr A = sparse(rows, SMAT_COMPLEX_SYMMETRIC);
    const PreconPtr M = mildlt({.kappa = 0, .preorder = 0, .max_levels = 2, .min_level_size = 0});
    // Replaces the delay option that mildlt() passes, so that the delay of these pivots cannot
    // come from that option.
    M->iparam[1] = ITEX_SMALL_PIVOT_IGNORE;
    ASSERT_EQ(set_up_quietly(*M, *A), 1);
    EXPECT_LT(defect(*M, *A, random_values(A->m, true)), 1e-12) << A->m;
  }
}

TEST(Mildlt, WithDroppingItIsSymmetric) {
  const SmatPtr A = to_smat(stencil(-2, grid(30, 30), 3.9));
  const PreconPtr M = mildlt({.drop_tol = 0.02, .sparsify = 0.02, .fill_ratio = 2});
  ASSERT_EQ(set_up_quietly(*M, *A), 1);
  EXPECT_GE(levels(M), 3);
  const Values u = random_values(900, false, 1), v = random_values(900, false, 2);
  // Proves that entries really were dropped. Without it the symmetry check could pass on an exact
  // factorization.
  EXPECT_GT(defect(*M, *A, u), 1e-3);
  // Compares uᵀM⁻¹v with vᵀM⁻¹u, each a product with a matrix of one row. They agree for all u and
  // v only if M⁻¹ is symmetric.
  EXPECT_LT(distance(times({u}, applied(*M, v)), times({v}, applied(*M, u))), 1e-9);
}

TEST(Mildlt, CompensationSurvivesASecondSetUp) {
  const SmatPtr A = to_smat(stencil(2, grid(20, 20), 4));
  Values t = random_values(400, false);
  // Close to 1 but not constant, so a compensation for the vector of ones would miss it.
  for (Complex& value : t) value = 1.0 + 0.01 * value;
  const VecPtr target = to_vec(t);
  const PreconPtr M = mildlt({.drop_tol = 0.02, .sparsify = 0.01, .compens_mode = 1, .target = target.get()});
  // The second round repeats the set-up on the same object, so a target that the first had scaled
  // or permuted for good would show up here.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(set_up_quietly(*M, *A), 1);
    EXPECT_GE(levels(M), 3);
    EXPECT_LT(defect(*M, *A, t), 1e-10);
    // Only the target is reproduced to rounding; another vector still shows the dropping.
    EXPECT_GT(defect(*M, *A, random_values(400, false, 2)), 1e-3);
  }
  // Compensation without a target vector is refused by the set-up, with 0 as its result.
  EXPECT_EQ(set_up_quietly(*mildlt({.compens_mode = 1}), *A), 0);
}

TEST(Mildlt, MoreLevelsThanThirtyTwo) {
  // A kappa just above 1 delays every row that an earlier one touches, which in a full matrix is all but the first.
  Dense rows(40, Values(40, -1));
  // 41 exceeds the sum of the 39 other magnitudes in a row, so the matrix is diagonally dominant
  // and so are its Schur complements. The pivots therefore stay well away from zero, and the
  // delays come from kappa alone.
  for (int i = 0; i < 40; ++i) rows[i][i] = 41;
  const SmatPtr A = sparse(rows, SMAT_SYMMETRIC);
  const PreconPtr M = mildlt({.kappa = 1.0001, .preorder = 0, .max_levels = 100, .min_level_size = 0});
  ASSERT_EQ(set_up_quietly(*M, *A), 1);
  EXPECT_GT(levels(M), 32);
  EXPECT_LT(defect(*M, *A, random_values(40, false)), 1e-12);
}

TEST(Mildlt, WithoutKappaTheSchurComplementKeepsItsEntries) {
  // The three small pivots are delayed. Without a preorder the bounds hold at the unit size, which the last row makes
  // 1.
  const SmatPtr A =
      sparse({{1e-3, 2e-3, 0, 0}, {2e-3, 1e-3, 2e-3, 0}, {0, 2e-3, 1e-3, 1e-6}, {0, 0, 1e-6, 0x1p70}}, SMAT_SYMMETRIC);
  const PreconPtr M = mildlt({.kappa = 0, .sparsify = 1e-4, .preorder = 0, .max_levels = 2, .min_level_size = 0});
  const std::string log = log_of([&] { precon_setup(M.get(), A.get()); });
  // The five are one triangle of the tridiagonal 3×3 rest: three diagonal entries and two beside
  // them. Eliminating the last row changes it by about 1e-12 / 2⁷⁰, which is lost in rounding.
  EXPECT_THAT(log, HasSubstr("Matrix has 5 from 5 non-zero values left (100.0%)."));
  EXPECT_THAT(log, HasSubstr("  Level 1:       3 ( 75%),  nnz(fact+V):"));
  EXPECT_LT(defect(*M, *A, {1, 2, 3, 4}), 1e-10);
}

TEST(Mildlt, DroppingThatEmptiesAConstraintRowIsSurvived) {
  // Rows 1 and 4 are coupled so weakly that they end as zero rows: of a diagonal coarse matrix, or beside a block.
  for (const double block : {0.0, 2e-3}) {
    const SmatPtr A = sparse({{4, 1e-6, 0, 0, 1e-6},
                              {1e-6, 0, 0, 0, 0},
                              {0, 0, -1e-3, block, 0},
                              {0, 0, block, 1e-3, 0},
                              {1e-6, 0, 0, 0, 0}},
                             SMAT_SYMMETRIC);
    for (const int preorder : {0, 3}) {
      const PreconPtr M = mildlt({.drop_tol = 0.1, .preorder = preorder, .min_level_size = 1});
      M->iparam[0] = ITEX_DROP_DIAG;
      ASSERT_EQ(set_up_quietly(*M, *A), 1) << block << " " << preorder;
      // The rows that ended as zero are counted too, as positive or negative, so the sum is still
      // the order. The answer need not be accurate here, only finite.
      EXPECT_EQ(M->iparam[10] + M->iparam[11], 5);
      EXPECT_GE(M->iparam[12], preorder == 0 ? 2 : 1);
      for (const Complex x : applied(*M, {1, 1, 1, 1, 1})) EXPECT_TRUE(is_finite(x));
    }
  }
}

TEST(Mildlt, TheDefaultsAreOneDirectLevel) {
  const SmatPtr A = to_smat(stencil(-2, grid(5, 5), 3.5));
  const PreconPtr M(precon_new_by_name("MILDLT"));
  ASSERT_EQ(set_up_quietly(*M, *A), 1);
  EXPECT_EQ(levels(M), 1);
  EXPECT_LT(defect(*M, *A, random_values(25, false)), 1e-12);
  // A preorder outside 0 to 4 ends the process with code 1, unlike a missing target, which makes
  // the set-up return 0.
  EXPECT_EXIT(precon_setup(mildlt({.preorder = 5}).get(), A.get()), testing::ExitedWithCode(1),
              "Unknown reordering `5'");
}

}  // namespace
}  // namespace tessolv::test
