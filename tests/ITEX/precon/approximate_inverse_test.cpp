// SPAIONE, SPAINDIAG, XFSAI and MFSAI, and the patterns of the last two.
#include <gmock/gmock.h>

#include "ITEX/corelib/precon/fsai_pattern.hpp"
#include "ITEX/precon/problems.hpp"
#include "sparse/bitvec.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ElementsAre;
using testing::HasSubstr;
using Spai = Quiet;
using Fsai = Quiet;

// Valid for SPAIONE and SPAINDIAG, whose data is the inverse itself as a matrix. The reference
// points into M, so M has to outlive it.
const smat& explicit_inverse(const PreconPtr& M) { return *static_cast<const smat*>(M->M); }

// Sets up the same preconditioner through its dense QR entry point, bypassing precon_setup.
PreconPtr spaione_by_qr(smat& A) {
  PreconPtr M = adopt(precon_spaione_create());
  EXPECT_EQ(precon_spaione_setup_dense(M.get(), &A), 1);
  return M;
}

// Column j of the inverse minimizes ‖A·m − e_j‖ over the places of its pattern. At the minimum the
// gradient Aᵀ·(A·m − e_j) vanishes at those places, though not elsewhere.
TEST_F(Spai, ResidualsAreOrthogonalToTheColumnsOfThePattern) {
  for (const int type : {-2, 11}) {
    const Matrix a = random_matrix(type, grid(4, 5));
    const auto A = borrow(a);
    const PreconPtr own = spaione_by_qr(*A), band = ready(precon_spaindiag_create_param(1), *A);
    EXPECT_EQ(explicit_inverse(own).nnz, std::ssize(a.triplets()));
    for (const PreconPtr* M : {&own, &band}) {
      // The table starts out with the columns of the inverse, and each is replaced by its gradient
      // in the loop.
      Dense gradients = inverse_columns(**M, a.n);
      for (Index j = 0; j < a.n; ++j) {
        Values residual = a.times(gradients[j]);
        residual[j] -= 1;
        gradients[j] = a.times(residual, true);
      }
      // Just the stored places are free unknowns, so the gradient is compared with 0 there alone.
      for_each_stored(explicit_inverse(*M), [&](Index i, Index j, Index) { EXPECT_LT(abs(gradients[j][i]), 1e-12); });
    }
  }
}

TEST_F(Spai, SpaioneInvertsADiagonalMatrixAndSkipsEmptyColumns) {
  const SmatPtr A = sparse({{2, 0, 0}, {0, 0, 0}, {0, 0, -4}});
  // The empty column 1 yields an empty column of the inverse, not a failure.
  const Dense expected{{0.5, 0, 0}, {0, 0, 0}, {0, 0, -0.25}};
  EXPECT_LT(distance(to_dense(explicit_inverse(ready(precon_spaione_create(), *A))), expected), 1e-15);
  EXPECT_LT(distance(to_dense(explicit_inverse(spaione_by_qr(*A))), expected), 1e-15);
  EXPECT_LT(distance(to_dense(explicit_inverse(ready(precon_spaindiag_create(), *A))), expected), 1e-15);
}

TEST_F(Spai, SpaindiagKeepsBothSignsAndCutsItsBandAtTheEdge) {
  const SmatPtr A = sparse(laplacian(3, 3)), negated = copy_of(*A);
  scale(-1, values(*negated));
  const PreconPtr M = ready(precon_spaindiag_create(), *A);
  const Values b = random_values(9, false);
  Values expected = applied(*M, b);
  scale(-1.0, expected);
  // The default band has one diagonal on either side of the main one, cut off at the corners: 9 +
  // 8 + 8 = 25.
  EXPECT_EQ(explicit_inverse(M).nnz, 25);
  EXPECT_LT(distance(applied(*ready(precon_spaindiag_create(), *negated), b), expected), 1e-15);
  // A band wider than the matrix gives the full inverse, and the extreme width must not overflow
  // when added to an index.
  EXPECT_LT(defect(*ready(precon_spaindiag_create_param(INT_MAX), *A), *A, b), 1e-13);
  EXPECT_FALSE(set_up(*adopt(precon_spaindiag_create_param(-1)), *A));
}

// Each column is solved at unit size, so that 2ᵏ·A has 2⁻ᵏ times the inverse of A, bit for bit, at any k that keeps
// the entries normal.
TEST_F(Spai, APowerOfTwoInAChangesNoDigitOfTheInverse) {
  const SmatPtr A = sparse(laplacian(8, 8));
  const std::pair<const char*, PreconPtr (*)(smat&)> classes[] = {
      {"SPAIONE", [](smat& M) { return ready(precon_spaione_create(), M); }},
      {"SPAIONE by QR", spaione_by_qr},
      {"SPAINDIAG", [](smat& M) { return ready(precon_spaindiag_create(), M); }}};
  for (const auto& [name, made_on] : classes) {
    const Dense inverse = to_dense(explicit_inverse(made_on(*A)));
    // Near 2^515 the squares of the entries exceed the range of a double, and near 2^-700 they
    // vanish, so a least-squares solution without scaling would break down.
    for (const int k : {-1000, -700, -60, 1, 60, 515, 1000}) {
      EXPECT_TRUE(to_dense(explicit_inverse(made_on(*power_of_two_times(k, *A)))) == power_of_two_times(-k, inverse))
          << name << " at 2^" << k;
    }
  }
}

// Where the largest entry of A lies in [1, 2), the band drops coefficients below 1e-16, which are rounding.
TEST_F(Spai, SpaindiagDropsCoefficientsAtTheLevelOfRounding) {
  for (const int k : {-2, 0, 60}) {
    const SmatPtr A = power_of_two_times(k, *saddle_point(11));
    const PreconPtr M = ready(precon_spaindiag_create(), *A);
    const smat& inverse = explicit_inverse(M);
    for_each_stored(inverse, [&](Index i, Index j, Index entry) {
      // The exponent k + 2 brings the coefficient to the scale at which the limit holds: dividing
      // A by 2^(k + 2) multiplies its inverse by the same power.
      EXPECT_GT(std::ldexp(std::abs(inverse.a[entry]), k + 2), 1e-16) << i << ", " << j << " at 2^" << k;
    });
  }
}

TEST_F(Spai, AMatrixWithAnEntryThatIsNotFiniteIsRefused) {
  Dense rows = laplacian(4, 4);
  rows[5][6] = NAN;
  const SmatPtr A = sparse(rows);
  // The loop takes over raw pointers, and adopt gives each an owner within the statement that uses
  // it.
  for (precon_t* made : {precon_spaione_create(), precon_spaindiag_create()}) {
    EXPECT_THAT(log_of([&] { EXPECT_EQ(precon_setup(adopt(made).get(), A.get()), 0); }), HasSubstr("not finite"));
  }
  EXPECT_THAT(log_of([&] { EXPECT_EQ(precon_spaione_setup_dense(adopt(precon_spaione_create()).get(), A.get()), 0); }),
              HasSubstr("not finite"));
}

// The defaults prescribe neither pairs nor lowest columns, so a test names just the options that
// it varies.
struct Options {
  bitvec* block_flags = nullptr;
  perm* row_lo = nullptr;
  int level = 0, kind = XFSAI_MATRIX_EXPONENT, method = XFSAI_QR;
};

precon_t* xfsai(Options o) {
  return precon_xfsai_create_param(o.block_flags, o.row_lo, o.level, 0, 1, 0.5, 1e-4, o.kind, o.method);
}

// Bit i of `singles` is that of row i.
Owned<bitvec> flags(unsigned n, unsigned singles) {
  // A set bit marks a row with a pivot of its own, and two neighbouring clear bits a 2x2 pivot.
  // Just the first word is written, so n has to fit into it.
  Owned<bitvec> bits = new_bitvec(n);
  bits->words[0] = singles;
  return bits;
}

TEST_F(Fsai, EveryMethodIsExactOnAFullPattern) {
  const SmatPtr A = sparse(laplacian(3, 4));
  const Values v = random_values(A->m, false);
  // Some of these methods iterate, hence the loose bound of 1e-4.
  for (const int method :
       {XFSAI_QR, XFSAI_RESTRICTED_LSQR, XFSAI_LSQR, XFSAI_SUBSYSTEM_ITERATIVE, XFSAI_SUBSYSTEM_DIRECT}) {
    EXPECT_LT(defect(*ready(xfsai({.method = method}), *A), *A, v), 1e-4) << method;
    // Bits 2, 5, 8 and 9 are set, which leaves the pairs (0,1), (3,4), (6,7) and (10,11). The
    // flags are made anew for each method, because a setup can rewrite them.
    const auto pairs = flags(A->m, 0b0011'0010'0100);
    EXPECT_LT(defect(*ready(xfsai({.block_flags = pairs.get(), .method = method}), *A), *A, v), 1e-4) << method;
  }
  // This method ends the process with status 1 and does not report a failure, so it runs in a
  // child process.
  EXPECT_EXIT(set_up(*adopt(xfsai({.method = XFSAI_NE})), *A), testing::ExitedWithCode(1), "");
}

TEST_F(Fsai, SymbolicPatternsOfAChainAreFullOrReachTwoRowsBack) {
  const SmatPtr A = sparse(laplacian(6, 1));
  // Rows 3 and 4 form a pair, the others stand alone.
  const auto pairs = flags(6, 0b100111);
  const PreconPtr M = ready(xfsai({.block_flags = pairs.get(), .kind = XFSAI_SYMBOLIC_INVERSE}), *A);
  EXPECT_LT(defect(*M, *A, random_values(6, false)), 1e-14);
  // With up to two rows back and the diagonal, the six rows have 1 + 2 + 3 + 3 + 3 + 3 = 15
  // entries.
  EXPECT_THAT(log_of([&] { set_up(*adopt(xfsai({.kind = XFSAI_APPROXIMATE_SYMBOLIC_INVERSE})), *A); }),
              HasSubstr("Ls nonzero elements:          15 (300.00%)"));
}

TEST_F(Fsai, MfsaiIsXfsaiAtTheDefaults) {
  for (const SmatPtr& A : {sparse(laplacian(6, 6)), saddle_point(11)}) {
    // The columns are compared without a tolerance, so both must take the same steps, also for the
    // indefinite saddle point matrix.
    EXPECT_EQ(inverse_columns(*ready(precon_mfsai_create(), *A), A->m),
              inverse_columns(*ready(precon_xfsai_create(), *A), A->m));
  }
}

TEST_F(Fsai, RowLoConfinesTheRowsToDiagonalBlocks) {
  const SmatPtr A = sparse({{4, 1, 1, 0}, {1, 4, 1, 1}, {1, 1, 4, 1}, {0, 1, 1, 4}});
  const SmatPtr blocks = sparse({{4, 1, 0, 0}, {1, 4, 0, 0}, {0, 0, 4, 1}, {0, 0, 1, 4}});
  // Row i may use no column below row_lo[i]. Rows 2 and 3 thus lose their couplings to 0 and 1,
  // and the result is the inverse of blocks, not of A.
  const auto row_lo = new_perm(std::vector{0, 0, 2, 2});
  const PreconPtr M = ready(xfsai({.row_lo = row_lo.get(), .method = XFSAI_RESTRICTED_LSQR}), *A);
  EXPECT_LT(defect(*M, *blocks, {1, 2, 3, 4}), 1e-14);
}

TEST_F(Fsai, SmallPivotsArePairedRegularizedOrPerturbed) {
  // The fragment of the log shows which remedy was taken, the returned columns what it did to the
  // inverse.
  const auto inverse = [](const Dense& rows, const char* counts) {
    const SmatPtr A = sparse(rows);
    const PreconPtr M = adopt(precon_xfsai_create());
    EXPECT_THAT(log_of([&] { EXPECT_TRUE(set_up(*M, *A)); }), HasSubstr(counts));
    return inverse_columns(*M, A->m);
  };
  // Both diagonal entries are 0, so no row can be a pivot alone, but together they form an
  // invertible block.
  EXPECT_EQ(inverse({{0, 1}, {1, 0}}, "Number of 2x2 pivots:         1"), (Dense{{0, 1}, {1, 0}}));
  // A block of zeros cannot be inverted even as a pair. The result is that of the block diag(0.01,
  // -0.01), with one pivot of either sign.
  EXPECT_LT(distance(inverse({{0, 0}, {0, 0}}, "bad 2x2 pivots:     1"), {{100, 0}, {0, -100}}), 1e-12);
  // pivot_eps holds at the unit size, which is 1 here.
  EXPECT_LT(distance(inverse({{0x1p30, 0}, {0, -1e-9}}, "perturbed 1x1:      1"), {{0x1p-30, 0}, {0, 1e4}}), 1e-12);
}

TEST_F(Fsai, ANewPairLeavesLaterPrescribedPairsInPlace) {
  const SmatPtr A = sparse({{0, 1, 0, 0, 0}, {1, 3, 1, 0, 0}, {0, 1, 3, 1, 0}, {0, 0, 1, 3, 1}, {0, 0, 0, 1, 3}});
  // Row 0 stands alone, followed by the pairs (1,2) and (3,4).
  const auto pairs = flags(5, 0b00001);
  EXPECT_LT(defect(*ready(xfsai({.block_flags = pairs.get()}), *A), *A, {1, 2, 3, 4, 5}), 1e-13);
  // The zero pivot of row 0 takes row 1 as its partner, which leaves row 2 alone and (3,4) as it
  // was. The setup writes this outcome back into the flags of the caller.
  EXPECT_EQ(pairs->words[0], 0b00100u);
}

TEST_F(Fsai, RefusesWhatIsOutOfRange) {
  const SmatPtr A = sparse(laplacian(3, 1));
  // In the first, the clear bit of row 2 starts a pair that has no second row. The other covers 2
  // of the 3 rows.
  const auto last_alone = flags(3, 0b011), too_short = flags(2, 0b11);
  // Row 1 would have to start at column 2, beyond its own diagonal.
  const auto too_high = new_perm(std::vector{0, 2, 0});
  for (const Options& options : {Options{.block_flags = last_alone.get()}, Options{.block_flags = too_short.get()},
                                 Options{.row_lo = too_high.get()}, Options{.kind = 3}, Options{.method = -1}}) {
    EXPECT_FALSE(set_up(*adopt(xfsai(options)), *A));
  }
  const PreconPtr M = adopt(precon_mfsai_create_param(2, 0, 1, 0.5, 1e-4, nullptr, nullptr, 5, 0, 0));
  EXPECT_THAT(log_of([&] { EXPECT_FALSE(set_up(*M, *A)); }), HasSubstr("Using unknown pivots."));
}

TEST_F(Fsai, PatternsFollowPowersOfTheMatrixAndKeepPairsWhole) {
  using enum PivotRole;
  const SmatPtr A = sparse(laplacian(8, 1));
  std::vector roles(8, single);
  // Captures roles by reference, so changes made between the calls below take effect. Each call
  // builds a new RowPatterns, and the columns are copied out before it goes away.
  const auto row = [&](Index i, PatternOptions options, Index lowest = 0) {
    RowPatterns patterns(*A, options);
    const auto J = patterns.gen_row_pat(i, lowest, roles);
    return std::vector(J.begin(), J.end());
  };
  EXPECT_THAT(row(3, {2, 0, 1, 0.5}), ElementsAre(2));
  EXPECT_THAT(row(4, {2, 0, 1, 0.5}), ElementsAre(2, 3));
  // The first option is the power of the matrix. In a chain the power 1 reaches the neighbour 6,
  // and the power 4 reaches back to 3.
  EXPECT_THAT(row(7, {1, 0, 9, 1}), ElementsAre(6));
  EXPECT_THAT(row(7, {2, 1, 9, 1}), ElementsAre(6));  // the product 1 for column 5 is not above drop_tol
  EXPECT_THAT(row(7, {4, 0, 9, 1}), ElementsAre(3, 4, 5, 6));
  // The lowest column 5 cuts off 3 and 4.
  EXPECT_THAT(row(7, {4, 0, 9, 1}, 5), ElementsAre(5, 6));
  EXPECT_THAT(row(7, {4, 0, 3, 0}), ElementsAre(4, 5, 6));  // level 3 already exceeds the limit
  roles[4] = first_of_pair, roles[5] = second_of_pair;
  // The power 2 reaches column 5, and its partner 4 comes along, so that the pair stays whole.
  EXPECT_THAT(row(7, {2, 0, 9, 1}), ElementsAre(4, 5, 6));
  EXPECT_THAT(row(6, {2, 0, 9, 1}), ElementsAre(4, 5));
  roles[4] = roles[5] = delayed;
  // Delayed columns are left out, although 5 is within reach.
  EXPECT_THAT(row(7, {2, 0, 9, 1}), ElementsAre(6));
}

}  // namespace
}  // namespace tessolv::test
