/*
 * Calls the iterative driver as a C program would, phase by phase, and checks its status, its
 * printed output and the figures it hands back. A set-up phase such as 12 or 22 leaves a
 * preconditioner in the global precon, phase 33 solves with it, phase 13 does both, and phase -1
 * releases it. Because that state outlives a call, the order of the phases matters, and so does
 * the release at the end of each caller. The last test runs the Solver object instead and looks at
 * the global records it leaves behind.
 */
#include <gmock/gmock.h>

#include "ITEX/support.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

using testing::HasSubstr;

// A caller of IterativeItexScalar.
struct Caller {
  // Must stay ahead of b and x: their initializers read its size and type, and members are
  // initialized in the order of declaration.
  Matrix a;
  itexPars_t pars{};
  itexInfo_t info{};
  std::vector<double> b = to_doubles(random_values(a.n, a.complex()), a.complex()), x = std::vector<double>(b.size());
  // The figures start at -1, which no count can be, so a test can tell whether the driver wrote
  // them.
  int solution_in_b = 0, expected = 0, perturbed = -1, pos = -1, neg = -1, nnz = -1;
  std::string output;

  explicit Caller(Matrix matrix, int solver_type = ITEX_SQMR, int precon_type = ITEX_MILDLT) : a(std::move(matrix)) {
    InitItexPars(0, &pars);
    SetItexPars(&pars, solver_type, 200, 20, 10, 1e-10, ITEX_SC_RELATIVE_RESIDUAL, 0, 0, precon_type, 0.01, 4, 0, 0);
    pars.min_level_size = 20;
  }
  // Releases what the phases left in the global state; otherwise the next caller would start with
  // the preconditioner of this one.
  ~Caller() { run(-1); }

  int run(int phase) {
    int status = -1;
    output = output_of([&] {
      // The arrays and settings are fetched anew for each call, so a test may change them between
      // two phases.
      status = IterativeItexScalar(3, &pars, a.n, a.complex(), a.ia.data(), a.ja.data(), a.a.data(), b.data(), phase,
                                   solution_in_b, x.data(), &info, &expected, &perturbed, &pos, &neg, &nnz);
    });
    return status;
  }
  double error() const { return a.backward_error(from_doubles(x, a.complex()), from_doubles(b, a.complex())); }
};

Matrix laplacian(Index side) { return stencil(2, grid(side, side), 4); }

TEST(Driver, RunsEveryMethodWithEveryPreconditioner) {
  for (const int method : {ITEX_PCG, ITEX_BICGSTAB, ITEX_GMRES, ITEX_GMRESDR, ITEX_QMR, ITEX_SQMR}) {
    for (const int kind : {ITEX_NO_PRECON, ITEX_DIAG, ITEX_ILDLT_BK, ITEX_ILDLT_PM, ITEX_MILDLT}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", kind " << kind);
      Caller caller(laplacian(9), method, kind);
      EXPECT_EQ(caller.run(22), 0);
      EXPECT_EQ(precon == nullptr, kind == ITEX_NO_PRECON);
      // Just this kind reports the signs of the eigenvalues. The matrix is positive definite, so
      // all 9 · 9 = 81 are positive.
      EXPECT_EQ(caller.pos, kind == ITEX_MILDLT ? 81 : -1);
      EXPECT_EQ(caller.info.nnz_factor > 0, kind == ITEX_ILDLT_PM);
      // QMR also needs the transposed solve, and the driver refuses the pair without it. Running
      // with no preconditioner at all is fine.
      if (method == ITEX_QMR && precon && !precon->apply_trans) continue;

      EXPECT_EQ(caller.run(23), 0);
      EXPECT_EQ(caller.output, "");
      EXPECT_LT(caller.error(), 1e-9);
      EXPECT_THAT(caller.info.rel_residual, testing::AllOf(testing::Gt(0), testing::Lt(1e-9)));
      // These are two arguments, iterations < 15 and kind > ITEX_DIAG: the kinds numbered above
      // ITEX_DIAG must need fewer than 15 iterations, and the other two must not. The check thus
      // depends on the order of the constants.
      EXPECT_EQ(caller.info.iterations<15, kind> ITEX_DIAG);
    }
  }
  EXPECT_EQ(precon, nullptr);
}

TEST(Driver, SolvesASaddlePointWithTheAugmentedPreconditioner) {
  std::vector<Triplet> entries = laplacian(6).triplets();
  // Adds four constraints to the 36 grid points. Constraint k couples points 9k and 9k + 1 by 1
  // and −1 and stores its zero diagonal explicitly. The grid part keeps 36 diagonal entries and 2
  // · 6 · 5 = 60 edges, the 96 found in the log.
  for (Index k = 0; k < 4; ++k)
    entries.insert(entries.end(), {{9 * k, 36 + k, 1}, {9 * k + 1, 36 + k, -1}, {36 + k, 36 + k, 0}});
  Caller caller(Matrix(-2, 40, entries), ITEX_GMRES, ITEX_AUGBLOCK);
  caller.pars.verbosity = 2;
  const std::string log = log_of([&] { EXPECT_EQ(caller.run(12), 0); });
  EXPECT_THAT(log, HasSubstr("Statistics of the Hessian  n = 36 nnz = 96"));
  EXPECT_THAT(log, HasSubstr("Statistics of the Jacobian m = 4 nnz = "));
  // Back to silence before the solve; the verbosity was raised just to get the statistics.
  caller.pars.verbosity = 0;
  EXPECT_EQ(caller.run(33), 0);
  EXPECT_LT(caller.error(), 1e-6);
}

TEST(Driver, EstimatesItsMemoryAndReturnsTheStatusOfSqmr) {
  Caller caller(laplacian(10), ITEX_GMRES, ITEX_NO_PRECON);
  caller.run(13);
  // The sum is 17312 bytes, no multiple of 1024, so the estimate in kilobytes has to keep its
  // fraction.
  EXPECT_EQ(caller.info.mem_kbytes * 1024, 3264 + 880 + 4192 + 816 * 11);

  Caller limited(laplacian(10), ITEX_SQMR, ITEX_DIAG);
  limited.pars.maxiter = 3;
  // Asks for the solution in b as well. The right-hand side is lost then, so error() would mean
  // nothing here.
  limited.solution_in_b = 1;
  EXPECT_EQ(limited.run(13), 1);
  // The count is one more than the limit of 3 when the method stops unconverged, and the status 1
  // tells the same.
  EXPECT_EQ(limited.info.iterations, 4);
  EXPECT_EQ(limited.b, limited.x);
}

TEST(Driver, SaysWhatItRefuses) {
  struct Case {
    const char* reason;
    int type, phase;
    void (*spoil)(Caller&);
  };
  // Each entry spoils one thing in an otherwise valid caller. The fourth first sets up for 16
  // unknowns and then solves with a matrix of 9, which has to be noticed in the solve phase.
  const Case cases[] = {
      {"Matrix not consistent!", 2, 13, [](Caller& c) { c.a.n = 0; }},
      {"Matrix not consistent!", 2, 13, [](Caller& c) { c.a.ja[1] = 99; }},
      {"Matrix not consistent!", 2, 13, [](Caller& c) { c.a.ja[0] = 2, c.a.ja[1] = 3; }},
      {"Matrix not consistent!", 2, 33, [](Caller& c) { c.run(22), c.a = laplacian(3); }},
      {"Stopping criterion unknown.", 2, 13, [](Caller& c) { c.pars.stopping_criterion = 3; }},
      {"fill_max_mode unknown.", 2, 13, [](Caller& c) { c.pars.fill_max_mode = 1; }},
      {"Preconditioner unfeasible", 2, 13, [](Caller& c) { InitItexPars(1, &c.pars), c.pars.verbosity = 0; }},
      {"Preconditioner unfeasible", 6, 13, [](Caller& c) { c.pars.precon_type = ITEX_ILDLT_BK; }},
      {"Solver type unfeasible", 2, 13, [](Caller& c) { c.pars.solver_type = 6; }},
      {"Solver type unfeasible", 6, 13, [](Caller& c) { c.pars.solver_type = ITEX_GMRES; }},
      {"Solver type unfeasible", 6, 13,
       [](Caller& c) { c.pars.solver_type = ITEX_QMR, c.pars.precon_type = ITEX_DIAG; }},
  };
  for (const Case& c : cases) {
    Caller caller(random_matrix(c.type, grid(4, 4)));
    c.spoil(caller);
    // A refusal returns 0 just as a success does; the printed reason is what tells them apart.
    EXPECT_EQ(caller.run(c.phase), 0);
    EXPECT_THAT(caller.output, testing::StartsWith(std::string("\n IterativeItexScalar: ") + c.reason));
    EXPECT_THAT(caller.x, testing::Each(0));
  }
}

TEST(Driver, NullArgumentsAreReportedWhereTheyWouldBeRead) {
  struct Case {
    int phase, precon_type;
    // The pointers are passed by reference, so that a case can null the one it is about and leave
    // the caller's own data alone.
    void (*spoil)(const int*&, const double*&, double*&, itexPars_t*&, const int*&, int*&);
    const char* condition;
  };
  const Case cases[] = {
      {13, ITEX_MILDLT, [](auto&, auto&, auto&, auto& pars, auto&, auto&) { pars = nullptr; }, "pars != NULL &&"},
      {13, ITEX_MILDLT, [](auto& ia, auto&, auto&, auto&, auto&, auto&) { ia = nullptr; }, "ia != NULL"},
      {12, ITEX_MILDLT, [](auto&, auto& a, auto&, auto&, auto&, auto&) { a = nullptr; }, "a != NULL"},
      {13, ITEX_MILDLT, [](auto&, auto&, auto&, auto&, auto& expected, auto&) { expected = nullptr; }, "expected_neg"},
      {22, ITEX_MILDLT, [](auto&, auto&, auto&, auto&, auto&, auto& nnz) { nnz = nullptr; }, "nnz != NULL"},
      {33, ITEX_DIAG, [](auto&, auto&, auto& b, auto&, auto&, auto&) { b = nullptr; }, "b != NULL && x != NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    Caller caller(laplacian(4), ITEX_SQMR, c.precon_type);
    const int* ia = caller.a.ia.data();
    const double* a = caller.a.a.data();
    double* b = caller.b.data();
    itexPars_t* pars = &caller.pars;
    const int* expected = &caller.expected;
    int* nnz = &caller.nnz;
    c.spoil(ia, a, b, pars, expected, nnz);
    EXPECT_DEATH(IterativeItexScalar(0, pars, caller.a.n, 0, ia, caller.a.ja.data(), a, b, c.phase, 0, caller.x.data(),
                                     nullptr, expected, &caller.perturbed, &caller.pos, &caller.neg, nnz),
                 std::string("IterativeItexScalar: Assertion `.*") + c.condition);
  }
  // What a phase does not read may be NULL: the figures and expected_neg of a solve, and b and x of a set-up.
  Caller caller(laplacian(4), ITEX_SQMR, ITEX_DIAG);
  // This set-up has to come before the solve below, which uses the preconditioner it leaves. With
  // ITEX_DIAG the eigenvalue figures are not needed, whereas the cases above show that ITEX_MILDLT
  // insists on them.
  EXPECT_EQ(
      IterativeItexScalar(0, &caller.pars, caller.a.n, 0, caller.a.ia.data(), caller.a.ja.data(), caller.a.a.data(),
                          nullptr, 12, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      0);
  EXPECT_EQ(IterativeItexScalar(0, &caller.pars, caller.a.n, 0, caller.a.ia.data(), caller.a.ja.data(),
                                caller.a.a.data(), caller.b.data(), 33, 0, caller.x.data(), nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
            0);
  EXPECT_LT(caller.error(), 1e-6);
  EXPECT_EQ(IterativeItexScalar(0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, -1, 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
            0);
}

TEST(Driver, RefusesQmrWithAPreconditionerThatHasNoTransposedSolve) {
  for (const int verbosity : {0, 1, 2}) {
    SCOPED_TRACE(verbosity);
    Caller caller(laplacian(4), ITEX_QMR, ITEX_DIAG);
    caller.pars.verbosity = verbosity;
    // A value other than 0 shows that x is not even cleared; the initial zeros would hide that.
    std::ranges::fill(caller.x, 7.0);
    EXPECT_EQ(caller.run(13), 0);
    EXPECT_EQ(caller.output, "\n IterativeItexScalar: Preconditioner unfeasible for scalar iterative solver.");
    EXPECT_EQ(precon, nullptr);  // nothing was set up
    EXPECT_THAT(caller.x, testing::Each(7.0));
  }

  // One that a caller has put in place, and one from an earlier phase.
  Caller caller(laplacian(4), ITEX_QMR, ITEX_DIAG);
  for (const bool own : {true, false}) {
    if (own) {
      precon = precon_new_by_name("SOR");
    } else {
      // Sets up under a method that accepts ITEX_DIAG and then switches back, since QMR would be
      // refused before a preconditioner existed.
      caller.pars.solver_type = ITEX_SQMR;
      ASSERT_EQ(caller.run(22), 0);
      caller.pars.solver_type = ITEX_QMR;
    }
    const precon_t* const kept = precon;
    EXPECT_EQ(caller.run(33), 0);
    EXPECT_THAT(caller.output, testing::StartsWith("\n IterativeItexScalar: Preconditioner unfeasible"));
    // The refusal must neither free nor replace the preconditioner, because another method can
    // still use it.
    EXPECT_EQ(precon, kept);
    EXPECT_THAT(caller.x, testing::Each(0));
  }
}

TEST(Driver, AFailedSetUpLeavesNothing) {
  Caller caller(laplacian(4));
  EXPECT_EQ(caller.run(22), 0);
  // The good preconditioner of phase 22 is in place when the new set-up meets a NaN. It has to go
  // too, or a later solve would use a factor of the old values.
  caller.a.a[0] = std::nan("");
  EXPECT_EQ(caller.run(13), 3);
  EXPECT_EQ(precon, nullptr);
  EXPECT_THAT(caller.x, testing::Each(0));
}

TEST(Driver, TheSolverLeavesCopiesOfItsRecordsButNotItsPreconditioner) {
  Solver solver(laplacian(10), {{49, 1}, {41, 3}, {42, -1}, {45, -2}, {47, 5}, {43, 17}});
  EXPECT_EQ(solver.run(13), 0);
  // The run leaves nothing in the global that the driver uses, while itexPars and itexInfo below
  // do show it: maxiter is the 17 given for entry 43.
  EXPECT_EQ(precon, nullptr);
  EXPECT_EQ(itexPars.maxiter, 17);
  EXPECT_EQ(itexPars.epsilon, 1e-6);
  EXPECT_DOUBLE_EQ(itexPars.sparsify_schur, 0.3);
  EXPECT_DOUBLE_EQ(itexPars.drop_thresh, 0.05);
  EXPECT_EQ(itexInfo.iterations, 1);
}

}  // namespace
}  // namespace tessolv::test
