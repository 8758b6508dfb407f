/*
 * A small matrix is split into its lower, diagonal and upper parts, which are joined again,
 * printed and used for three kinds of triangular solve, each with a right-hand side multiplied out
 * from a known x.
 */
#include "ITEX/corelib/precon/ldu.hpp"

#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;

const Dense entries{{2, 1, 0}, {3, 4, -1}, {1, 2, 8}};
// The strict lower part of entries with ones on the diagonal, and its transpose, which differs
// from the upper part of entries.
const Dense unit_lower{{1, 0, 0}, {3, 1, 0}, {1, 2, 1}}, unit_upper{{1, 3, 1}, {0, 1, 2}, {0, 0, 1}};

TEST(Ldu, SplitsAndJoins) {
  const LduPtr factors(smat_to_ldu(sparse(entries).get(), false));
  EXPECT_EQ(to_dense(*SmatPtr(ldu_to_smat(factors.get(), 7))), entries);
  EXPECT_EQ(to_dense(*SmatPtr(ldu_to_smat(factors.get(), LDU_L))), (Dense{{0, 0, 0}, {3, 0, 0}, {1, 2, 0}}));

  const Dense symmetric{{0, 5}, {5, 1}};
  const LduPtr lower(smat_to_ldu(sparse(symmetric, SMAT_SYMMETRIC).get(), true));
  EXPECT_TRUE(!lower->U && !lower->D);
  EXPECT_EQ(output_of([&] { ldu_print(lower.get()); }), " 0.00e+00] 0.00e+00 \n 5.00e+00  0.00e+00]\n\n");
}

TEST(Ldu, SolvesEachFormInPlace) {
  const LduPtr factors(smat_to_ldu(sparse(entries).get(), false));
  const Values x{1, -2, 3};
  const auto solved = [&](auto solve, const Values& b) {
    const VecPtr v = to_vec(b);
    solve(factors.get(), v.get(), v.get());
    return to_values(*v);
  };
  EXPECT_EQ(solved(ldu_fw_bw_solve_ldu, times(unit_lower, times({{2, 1, 0}, {0, 4, -1}, {0, 0, 8}}, x))), x);
  const Dense D{{2, 0, 0}, {0, 4, 0}, {0, 0, 8}};
  EXPECT_EQ(solved(ldu_fw_bw_solve_ldlt, times(unit_lower, times(D, times(unit_upper, x)))), x);
  // Each column of L is divided by its pivot, 3/2, 1/2 and 2/4, so the product is (D + L)·D⁻¹·(D +
  // Lᵀ).
  const Dense lower_over_D{{1, 0, 0}, {1.5, 1, 0}, {0.5, 0.5, 1}}, upper{{2, 3, 1}, {0, 4, 2}, {0, 0, 8}};
  EXPECT_EQ(solved(ldu_fw_bw_solve_udut, times(lower_over_D, times(upper, x))), x);
}

}  // namespace
}  // namespace tessolv::test
