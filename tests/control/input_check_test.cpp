/*
 * Makes calls that the solver must refuse, then checks the return code, the exact message and what
 * survives. Each table row damages a solver in a valid state, and expect_refusal makes the call
 * and compares the text. Afterwards the test shows that the handle still works by solving with it
 * or releasing it. Rows differ in how far the handle had come: fresh, analysed by phase 11 or
 * factorized by phase 12.
 */
#include <gmock/gmock.h>

#include "support/printed.hpp"

namespace tessolv::test {
namespace {

// `code` is the number after error_num= and `line` the last line of the message. The function only
// changes the solver; the call itself is left to expect_refusal.
struct Damage {
  int ido;
  void (*apply)(Solver&);
  int code;
  std::string line;
};

// The damage must already be in place: `apply` is never called here, so it may be null. The call
// is made twice, so the first refusal must leave a state that is refused again. The plain run
// reports -7, the one with messages -1.
void expect_refusal(Solver& solver, const Damage& damage) {
  SCOPED_TRACE(damage.line);
  const std::vector<double> x = solver.x;
  EXPECT_EQ(solver.run(damage.ido), -7);
  const Printed printed = run_with_messages(solver, damage.ido);
  EXPECT_EQ(printed.error, -1);
  EXPECT_EQ(printed.err, "*** error TESSOLV  (sequence_ido,parameters ) error_num= " + std::to_string(damage.code) +
                             "\n*** " + damage.line + "\n");
  EXPECT_EQ(printed.out, "");
  EXPECT_EQ(solver.x, x);
}

TEST(InputCheck, ARefusalLeavesTheStoredFactorAndTheFigures) {
  // The figures marked _old come from the phase 12 call in the loop: one factor in store, type 2,
  // four equations and ia(5) = 8, which the row for code 8 raises to 9. Type -3 does not exist and
  // gets 15, while type 3 exists but does not fit the stored analysis and gets 5.
  const Damage damages[] = {
      {34, [](Solver&) {}, 1, "Input check: ido_new 34 (out of bounds)"},
      {22, [](Solver& s) { s.max_fac_store = 2; }, 2, "Input check: max_fac_store_new 2 _old 1 are incompatible"},
      {22, [](Solver& s) { s.matrix_number = 2; }, 3, "Input check: max_fac_store_in 1 matrix_number_in 2"},
      {33, [](Solver& s) { s.matrix_number = 0; }, 4, "Input check: matrix_number_new 0 ido 33 are incompatible"},
      {23, [](Solver& s) { s.matrix.type = -3; }, 15, "Input check: matrix_type_new -3 (out of bounds)"},
      {23, [](Solver& s) { s.matrix.type = 3; }, 5, "Input check: matrix_type_new 3 _old 2 are incompatible"},
      {23, [](Solver& s) { s.matrix.n = 3; }, 6, "Input check: neqns_new 3 _old 4 are incompatible"},
      {33, [](Solver& s) { ++s.matrix.ia[4]; }, 8, "Input check: ia(neqns+1)_new 9 _old 8 are incompatible"},
      {33, [](Solver& s) { s.nb = 0; }, 9, "Input check: nb_new  0  ido 33 are incompatible"},
      {23, [](Solver& s) { s.nb = -1; }, 9, "Input check: nb_new  -1  ido 23 are incompatible"},
      {33, [](Solver& s) { s.iparam(6) = 2; }, 10, "Input check: iparam(6) 2 (out of bounds)"},
      {22, [](Solver& s) { s.iparam(2) = 3; }, 11, "Input check: preprocessing 3 (out of bounds)"},
      {14, [](Solver&) {}, 20, "wrong controlstep parameter ido 14"},
      {0, [](Solver& s) { s.matrix_number = 2; }, 100, "error tessolv: wrong matrix number, clean 2"},
  };
  const Matrix matrix = stencil(2, grid(4), 2);
  for (const Damage& damage : damages) {
    Solver solver(matrix, {{2, 0}, {8, 0}});
    ASSERT_EQ(solver.run(12), 0);
    // Taken after the factorization, so it includes the figures which that phase wrote.
    const auto before = solver.parameters;
    damage.apply(solver);
    expect_refusal(solver, damage);
    for (const int entry : {15, 16, 17}) EXPECT_EQ(solver.iparam(entry), before[entry - 1]);

    // Only the stored factor can still solve the system.
    solver.matrix = matrix, solver.parameters = before, solver.max_fac_store = solver.matrix_number = solver.nb = 1;
    // With all values zero, a new factorization could not give the right answer, and iparam(8) = 0
    // keeps refinement away from them. The error below is measured against the untouched `matrix`.
    solver.matrix.a.assign(matrix.a.size(), 0.0);
    ASSERT_EQ(solver.run(33), 0);
    EXPECT_LT(matrix.backward_error(solver.solution(), solver.rhs()), 1e-15);
  }
}

TEST(InputCheck, AnAnalysisRefusesWhatItCouldNotIndex) {
  // The triangle is ia = 1 3 5 7 8, ja = 1 2 | 2 3 | 3 4 | 4; in full, ja = 1 2 | 1 2 3 | 2 3 4 | 3 4.
  const std::pair<int, Damage> cases[] = {
      {2, {33, [](Solver&) {}, 100000, "error tessolv: clean impossible (ido?)"}},
      {2,
       {11, [](Solver& s) { s.max_fac_store = s.matrix_number = 0; }, 3,
        "Input check: max_fac_store_in 0 matrix_number_in 0"}},
      {2, {12, [](Solver& s) { s.matrix_number = 0; }, 4, "Input check: matrix_number_new 0 ido 12 are incompatible"}},
      {2, {11, [](Solver& s) { s.matrix.n = -4; }, 7, "Input check: neqns_new -4"}},
      {2, {11, [](Solver& s) { s.matrix.ia[4] = 4; }, 8, "Input check: ia(neqns+1)_new 4 _old 0 are incompatible"}},
      {2, {13, [](Solver& s) { s.matrix.ia[0] = 0; }, 12, "Input check: row 1 starts at 0, not at 1"}},
      {2, {13, [](Solver& s) { s.matrix.ia[1] = 99; }, 12, "Input check: row 2 ends before it starts"}},
      {11, {13, [](Solver& s) { s.matrix.ja[2] = 5; }, 12, "Input check: row 2 has column 5 (out of bounds)"}},
      {11, {13, [](Solver& s) { s.matrix.ja[2] = 3; }, 12, "Input check: row 2 has column 3 twice"}},
      {2, {13, [](Solver& s) { s.matrix.ja[3] = 1; }, 12, "Input check: row 2 has column 1 below the diagonal"}},
      {2, {13, [](Solver& s) { s.matrix.ja[2] = 4; }, 12, "Input check: row 2 has no diagonal entry"}},
      {2,
       {13, [](Solver& s) { std::swap(s.matrix.ja[2], s.matrix.ja[3]); }, 12,
        "Input check: row 2 does not start with its diagonal entry"}},
      {1, {13, [](Solver& s) { s.matrix.ja[1] = 4; }, 12, "Input check: row 1 lacks column 2 (pattern not symmetric)"}},
      {2, {13, [](Solver& s) { s.iparam(5) = s.perm[2] = 1; }, 13, "Input check: perm(3) 1 (not a permutation)"}},
  };
  for (const auto& [type, damage] : cases) {
    Solver solver(stencil(type, grid(4), 2), {{2, 0}});
    damage.apply(solver);
    expect_refusal(solver, damage);
    // After a refused first call, phase -1 still succeeds, while on a blank handle it is an error.
    EXPECT_EQ(solver.run(-1), 0);
  }
}

TEST(InputCheck, ANullArrayIsRefusedOnlyWhereThePhaseReadsIt) {
  struct Case {
    int before, ido;  // before: 0 for a fresh handle
    void (*apply)(Solver&);
    const char* array;  // null if the phase does not read it
  };
  // What a phase reads depends on the settings too: with iparam(8) = 0 a solve does without `a`,
  // but iparam(14) = 1 brings back refinement and with it the need for `a`.
  const Case cases[] = {
      {0, 13, [](Solver& s) { s.absent.ia = true; }, "ia"},
      {0, 13, [](Solver& s) { s.absent.ja = true; }, "ja"},
      {0, 13, [](Solver& s) { s.absent.a = true; }, "a"},
      {0, 13, [](Solver& s) { s.absent.b = true; }, "b"},
      {0, 13, [](Solver& s) { s.absent.x = true; }, "x"},
      {0, 11, [](Solver& s) { s.iparam(5) = 1, s.absent.perm = true; }, "perm"},
      {0, 11, [](Solver& s) { s.iparam(5) = -1, s.absent.perm = true; }, "perm"},
      {11, 22, [](Solver& s) { s.absent.a = true; }, "a"},
      {12, 13, [](Solver& s) { s.absent.ja = true; }, "ja"},  // and the factor stays
      {12, 11, [](Solver& s) { s.iparam(5) = 1, s.absent.perm = true; }, "perm"},
      {12, 33, [](Solver& s) { s.absent.ia = true; }, "ia"},
      {12, 33, [](Solver& s) { s.absent.x = true; }, "x"},
      {12, 33, [](Solver& s) { s.absent.a = true; }, "a"},                                       // to refine
      {12, 33, [](Solver& s) { s.iparam(4) = 61, s.iparam(8) = 0, s.absent.ja = true; }, "ja"},  // to iterate
      {0, 11, [](Solver& s) { s.absent = {.a = true, .b = true, .x = true}; }, nullptr},
      {0, 12, [](Solver& s) { s.absent.b = s.absent.x = true; }, nullptr},
      {12, 33, [](Solver& s) { s.iparam(8) = 0, s.absent.a = s.absent.ja = true; }, nullptr},
      {12, 33, [](Solver& s) { s.iparam(8) = 0, s.iparam(14) = 1, s.absent.a = true; }, "a"},  // forced refinement
      {0, 13, [](Solver& s) { s.nb = 0, s.absent.b = s.absent.x = true; }, nullptr},
  };
  const Matrix matrix = stencil(2, grid(4), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ido << " after " << c.before << " without " << (c.array ? c.array : "-"));
    Solver solver(matrix, {{2, 0}});
    if (c.before != 0) {
      ASSERT_EQ(solver.run(c.before), 0);
    }
    // Saved before the damage, because some rows change iparam entries and the closing solve needs
    // the earlier values.
    const auto settings = solver.parameters;
    c.apply(solver);
    if (c.array) {
      expect_refusal(solver, {c.ido, c.apply, 14, std::string("Input check: ") + c.array + " is null"});
    } else {
      EXPECT_EQ(solver.run(c.ido), 0);
    }
    solver.absent = {}, solver.nb = 1, solver.parameters = settings;
    // A handle that was fresh runs through all phases. The others only solve, which shows that the
    // analysis and any factor outlived the refusal; after phase 11 alone, 33 has to factorize
    // first.
    ASSERT_EQ(solver.run(c.before == 0 ? 13 : 33), 0);
    EXPECT_LT(matrix.backward_error(solver.solution(), solver.rhs()), 1e-14);
  }

  // A matrix of one entry in each row leaves such a call to the driver, which refuses it.
  Solver diagonal(stencil(2, grid(4), 0), {{2, 0}});
  diagonal.matrix = Matrix(2, 4, {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 4}});
  diagonal.absent.a = true;
  expect_refusal(diagonal, {13, nullptr, 14, "Input check: a is null"});
  // Under type 2 the single entry of a row must be the diagonal one, so the analysis gets by with
  // `ia` alone.
  diagonal.absent = {.a = true, .ja = true, .b = true, .x = true};
  EXPECT_EQ(diagonal.run(11), 0);
  EXPECT_EQ(diagonal.run(-1), 0);
}

TEST(InputCheck, AFreshHandleHasNothingToRelease) {
  Solver solver(stencil(2, grid(4), 2));
  EXPECT_EQ(solver.run(0), -7);
  const Printed one = run_with_messages(solver, 0);
  EXPECT_EQ(one.error, -1);
  EXPECT_EQ(one.err, "*** error TESSOLV  (contradictory input, initialization failed)\nhandle=0 ?? ido= 0\n");
  for (const int ido : {-1, -5}) {
    const Printed all = run_with_messages(solver, ido);
    EXPECT_EQ(all.error, -1);
    EXPECT_EQ(all.err, "*** error tessolv: internal error\n");
  }
  // The failed releases must leave no pointer behind.
  EXPECT_EQ(solver.handle, (std::array<void*, 64>{}));
}

}  // namespace
}  // namespace tessolv::test
