#include <gtest/gtest.h>

#include <limits>

#include "support/printed.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

Matrix crosswise(int type = 11) { return {type, 2, {{0, 1, 2.0}, {1, 0, 4.0}}}; }

Matrix diagonal(int type, const Values& entries) {
  std::vector<Triplet> triplets;
  for (Index i = 0; i < std::ssize(entries); ++i) triplets.push_back({i, i, entries[i]});
  return {type, static_cast<Index>(entries.size()), triplets};
}

TEST(Diagonal, SolvesAPermutedDiagonal) {
  struct Case {
    Settings settings;
    Values b, x;
  };
  const Case cases[] = {
      {{}, {2, 8}, {2, 1}},
      {{}, {2, 8, 2, 8}, {2, 1, 2, 1}},
      {{{12, 1}}, {2, 8, 2, 8}, {4, 0.5, 4, 0.5}},
      {{{26, 1}}, {2, 8}, {2, 8}},
      {{{26, 2}, {6, 1}}, {2, 8}, {2, 1}},
      {{{1, 0}, {5, -1}, {6, 7}, {12, 1}, {26, 1}}, {2, 8}, {2, 1}},  // the defaults replace leftovers
  };
  for (const int type : {11, 13})
    for (const auto& [settings, b, x] : cases) {
      Solver solver(crosswise(type), settings);
      solver.set_rhs(b);
      EXPECT_EQ(solver.run(13), 0);
      EXPECT_EQ(solver.solution(), x);
      EXPECT_EQ(solver.rhs(), solver.iparam(6) == 1 ? x : b);
      EXPECT_EQ(solver.run(0), 0);
      EXPECT_EQ(solver.run(-1), 0);
      EXPECT_EQ(solver.handle, (std::array<void*, 64>{}));
    }
}

TEST(Diagonal, DividesWhereTheReciprocalWouldOverflow) {
  Solver solver(diagonal(6, {{0, 1e-310}}));
  solver.set_rhs({1e-310, {0, 1e-310}});
  EXPECT_EQ(solver.run(33), 0);
  EXPECT_EQ(solver.solution(), (Values{{0, -1}, 1}));
}

// A quotient of finite numbers that overflows is no answer, whichever way the entries are read, and it leaves b as it
// was where the solution would go there: with iparam(6) = 1, or with x passed as b's own array. Infinite b is no
// failure.
TEST(Diagonal, ReportsAQuotientThatOverflows) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const struct {
    Matrix matrix;
    Settings settings;
    Values b;
    int error;
  } cases[] = {
      {diagonal(2, {1e-300, 1}), {}, {1e10, 1}, -4},                // a tiny pivot
      {diagonal(6, {{0, 1e-300}, 1}), {}, {1, 1e10}, 0},            // complex, and small enough
      {diagonal(6, {{0, 1e-300}, 1}), {}, {1e10, 1}, -4},           // complex, too large
      {diagonal(11, {1e-300, 1}), {{12, 2}}, {1e10, 1}, -4},        // transposed
      {diagonal(13, {1, {1e-300, 1e-300}}), {}, {1, 1e10}, -4},     // unsymmetric complex
      {{11, 2, {{0, 1, 1e-300}, {1, 0, 1.0}}}, {}, {1e10, 1}, -4},  // permuted
      {{11, 2, {{0, 1, 1e-300}, {1, 0, 1.0}}}, {}, {1, 1e10}, 0},   // permuted, and only the other pairing overflows
      {crosswise(11), {{12, 2}}, {1, 1e308}, 0},                    // large, and finite
      {diagonal(2, {1e-300, 1}), {}, {inf, 1}, 0},                  // b is not finite
  };
  for (const auto& [matrix, settings, b, error] : cases) {
    for (const int ido : {13, 33}) {
      Solver solver(matrix, settings);
      solver.set_rhs(b);
      EXPECT_EQ(solver.run(ido), error) << "type " << matrix.type << ", phase " << ido;
      const Values solution = solver.solution();
      for (const bool x_is_b : {false, true}) {
        for (const int in_b : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "type " << matrix.type << ", phase " << ido << ", x is b " << x_is_b
                                          << ", iparam(6) " << in_b);
          Solver into_b(matrix, settings);
          into_b.iparam(6) = in_b;
          into_b.x_is_b = x_is_b;
          into_b.set_rhs(b);
          EXPECT_EQ(into_b.run(ido), error);
          const bool reaches_b = x_is_b || in_b == 1;
          EXPECT_EQ(into_b.rhs(), reaches_b && error == 0 ? solution : b);
        }
      }
    }
  }
}

// An entry that is not finite is a pivot that is not finite: every phase that reads the values refuses it, silently and
// before it writes b or x, in either part of a complex entry and whatever the precision or the path.
TEST(Diagonal, RefusesAnEntryThatIsNotFinite) {
  constexpr double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Settings settings[] = {{}, {{29, 1}}, {{49, 1}}};
  for (const int type : {1, 2, -2, 11, 3, 4, -4, 6, 13})
    for (const double value : {nan, inf, -inf})
      for (const Complex entry : {Complex{value, 0}, Complex{4, value}}) {
        if (entry.imag() != 0 && !has_complex_values(MatrixType{type})) continue;
        for (const Settings& setting : settings)
          for (const int ido : {12, 13, 22, 23, 33}) {
            Solver solver(diagonal(type, {4, entry, 4}), setting);
            const Printed printed = run_with_messages(solver, ido);
            EXPECT_EQ(printed.error, -4) << "type " << type << ", entry " << entry << ", phase " << ido;
            EXPECT_EQ(printed.err, "");
            EXPECT_EQ(solver.solution(), Values(3));
            EXPECT_EQ(solver.rhs(), Values(3, 1.0));
            EXPECT_EQ(solver.iparam(12), -1);
            EXPECT_EQ(solver.handle, (std::array<void*, 64>{}));
          }
      }

  // A row that is wrong is named first, wherever it is.
  for (const auto& [entries, code] : {std::pair{Values{nan, 1, 0}, -3}, {Values{1, 0, inf}, -2}}) {
    Solver solver(diagonal(11, entries));
    EXPECT_EQ(solver.run(13), code);
  }
}

TEST(Diagonal, ReportsFiguresInertiaAndTheIdentityOrder) {
  Solver solver(diagonal(-2, {1, -2, 3}), {{5, -1}, {15, 9}});
  solver.perm.assign(3, 0);
  EXPECT_EQ(solver.run(12), 0);
  EXPECT_EQ(solver.perm, (std::vector<Index>{1, 2, 3}));
  for (const auto& [entry, value] : Settings{{12, -1}, {15, 0}, {18, 3}, {19, 0}, {22, 2}, {23, 1}})
    EXPECT_EQ(solver.iparam(entry), value) << entry;
  EXPECT_EQ(solver.handle, (std::array<void*, 64>{}));
}

// n = 0 is a diagonal matrix without entries, on the direct path and on the iterative one.
TEST(Diagonal, SolvesAMatrixOfOrderZero) {
  const int one = 1, n = 0, ia = 1, silent = 0;
  for (const int type : {2, -2, 6, 11, 13, 4})
    for (const int path : {0, 1}) {
      if (path == 1 && type != 2 && type != -2 && type != 6) continue;
      std::array<void*, 64> handle{};
      std::array<int, 64> iparam{};
      tessolvinit_(handle.data(), &type, iparam.data());
      iparam[48] = path;
      double b = 7, x = 7;
      for (const int ido : {11, 12, 13, 22, 23, 33, -1}) {
        int error = 1;
        tessolv_(handle.data(), &one, &one, &type, &ido, &n, nullptr, &ia, nullptr, nullptr, &one, iparam.data(),
                 &silent, &b, &x, &error);
        EXPECT_EQ(error, 0) << "type " << type << ", path " << path << ", phase " << ido;
      }
      EXPECT_EQ(std::pair(b, x), std::pair(7.0, 7.0));
      EXPECT_EQ(handle, (std::array<void*, 64>{}));
    }
}

TEST(Diagonal, NamesTheFirstBadRow) {
  struct Case {
    int type;
    std::vector<Index> ia, ja;
    std::vector<double> a;
    int code;
  };
  const Case cases[] = {
      {11, {1, 2, 3, 4}, {1, 2, 3}, {1, 1, 0}, -3},  // a zero
      {11, {1, 2, 4, 4}, {1, 2, 3}, {1, 1, 1}, 2},   // two entries
      {11, {1, 2, 3, 4}, {1, 9, 3}, {1, 1, 1}, 2},   // no such column
      {11, {1, 2, 3, 4}, {1, 2, 2}, {1, 1, 1}, 3},   // a column twice
      {2, {1, 2, 3, 4}, {1, 3, 2}, {1, 1, 1}, 2},    // not a triangle
  };
  for (const Case& c : cases) {
    Solver solver(diagonal(c.type, {1, 1, 1}));
    solver.matrix.ia = c.ia, solver.matrix.ja = c.ja, solver.matrix.a = c.a;
    for (const int ido : {12, 13, 22}) EXPECT_EQ(solver.run(ido), c.code);
    for (const int ido : {23, 33}) EXPECT_EQ(solver.run(ido), -7);
    EXPECT_EQ(solver.solution(), Values(3));
  }
}

TEST(Diagonal, BadArgumentsAreRefusedFirst) {
  const std::pair<int, void (*)(Solver&)> cases[] = {
      {14, [](Solver&) {}},
      {13, [](Solver& s) { s.matrix.type = 7; }},
      {13, [](Solver& s) { s.matrix.n = -1; }},
      {33, [](Solver& s) { s.nb = 0; }},
      {13, [](Solver& s) { s.iparam(6) = 2; }},
  };
  for (const auto& [ido, damage] : cases) {
    Solver solver(crosswise());
    damage(solver);
    EXPECT_EQ(solver.run(ido), -7);
    EXPECT_EQ(solver.x, std::vector<double>(2));
  }
}

TEST(Diagonal, ItsMarkDoesNotTransposeTheNextMatrix) {
  Solver solver(crosswise(), {{2, 0}});
  ASSERT_EQ(solver.run(13), 0);
  solver.matrix = Matrix::dense(11, {{1, 2}, {0, 1}});
  solver.set_rhs({3, 1});
  ASSERT_EQ(solver.run(13), 0);
  EXPECT_LT(distance(solver.solution(), {1, 1}), 1e-14);
}

}  // namespace
}  // namespace tessolv::test
