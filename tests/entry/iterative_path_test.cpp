/*
 * Runs the solver's iterative path, which a setting of 1 in place 49 chooses, through the same
 * phases as a direct solve. Each test makes a Solver from a matrix and a list of settings, calls
 * run with a phase number, and judges the returned code, the outputs in iparam and the backward
 * error. A preconditioner lives in the handle between calls, so several tests depend on the order
 * of their phases and on which matrix number was built last. Where TESSOLV_ITERATIVE is zero, one
 * test remains, which shows that the switch then changes nothing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/solver.hpp"

namespace tessolv::test {
namespace {

#if TESSOLV_ITERATIVE

using testing::HasSubstr;

// Places in iparam counted from one, so path = 49 is iparam[48] of a C caller.
constexpr int levels_above = 39, iteration_limit = 43, tolerance = 46, expected_negative = 48, path = 49;

// Levels down to 20 rows, with dropping, to a tolerance of 1e-10; then the given settings.
Settings dropping(const Settings& more = {}) {
  // The tolerance is a power of ten: -10 asks for 1e-10.
  Settings settings{{path, 1}, {levels_above, 20}, {40, 4}, {41, 1},         {42, -2},
                    {44, 5},   {45, -2},           {47, 1}, {tolerance, -10}};
  // The given settings follow the defaults, which matters where both name the same place, as
  // {tolerance, -30} does.
  settings.insert(settings.end(), more.begin(), more.end());
  return settings;
}

// The shift is taken off the diagonal of 4, so a positive one moves every eigenvalue down and can
// make the matrix indefinite.
Matrix laplacian(Index side, double shift = 0, int type = -2) { return stencil(type, grid(side, side), 4 - shift); }

TEST(IterativePath, SolvesEveryColumnOfTheSymmetricTypesInEverySequenceOfPhases) {
  for (const int type : {2, -2, 6}) {
    for (const std::vector<int>& phases : {std::vector{13}, {11, 22, 33}, {12, 33}, {23}}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " from phase " << phases[0]);
      // Type 2 keeps a shift of 0 to stay positive definite. With 0.1 the smallest eigenvalue of
      // the 20 by 20 grid, 8·sin²(π/42) ≈ 0.045, turns negative.
      const Matrix a = type == 6 ? stencil(6, grid(20, 20), {3.9, 0.1}) : laplacian(20, type == 2 ? 0 : 0.1, type);
      Solver solver(a, dropping({{3, 2}}));
      solver.set_rhs(random_values(3 * a.n, a.complex()));
      // x is output only. A solver that started from it, or left one of the three columns
      // unwritten, would leave a NaN, and the comparison of the backward error below would fail.
      solver.x.assign(solver.x.size(), std::nan(""));
      for (const int ido : phases) EXPECT_EQ(solver.run(ido), 0);
      EXPECT_LT(solver.backward_error(), 1e-9);
      EXPECT_GT(solver.iparam(18), a.n);
      EXPECT_EQ(solver.matrix.a, a.a);
      EXPECT_EQ(solver.run(-1), 0);
      EXPECT_EQ(solver.handle, decltype(solver.handle){});
    }
  }
}

TEST(IterativePath, NeedsOnlyItsSwitchAndTakesColumnsInAnyOrder) {
  Solver solver(laplacian(12), {{path, 1}, {levels_above, 20}});
  Matrix& a = solver.matrix;
  for (Index i = 0; i < a.n; ++i) {
    // With ia counted from one, begin() + ia[i] is the second entry of row i. The diagonal entry
    // therefore stays first and only the entries after it are reversed; the values must move in
    // the same way.
    std::reverse(a.ja.begin() + a.ia[i], a.ja.begin() + a.ia[i + 1] - 1);
    std::reverse(a.a.begin() + a.ia[i], a.a.begin() + a.ia[i + 1] - 1);
  }
  EXPECT_EQ(solver.run(13), 0);
  EXPECT_LT(solver.backward_error(), 1e-13);  // nothing is dropped
}

TEST(IterativePath, ReportsTheInertiaOnlyWhenItBuilds) {
  Solver solver(laplacian(30, 0.5), {{path, 1}, {levels_above, 10}, {44, 3}, {6, 1}});
  // Place 6 is set to 1, so the solve overwrites b with the solution; the right-hand side is kept
  // here for the check after it.
  const std::vector<double> b = solver.b;
  // On this path phase 22 needs no analysis before it.
  EXPECT_EQ(solver.run(22), 0);
  // The eigenvalues of the unshifted matrix are 4·sin²(iπ/62) + 4·sin²(jπ/62) for i and j from 1
  // to 30. The shift makes the 32 below 0.5 negative: i = 1, j = 7 gives 0.493 and counts, i = j =
  // 5 gives 0.503 and does not.
  EXPECT_EQ(solver.iparam(23), 32);
  EXPECT_EQ(solver.b, b);

  // The marks of 77 must outlast both the solve and the release, since only a phase that builds
  // writes these outputs.
  solver.iparam(14) = solver.iparam(18) = solver.iparam(23) = 77;
  EXPECT_EQ(solver.run(33), 0);
  EXPECT_LT(solver.matrix.backward_error(solver.rhs(), from_doubles(b, false)), 1e-10);
  EXPECT_EQ(solver.run(-1), 0);
  EXPECT_THAT((std::array{solver.iparam(14), solver.iparam(18), solver.iparam(23)}), testing::Each(77));
}

TEST(IterativePath, TakesANearInertiaForTheExpectedOne) {
  Solver solver(stencil(-2, grid(2500), -3), {{path, 1}, {levels_above, 100}});
  // The true count is 2500. An expected count is returned in its place when it is two too high or
  // one too low; three too high or two too low brings back 2500.
  for (const auto& [expected, returned] : {std::pair{2502, 2502}, {2503, 2500}, {2499, 2499}, {2498, 2500}}) {
    solver.iparam(expected_negative) = expected;
    EXPECT_EQ(solver.run(12), 0);
    EXPECT_EQ(solver.iparam(23), returned);
  }
  // A matrix of 2500 rows is not above this limit, so no level is made, and the count is returned
  // as it is even though 2502 lies near enough.
  solver.iparam(levels_above) = 2500;
  solver.iparam(expected_negative) = 2502;
  EXPECT_EQ(solver.run(12), 0);
  EXPECT_EQ(solver.iparam(23), 2500);
}

// One step is enough only with the exact preconditioner of the very matrix.
TEST(IterativePath, KeepsOnePreconditionerForEachMatrixNumber) {
  const std::array matrices{laplacian(10), laplacian(10, 1.3)};
  Solver solver(matrices[0], {{path, 1}, {levels_above, 20}, {iteration_limit, 1}});
  solver.max_fac_store = 2;
  // The number picks the stored preconditioner and the values pick the matrix, counted from one,
  // so that the two can be made to disagree.
  const auto run = [&](int ido, int number, int values) {
    solver.matrix_number = number;
    solver.matrix = matrices[values - 1];
    return solver.run(ido);
  };
  EXPECT_EQ(run(22, 1, 1), 0);
  EXPECT_EQ(run(22, 2, 2), 0);
  EXPECT_EQ(run(33, 1, 1), 0);
  EXPECT_EQ(run(33, 2, 2), 0);
  // The preconditioner of number 1 belongs to the first matrix, and one step with it does not
  // solve the second.
  EXPECT_EQ(run(33, 1, 2), -4);
  // Phase 0 releases the preconditioner of one number and leaves the other usable, as the last two
  // solves of this group show.
  EXPECT_EQ(run(0, 1, 1), 0);
  // Number 3 is beyond max_fac_store.
  EXPECT_NE(run(0, 3, 1), 0);
  EXPECT_EQ(run(33, 1, 1), -4);
  EXPECT_EQ(run(33, 2, 2), 0);

  // A limit of 0 does not mean no steps: both solves below need more than the one step allowed so
  // far, and converge.
  solver.iparam(iteration_limit) = 0;
  EXPECT_EQ(run(33, 1, 1), 0);  // without a preconditioner
  EXPECT_EQ(run(33, 2, 1), 0);  // with that of other values
  EXPECT_LT(solver.backward_error(), 1e-6);
}

TEST(IterativePath, SharesAHandleWithTheDirectSolver) {
  Solver solver(laplacian(10), dropping());
  EXPECT_EQ(solver.run(-1), 0);  // on this path releasing a fresh handle is no error, as the direct solver calls it
  EXPECT_EQ(solver.run(11), 0);
  // The release has to free what the iterative path stored even though the switch now says direct.
  solver.iparam(path) = 0;
  EXPECT_EQ(solver.run(-1), 0);

  // The direct factor made here must survive a whole iterative solve on the same handle. The error
  // below 1e-14 in phase 33 shows that it is used again, as the iterative path was only asked for
  // 1e-10.
  EXPECT_EQ(solver.run(12), 0);
  solver.iparam(path) = 1;
  EXPECT_EQ(solver.run(13), 0);
  solver.iparam(path) = 0;
  EXPECT_EQ(solver.run(33), 0);
  EXPECT_LT(solver.backward_error(), 1e-14);
  EXPECT_EQ(solver.run(-1), 0);
  EXPECT_EQ(solver.handle, decltype(solver.handle){});
}

TEST(IterativePath, HandlesOfDifferentThreadsAreIndependent) {
  // The threads join when the vector is destroyed, at the end of the test.
  std::vector<std::jthread> threads;
  for (const Index side : {9, 14, 17}) {
    // The side is captured by value because the loop variable is gone before the thread need have
    // read it.
    threads.emplace_back([side] {
      Solver solver(laplacian(side), dropping());
      for (const int ido : {12, 33, 22, 33}) EXPECT_EQ(solver.run(ido), 0);
      EXPECT_LT(solver.backward_error(), 1e-9);
    });
  }
}

#if TESSOLV_THREADS  // a serial build has no say in the threads of BLAS
TEST(IterativePath, HoldsTheDirectSolverOfItsLastLevelToTheThreadsAllowed) {
  const std::filesystem::path tasks = "/proc/self/task";
  if (!exists(tasks)) GTEST_SKIP() << "the threads of a process cannot be counted here";
  // The directory has one entry for each thread of the process.
  const auto count = [&] { return std::distance(std::filesystem::directory_iterator(tasks), {}); };
  // The temporary thread joins at the end of this statement, so the locals captured by reference
  // outlive it.
  std::jthread([&] {  // a new thread has no team yet, and keeps the one that it gets
    Solver solver(stencil(2, grid(16, 16, 16), 6), {{path, 1}, {3, 2}});
    const auto before = count();
    EXPECT_EQ(solver.run(13), 0);
    // Place 3 allows two threads, the calling one and one more.
    EXPECT_LE(count(), before + 1);
  });
}
#endif

TEST(IterativePath, SaysWhenItHasNoSolution) {
  Solver limited(laplacian(20), dropping({{iteration_limit, 3}}));
  EXPECT_EQ(limited.run(13), -4);
  // A column that runs out of steps still returns its last iterate, which is already a rough
  // solution.
  EXPECT_LT(limited.backward_error(), 1e-2);

  // A tolerance of 1e-30 is far below what rounding in doubles permits.
  Solver stalled(laplacian(20), dropping({{tolerance, -30}}));
  EXPECT_EQ(stalled.run(13), -4);

  // Of the two columns only the first has a NaN. The call reports the failure, yet the second
  // column must still be solved: its right-hand side is all ones and the inverse of the Laplacian
  // is positive, so its last value is above 0.
  Solver first_column(laplacian(10), dropping());
  first_column.set_rhs(Values(200, 1.0));
  first_column.b[0] = std::nan("");
  EXPECT_EQ(first_column.run(13), -4);
  EXPECT_GT(first_column.x.back(), 0);

  // With 100 rows, a limit of 20 makes levels and one of 1000 makes none, so the NaN is tried both
  // ways.
  for (const int rows : {20, 1000}) {
    Solver not_a_number(laplacian(10), dropping({{levels_above, rows}}));
    not_a_number.matrix.a[7] = std::nan("");
    EXPECT_EQ(not_a_number.run(13), -4);
  }
}

// The five-point Laplacian with natural boundaries: each diagonal entry is the number of neighbours, plus the shift.
Matrix neumann(Index side, double shift) {
  const Graph plane = grid(side, side);
  // Each row sums to the shift: a corner has two neighbours, a diagonal of 2 + shift and two
  // entries of -1. At shift 0 the constant vector is mapped to zero and the matrix is singular.
  std::vector<double> diagonal(plane.n, shift);
  std::vector<Triplet> triplets;
  for (const auto& [u, v] : plane.edges) {
    triplets.insert(triplets.end(), {{u, v, -1.0}, {v, u, -1.0}});
    ++diagonal[u];
    ++diagonal[v];
  }
  for (Index i = 0; i < plane.n; ++i) triplets.push_back({i, i, diagonal[i]});
  return {-2, plane.n, std::move(triplets)};
}

// A·x₀, moved off the range of a singular A by the mean of its magnitudes.
Values off_range(const Matrix& a, unsigned seed = 1) {
  Values b = a.times(random_values(a.n, false, seed));
  double mean = 0;
  for (const Complex value : b) mean += std::abs(value) / a.n;
  // The range of the singular matrix holds just the vectors whose entries sum to zero. Adding the
  // same positive number to every entry makes the sum positive, so no x solves the system.
  for (Complex& value : b) value += mean;
  return b;
}

// The method's own test can be met by an answer whose b − A·x is large. Where the next iterate would overflow, the
// method keeps the last finite one, and the column has not converged.
TEST(IterativePath, CallsAnAnswerGoodOnlyIfItsResidualIsSmall) {
  struct Case {
    const char* name;
    Matrix a;
    Values b;
    int solution_in_b, error;
    const char* line;
  };
  const Matrix singular = neumann(20, 0), nearly_singular = neumann(20, 1e-12), regular = neumann(60, 1);
  const Values in_range = singular.times(random_values(singular.n, false, 2));
  const auto two = [](Values first, const Values& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  // The solution for b = (1e10, 1e10) is 1e10 / 3e-300 ≈ 3.3e309 in both entries, above the
  // largest double of about 1.8e308.
  const auto overflowing = [](int type) { return Matrix::dense(type, {{2e-300, 1e-300}, {1e-300, 2e-300}}); };
  const char* unconverged = "did not converge";
  const Case cases[] = {
      {"no solution", singular, off_range(singular), 0, -4, unconverged},
      {"no solution, into b", singular, off_range(singular), 1, -4, unconverged},
      {"nearly singular", nearly_singular, off_range(nearly_singular), 0, -4, unconverged},
      {"regular", regular, regular.times(random_values(regular.n, false)), 0, 0, ""},
      {"the bad column last", singular, two(in_range, off_range(singular)), 0, -4, unconverged},
      {"the bad column first", singular, two(off_range(singular), in_range), 0, -4, unconverged},
      {"overflow, type 2", overflowing(2), {1e10, 1e10}, 0, -4, unconverged},
      {"overflow, type -2", overflowing(-2), {1e10, 1e10}, 0, -4, unconverged},
      {"overflow, type 6, into b", overflowing(6), {1e10, 1e10}, 1, -4, unconverged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solver solver(c.a, {{path, 1}, {6, c.solution_in_b}});
    solver.set_rhs(c.b);
    // The line that names the failure is printed only from message level 1 on.
    solver.message_level = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int error = solver.run(13);
    const std::string log = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_THAT(log, testing::Not(HasSubstr("error")));  // an emulator may write lines of its own
      EXPECT_LT(solver.backward_error(), 1e-14);
    } else {
      EXPECT_THAT(log, HasSubstr(c.line));
    }
    // The solution is wherever place 6 put it, and has to be finite even when the column is
    // reported as failed.
    const std::vector<double>& answer = c.solution_in_b == 1 ? solver.b : solver.x;
    EXPECT_TRUE(std::ranges::all_of(answer, [](double value) { return std::isfinite(value); }));
  }
}

TEST(IterativePath, RefusesBadInputWithoutTouchingAnything) {
  struct Case {
    const char* line;
    int ido;
    // A plain function pointer is enough, as no spoiler captures anything.
    void (*spoil)(Solver&);
  };
  const Case cases[] = {
      {"takes 2, -2 and 6", 13, [](Solver& s) { s.matrix.type = 11; }},
      {"takes 2, -2 and 6", 13, [](Solver& s) { s.matrix.type = 4; }},
      {"ido 21", 21, [](Solver&) {}},
      {"ido_new 34", 34, [](Solver&) {}},
      {"neqns_new -1", 13, [](Solver& s) { s.matrix.n = -1; }},
      {"neqns_new 99 _old 100", 33, [](Solver& s) { s.matrix.n = 99; }},
      {"matrix_type_new 6 _old -2", 33, [](Solver& s) { s.matrix.type = 6; }},
      {"row 1 starts at 0", 22, [](Solver& s) { s.matrix.ia[0] = 0; }},
      {"column 101", 33, [](Solver& s) { s.matrix.ja[1] = 101; }},
      {"no diagonal", 13, [](Solver& s) { s.matrix.ja[0] = 50; }},
      {"ia is null", 13, [](Solver& s) { s.absent.ia = true; }},
      {"ja is null", 22, [](Solver& s) { s.absent.ja = true; }},
      {"a is null", 33, [](Solver& s) { s.absent.a = true; }},
      {"b is null", 33, [](Solver& s) { s.absent.b = true; }},
      {"x is null", 13, [](Solver& s) { s.absent.x = true; }},
  };
  // With a limit of one step, phase 33 succeeds only while the preconditioner built here is
  // intact. The solve after each case thus proves that the refused calls did not damage it.
  Solver solver(laplacian(10), {{path, 1}, {iteration_limit, 1}});
  EXPECT_EQ(solver.run(12), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A mark of 7 in each entry of x shows any write by a refused call.
    solver.x.assign(solver.x.size(), 7);
    c.spoil(solver);
    EXPECT_EQ(solver.run(c.ido), -7);  // as the phase driver has it: a silent call learns only that it was refused
    solver.message_level = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(solver.run(c.ido), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.line));
    EXPECT_THAT(solver.x, testing::Each(7));

    solver.message_level = 0;
    solver.matrix = laplacian(10), solver.absent = {};
    EXPECT_EQ(solver.run(33), 0);
  }

  // What a phase does not read may be null: everything in an analysis, b and x in a set-up.
  solver.absent = {.a = true, .ia = true, .ja = true, .perm = true, .b = true, .x = true};
  EXPECT_EQ(solver.run(11), 0);
  solver.absent = {.perm = true, .b = true, .x = true};
  EXPECT_EQ(solver.run(12), 0);
  solver.absent = {};
  EXPECT_EQ(solver.run(33), 0);
  EXPECT_LT(solver.backward_error(), 1e-6);
}

TEST(IterativePath, PrintsOnlyWhatTheMessageLevelAsksFor) {
  for (const int level : {0, 1, 2}) {
    Solver solver(laplacian(10), dropping());
    solver.message_level = level;
    // A zero right-hand side is solved in no iterations with a residual of zero, which makes the
    // printed text predictable.
    solver.set_rhs(Values(100));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(solver.run(13), 0);
    const std::string log = testing::internal::GetCapturedStderr(), out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.empty(), level < 2);
    // The pattern has to match all of stdout. Levels 1 and 2 print the same there, and level 2
    // adds its lines on stderr. The dot in 0.000000e.00 stands for the plus sign.
    EXPECT_THAT(out, testing::MatchesRegex(level == 0 ? ""
                                                      : "   Fill: +[0-9.]+ Dim: 100 Eig Neg. 0 Comp. 0 Returned 0 \n"
                                                        "\n IterativeItexScalar: status 0."
                                                        "   Residual: 0.000000e.00 Iteration: 0 \n"));
  }
}

#else

TEST(IterativePath, WithoutTheLayerItsSwitchHasNoEffect) {
  // The iterative path refuses type 11, so a solution here can only come from the direct solver.
  Solver solver(random_matrix(11, grid(5, 5)), {{49, 1}});
  EXPECT_EQ(solver.run(13), 0);
  EXPECT_LT(solver.backward_error(), 1e-14);
}

#endif

}  // namespace
}  // namespace tessolv::test
