// Refinement, CGS and CG, as a caller of tessolv_ sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "base/config.hpp"
#include "support/printed.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

using testing::HasSubstr;

constexpr Complex i{0, 1};
constexpr int cgs = -101, cg = -102;  // to 1e-10, with a budget that does not depend on the clock

void scale(Matrix& matrix, double factor) {
  for (double& value : matrix.a) value *= factor;
}

// Leaves the solver with a factor that no longer quite fits its matrix.
void age_factor(Solver& solver) {
  ASSERT_EQ(solver.run(12), 0);
  std::vector<Triplet> triplets = solver.matrix.triplets();
  for (auto& [row, column, value] : triplets)
    if (row == column) value *= 1 + 0.02 * (row % 5);
  solver.matrix = {solver.matrix.type, solver.matrix.n, triplets};
}

TEST(Solve, SmallSystemsByHand) {
  const struct {
    Matrix a;
    int transposed;
    Values b, x;
  } cases[] = {
      {Matrix::dense(11, {{0, 2, 0}, {1, 0, 3}, {4, 5, 6}}), 0, {4, 10, 32}, {1, 2, 3}},
      {Matrix::dense(11, {{0, 2, 0}, {1, 0, 3}, {4, 5, 6}}), 1, {14, 17, 24}, {1, 2, 3}},
      {Matrix::dense(4, {{2, i}, {0, 3}}), 1, {2.0 + i, 3.0 - i}, {1, 1}},
      {Matrix::dense(6, {{2, i}, {0, 3}}), 0, {2.0 + i, 3.0 + i}, {1, 1}},
  };
  for (const auto& [a, transposed, b, x] : cases) {
    Solver solver(a, {{8, 0}, {12, transposed}});
    solver.set_rhs(b);
    EXPECT_EQ(solver.run(13), 0);
    EXPECT_LT(distance(solver.solution(), x), 1e-14) << a.type;
  }
}

TEST(Refinement, ConvergesToTheCallersMatrixFromAnOlderFactor) {
  for (const int type : all_types) {
    for (const int steps : {16, -16}) {
      Solver solver(random_matrix(type, grid(6, 5)), {{8, steps}, {12, steps < 0 && type % 2 != 0}});
      solver.set_rhs(random_values(2 * solver.matrix.n, solver.matrix.complex()));
      age_factor(solver);
      EXPECT_EQ(solver.run(33), 0);
      EXPECT_LT(solver.backward_error(), 1e-14) << type << ' ' << steps;
    }
  }
}

TEST(Refinement, StopsWithAnErrorWhenTheCorrectionsGrow) {
  Solver solver(stencil(2, grid(50), 4), {{8, 6}});
  ASSERT_EQ(solver.run(12), 0);
  scale(solver.matrix, 3);
  const Printed printed = run_with_messages(solver, 33);
  EXPECT_EQ(printed.error, -4);
  EXPECT_EQ(solver.iparam(7), 4);
  if (macos_variant) return;
  EXPECT_THAT(printed.out, HasSubstr(" ref_it: 1. rel res   0.200E+01 rel err   0.200E+01\n"
                                     "*** warning ref_it: 1. sumres,sumrhs   0.100E+03   0.500E+02\n"
                                     " ref_it: 2. rel res   0.400E+01 rel err   0.400E+01\n"));
}

TEST(Refinement, MakesItsStepsEvenWithNothingToCorrect) {
  Solver solver(stencil(2, grid(5), 4), {{8, 3}});
  solver.set_rhs(Values(5));
  const Printed printed = run_with_messages(solver, 13);
  EXPECT_EQ(printed.error, 0);
  EXPECT_EQ(solver.iparam(7), 3);
  if (macos_variant) return;
  EXPECT_THAT(printed.out, HasSubstr(" ref_it: 3. sumdx,sumx   0.000E+00   0.000E+00\n"
                                     " ref_it: 3. sumres,sumrhs   0.000E+00   0.000E+00\n"));
}

TEST(Iteration, CountsWithAFreshFactor) {
  const struct {
    int type, method, count;
    const char* line;
  } cases[] = {{2, cgs, 1, " cgs-init:  0. "},
               {2, cg, 2, " cg-iteration:  2. "},
               {4, cg, macos_variant ? 1 : 2, " cgs-iteration: 1.   0.100E+01\n"}};
  for (const auto& [type, method, count, line] : cases) {
    Solver solver(stencil(type, grid(50), 4), {{4, method}});
    const Printed printed = run_with_messages(solver, 13);
    EXPECT_EQ(printed.error, 0);
    EXPECT_EQ(solver.iparam(20), count);
    EXPECT_THAT(printed.out, HasSubstr(macos_variant ? "" : line));
  }
}

TEST(Iteration, ConvergesFromAnOlderFactorBesideAZeroColumn) {
  for (const int type : all_types) {
    for (const int method : {cgs, type == 2 ? cg : cgs}) {
      Solver solver(random_matrix(type, grid(6, 5)), {{4, method}, {12, type > 10}});
      Values b = random_values(3 * solver.matrix.n, solver.matrix.complex());
      std::fill_n(b.begin(), solver.matrix.n, 0);
      solver.set_rhs(b);
      age_factor(solver);
      EXPECT_EQ(solver.run(33), 0);
      EXPECT_GT(solver.iparam(20), 2);
      EXPECT_LT(solver.backward_error(), 1e-10) << type << ' ' << method;
    }
  }
}

TEST(Iteration, SolvesColumnsWhoseSquaresWouldVanishOrOverflow) {
  for (const auto& [type, method] : {std::pair{2, cg}, {11, cgs}, {6, cgs}}) {
    Solver solver(random_matrix(type, grid(6, 5)), {{4, method}});
    const Index n = solver.matrix.n;
    const double sizes[] = {1, 0x1p-530, 0x1p-700, 0x1p515};
    Values b;
    for (const Values unit = random_values(n, solver.matrix.complex()); const double size : sizes)
      for (const auto value : unit) b.push_back(size * value);
    solver.set_rhs(b);
    age_factor(solver);
    ASSERT_EQ(solver.run(33), 0) << type;
    const Values x = solver.solution();
    for (Index i = n; i < 4 * n; ++i) ASSERT_LT(std::abs(x[i] / sizes[i / n] - x[i % n]), 1e-12) << type << ' ' << i;
  }
}

TEST(Iteration, SurvivesTheBreakdownsOfASolvedOrOrthogonalResidual) {
  const struct {
    int type, method;
    std::vector<Values> factorized, solved;
    Values b, x;
  } cases[] = {
      {6, cgs, {{2, 1}, {1, 2}}, {{2, 1}, {1, 2}}, {3, 3}, {1, 1}},
      {6, cgs, {{2, 1}, {1, 2}}, {{2, 1}, {1, 2}}, {0, 0}, {0, 0}},
      {1, cgs, {{2, 1}, {1, 2}}, {{4, 2}, {2, 4}}, {3, 3}, {0.5, 0.5}},
      {2, cg, {{4, 2}, {2, 5}}, {{8, 4}, {4, 10}}, {6, 7}, {0.5, 0.5}},
      {3, cgs, {{1, 1}, {1, 0}}, {{1, 1}, {1, 0}}, {1, 0}, {0, 1}},
      {11, cgs, {{1, 1}, {0, 1}}, {{1, 1}, {0, 2}}, {1, 1}, {0.5, 0.5}},
  };
  for (const auto& [type, method, factorized, solved, b, x] : cases) {
    Solver solver(Matrix::dense(type, factorized), {{4, method}});
    solver.set_rhs(b);
    ASSERT_EQ(solver.run(12), 0);
    solver.matrix = Matrix::dense(type, solved);
    EXPECT_EQ(solver.run(33), 0) << type;
    EXPECT_LT(distance(solver.solution(), x), 1e-12) << type;
  }
}

// A breakdown freezes a column that has come close enough, and a count of 0 says that no residual was left. In the
// first case a step made r exactly zero. In the second, M = diag(0.2525, 4) gives x0 = (3.96, 1), r = (0, 0.04) and
// z = M⁻¹·r = (0, 0.01), with (z, A·z) = 0 for A = [0 1; 1 0]: z is within 10% of x0, but r is not zero.
TEST(Iteration, CountsNoStepsOnlyWhenNoResidualIsLeft) {
  const struct {
    Values factorized, solved, b;  // two upper triangles, and b
    int count;
  } cases[] = {
      {{4, 2, 5}, {8, 4, 10}, {6, 7}, 0},
      {{0.2525, 0, 4}, {0, 1, 0}, {1, 4}, 2},
  };
  const auto matrix = [](const Values& upper) {
    return Matrix(2, 2, {{0, 0, upper[0]}, {0, 1, upper[1]}, {1, 1, upper[2]}});
  };
  for (const auto& [factorized, solved, b, count] : cases) {
    Solver solver(matrix(factorized), {{4, -12}});  // CG to 0.1
    solver.set_rhs(b);
    ASSERT_EQ(solver.run(12), 0);
    solver.matrix = matrix(solved);
    EXPECT_EQ(solver.run(33), 0);
    EXPECT_EQ(solver.iparam(20), count);
  }
}

TEST(Iteration, ReportsWhatItCannotSolve) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int method;
    std::vector<Values> solved;
    int diagnosis;
  } cases[] = {
      {cgs, {{4, 2}, {2, nan}}, -1},
      {cg, {{4, 2}, {2, nan}}, -1 - 10 * 2},
      {cg, {{1e-20, 1e-30}, {1e-30, 1e-20}}, 3 - 10 * 1},
      {cgs, {{4e12, 2e12}, {2e12, 5e12}}, 4 - 10 * 1},
  };
  for (const auto& [method, solved, diagnosis] : cases) {
    Solver solver(Matrix::dense(2, {{4, 2}, {2, 5}}), {{4, method}});
    ASSERT_EQ(solver.run(12), 0);
    solver.matrix = Matrix::dense(2, solved);
    EXPECT_EQ(solver.run(33), -4);
    EXPECT_EQ(solver.iparam(20), diagnosis);
  }
}

}  // namespace
}  // namespace tessolv::test
