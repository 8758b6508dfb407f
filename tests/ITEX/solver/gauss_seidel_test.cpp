/*
 * Checks Gauss-Seidel sweeps over part of the rows, forward, and forward then backward, and the
 * iteration built on them, against values computed by hand.
 */
#include <gmock/gmock.h>

#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;

TEST(GaussSeidel, SweepsUseTheNewestValues) {
  const SmatPtr A = sparse({{2, 1, 0}, {-1, 4, 2}, {1, 0, 2}});
  const VecPtr b = to_vec({5, 4, 8});
  VecPtr x = to_vec({1, 1, 1});
  EXPECT_EQ(gs_iter_from_to(A.get(), x.get(), b.get(), 1, 1), 3);
  // The range is half open: 1, 1 touches no row, and 1, 2 just row 1, (4 + 1 − 2)/4 = 0.75. The
  // results 3 and 2 match the rows left out.
  EXPECT_EQ(gs_iter_from_to(A.get(), x.get(), b.get(), 1, 2), 2);
  EXPECT_EQ(to_values(*x), Values({1, 0.75, 1}));

  x = to_vec({1, 1, 1});
  gs_iter(A.get(), x.get(), b.get());
  EXPECT_EQ(to_values(*x), Values({2, 1, 3}));

  x = to_vec({1, 1, 1});
  // The backward half starts from {2, 1, 3}: row 2 stays 3, row 1 becomes (4 + 2 − 6)/4 = 0, and
  // row 0 (5 − 0)/2 = 2.5.
  sgs_iter(A.get(), x.get(), b.get());
  EXPECT_EQ(to_values(*x), Values({2.5, 0, 3}));
}

TEST(GaussSeidel, TheSymmetricSweepDoesNotDependOnTheStorage) {
  const SmatPtr triangle = to_smat(random_matrix(2, grid(5, 4))), full = sparse(to_dense(*triangle));
  const VecPtr b = to_vec(random_values(20, false)), x = to_vec(random_values(20, false, 2)), y = copy_of(*x);
  sgs_iter(triangle.get(), x.get(), b.get());
  sgs_iter(full.get(), y.get(), b.get());
  EXPECT_LT(distance(to_values(*x), to_values(*y)), 1e-14);
  EXPECT_DEATH(gs_iter(triangle.get(), x.get(), b.get()), "A->sym == 0");
}

TEST(GaussSeidel, TheIterationMakesOneSweepAtLeastAndStopsOnTheAbsoluteResidual) {
  const SmatPtr A = sparse({{2, 1}, {1, 2}});
  const VecPtr b = to_vec({0, 1024}), x = make_zero_vec(2);
  int sweeps = 0;
  const auto run = [&](int maxiter, double epsilon) {
    return output_of([&] { sweeps = solve_gs(A.get(), x.get(), b.get(), nullptr, maxiter, epsilon, nullptr); });
  };
  EXPECT_EQ(run(0, 0), "[GS step   1, res.: 5.120000e+02, rate: 5.000000e-01] \n");
  EXPECT_EQ(sweeps, 1);
  // Goes on from the x of the first run. A residual equal to epsilon is enough, and a relative
  // test would have stopped after one sweep.
  run(100, 2);  // 128, 32, 8, 2
  EXPECT_EQ(sweeps, 4);
}

}  // namespace
}  // namespace tessolv::test
