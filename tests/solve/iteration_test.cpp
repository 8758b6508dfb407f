// Refinement, CGS and CG, as a caller of tessolv_ sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>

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

Matrix scaled(Matrix matrix, double factor) {
  scale(matrix, factor);
  return matrix;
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

bool is_finite(const std::vector<double>& values) {
  return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

// Single precision factors this matrix with two perturbed pivots so far from it that each step multiplies the
// residual by about 1e8, until x is no longer finite. The caller's x is then the finite iterate with the smallest
// residual, here the first solution, and only the stops that would have returned the overflowed x have changed.
TEST(Refinement, ReturnsItsBestIterateWhenXWouldNotBeFinite) {
  const Matrix singly = Matrix::dense(-2, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}});
  const std::string diverged =
      "error_num= -113\n*** error tessolv: iterative refinement diverged, x is its best iterate\n";
  const struct {
    int max_steps;
    double size;  // of b
    int error, steps, report;
    std::string line;
  } cases[] = {
      {4, 1, -4, 4, 0, diverged},
      {3, 1e14, -4, 2, 0, diverged},  // not a number, where the last step used to be made
      {-3, 1e14, -4, 2, 0, diverged},
      {0, 1e14, -4, 2, -34, diverged},
      {10, 1, -4, 4, 0, diverged},  // used to be a stall
      {10, 1e-10, -4, 4, 0, "error_num= -112\n*** error tessolv: iterative refinement contraction rate greater 0.9"},
      {3, 1, 0, 3, 0, ""},  // x is about 1e25, and finite: as it always was
      {0, 1, 0, 2, -34, ""},
  };
  for (const auto& [max_steps, size, error, steps, report, line] : cases) {
    SCOPED_TRACE(testing::Message() << "iparam(8) " << max_steps << ", b " << size);
    const Values b{size, 2 * size, 3 * size};
    Solver first(singly, {{8, 0}, {29, 1}});
    first.set_rhs(b);
    ASSERT_EQ(first.run(12), 0);
    first.iparam(14) = -first.iparam(14);  // no forced steps
    ASSERT_EQ(first.run(33), 0);

    Solver solver(singly, {{8, max_steps}, {29, 1}});
    solver.set_rhs(b);
    const Printed printed = run_with_messages(solver, 13);
    EXPECT_EQ(printed.error, error);
    EXPECT_EQ(solver.iparam(14), 2);
    EXPECT_EQ(std::tuple(solver.iparam(7), solver.iparam(20)), std::tuple(steps, report));
    EXPECT_TRUE(is_finite(solver.x));
    EXPECT_EQ(solver.x == first.x, line == diverged);
    EXPECT_THAT(printed.err, HasSubstr(line));
  }
}

// The old factor is that of diag(1, 1), the matrix diag(0.5, 1e10): a step halves the error in the first unknown and
// multiplies that in the second by -1e10. The residuals of x0, x1, x2 and x3 are about 0.5, 0.25 and 1.1 times 1e300
// and infinite, and x4 is not finite. The second column stays finite, but b is refined as a whole.
TEST(Refinement, FallsBackOnTheIterateWithTheSmallestResidual) {
  constexpr double tiny = 1e-300;
  const Values b{1e300, 1e270, 1, 1};
  for (const int type : all_types) {
    for (const int sign : {1, -1}) {
      Solver solver(Matrix::dense(type, {{1, tiny}, {tiny, 1}}), {{8, sign}, {12, 0}});
      solver.set_rhs(b);
      ASSERT_EQ(solver.run(12), 0);
      solver.matrix = Matrix::dense(type, {{0.5, tiny}, {tiny, 1e10}});
      ASSERT_EQ(solver.run(33), 0);
      const std::vector<double> x1 = solver.x;

      for (const auto& [steps, error, made] : {std::tuple(3, 0, 3), {4, -4, 4}, {6, -4, 4}}) {
        solver.iparam(8) = sign * steps;
        EXPECT_EQ(solver.run(33), error) << type << ' ' << sign * steps;
        EXPECT_EQ(solver.iparam(7), made);
        if (error == 0) {
          EXPECT_TRUE(is_finite(solver.x));
        } else {
          EXPECT_EQ(solver.x, x1) << type << ' ' << sign * steps;
        }
      }
    }
  }
}

// Without refinement, or before its first step, there is no finite iterate: x stays as the solve made it, and b as the
// caller gave it. With b not finite that is no failure, and refinement makes its steps as ever.
TEST(Solve, ReportsASolutionThatIsNotFiniteThoughBIs) {
  constexpr double huge = 1e300, inf = std::numeric_limits<double>::infinity();
  const Matrix small = Matrix::dense(2, {{1e-10, 1e-30}, {1e-30, 1e-10}});
  const Matrix indefinite = Matrix::dense(-2, {{4, 1}, {1, -4}});
  const struct {
    Matrix a;
    Settings settings;
    Values b;
    int error, steps;
  } cases[] = {
      {small, {{8, 0}}, {huge, huge}, -4, 0},
      {small, {{8, 3}}, {huge, huge}, -4, 0},
      {small, {{8, 0}, {6, 1}}, {huge, 1}, -4, 0},
      {small, {{8, 0}, {6, 1}}, {inf, 1}, 0, 0},
      {scaled(indefinite, 1e-10), {{8, 0}, {29, 1}}, {1e300, 1}, -4, 0},  // in single precision
      {scaled(indefinite, 1e-10), {{8, -2}, {29, 1}}, {1e300, 1}, -4, 0},
      {scaled(indefinite, 1e-300), {{8, 0}, {29, 1}, {6, 1}}, {1e10, 1}, -4, 0},  // the matrix beyond the floats
      {scaled(stencil(2, grid(30, 30, 30), 6), 1e-3), {{8, 0}, {3, 4}}, Values(2 * 27000, 1e306), -4, 0},
      {small, {{8, 0}}, {inf, 1}, 0, 0},
      {small, {{8, 3}}, {1, -inf}, 0, 3},
  };
  for (const auto& [a, settings, b, error, steps] : cases) {
    SCOPED_TRACE(testing::Message() << "type " << a.type << ", iparam(8) " << settings[0].second << ", b " << b[0]);
    Solver solver(a, settings);
    solver.set_rhs(b);
    const Printed printed = run_with_messages(solver, 13);
    EXPECT_EQ(printed.error, error);
    EXPECT_EQ(solver.iparam(7), steps);
    EXPECT_FALSE(is_finite(solver.x));
    if (solver.iparam(6) == 1) {
      EXPECT_EQ(solver.rhs(), error == 0 ? solver.solution() : b);  // a failure leaves the caller's b
    }
    if (error != 0) {
      EXPECT_THAT(printed.err, HasSubstr("error_num= -114\n*** error tessolv: solution not finite"));
    }
  }
}

// A factor in single precision takes each column of b at a scale of its own, so that no b is lost to the range of a
// float: not a tiny one, which used to come back as zeros with error 0, nor a huge one, which used to overflow. So it
// is one column at a time or all together, plainly, refined, or by CGS on an older factor.
TEST(Solve, SinglePrecisionSolvesARightHandSideOfAnySize) {
  const double sizes[] = {1e-300, 1e-150, 1e-50, 1e-42, 1e-38, 1, 1e30, 1e38, 1e300};
  const struct {
    int steps;  // of refinement
    bool older;
    double bound;
  } paths[] = {{0, false, 1e-6}, {1, false, 1e-14}, {1, true, 1e-8}};
  for (const int type : {1, -2}) {
    const Matrix a = Matrix::dense(type, {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}});
    const Values unit = a.times({1, 2, 3});
    std::vector<Values> sides(1);
    for (const double size : sizes) {
      Values& side = sides.emplace_back();
      for (const Complex value : unit) side.push_back(size * value);
      sides.front().insert(sides.front().end(), side.begin(), side.end());
    }
    for (const auto& [steps, older, bound] : paths) {
      for (const Values& b : sides) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", steps " << steps << ", older " << older << ", b "
                                        << b[0].real() << ", nb " << b.size() / 3);
        Solver solver(a, {{8, steps}, {29, 1}});
        solver.set_rhs(b);
        if (older) {
          age_factor(solver);
          solver.iparam(4) = -61;
        }
        ASSERT_EQ(solver.run(older ? 33 : 13), 0);
        EXPECT_LT(solver.backward_error(), bound);
      }
    }
  }

  // A column well inside the range is taken as it is: its entries far below its largest keep their digits.
  const Matrix apart = Matrix::dense(-2, {{4, 1, 0}, {1, 5, 0}, {0, 0, 6}});
  Solver solver(apart, {{8, 0}, {29, 1}});
  solver.set_rhs({5 * 0x1p60, 6 * 0x1p60, 6 * 0x1p-100});
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_NEAR(solver.solution()[2].real() / 0x1p-100, 1, 1e-6);

  // A column whose entries span more than any place can hold loses those below the floats' range, as a column taken
  // as it is does, and the others keep their digits.
  const struct {
    Values b, x;
    Index kept;  // the entry of x that keeps its digits
  } spread[] = {{{5e300, 6e300, 6}, {1e300, 1e300, 1}, 0}, {{5e-300, 6e-300, 6e-30}, {1e-300, 1e-300, 1e-30}, 2}};
  for (const auto& [b, x, kept] : spread) {
    Solver solver(apart, {{8, 0}, {29, 1}});
    solver.set_rhs(b);
    ASSERT_EQ(solver.run(13), 0) << b[2].real();
    EXPECT_NEAR(solver.solution()[kept].real() / x[kept].real(), 1, 1e-6) << b[2].real();
  }
}

// A factor in single precision places each column so that b and its solution both stay among the floats: a b inside
// the floats' range whose solution leaves it, and a b whose entries span more decades than a float has, but not more
// than its range holds, are solved with every entry to a float's accuracy, plainly, refined, or by CGS on an older
// factor. Each used to come back with entries lost, or refused.
TEST(Solve, SinglePrecisionPlacesEachColumnForItsSolutionToo) {
  const std::vector<std::vector<Complex>> block = {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}};
  const auto blocks = [&](double m, Index copies) {
    std::vector<std::vector<Complex>> rows(3 * copies, std::vector<Complex>(3 * copies));
    for (Index k = 0; k < copies; ++k)
      for (Index i = 0; i < 3; ++i)
        for (Index j = 0; j < 3; ++j) rows[3 * k + i][3 * k + j] = m * block[i][j];
    return rows;
  };
  const struct {
    double m;                   // A = m·the block, in as many copies as there are sizes
    std::vector<double> sizes;  // x = (1, 2, 3)·size in each copy
    Index checked;              // copies whose x must keep its digits, from the first
  } cases[] = {
      {1e35, {1e-40}, 1},                                // x below the floats
      {1e30, {1e-50}, 1},        {1e-35, {1e40}, 1},     // x above them
      {1e-30, {1e45}, 1},        {1, {1e20, 1e-18}, 2},  // b spans more than 2¹²⁶
      {1, {1e30, 1e-8}, 2},      {1, {1e-37, 1e37}, 2},
      {1, {1e-19, 1e-56}, 2},     // inside the window, its smaller part below the floats
      {1e30, {1e-31, 1e-51}, 2},  // inside the window, and the smaller part of x below the floats
      {1, {1e300, 1e-300}, 1},    // more than any place holds
  };
  const struct {
    int steps;
    bool older;
  } paths[] = {{1, false}, {0, false}, {1, true}};
  for (const int type : {1, -2}) {
    for (const auto& [m, sizes, checked] : cases) {
      const Index copies = std::ssize(sizes);
      const Matrix a = Matrix::dense(type, blocks(m, copies));
      Values x;
      for (const double size : sizes)
        for (const double value : {1, 2, 3}) x.push_back(size * value);
      for (const auto& [steps, older] : paths) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", m " << m << ", x " << sizes[0] << ", steps " << steps
                                        << ", older " << older);
        Solver solver(a, {{8, steps}, {29, 1}});
        if (older) {
          age_factor(solver);
          solver.iparam(4) = -61;
        }
        solver.set_rhs(solver.matrix.times(x));
        ASSERT_EQ(solver.run(older ? 33 : 13), 0);
        const Values solution = solver.solution();
        for (Index i = 0; i < 3 * checked; ++i) EXPECT_NEAR(solution[i].real() / x[i].real(), 1, 1e-4) << i;
      }
    }
  }
}

// CGS and CG on a factor of older values weigh their tests at the units of the matrix that they iterate on: with a
// factor of A on 2^k·A, α = ρ/σ is about 2^-k, (p, A·p) about 2^k·(M⁻¹·r, r), and the first solution M⁻¹·b 2^k
// times x. CGS used to report α > 1e15 from 2^-50 down and α < 1e-10 from 2^34 up, and CG a breakdown from 2^-46
// down. Above 1 a first solution too large by 2^k needs a step as large to undo, which CGS and CG take for a
// divergence from about 2^14 on: then they say so, where CGS used to claim steps 2^k times too small, and converge.
TEST(Iteration, WeighsAnOlderFactorAtTheUnitsOfTheMatrix) {
  const std::vector<int> scales = {-300, -60, -30, -20, -10, 0, 10, 20, 30, 40, 60};
  // Single precision's floats cannot hold both b and 2^-300·b, and its recurrence loses 2^k times a float's precision.
  const std::vector<int> single_scales = {-60, -30, -20, -10, 0};
  const struct {
    int type, method;
    Settings settings;
    const std::vector<int>& scales;
  } cases[] = {{2, cgs, {}, scales},
               {2, cg, {}, scales},
               {-2, cgs, {{29, 1}}, single_scales},
               {1, cgs, {{29, 1}}, single_scales},
               {-2, cg, {{29, 1}}, scales}};
  for (const auto& [type, method, settings, ks] : cases) {
    for (const int k : ks) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", method " << method << ", " << settings.size()
                                      << " settings, 2^" << k);
      Solver solver(stencil(type, grid(8, 8), 4.5), settings);
      age_factor(solver);
      solver.iparam(4) = method;
      scale(solver.matrix, std::ldexp(1.0, k));
      Values x;
      for (Index i = 0; i < solver.matrix.n; ++i) x.push_back(1.0 + i % 3);
      solver.set_rhs(solver.matrix.times(x));
      const int error = solver.run(33);
      if (k <= 10) {
        ASSERT_EQ(error, 0);
      }
      if (error == 0) {
        EXPECT_GT(solver.iparam(20), 0);
        EXPECT_LT(distance(solver.solution(), x) / distance(x, Values(x.size())), 1e-6);
      } else {
        EXPECT_EQ(error, -4);
      }
    }
  }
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

// For b = e₂, these complex symmetric matrices have bᵀ·A⁻¹·b = 0, and rounding leaves it tiny instead: CGS from b as
// its shadow then divides rounding errors, and used to end with -4 or, with error 0, far from the exact first solution.
// It ends where it began, at any size of b.
TEST(Iteration, NeverEndsWorseThanTheFirstSolution) {
  const auto matrix = [](Complex a11, Complex a12, Complex a13, Complex a22, Complex a23) {
    return Matrix::dense(6, {{a11, a12, a13}, {a12, a22, a23}, {a13, a23, a13 * a13 / a11}});
  };
  const Matrix cases[] = {matrix(2, 1, 2, 3, i),
                          matrix(-1.0 - 2.0 * i, -1.0 - 3.0 * i, 2.0 * i, 3.0 + 2.0 * i, -1.0 - i),
                          matrix(-3.0 * i, -1.0 + 2.0 * i, -1, -3.0 + 2.0 * i, -4)};
  for (const Matrix& a : cases) {
    for (const int method : {-61, -31}) {
      for (const double size : {1.0, 0x1p-40, 0x1p40}) {
        SCOPED_TRACE(testing::Message() << a.a[0] << ", iparam(4) " << method << ", b " << size);
        Solver solver(a, {{4, method}});
        solver.set_rhs({0, size, 0});
        ASSERT_EQ(solver.run(12), 0);
        EXPECT_EQ(solver.run(33), 0);
        EXPECT_LT(solver.backward_error(), 1e-15);
      }
    }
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

// A b whose first CG direction p has (p, A·p) = 0 for A = [1 3; 3 1], from the factor of M = [2 1; 1 2]: p is
// M⁻¹·(M − A)·M⁻¹·b, and d = (2√2 − 3, 1) has (d, A·d) = 0, so b = M·(M − A)⁻¹·M·d.
Values flat_for_cg() {
  const double d[] = {2 * std::sqrt(2.0) - 3, 1};
  const double md[] = {2 * d[0] + d[1], d[0] + 2 * d[1]};
  const double between[] = {-(md[0] + 2 * md[1]) / 3, -(2 * md[0] + md[1]) / 3};  // (M − A)⁻¹·M·d
  return {2 * between[0] + between[1], between[0] + 2 * between[1]};
}

// A breakdown is one in the units of the matrix: (p, A·p) lost beside (M⁻¹·r, r) in CG, and α lost beside 1 in CGS
// where M⁻¹·A spans many decades.
TEST(Iteration, ReportsWhatItCannotSolve) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The 32-bit Linux build gives CG's test an ε of 2⁻⁶³, below the rounding of (p, A·p) = 0: it diverges instead.
  constexpr int flat_cg = sizeof(void*) == 4 && !macos_variant ? -1 - 10 * 3 : 3 - 10 * 1;
  const std::vector<Values> older = {{4, 2}, {2, 5}};
  const struct {
    int method;
    std::vector<Values> factorized, solved;
    Values b;
    int diagnosis;
  } cases[] = {
      {cgs, older, {{4, 2}, {2, nan}}, {1, 1}, -1},
      {cg, older, {{4, 2}, {2, nan}}, {1, 1}, -1 - 10 * 2},
      {cg, {{2, 1}, {1, 2}}, {{1, 3}, {3, 1}}, flat_for_cg(), flat_cg},
      {cgs, older, {{4e12, 1}, {1, 4e-12}}, {1, 1}, 4 - 10 * 1},
  };
  for (const auto& [method, factorized, solved, b, diagnosis] : cases) {
    Solver solver(Matrix::dense(2, factorized), {{4, method}});
    solver.set_rhs(b);
    ASSERT_EQ(solver.run(12), 0);
    solver.matrix = Matrix::dense(2, solved);
    EXPECT_EQ(solver.run(33), -4);
    EXPECT_EQ(solver.iparam(20), diagnosis);
  }
}

}  // namespace
}  // namespace tessolv::test
