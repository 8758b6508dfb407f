// ILUT, ILUC and ILU0.
#include <gmock/gmock.h>

#include "ITEX/precon/problems.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;
using Ilu = Quiet;

// Valid only after a successful set-up, and only for classes that keep an ldu.
const ldu& factors(const PreconPtr& M) { return *static_cast<const ldu*>(M->M); }

// L, D and U in one matrix.
Dense packed(const PreconPtr& M) { return to_dense(*SmatPtr(ldu_to_smat(&factors(M), LDU_L | LDU_D | LDU_U))); }

// A fill_ratio of 0 sets no limit. The last argument, 1e-8, is the size given to a pivot that
// vanishes.
precon_t* iluc(double drop_tol, double fill_ratio = 0, int style = ITEX_DROP_DIAG) {
  return precon_iluc_create_param(style, drop_tol, fill_ratio, ITEX_FILL_MAX_AVERAGE, 1e-8);
}

TEST_F(Ilu, ExactWithoutDropping) {
  for (const Matrix& a : {stencil(2, grid(10, 10), 4), random_matrix(11, grid(10, 10))}) {
    const SmatPtr A = to_smat(a);
    const auto one_based = borrow(a);
    const PreconPtr crout = ready(iluc(0), *one_based), rowwise = adopt(precon_ilut_create_param(0, 100));
    EXPECT_THAT(log_of([&] { precon_setup(rowwise.get(), one_based.get()); }), HasSubstr("nnz: 1918  (mat: 460)"));
    // The 100 diagonal entries and 909 in each of L and U. The limit of 100 per row in ILUT equals
    // the number of rows, so it cuts nothing.
    EXPECT_EQ(crout->iparam[factor_entries_slot], 1918);
    EXPECT_LT(defect(*crout, *A, random_values(a.n, false)), 1e-12);
    EXPECT_LT(defect(*rowwise, *A, random_values(a.n, false)), 1e-12);
  }
}

TEST_F(Ilu, Ilu0MatchesTheMatrixOnItsPattern) {
  const SmatPtr A = to_smat(random_matrix(11, random_graph(45, 5, 3)));
  const PreconPtr M = ready(precon_ilu0_create(), *A);
  EXPECT_EQ(factors(M).L->nnz + factors(M).U->nnz + A->m, A->nnz);
  const Dense lu = packed(M);
  for_each_stored(*A, [&](Index i, Index j, Index p) {
    // L has a unit diagonal that is not in the packed matrix. On and above the diagonal the last
    // term is therefore u_ij alone, while below it is l_ij times the pivot of column j.
    Complex product = i <= j ? lu[i][j] : lu[i][j] * lu[j][j];
    for (Index k = 0; k < std::min(i, j); ++k) product += lu[i][k] * lu[k][j];
    EXPECT_NEAR(product.real(), A->a[p], 1e-12);
  });
}

TEST_F(Ilu, SmallPivotsAreJudgedAfterTheirUpdates) {
  const SmatPtr regular = sparse({{1, 1}, {1, 0}}), singular = sparse({{1, 1}, {1, 1}});
  // The stored 0 becomes 0 − 1·1 = −1, a good pivot that a test before the update would have
  // replaced. In the singular matrix the pivot becomes 1 − 1 = 0, and each class puts in its own
  // substitute.
  EXPECT_EQ(packed(ready(precon_ilu0_create(), *regular))[1][1], -1.0);
  EXPECT_EQ(packed(ready(precon_ilu0_create(), *singular))[1][1], 1.0);
  EXPECT_EQ(packed(ready(iluc(0), *regular))[1][1], -1.0);
  EXPECT_EQ(packed(ready(iluc(0), *singular))[1][1], -1e-8);
  // ILUT: the mean magnitude 2 of the row, times drop_tol + 1e-4.
  const SmatPtr twos = sparse({{2, 2}, {2, 2}});
  // The second pivot vanishes and becomes 2·(1e-4 + 1e-4) = 4e-4, so the solution is its inverse,
  // 2500.
  EXPECT_NEAR(applied(*ready(precon_ilut_create(), *twos), {0, 1})[1].real(), 1 / 4e-4, 1e-9);
}

TEST_F(Ilu, IlucDropsAndClipsRowsAndColumnsApart) {
  const SmatPtr A = sparse({{1, 0.5, 4, 2}, {8, 9, 0, 0}, {0.25, 0, 9, 0}, {3, 0, 0, 9}});
  const auto first_row_and_column = [&](precon_t* made) {
    const Dense lu = packed(ready(made, *A));
    return Values{lu[0][1], lu[0][2], lu[0][3], lu[1][0], lu[2][0], lu[3][0]};
  };
  EXPECT_EQ(first_row_and_column(iluc(0.4)), (Values{0.5, 4, 2, 8, 0, 3}));
  EXPECT_EQ(first_row_and_column(iluc(0.5, 0, ITEX_DROP_INVERSE)), (Values{0, 4, 2, 8, 0, 3}));
  // The bound is relative to the largest entry, for the row and the column apart: 0.4·4 = 1.6
  // drops 0.5 but keeps 2, and 0.4·8 = 3.2 drops 0.25 and 3.
  EXPECT_EQ(first_row_and_column(iluc(0.4, 0, ITEX_DROP_INF_NORM)), (Values{0, 4, 2, 8, 0, 0}));
  EXPECT_EQ(first_row_and_column(iluc(0, 0.5)), (Values{0, 4, 0, 8, 0, 0}));
  // The temporary log level lasts until the end of the full expression and so covers the set-up.
  // The outer parentheses keep the macro from splitting at the commas.
  EXPECT_DEATH((ScopedLogLevel(status_level), set_up(*adopt(precon_iluc_create_param(0, 0, 1, 2, 0)), *A)),
               "Max fill strategy 2 unknown");
}

TEST_F(Ilu, IlutKeepsTheMultipliersThatWeighMost) {
  // The multipliers are 0.5 and 2, but the first takes a row that is 100 times as large.
  const SmatPtr A = sparse({{100, 0, 7}, {0, 1, 0}, {50, 2, 4.5}}),
                kept = sparse({{100, 0, 0}, {0, 1, 0}, {50, 0, 4.5}});
  // A limit of 1 also leaves U just its diagonal. The 7 is gone before row 2 is reached, which
  // therefore keeps 4.5 instead of 4.5 − 0.5·7 = 1.
  for (const int lfil : {1, -3}) {
    EXPECT_LT(defect(*ready(precon_ilut_create_param(0, lfil), *A), *kept, {1, 2, 3}), 1e-14);
  }
  const SmatPtr wide = sparse({{1, 2, 5, 3}, {0, 1, 0, 0.5}, {0, 0, 1, 0}, {0, 0, 0.5, 1}});
  const SmatPtr narrow = sparse({{1, 0, 5, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  // The limit of 2 counts the diagonal, so row 0 keeps 1 and its largest other entry, 5.
  EXPECT_EQ(defect(*ready(precon_ilut_create_param(0.5, 2), *wide), *narrow, {1, 2, 3, 4}), 0);
}

TEST_F(Ilu, IlutRefusesAZeroRow) {
  const SmatPtr A = sparse({{1, 1}, {0, 0}});
  // The substitute for a pivot scales with the mean magnitude of its row, which is 0 here, so
  // there is nothing to divide by.
  EXPECT_THAT(log_of([&] { EXPECT_FALSE(set_up(*adopt(precon_ilut_create()), *A)); }), HasSubstr("row 1 is zero"));
}

}  // namespace
}  // namespace tessolv::test
