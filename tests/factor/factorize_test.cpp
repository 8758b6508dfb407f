#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "base/team.hpp"
#include "factor/factored.hpp"
#include "support/solver.hpp"

namespace tessolv::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string name(Variant v) {
  return "type " + std::to_string(v.type) + (v.bunch_kaufman ? "" : ", diagonal") + (v.single ? ", single" : "");
}

AnalysisSettings with_panels(Index width) { return {.panel_width = width, .ordering = OrderingMethod::minimum_degree}; }

// Two unknowns a point. Where the rule can leave the diagonal, the weight lies on the entries that join the two, so
// that every point needs an interchange or a 2×2 pivot.
Matrix needing_pivots(Variant variant, const Graph& graph) {
  std::vector<Triplet> entries = random_matrix(variant.type, graph).triplets();
  if (!is_definite(MatrixType{variant.type}) && variant.bunch_kaufman) {
    for (auto& [row, column, value] : entries) {
      if (row == column) value *= 0.2;
      if (row == (column ^ 1)) value += 40.0 + row % 5;
    }
  }
  return {variant.type, graph.n, entries};
}

// Large enough for a team, for strips, and for products that pass through temp in pieces.
Graph solid() { return grid(15, 15, 15, 2); }

TEST(Factorize, FactorsMultiplyBackToTheMatrix) {
  for (const Variant variant : all_variants) {
    const std::pair<Matrix, Index> cases[] = {
        {random_matrix(variant.type, grid(1)), 80},
        {random_matrix(variant.type, random_graph(300, 1.5, 1)), 80},
        {random_matrix(variant.type, random_graph(300, 6, 2)), 3},
        {needing_pivots(variant, grid(9, 8, 1, 2)), 6},
        {needing_pivots(variant, solid()), 64},
    };
    for (const auto& [matrix, panel_width] : cases) {
      SCOPED_TRACE(name(variant) + ", order " + std::to_string(matrix.n));
      Factored f(matrix, analyse(matrix, with_panels(panel_width)), variant);
      ASSERT_EQ(f.factorize({4, 13}), 0);
      EXPECT_LT(f.product_error(), variant.single ? 1e-4 : 1e-13);
      EXPECT_EQ(f.factor.counts.nperturbed, 0);
      EXPECT_EQ(f.factor.counts.npospiv + f.factor.counts.nnegpiv, variant.type == -2 ? matrix.n : 0);
    }
  }
}

TEST(Factorize, AssemblesWithTheScalingAndRoundsAfterwards) {
  for (const Variant variant : all_variants) {
    Matrix matrix = random_matrix(variant.type, grid(7, 6));
    for (double& value : matrix.a) value *= 1e60;  // no float holds these
    Factored f(matrix, variant);
    for (Index i = 0; i < matrix.n; ++i) {
      f.analysis.row_scale.push_back(1e-30 * (1 + i % 3));
      f.analysis.column_scale.push_back(1e-30 * (1 + i % (stores_triangle(MatrixType{variant.type}) ? 3 : 4)));
    }
    ASSERT_EQ(f.factorize(), 0) << name(variant);
    EXPECT_LT(f.product_error(), variant.single ? 1e-5 : 1e-13) << name(variant);
  }
}

TEST(Factorize, CountsTheInertiaOfAShiftedLaplacian) {
  const Matrix matrix = stencil(-2, grid(30, 30), 4 - 1.1);
  for (const int bunch_kaufman : {0, 1}) {
    for (const auto& [threads, subtree_scheme] : {std::pair(1, 1), {4, 1}, {4, 0}}) {
      Solver solver(matrix, {{21, bunch_kaufman}, {3, threads}, {24, subtree_scheme}});
      ASSERT_EQ(solver.run(12), 0);
      EXPECT_EQ(std::pair(solver.iparam(22), solver.iparam(23)), std::pair(823, 77));
    }
  }
}

TEST(Factorize, PerturbsOrFailsAsTheTypeDemands) {
  const Complex i(0, 1);
  const struct {
    Variant variant;
    std::vector<Values> rows;
    int error;
    PivotCounts counts = {};
  } cases[] = {
      {{-2}, {{0, 1}, {1, 0}}, 0, {0, 1, 1}},
      {{-2, false}, {{0, 1}, {1, 0}}, 0, {1, 1, 1}},
      {{-4}, {{0, i}, {-i, 0}}, 0},
      {{-4, false}, {{1, i}, {-i, 1}}, 0, {1}},
      {{6}, {{1, i}, {i, -1}}, 0, {1}},
      {{2}, {{1, 2}, {2, 1}}, pivot_failure},
      {{4}, {{1, i}, {-i, 1}}, pivot_failure},
      {{1}, {{1, 1}, {1, 1}}, pivot_failure},
      {{3}, {{1, 1}, {1, 1}}, pivot_failure},
      {{11}, {{1, 1}, {1, 1}}, 0, {1}},
      {{13}, {{1, i}, {i, -1}}, 0, {1}},
      // Single precision places entries beyond the floats among them, unless they span more than the floats hold.
      {{1, true, true}, {{1e39, 1}, {1, 1}}, 0},
      {{-2, true, true}, {{1, 1e39}, {1e39, 1}}, 0, {0, 1, 1}},
      {{1, true, true}, {{1e300, 1}, {1, 1e-300}}, pivot_failure},
  };
  for (const auto& [variant, rows, error, counts] : cases) {
    SCOPED_TRACE(name(variant));
    Factored f(Matrix::dense(variant.type, rows), variant);
    ASSERT_EQ(f.factorize({1, 8}), error);
    if (error == 0) {
      EXPECT_EQ(f.factor.counts, counts);
    }
  }
}

// d at (0, 0), c at (0, n−1) and (n−1, 0), 1/2 at (l, n−1) and (n−1, l), and 1 on the rest of the diagonal. The
// unknowns form two leaves of l, from 0 and from l, and a separator of the rest. Every other entry within a leaf,
// within the separator and between a leaf and the separator is a stored zero, so that in the order as it stands the
// first leaf is one supernode, with the separator's rows below it.
Matrix split_by_a_separator(int type, Index leaf, Index separator, double d, Complex c) {
  const Index n = 2 * leaf + separator, last = n - 1;
  std::vector<Triplet> entries{{0, 0, d}, {0, last, c}, {last, 0, c}, {leaf, last, 0.5}, {last, leaf, 0.5}};
  const auto zeros = [&](Index row, Index column, Index height, Index width) {
    for (Index i = row; i < row + height; ++i)
      for (Index j = column; j < column + width; ++j) entries.push_back({i, j, 0.0});
  };
  for (const Index first : {Index{0}, leaf}) {
    zeros(first, first, leaf, leaf);
    zeros(first, 2 * leaf, leaf, separator);
    zeros(2 * leaf, first, separator, leaf);
  }
  zeros(2 * leaf, 2 * leaf, separator, separator);
  for (Index i = 1; i < n; ++i) entries.push_back({i, i, 1.0});
  return {type, n, std::move(entries)};
}

// 1/d overflows, but L(n−1, 0) = c/d = 1e10 is an ordinary number. With b = (0, 1, …, 1), x(0) = −c/d · 2/3,
// x(l) = x(n−1) = 2/3 and the rest are 1. A single-precision d keeps few digits, which refinement has to make up. The
// wide leaf's panel is large enough for BLAS.
TEST(Factorize, APivotWhoseReciprocalOverflowsStillDivides) {
  const Complex i(0, 1);
  const struct {
    int type;
    bool single;
    double d;
    Complex c;
    double accuracy;
  } cases[] = {{-2, false, 1e-310, 1e-300, 1e-15},     {-2, true, 1e-40, 1e-30, 1e-9},
               {-4, false, 1e-310, 1e-300 * i, 1e-15}, {6, false, 1e-310, 1e-300 * i, 1e-15},
               {1, false, 1e-310, 1e-300, 1e-15},      {1, true, 1e-40, 1e-30, 1e-9},
               {3, false, 1e-310, 1e-300 * i, 1e-15},  {11, false, 1e-310, 1e-300, 1e-15},
               {13, false, 1e-310, 1e-300 * i, 1e-15}};
  const std::pair<Index, Index> shapes[] = {{1, 1}, {20, 21}};  // leaf and separator
  for (const auto& [type, single, d, c, accuracy] : cases) {
    for (const bool bunch_kaufman : {false, true}) {
      if (!bunch_kaufman && !is_indefinite(MatrixType{type})) continue;  // a choice for the symmetric types only
      for (const auto& [leaf, separator] : shapes) {
        SCOPED_TRACE(name({type, bunch_kaufman, single}) + ", leaf " + std::to_string(leaf));
        const Matrix matrix = split_by_a_separator(type, leaf, separator, d, c);
        const Index n = matrix.n;
        const auto solution = [&](Index row) -> Complex {
          if (row == 0) return -c / d * (2.0 / 3);
          return row == leaf || row == n - 1 ? 2.0 / 3 : 1.0;
        };
        Solver solver(matrix, {{5, 1}, {10, 0}, {11, 0}, {13, 0}, {21, bunch_kaufman}, {29, single}});
        Values b;  // two sides, the second twice the first, go through the other kernels of the solve
        for (const double side : {1.0, 2.0})
          for (Index row = 0; row < n; ++row) b.push_back(row == 0 ? 0.0 : side);
        solver.set_rhs(b);
        ASSERT_EQ(solver.run(13), 0);
        const Values x = solver.solution();
        for (Index k = 0; k < 2 * n; ++k)
          EXPECT_LT(std::abs(x[k] / (solution(k % n) * (k < n ? 1.0 : 2.0)) - 1.0), accuracy) << "x" << k;
      }
    }
  }
}

// The last unknown stands alone with a zero pivot, which the threshold replaces. The threshold follows Z′ = Z/u, with Z
// taken from the matrix that is factorized and u = 2^m the unit size of the caller's entries: here 100, 100 and Z,
// so m = ⌊(2·(12 + e) + 3)/6⌋ with e the exponent of Z (of its larger part, if complex). Below Z′ = 1 the threshold is
// ε·Z, from Z′ = 1 on u·ε/√Z′ for the symmetric types and u·ε for the unsymmetric ones, and u·ε at Z′ = 0. With ε = 0
// the replacement of a zero, 1e-8 or 1e-13 at size 1, is taken at size Z below Z′ = 1 and at size u from there. Where
// the analysis scales every entry by factor², Z is that of the scaled matrix, and u is 1.
TEST(Factorize, ThresholdFollowsTheLargestEntryOffTheDiagonal) {
  const struct {
    int type, exponent;
    Complex largest;
    double replacement, factor = 0;  // 0: no scaling
  } cases[] = {                      // from Z′ = 1 on: Z = 4096 has u = 256 and Z′ = 16
               {-2, 8, 4096, 256 * 1e-8 / 4},
               {-4, 6, 4096, 256 * 1e-6 / 4},
               {11, 6, 4096, 256 * 1e-6},
               {13, 0, 4096, 256 * 1e-13},
               {-2, 0, 4096, 256 * 1e-8},
               // Z′ = 0: u = 64
               {-4, 6, 0, 64 * 1e-6},
               // below Z′ = 1
               {-2, 8, 4, 4e-8},
               {-2, -8, 0.25, 2.5e-9},
               {6, 6, {15, 20}, 25e-6},
               {-2, 0, 4, 4e-8},
               {11, 6, 4, 4e-6},
               {13, 0, 4, 4e-13},
               {-2, 8, 0x1p-1000, std::numeric_limits<double>::min()},  // ε·Z is not a normal number
               {11, 6, 0.25, 2.5e-7},
               {13, 6, {0.15, -0.2}, 2.5e-7},
               {13, 6, 0x1p-1000, 0x1p-1000 * 1e-6},
               {-2, 0, 0.25, 2.5e-9},
               {11, 0, 0.25, 2.5e-14},
               // scaled
               {-4, 6, 4, 1e-6 / 16, 0.125},
               {6, 8, 4, 5e-9, 1},
               {6, 0, 0.25, 1e-8 / 16, 0.5},
               {11, 6, 0.25, 1e-6, 0.5},
               {13, 6, 4, 1e-6, 0.125}};
  for (const auto& [type, exponent, largest, replacement, factor] : cases) {
    SCOPED_TRACE(std::to_string(type) + ", Z " + std::to_string(std::abs(largest)) + ", factor " +
                 std::to_string(factor));
    const Matrix matrix(type, 3, {{0, 0, 100}, {0, 1, largest}, {1, 1, 100}, {2, 2, 0}});
    Factored f(matrix, analyse_in_order(matrix));
    if (factor != 0) f.analysis.row_scale = f.analysis.column_scale = std::vector<double>(3, factor);
    ASSERT_EQ(f.factorize({1, exponent}), 0);
    const Supernodes& supernodes = f.analysis.supernodes;
    const auto position = std::ranges::find(f.analysis.perm, 2) - f.analysis.perm.begin();
    EXPECT_NEAR(f.values()[supernodes.xlnz[supernodes.snode[position]]].real() / replacement, 1, 1e-12);
    EXPECT_EQ(f.factor.counts.nperturbed, 1);
  }
}

// The diagonal entries of some unknowns, times `factor`.
Matrix with_diagonal_scaled(Matrix matrix, Index step, double factor) {
  const Index width = matrix.complex() ? 2 : 1;
  for (Index i = 0; i < matrix.n; i += step) {
    for (Index k = matrix.ia[i] - 1; k < matrix.ia[i + 1] - 1; ++k) {
      if (matrix.ja[k] == i + 1)
        std::ranges::transform(std::span(&matrix.a[k * width], width), &matrix.a[k * width],
                               [factor](double value) { return value * factor; });
    }
  }
  return matrix;
}

// A power of two changes no rounding, so 2^k·A is factorized as A is: the same pivots perturbed, and the same x, to the
// bit where no values are matched, whose logarithms round. Two matrices: a grid of −1 and ±6, and a random one, with
// every fifth diagonal entry zero so that some pivots are perturbed. Both go far above and below 1: the thresholds
// follow their unit sizes, and beyond 2^±511 the factor is made at its unit size, so that no threshold and no product
// leaves the normal numbers. The grid's entries go down to the smallest normal doubles, which the matching's factors
// have to bring back to 1.
TEST(Factorize, APowerOfTwoChangesNeitherThePivotsNorTheAnswer) {
  const Settings matched = {{11, 1}, {13, 1}}, unmatched = {{11, 0}, {13, 0}};
  const struct {
    int type;
    Settings settings;
  } cases[] = {{-2, {}},
               {-2, {{21, 0}}},
               {-2, matched},
               {-2, {{10, 0}}},
               {-4, {}},
               {-4, unmatched},
               {6, {}},
               {6, unmatched},
               {11, {}},
               {11, unmatched},
               {11, {{10, 0}, {11, 0}, {13, 0}}},
               {13, {}},
               {13, unmatched}};
  for (const auto& c : cases) {
    const Graph plane = grid(12, 12);
    const Matrix alternating =
        with_diagonal_scaled(stencil(c.type, plane, 6), 2, is_indefinite(MatrixType{c.type}) ? -1 : 1);
    const struct {
      Matrix matrix;
      std::vector<int> scales;  // the first is the reference
    } fixtures[] = {
        {alternating, {0, -60, -515, -1019, 20, 60, 515, 1000}},
        {with_diagonal_scaled(random_matrix(c.type, plane), 5, 0), {-1, -30, -200, -600, -900, 30, 200, 600, 900}}};
    for (const auto& [matrix, scales] : fixtures) {
      const auto solve = [&](int k) {
        Matrix scaled = matrix;
        for (double& value : scaled.a) value = std::ldexp(value, k);
        EXPECT_TRUE(std::ranges::all_of(scaled.a, [](double v) { return v == 0 || std::isnormal(v); }));
        Solver solver(std::move(scaled), c.settings);
        solver.set_rhs(Values(matrix.n, std::ldexp(1.0, k)));
        EXPECT_EQ(solver.run(13), 0);
        return std::tuple(solver.iparam(14), solver.solution(), solver.iparam(13) != 0);
      };
      const auto [perturbed, x, matching] = solve(scales.front());
      for (const int k : scales) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.settings.size()) + " settings, 2^" +
                     std::to_string(k));
        const auto [scaled_perturbed, scaled_x, scaled_matching] = solve(k);
        EXPECT_EQ(scaled_perturbed, perturbed);
        if (matching) {
          EXPECT_LT(distance(scaled_x, x) / distance(x, Values(matrix.n)), 1e-12);
        } else {
          EXPECT_EQ(scaled_x, x);
        }
      }
    }
  }
}

// In single precision a threshold up to about a float's rounding unit perturbs nothing. That is decided on ε, not on
// ε times the size of the entries, or small units would switch the perturbation off.
TEST(Factorize, SinglePrecisionPerturbsThePivotsOfAnyUnits) {
  const auto solve = [](int k) {
    Matrix a = Matrix::dense(-2, {{1, 1, 0}, {1, 1 + 1e-6, 0}, {0, 0, 1}});
    for (double& value : a.a) value = std::ldexp(value, k);
    Solver solver(std::move(a), {{29, 1}, {10, 4}, {8, 0}});
    solver.set_rhs(Values(3, std::ldexp(1.0, k)));
    EXPECT_EQ(solver.run(13), 0);
    return std::pair(solver.iparam(14), solver.solution());
  };
  const auto [perturbed, x] = solve(0);
  EXPECT_EQ(perturbed, 1);
  for (const int k : {-10, -20, -40, -100}) {
    const auto [scaled_perturbed, scaled_x] = solve(k);
    EXPECT_EQ(scaled_perturbed, perturbed) << "2^" << k;
    EXPECT_LT(distance(scaled_x, x) / distance(x, Values(3)), 1e-6) << "2^" << k;
  }
}

// Single precision places its copy of 2^k·A among the floats by a power of two of its own, and the threshold and the
// replacement of an exact zero go with it: from 2^-1000 to 2^1000 each matrix perturbs the same pivots, and with
// 2^k·b its solution keeps its bits, plainly and refined. Outside the floats such a matrix used to be refused, or
// every pivot perturbed.
TEST(Factorize, SinglePrecisionFactorsAMatrixOfAnyUnits) {
  const std::vector<Values> tridiagonal = {{4, 1, 0}, {1, 5, 2}, {0, 2, 6}};
  const struct {
    Matrix a;
    Settings settings;
    int perturbed;
  } cases[] = {
      {Matrix::dense(1, tridiagonal), {}, 0},
      {Matrix::dense(-2, tridiagonal), {}, 0},
      {Matrix::dense(-2, {{1, 1, 0}, {1, 1 + 1e-6, 0}, {0, 0, 1}}), {{10, 4}}, 1},  // below the threshold
      {Matrix::dense(-2, {{0, 1}, {1, 0}}), {{21, 0}}, 1},                          // an exact zero
      {stencil(-2, grid(4, 4, 3), 6), {}, 0},
      {stencil(1, grid(4, 4, 3), 6), {}, 0},
  };
  // Not near 2^±126, where the entries are normal floats and so taken as they are, but the factor's need not be.
  const int scales[] = {-1000, -300, -150, -60, -30, -20, 20, 30, 60, 150, 300, 1000};
  for (const auto& [matrix, settings, perturbed] : cases) {
    Values x_true;
    for (Index i = 0; i < matrix.n; ++i) x_true.push_back(1.0 + i % 3);
    for (const int steps : {0, 20}) {
      const auto solve = [&](int k) {
        Matrix a = matrix;
        for (double& value : a.a) value = std::ldexp(value, k);
        Settings all = {{29, 1}, {8, steps}};
        all.insert(all.end(), settings.begin(), settings.end());
        Solver solver(std::move(a), all);
        solver.set_rhs(solver.matrix.times(x_true));
        EXPECT_EQ(solver.run(13), 0);
        return std::pair(solver.iparam(14), solver.solution());
      };
      const auto [unit_perturbed, x] = solve(0);
      EXPECT_EQ(unit_perturbed, perturbed) << "type " << matrix.type << ", order " << matrix.n;
      if (perturbed == 0) {
        EXPECT_LT(distance(x, x_true) / distance(x_true, Values(matrix.n)), steps == 0 ? 1e-5 : 1e-14);
      }
      for (const int k : scales) {
        SCOPED_TRACE(testing::Message() << "type " << matrix.type << ", order " << matrix.n << ", steps " << steps
                                        << ", 2^" << k);
        const auto [scaled_perturbed, scaled_x] = solve(k);
        EXPECT_EQ(scaled_perturbed, perturbed);
        EXPECT_TRUE(scaled_x == x);
      }
    }
  }
}

TEST(Factorize, ANaNAnywhereIsAFailure) {
  for (const Variant variant : all_variants) {
    Factored f(needing_pivots(variant, grid(3, 3, 1, 2)), variant);
    for (std::size_t k = 0; k < f.matrix.a.size(); k += f.matrix.complex() ? 2 : 1) {
      const double good = std::exchange(f.matrix.a[k], nan);
      EXPECT_EQ(f.factorize({1, 8}), pivot_failure) << name(variant) << ", entry " << k;
      f.matrix.a[k] = good;
    }
  }
}

TEST(Factorize, ATeamStopsAtAFailureAndThenSucceeds) {
  Factored f(random_matrix(2, solid()));
  for (const Index unknown : {f.analysis.perm.front(), f.analysis.perm.back()}) {
    double& diagonal = f.matrix.a[f.matrix.ia[unknown] - 1];
    diagonal = -diagonal;
    EXPECT_EQ(f.factorize({4}), pivot_failure);
    diagonal = -diagonal;
    ASSERT_EQ(f.factorize({4}), 0);
    EXPECT_LT(f.product_error(), 1e-13);
  }
}

#if TESSOLV_THREADS
TEST(Factorize, TheBitsDoNotDependOnTheTeam) {
  const int default_threads = default_team();
  for (const int type : {2, -2, 13}) {
    Factored f(needing_pivots({type}, solid()));
    const FactorPlan& plan = f.analysis.factor_plan;
    ASSERT_TRUE(plan.worth_threads);
    ASSERT_GT(std::ranges::max(plan.stage_size), 1) << "no supernode is cut into strips";
    const auto result = [&](int threads) {
      EXPECT_EQ(f.factorize({threads, 1}), 0);
      return std::tuple(f.values(), f.factor.pivot, f.factor.colpivot, f.factor.counts);
    };
    const auto serial = result(1);
    for (const int available : {1, 2, 16}) {
      omp_set_num_threads(available);
      EXPECT_TRUE(result(4) == serial) << type << " with " << available;
    }
    EXPECT_TRUE(result(16) == serial) << type;
#pragma omp parallel num_threads(2)
#pragma omp master
    EXPECT_TRUE(result(4) == serial) << type << " inside a region";
    omp_set_num_threads(default_threads);
  }
}
#endif

TEST(Factorize, StorageIsKeptOnlyWhileItFits) {
  Factored f(random_matrix(-2, grid(5, 5)));
  const double* const first = std::get<FactorValues<double>>(f.factor.values).lnz.data();
  allocate_factor(f.analysis, FactorKind::of(MatrixType::real_definite, true, false), f.factor);
  EXPECT_EQ(std::get<FactorValues<double>>(f.factor.values).lnz.data(), first);
  EXPECT_TRUE(f.factor.pivot.empty());
  allocate_factor(f.analysis, FactorKind::of(MatrixType::real_indefinite, true, true), f.factor);
  EXPECT_EQ(std::get<FactorValues<float>>(f.factor.values).lnz.size(), f.analysis.supernodes.xlnz.back());
}

}  // namespace
}  // namespace tessolv::test
