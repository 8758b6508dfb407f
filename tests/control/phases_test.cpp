/*
 * Runs the solver through sequences of phases and checks what one call leaves for the next:
 * settings, stored factors, counts, memory figures and printed statistics. The tests change the
 * matrix or the settings between calls on one handle, then judge by the backward error, by iparam
 * or by the captured text whether a stored factor was used, replaced or released.
 */
#include <gmock/gmock.h>

#include <optional>
#include "base/config.hpp"
#include "base/team.hpp"
#include "support/address_space.hpp"
#include "support/printed.hpp"

namespace tessolv::test {
namespace {

using testing::HasSubstr;

// Takes its matrix by value, so the caller's stays as it was. A factor of -1 makes a positive
// definite matrix negative definite.
Matrix scaled(Matrix matrix, double factor) {
  for (double& value : matrix.a) value *= factor;
  return matrix;
}

// iparam(1) = 0 asks for the defaults, so leftovers such as 7 in iparam(2) and 3 in iparam(50)
// must be gone after the analysis. iparam(1) itself stays 0.
TEST(Phases, DefaultsReplaceLeftoversAtEveryAnalysis) {
  Solver solver(random_matrix(-2, grid(5, 5)), {{1, 0}, {2, 7}, {3, 0}, {26, 1}, {29, 1}, {30, 2}, {50, 3}});
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_LT(solver.backward_error(), 1e-15);
  const Settings expected{{1, 0}, {2, 2}, {3, default_team()}, {8, 0}, {10, 8}, {21, 1}, {24, 0}, {30, 0}, {50, 0}};
  for (const auto& [entry, value] : expected) EXPECT_EQ(solver.iparam(entry), value) << entry;
}

TEST(Phases, EachMatrixNumberKeepsItsOwnFactorAndCounts) {
  // Eliminating the first row leaves 1 - 1 = 0 as the second pivot, which is the one perturbation
  // counted in iparam(14) below.
  const Matrix singular = Matrix::dense(-2, {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}});
  Matrix regular = singular;
  // The matrix is now 0 1 | 1 0 with -2 beside it. Its eigenvalues 1, -1 and -2 give the counts 1
  // and 2 in iparam(22) and (23), and a right side of ones gives the solution 1, 1, -0.5.
  regular.a = {0, 1, 0, -2};

  Solver solver(regular, {{5, 1}, {8, 0}, {21, 1}});
  solver.max_fac_store = 3;
  ASSERT_EQ(solver.run(12), 0);
  solver.matrix = singular, solver.matrix_number = 3, solver.iparam(21) = 0, solver.iparam(29) = 1;
  ASSERT_EQ(solver.run(22), 0);
  ASSERT_EQ(solver.iparam(14), 1);

  // A smaller capacity and other settings later on change nothing that is stored.
  solver.matrix = regular, solver.matrix_number = solver.max_fac_store = 1;
  ASSERT_EQ(solver.run(33), 0);
  EXPECT_EQ(solver.solution(), (Values{1, 1, -0.5}));
  for (const auto& [entry, value] : Settings{{7, 0}, {14, 0}, {22, 1}, {23, 2}})
    EXPECT_EQ(solver.iparam(entry), value) << entry;
  solver.matrix_number = 3;
  // Number 3 lies above the capacity of 1 now given, yet its factor is still there to be released.
  EXPECT_EQ(solver.run(0), 0);
}

TEST(Phases, ASolveWithoutAWholeFactorFactorizes) {
  const Matrix good = stencil(2, grid(6, 6), 4);
  Solver solver(scaled(good, -1), {{8, 0}});
  const Printed failure = run_with_messages(solver, 12);
  EXPECT_EQ(failure.error, -4);
  EXPECT_EQ(failure.err,
            "*** error TESSOLV  (numerical_factorization ) error_num= -1\n"
            "*** error tessolv: zero or neg. pivot, A not spd\n");
  // The failed factorization left no factor to solve with, so phase 33 tries again and fails in
  // the same way.
  EXPECT_EQ(solver.run(33), -4);

  for (const double factor : {1.0, 2.0}) {
    solver.matrix = scaled(good, factor);
    ASSERT_EQ(solver.run(33), 0);
    EXPECT_LT(solver.backward_error(), 1e-15);
    // Without this release the next round would solve with the factor of the matrix before it, and
    // its solution would be off by a factor of 2.
    ASSERT_EQ(solver.run(0), 0);
  }
}

TEST(Phases, ADefiniteTypeMayFollowAScaledAnalysis) {
  Solver solver(random_matrix(4, grid(6, 6)), {{8, 0}, {11, 1}, {13, 2}});
  solver.matrix.type = -4;
  ASSERT_EQ(solver.run(11), 0);
  // The analysis was made for type -4 with scaling and matching switched on; the factorization
  // under type 4 has to work with what it stored.
  solver.matrix.type = 4, solver.iparam(3) = 4;
  ASSERT_EQ(solver.run(23), 0);
  EXPECT_LT(solver.backward_error(), 1e-15);
}

// Both diagonal entries are zero, so a pivot is perturbed and two refinement steps follow although
// iparam(8) is 0. iparam(14) is also an input to a later solve: -1 suppresses the steps and a
// positive count brings them back.
TEST(Phases, TheCallerCanForceOrSuppressRefinement) {
  Solver solver(Matrix::dense(-2, {{0, 1}, {1, 0}}), {{8, 0}});
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_EQ(std::tuple(solver.iparam(14), solver.iparam(7), solver.iparam(20)), std::tuple(1, 2, -34));
  for (const auto& [given, steps] : {std::pair(-1, 0), {5, 2}}) {
    solver.iparam(14) = given;
    ASSERT_EQ(solver.run(33), 0);
    EXPECT_EQ(solver.iparam(7), steps);
  }
}

TEST(Phases, AnIterationKeepsTheOldFactorUntilItFails) {
  const Graph graph = grid(30, 30);
  const Matrix first = random_matrix(1, graph), near = scaled(first, 1.01), far = stencil(1, graph, 0.1);
  // Tells whether a factorization took place by looking for its line in the printed times.
  const auto factorizes = [](Solver& solver, int ido, int error) {
    const Printed printed = run_with_messages(solver, ido);
    EXPECT_EQ(printed.error, error);
    return printed.out.find("numfct") != std::string::npos;
  };

  Solver solver(first, {{4, -81}, {6, 1}});
  EXPECT_TRUE(factorizes(solver, 12, 0));
  solver.matrix = near;
  EXPECT_FALSE(factorizes(solver, 23, 0));
  // iparam(6) = 1 returns the solution in place of the right side. The next check therefore has to
  // supply the original right side of ones itself.
  EXPECT_EQ(solver.rhs(), solver.solution());
  EXPECT_LT(near.backward_error(solver.solution(), Values(graph.n, 1.0)), 1e-8);

  solver.matrix = far, solver.iparam(6) = 0;
  EXPECT_FALSE(factorizes(solver, 23, -4));  // K < 0 never tries again
  EXPECT_LT(solver.iparam(20), 0);
  // With the sign of iparam(4) changed, the same hopeless iteration now ends in a new
  // factorization instead of error -4.
  solver.iparam(20) = 0, solver.iparam(4) = 81;
  EXPECT_TRUE(factorizes(solver, 23, 0));
  EXPECT_LT(solver.backward_error(), 1e-8);

  solver.iparam(4) = -81, solver.iparam(29) = 1;
  EXPECT_TRUE(factorizes(solver, 22, 0));  // another kind of factor
}

TEST(Phases, AHandleMayBeMovedAndReleasedWithoutAMatrix) {
  Solver solver(stencil(2, grid(5, 5), 4));
  ASSERT_EQ(solver.run(12), 0);
  std::array<void*, 64> moved = std::exchange(solver.handle, {});
  const int release = -1;
  // Starts nonzero, so that the 0 checked below must have been written by the call.
  int error = 1;
  tessolv_(moved.data(), nullptr, nullptr, nullptr, &release, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           solver.parameters.data(), nullptr, nullptr, nullptr, &error);
  EXPECT_EQ(error, 0);
  // The exchange left solver.handle all null, so this says that the release cleared the moved
  // copy.
  EXPECT_EQ(moved, solver.handle);
}

TEST(Memory, FiguresFollowTheirFormulasAndDoNotGrow) {
  Solver solver(stencil(2, grid(1000), 2), {{5, 1}});
  EXPECT_THAT(run_with_messages(solver, 11).out, HasSubstr("#supernodes:                                    999\n"));
  for (const auto& [entry, value] : Settings{{18, 2001}, {15, 256}, {16, 96}, {17, 9 + 8}})
    EXPECT_EQ(solver.iparam(entry), value) << entry;

  ASSERT_EQ(solver.run(22), 0);
  EXPECT_EQ(solver.iparam(17), 16 + 8);  // the factor and the work
  // The refinement's vectors may be added once, for a total of 40; anything kept from one solve to
  // the next would raise the figure within the 100 rounds.
  for (int solve = 0; solve < 100; ++solve) {
    ASSERT_EQ(solver.run(33), 0);
    ASSERT_EQ(solver.iparam(17), 16 + 8 + 16);  // and the refinement's vectors
  }
}

TEST(Memory, AFactorThatDoesNotFitIsNamed) {
  if (!AddressSpaceLimit::works) GTEST_SKIP();
  // 90000 equations with a half bandwidth of 300 and 8 bytes an entry make 216 million bytes, far
  // beyond the 32 MiB allowed below. The analysis runs before the limit is set, so that the factor
  // is what fails to fit.
  Solver solver(stencil(2, grid(300, 300), 4), {{5, 1}});  // a band of 200 megabytes
  ASSERT_EQ(solver.run(11), 0);

  std::optional<AddressSpaceLimit> limit(32 << 20);
  const Printed printed = run_with_messages(solver, 22);
  // The release has to work while memory is still short. Its result is kept, and the limit is
  // lifted before the checks run.
  const int released = solver.run(-1);
  limit.reset();

  EXPECT_EQ(printed.error, -2);
  EXPECT_THAT(printed.err, HasSubstr("error_num= -1100\n*** error tessolv (memory allocation) FACT_L&U, size to"));
  EXPECT_EQ(released, 0);
}

// Replaces each number that has a decimal point, since most are times, by F.
std::string without_decimals(std::string text) {
  constexpr char digits[] = "0123456789";
  for (auto point = text.find('.'); point != std::string::npos; point = text.find('.', point + 1)) {
    // In "sum: 12.5 s" the bounds enclose 12.5, which becomes F. A point without digits on both
    // sides, as in "struct. sym.", gives begin = point or end = point + 1 and stays.
    const auto begin = text.find_last_not_of(digits, point - 1) + 1, end = text.find_first_not_of(digits, point + 1);
    if (begin < point && end > point + 1) text.replace(begin, end - begin, "F");
  }
  return text;
}

TEST(Statistics, HaveTheirLinesInOrder) {
  // Four equations in a chain have 4 + 2·3 = 10 entries. Two supernodes of one column and a last
  // one of two give 2·2 + 4 = 8 entries in L and 2 in U. The value 2 in iparam(12) accounts for
  // <transpose>.
  Solver solver(stencil(1, grid(4), 2), {{2, 0}, {8, 0}, {12, 2}});
  std::string text = run_with_messages(solver, 13).out;
  text += run_with_messages(solver, 0).out;
  EXPECT_EQ(without_decimals(text), R"(
================  TESSOLV: solving a real struct. sym. system  ================


Summary TESSOLV: ( reorder to solve )
==================

Times:
======

      Time fulladj: F s
      Time reorder: F s
      Time symbfct: F s
      Time A to LU: F s
      Time numfct : F s
      Time solve  : F s
      Time malloc : F s
      Time total  : F s total - sum: F s

Statistics:
===========
 < Parallel Direct Factorization with #processors: >             1
 < Numerical Factorization with Level-3 BLAS performance >

 < Linear system Ax = b> <transpose>
             #equations:                                     4
             #non-zeros in A:                                10
             non-zeros in A (%):                             F
             #right-hand sides:                              1

< Factors L and U >
< preprocessing with multiple minimum degree, tree height >
< reduction for efficient parallel factorization >
             #columns for each panel:                        128
             # of independent subgraphs:                     0
             #supernodes:                                    3
             size of largest supernode:                      2
             number of nonzeros in L                         8
             number of nonzeros in U                         2
             number of nonzeros in L+U                       10
             mflop   for the numerical factorization:       F
             mflop/s for the numerical factorization:       F

================  TESSOLV: solving a real struct. sym. system  ================


Summary TESSOLV: ( clean )
==================

 L&U for matrix number 1 deleted

)");
}

// The banner names the type of the last accepted call: a later phase may give the analysed type's negative.
TEST(Statistics, NameTheTypeOfTheCallThatWasAccepted) {
  // The names are padded to 17 characters, so the blanks at their ends belong to the banner.
  const struct {
    int analysed, called;
    std::string name;
  } cases[] = {
      {2, -2, "symmetric indef. "},
      {-2, 2, "symm. posit. def."},
      {-4, 4, " Herm. pos. def. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Solver solver(stencil(c.analysed, grid(4), 4));
    ASSERT_EQ(run_with_messages(solver, 11).error, 0);
    solver.matrix.type = c.called;
    const std::string banner = "================  TESSOLV: solving a " + c.name + " system  ================\n";
    const Printed solve = run_with_messages(solver, 23);
    EXPECT_EQ(solve.error, 0);
    EXPECT_THAT(solve.out, HasSubstr(banner));
    EXPECT_THAT(run_with_messages(solver, 0).out, HasSubstr(banner));
  }
}

}  // namespace
}  // namespace tessolv::test
