/*
 * Checks the column-major dm, the row-major dmat and the LAPACK and BLAS calls beside them on
 * matrices small enough to solve by hand. Two helpers fill a matrix in its own storage order, and
 * a vec laid over a std::vector lets the test read results where the routines wrote them.
 * Factorizations and solvers overwrite their arguments, so a test copies first whatever it needs
 * again. NaN marks places whose old contents must not reach a result.
 */
#include <gmock/gmock.h>

#include <limits>

#include "ITEX/corelib/matrix/dm.hpp"
#include "ITEX/corelib/matrix/dmat.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using Reals = std::vector<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Compares entry by entry with an absolute tolerance, so the lengths must agree too.
auto near(const Reals& expected) { return Pointwise(DoubleNear(1e-13), expected); }
Reals entries(const dmat& A) { return {values(A).begin(), values(A).end()}; }

DmatPtr by_rows(Index m, Index n, const Reals& entries) {
  DmatPtr A = make_dmat(m, n);
  std::ranges::copy(entries, A->a);
  return A;
}

DmPtr by_columns(Index m, Index n, const Reals& entries) {
  DmPtr A = make_dm(m, n);
  std::ranges::copy(entries, A->data);
  return A;
}

TEST(Dm, SolvesWithALeadingBlockAndFactorsAgainAfterAWrite) {
  const DmPtr A = make_dm(3, 3), block = by_columns(2, 2, {1, 3, 2, 4});
  // The storage was made for 3 × 3 and the matrix now uses its leading 2 × 2 part, so columns lie
  // further apart than m.
  A->m = A->n = 2;
  dm_copy(block.get(), A.get());
  Reals x{5, 11}, y{7, 10};
  vec vx = as_vec(x), vy = as_vec(y);
  EXPECT_EQ(dm_solve_vec(A.get(), &vx, 'N'), 0);
  // The transposed system has the same solution: 1 · 1 + 3 · 2 = 7 and 2 · 1 + 4 · 2 = 10.
  EXPECT_EQ(dm_solve_vec(A.get(), &vy, 'T'), 0);
  EXPECT_THAT(x, near({1, 2}));
  EXPECT_THAT(y, near({1, 2}));

  // The write must discard the factors of the earlier solves, or the calls below would still
  // succeed with them.
  dm_set(A.get(), 1);  // singular: it warns once, and fails every time
  EXPECT_EQ(output_of([&] { EXPECT_EQ(dm_solve_vec(A.get(), &vx, 'N') + dm_solve_vec(A.get(), &vx, 'N'), 2); }),
            "WARNING: dgetrf not successful: 2\n");
  EXPECT_THAT(x, near({1, 2}));
  // 2³² entries are more than an int counts; the result is null and the process goes on.
  EXPECT_EQ(dm_new(1 << 16, 1 << 16), nullptr);
}

TEST(Dm, GramSchmidtGivesAnOrthonormalBasisAndTheCoefficients) {
  const DmPtr V = by_columns(3, 3, {3, 4, 0, 1, 1, 1, 1, 2, 5}), gram = make_dm(2, 2);
  // Limits the basis to the first two columns; the third stays in storage for the second half of
  // the test.
  V->n = 2;
  dm_orthonormalise(V.get());
  dm_gemm('T', 'N', 1, V.get(), V.get(), 0, gram.get());
  EXPECT_THAT(Reals(gram->data, gram->data + 4), near({1, 0, 0, 1}));

  Reals h(2);
  // Column 2 loses its parts along columns 0 and 1, and h receives them: h[0] = (3 · 1 + 4 · 2) /
  // 5 = 2.2. It is not normalized, so adding V·h gives the original column back.
  dm_orthogonalise_column(V.get(), 2, h.data(), 2);
  vec rest{};
  dm_assign_vector(V.get(), &rest, 2);
  const vec coefficients = as_vec(h);
  dm_gemv('N', 1, V.get(), &coefficients, 1, &rest);
  EXPECT_NEAR(h[0], 2.2, 1e-14);
  EXPECT_THAT(Reals(rest.v, rest.v + 3), near({1, 2, 5}));
}

TEST(Dm, SortsEndOnEqualKeysAndKeepConjugatesTogether) {
  Reals keys{9, 2, 2, nan, 2, -1, 0};
  std::vector<int> index{0, 1, 2, 3, 4, 5, 6};
  // Both bounds are inclusive: the keys 9 and 0 at the ends stay put although they are out of
  // order. NaN sorts before the numbers, and the equal keys 2 must not keep the recursion from
  // ending.
  quicksort_double_int(keys.data(), index.data(), 1, 5);
  EXPECT_THAT(index, ElementsAre(0, 3, 5, 1, 2, 4, 6));

  const Reals real{2, 1, 1, -0.5, 0, 0}, imaginary{0, 3, -3, 0, 1, -1};
  index.resize(6);
  // The order is by magnitude, not by real part: 0.5, 1, 1, 2, √10, √10. By real part, index 0
  // would come last.
  ils_sort_eigenvalues(real.data(), imaginary.data(), keys.data(), index.data(), 6);
  EXPECT_THAT(index, ElementsAre(3, 4, 5, 0, 1, 2));
}

TEST(LapackCalls, QrFactorsGiveTheMatrixBack) {
  const Reals a{1, 2, 3, 4, 5, 7};  // 3 × 2
  // product starts as the first two columns of the identity, so applying Q leaves the first two
  // columns of Q there, and multiplying by R from the right restores a.
  Reals qr = a, tau(2), work(64), product{1, 0, 0, 0, 1, 0}, gram(4);
  ASSERT_EQ(c_dgeqrf(3, 2, qr.data(), 3, tau.data(), work.data(), 64), 0);
  ASSERT_EQ(c_dormqr('L', 'N', 3, 2, 2, qr.data(), 3, tau.data(), product.data(), 3, work.data(), 64), 0);
  // Reads just the upper triangle of qr, where R is; the reflectors below it stay out of the
  // product.
  c_dtrmm('R', 'U', 'N', 'N', 3, 2, 1, qr.data(), 3, product.data(), 3);
  EXPECT_THAT(product, near(a));
  c_dgemm('t', 'n', 2, 2, 3, 1, a.data(), 3, a.data(), 3, 0, gram.data(), 2);
  EXPECT_THAT(gram, near({14, 35, 35, 90}));
}

TEST(Dmat, ProductsFollowTheRowMajorLayout) {
  const DmatPtr A = by_rows(2, 2, {1, 2, 3, 4}), B = by_rows(2, 2, {0, 1, 5, 2}), R = make_dmat(2, 2);
  for (const auto multiply : {dmat_matmul, dmat_matmul_blas}) {
    multiply(A.get(), B.get(), R.get());
    // Taking the rows for columns would give B·A instead: 3, 4, 11, 18.
    EXPECT_THAT(entries(*R), near({10, 5, 20, 11}));
  }
  dmat_matmul_ABt(A.get(), B.get(), R.get());
  EXPECT_THAT(entries(*R), near({2, 9, 4, 23}));

  // With a factor of 0 the old y must be overwritten, not multiplied, since 0 · NaN is NaN.
  Reals x{1, 10}, y{nan, nan};
  const vec vx = as_vec(x);
  vec vy = as_vec(y);
  for (const int trans : {0, 1}) {
    const Reals expected = trans ? Reals{62, 84} : Reals{42, 86};
    dmat_gemv(2, trans, A.get(), &vx, 0, &vy);
    EXPECT_EQ(y, expected);
    // The flag has the opposite sense here: 1 selects the product with the matrix as its rows are
    // written.
    dmat_gemv_blas(2, 1 - trans, A.get(), &vx, 0, &vy);
    EXPECT_EQ(y, expected);
  }
  // Entry j of x multiplies column j of the rows as written: 2 becomes 20 and 4 becomes 40.
  dmat_scale_left(A.get(), &vx);
  EXPECT_THAT(entries(*A), near({1, 20, 3, 40}));

  const Reals random = to_doubles(random_values(25, false), false);
  const DmatPtr C = by_rows(5, 5, random), unrolled = make_dmat(5, 5), plain = make_dmat(5, 5);
  // The returned pointer is to the values of an operand, not to those of the result.
  EXPECT_EQ(dmat_matmul_5x5(C.get(), C.get(), unrolled.get()), C->a);
  dmat_matmul_blas(C.get(), C.get(), plain.get());
  EXPECT_TRUE(dmat_equal(unrolled.get(), plain.get()));
}

TEST(Dmat, SolversSolveWithTheStoredMatrixAndReportSingularOnes) {
  const DmatPtr A = by_rows(2, 2, {1, 2, 3, 4}), inverse(dmat_copy(A.get()));
  Reals b{5, 11};
  vec vb = as_vec(b);
  dmat_lu(A.get());
  // Solving with a copy shows that dmat_copy carries all that the solver needs from the
  // factorization.
  dmat_lu_solve(DmatPtr(dmat_copy(A.get())).get(), &vb);
  EXPECT_THAT(b, near({1, 2}));
  EXPECT_EQ(dmat_invert(inverse.get()), 0);
  EXPECT_THAT(entries(*inverse), near({-2, 1, 1.5, -0.5}));

  // NaN below the diagonal shows that the upper triangle alone is read, while the inverse fills
  // both. The zero in the corner rules out elimination without pivoting.
  const DmatPtr S = by_rows(2, 2, {0, 2, nan, 4});
  EXPECT_EQ(dmat_invert_sym(S.get()), 0);
  EXPECT_THAT(entries(*S), near({-1, 0.5, 0.5, 0}));
  EXPECT_GT(dmat_invert_sym(by_rows(2, 2, {1, 1, 1, 1}).get()), 0);
  EXPECT_GT(dmat_invert(by_rows(2, 2, {1, 1, 1, 1}).get()), 0);
}

TEST(Dmat, LeastSquaresServesTallAndWideMatrices) {
  // The right-hand side also receives the solution, so wide has two entries for a single equation.
  // Of all solutions of x + y = 2 the expected one is the shortest, (1, 1).
  Reals tall{1, 2, 6}, wide{2, 0}, work(64);
  vec b = as_vec(tall), c = as_vec(wide);
  EXPECT_EQ(dmat_solve_least_squares(by_rows(3, 2, {1, 0, 0, 1, 1, 1}).get(), &b, nullptr, 0), 0);
  EXPECT_THAT(Reals(b.v, b.v + 2), near({2, 3}));
  EXPECT_EQ(dmat_solve_least_squares(by_rows(1, 2, {1, 1}).get(), &c, work.data(), 64), 0);
  EXPECT_THAT(wide, near({1, 1}));
  EXPECT_GT(dmat_solve_least_squares(by_rows(3, 2, {1, 0, 2, 0, 3, 0}).get(), &b, nullptr, 0), 0);
  c.n = 1;
  EXPECT_DEATH(dmat_solve_least_squares(by_rows(1, 2, {1, 1}).get(), &c, nullptr, 0), "b->n >= A->n");
}

TEST(Dmat, Eigenvalues) {
  Reals w(3), imaginary(2);
  vec vw = as_vec(w), vi = as_vec(imaginary);
  const DmatPtr Z = make_dmat(3, 3);
  ASSERT_EQ(dmat_sym_eigenvalues(by_rows(3, 3, {2, 1, 0, 1, 2, 0, 0, 0, -5}).get(), &vw, Z.get()), 0);
  EXPECT_THAT(w, near({-5, 1, 3}));
  // Eigenvectors are the rows of Z. Their sign is free, hence the magnitude here and the product
  // of two entries below.
  EXPECT_NEAR(std::abs(at(*Z, 0, 2)), 1, 1e-14);
  EXPECT_NEAR(at(*Z, 1, 0) * at(*Z, 1, 1), -0.5, 1e-14);

  // Two eigenvalues fit the 2 × 2 problem, 1 ± 2i; the 3 left in w shows that nothing is written
  // past them.
  vw.n = 2;
  dmat_generalized_eigenvalues(by_rows(2, 2, {2, -4, 4, 2}).get(), by_rows(2, 2, {2, 0, 0, 2}).get(), &vw, &vi);
  EXPECT_THAT(w, near({1, 1, 3}));
  EXPECT_THAT(imaginary, near({2, -2}));
  EXPECT_EXIT(smat_eigenvalues(), testing::ExitedWithCode(1), "ARPACK not available!");
}

TEST(Dmat, CopiesOfSparseMatrices) {
  const SmatPtr A = sparse({{1, 0, 2}, {0, 3, 4}});
  const DmatPtr B = make_dmat(2, 3), T = make_dmat(3, 2), back = make_dmat(2, 3);
  dmat_from_smat(B.get(), A.get(), 0);
  dmat_from_smat(T.get(), A.get(), 1);
  dmat_copy_trans_to(back.get(), T.get());
  EXPECT_THAT(entries(*B), near({1, 0, 2, 0, 3, 4}));
  EXPECT_TRUE(dmat_equal(B.get(), back.get()));
  // The largest row sum of the transpose is 2 + 4 = 6; that of A itself would be 7.
  EXPECT_EQ(dmat_inf_norm(T.get()), 6);

  const DmatPtr block(dmat_get_diag_block_from_smat(sparse({{1, 2, 3}, {4, 0, 6}, {7, 8, 9}}).get(), 2, 1));
  EXPECT_EQ(output_of([&] { dmat_print(block.get()); }), "    0.00     6.00 \n    8.00     9.00 \n\n");
}

}  // namespace
}  // namespace tessolv::test
