// DIAG, SOR, LU, the placeholders, and the three classes for saddle points.
#include <gmock/gmock.h>

#include "ITEX/precon/problems.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;
using testing::Not;
using Simple = Quiet;
using SaddlePoint = Quiet;

// The first component is divided by its diagonal: 4 / 2 = 2, 4i / 2 = 2i and 4 / 2i = -2i. The
// second has a zero diagonal and comes back as it was. The last argument asks for a complex
// vector, which a real matrix must serve too.
TEST_F(Simple, DiagLeavesComponentsWithoutADiagonalAlone) {
  const Complex i(0, 1);
  const SmatPtr real = sparse({{2, 1}, {1, 0}}), complex = sparse({{2.0 * i, 1}, {1, 0}}, SMAT_COMPLEX_GENERAL);
  EXPECT_EQ(applied(*ready(precon_diag_create(), *real), {4, 3}), (Values{2, 3}));
  EXPECT_EQ(applied(*ready(precon_diag_create(), *real), {4.0 * i, 3}, true), (Values{2.0 * i, 3}));
  EXPECT_EQ(applied(*ready(precon_diag_create(), *complex), {4, i}, true), (Values{-2.0 * i, i}));
}

TEST_F(Simple, SorRelaxesForwardThenBackwardFromX) {
  const SmatPtr A = sparse({{2, 1}, {1, 4}}, SMAT_SYMMETRIC);
  const VecPtr x = to_vec({1, 1}), b = to_vec({5, 8});
  // No sweeps: x comes back as it went in, and b is not used.
  precon_solve(x.get(), ready(precon_sor_create_param(0.5, 0), *A).get(), b.get());
  EXPECT_EQ(to_values(*x), (Values{1, 1}));
  precon_solve(x.get(), ready(precon_sor_create_param(0.5, 1), *A).get(), b.get());
  // Forward, x₀ = 0.5·1 + 0.5·(5 - 1)/2 = 1.5 and x₁ = 0.5·1 + 0.5·(8 - 1.5)/4 = 1.3125. Backward,
  // x₁ = 0.5·1.3125 + 0.5·1.625 = 1.46875, and then x₀ = 0.75 + 0.5·(5 - 1.46875)/2. All of these
  // are exact in binary, so equality can be asked for.
  EXPECT_EQ(to_values(*x), (Values{1.6328125, 1.46875}));  // by way of (1.5, 1.3125)
}

TEST_F(Simple, LuIsExact) {
  // Symmetric and general matrices, each real and complex.
  for (const int type : {-2, 6, 11, 13}) {
    const SmatPtr A = to_smat(random_matrix(type, grid(5, 4)));
    EXPECT_LT(defect(*ready(precon_lu_create(), *A), *A, random_values(A->m, A->is_complex)), 1e-12) << type;
  }
}

TEST_F(Simple, PlaceholdersSaySoAndGiveZero) {
  // Adopted without a set-up, which these classes refuse, so the application has to cope with an
  // object that was not set up.
  const PreconPtr sainv = adopt(precon_sainv_create()), bainv = adopt(precon_bainv_create());
  EXPECT_THAT(log_of([&] { EXPECT_EQ(applied(*sainv, {1, 2}), Values(2)); }), HasSubstr("SAINV is not available!"));
  EXPECT_EQ(output_of([&] { applied(*bainv, {1, 2}); }), "n: 2, nbl: 0, mformat: 0, prtyp: 290, pformat: 0 \n");
}

TEST_F(SaddlePoint, ConstraintPreconditionersSatisfyTheConstraints) {
  const Values b = random_values(saddle_order, false);
  for (const int type : {-2, 11}) {
    const SmatPtr A = saddle_point(type);
    // Each class runs once with its own guess of the partition and once with it given: CP_DIRECT
    // takes the number of constraints, 5, and SCHILDERS the number of unknowns, 25.
    for (precon_t* made : {precon_cp_direct_create(), precon_cp_direct_create_param(5), precon_schilders_create(),
                           precon_schilders_create_param(saddle_unknowns)}) {
      const PreconPtr M = ready(made, *A);
      const Values product = times(to_dense(*A), applied(*M, b));
      // Only the constraint rows of A·M⁻¹b must reproduce b. The leading 25 rows may differ,
      // because the preconditioner need not keep H itself.
      for (Index i = saddle_unknowns; i < saddle_order; ++i) EXPECT_LT(abs(product[i] - b[i]), 1e-11) << M->name;
    }
  }
}

TEST_F(SaddlePoint, SchildersInvertsAMatrixOfItsOwnForm) {
  // B1 is unsymmetric, and consists of the last two unknowns in reverse. The leading block is u·I, where u = 2 is the
  // unit size of A.
  const Dense rows{{2, 0, 0, 1, 1}, {0, 0, 0, 2, 7}, {0, 0, 0, 5, 3}, {1, 2, 5, 0, 0}, {1, 7, 3, 0, 0}};
  // B1 is {5, 2}, {3, 7} with determinant 29, so it can be inverted, and a mix-up of B1 and its
  // transpose would spoil the result.
  const SmatPtr A = sparse(rows, SMAT_SYMMETRIC);
  EXPECT_LT(defect(*ready(precon_schilders_create_param(3), *A), *A, random_values(5, false)), 1e-13);
}

TEST_F(SaddlePoint, WhatCannotBeFactorizedIsRefusedWithAnErrorLine) {
  const auto refusal = [](precon_t* made, const Dense& rows) {
    const SmatPtr A = to_smat(Matrix::dense(-2, rows));
    return log_of([&] { EXPECT_EQ(precon_setup(adopt(made).get(), A.get()), 0); });
  };
  const Dense one_constraint{{2, 0, 1}, {0, 2, 1}, {1, 1, 0}};  // which the guess overlooks
  EXPECT_THAT(refusal(precon_cp_direct_create(), one_constraint), HasSubstr("TESSOLV error"));
  // A given count of 4 is checked against the order, which is 3 here.
  EXPECT_THAT(refusal(precon_cp_direct_create_param(4), one_constraint), HasSubstr("exceeds the order"));
  EXPECT_THAT(refusal(precon_schilders_create(), one_constraint), HasSubstr("needs both"));
  // The two constraint rows are equal, so no choice of two unknowns gives an invertible block.
  const Dense dependent{{2, 0, 1, 1}, {0, 2, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  EXPECT_THAT(refusal(precon_schilders_create(), dependent), HasSubstr("not independent"));
}

TEST_F(SaddlePoint, AugblockSolvesWithTheAugmentedBlock) {
  const SmatPtr A = saddle_point();
  const PreconPtr M = ready(precon_augblock_create(), *A);
  const Dense a = to_dense(*A);
  constexpr double gamma = 2;  // W = γ·I at the unit size of A
  Dense expected(saddle_order, Values(saddle_order));
  for (Index i = 0; i < saddle_unknowns; ++i) {
    for (Index j = 0; j < saddle_unknowns; ++j) {
      expected[i][j] = a[i][j];
      // Adds B·W⁻¹·Bᵀ. A constraint with coefficients 1, 2 and 3 contributes 1·2/2 = 1 between its
      // first two unknowns and 3·3/2 = 4.5 on the diagonal of the last.
      for (Index k = saddle_unknowns; k < saddle_order; ++k) expected[i][j] += a[i][k] * a[j][k] / gamma;
    }
  }
  for (Index k = saddle_unknowns; k < saddle_order; ++k) expected[k][k] = gamma;
  Values b = random_values(saddle_order, false);
  // The tolerance is wide because the leading block is solved by an inner solve that is not exact.
  EXPECT_LT(distance(times(expected, applied(*M, b)), b), 1e-5);
  std::fill_n(b.begin(), saddle_unknowns, 0);
  // With nothing in the leading part only W is left to solve with, so the constraint part is
  // halved exactly and the rest stays zero.
  EXPECT_EQ(applied(*M, b), power_of_two_times(-1, b));
}

TEST_F(SaddlePoint, AugblockTakesAMatrixThatIsAllHessianOrAllConstraints) {
  const SmatPtr hessian = sparse(laplacian(3, 3), SMAT_SYMMETRIC), zero = to_smat(Matrix::dense(-2, {{0, 0}, {0, 0}}));
  EXPECT_LT(defect(*ready(precon_augblock_create(), *hessian), *hessian, random_values(9, false)), 1e-5);
  // Without a Hessian only W remains. The unit size of a zero matrix counts as 1, so b comes back
  // unchanged.
  EXPECT_EQ(applied(*ready(precon_augblock_create(), *zero), {1, 2}), (Values{1, 2}));
}

// Its inner solve works at unit size. The augmented block of a saddle point is not homogeneous in A, so only b is
// scaled there.
TEST_F(SaddlePoint, APowerOfTwoChangesNoDigitOfAugblock) {
  const SmatPtr hessian = sparse(laplacian(8, 8), SMAT_SYMMETRIC), saddle = saddle_point();
  struct Case {
    smat* A;
    // Exponents of two. The answer must scale by 2 to the power of_b - of_A: -60 for b and 60 for
    // A give 2⁻¹²⁰ times x.
    int of_A, of_b;
  };
  for (const Case& c : {Case{hessian.get(), -60, 0}, Case{hessian.get(), 60, -60}, Case{hessian.get(), -700, 0},
                        Case{hessian.get(), 0, 600}, Case{hessian.get(), 0, -600}, Case{saddle.get(), 0, 600},
                        Case{saddle.get(), 0, -600}}) {
    const Values b = random_values(c.A->m, false);
    const Values x = applied(*ready(precon_augblock_create(), *c.A), b);
    const SmatPtr A = power_of_two_times(c.of_A, *c.A);
    EXPECT_TRUE(applied(*ready(precon_augblock_create(), *A), power_of_two_times(c.of_b, b)) ==
                power_of_two_times(c.of_b - c.of_A, x))
        << c.A->m << " at 2^" << c.of_A << " and 2^" << c.of_b;
  }
  const SmatPtr small = power_of_two_times(-60, *saddle);
  // Entries near 2⁻⁶⁰ are small only in absolute terms, so the set-up must not report them as
  // zero.
  EXPECT_THAT(log_of([&] { set_up(*adopt(precon_augblock_create()), *small); }), Not(HasSubstr("is ZERO")));
}

}  // namespace
}  // namespace tessolv::test
