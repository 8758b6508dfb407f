/*
 * Factorizes matrices, solves with them and holds the results against a residual bound, known
 * values or a second solve that must agree to the last digit. Factored ties a matrix to its
 * analysis and factor and keeps one work area for all its solves, so that a test can look at the
 * plan afterwards. Matrices built to force interchanges feed the test over the matrix types and
 * the single precision ones. The last test leaves the solver out and compares the panel kernels of
 * different instruction sets directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/config.hpp"
#include "base/team.hpp"
#include "factor/factorize.hpp"
#include "solve/panel_kernels.hpp"
#include "solve/solve.hpp"
#include "solve/sweep_plan.hpp"
#include "support/analyse.hpp"

namespace tessolv::test {
namespace {

constexpr Index unknowns = 3;

// A cube of points whose 3×3 blocks are dominant but have weak diagonals, so that every pivoting rule interchanges.
Matrix pivoting_matrix(int type, Index side) {
  // Both blocks are symmetric, so they suit the types that store a triangle as well as the full
  // ones.
  constexpr double blocks[2][3][3] = {{{.05, .1, 1}, {.1, 1, .1}, {1, .1, .08}},
                                      {{.05, .5, .1}, {.5, 2, .1}, {.1, .1, -1}}};
  const Matrix plain = random_matrix(type, grid(side, side, side, unknowns));
  // The blocks are indefinite, the first having .05 · .08 - 1 · 1 < 0 in its corners, so a
  // definite type must do without them.
  if (is_definite(MatrixType{type})) return plain;
  std::vector<Triplet> triplets = plain.triplets();
  // Inside a point the block is added to the couplings but replaces the diagonal, which would
  // otherwise keep its own weight: the first diagonal entry becomes 400 · .05 = 20, beside an
  // off-diagonal one of 400 plus its old value.
  for (auto& [i, j, value] : triplets)
    if (i / unknowns == j / unknowns)
      value = (i == j ? 0.0 : value) + 400 * blocks[i / unknowns % 2][i % unknowns][j % unknowns];
  return {type, plain.n, triplets};
}

// Keeps the unknowns of each point in one supernode.
Analysis analyse_by_points(const Matrix& matrix, Index side) {
  // The points are ordered first and each is then expanded into its three unknowns. Points count
  // from 0 and caller_perm from 1, so point 4 gives 13, 14 and 15.
  std::vector<Index> order;
  for (const Index point : analyse(stencil(2, grid(side, side, side), 7)).perm)
    for (Index k = 1; k <= unknowns; ++k) order.push_back(point * unknowns + k);
  // The panel width is a multiple of the unknowns per point, so that full panels do not cut a
  // point in two.
  return analyse(matrix, {.panel_width = 15 * unknowns, .caller_perm = order});
}

struct Factored {
  Matrix matrix;
  Analysis analysis;
  Factor factor;
  SolveWork work;

  // The factor must be allocated for its kind before it is filled. EXPECT is used because ASSERT
  // returns from the function, which a constructor does not allow; a failed factorization is
  // reported and the test goes on.
  Factored(Matrix a, Analysis analysed, bool bunch_kaufman = true, bool single = false)
      : matrix(std::move(a)), analysis(std::move(analysed)) {
    allocate_factor(analysis, FactorKind::of(MatrixType{matrix.type}, bunch_kaufman, single), factor);
    EXPECT_EQ(factorize_tessolv_(analysis, matrix.input(), {}, factor), 0);
  }

  // The number of columns follows from the length of b, which must be a multiple of n. Input and
  // output are separate arrays, so b is still there for the residual.
  Values solve(const Values& b, const SolveOptions& options) {
    const std::vector<double> in = to_doubles(b, matrix.complex());
    std::vector<double> out(in.size());
    solve_tessolv_({analysis, factor, options, work}, static_cast<Index>(b.size()) / matrix.n, in.data(), out.data());
    return from_doubles(out, matrix.complex());
  }
};

struct Kind {
  int type;
  bool bunch_kaufman = true, single = false;
};

class EveryKind : public testing::TestWithParam<Kind> {};

TEST_P(EveryKind, SolvesWholeOrInHalvesOnOneThreadOrByThePlan) {
  constexpr Index side = 9;
  const auto [type, bunch_kaufman, single] = GetParam();
  const Matrix a = pivoting_matrix(type, side);
  Factored system(a, analyse_by_points(a, side), bunch_kaufman, single);
  if (is_indefinite(MatrixType{type})) {
    // A negative pivot marks a 2×2 block. The matrix must have led Bunch-Kaufman to at least one,
    // or that path would go untested, and the other rule must have made none.
    EXPECT_EQ(std::ranges::min(system.factor.pivot) < 0, bunch_kaufman);
  }

  for (const int threads : {1, 4}) {
    for (const Index nb : {1, 3, 33}) {
      for (const bool transposed : {false, true}) {
        SCOPED_TRACE(testing::Message() << threads << " threads, nb " << nb << ", transposed " << transposed);
        const Values b = random_values(a.n * nb, a.complex());
        const Values x = system.solve(b, {threads, transposed});
        // For a type that stores a triangle the transposed solve is still measured against the
        // matrix itself.
        EXPECT_LT(a.backward_error(x, b, transposed && !stores_triangle(MatrixType{type})), single ? 1e-5 : 1e-13);
        const Values half = system.solve(b, {threads, transposed, SolvePart::forward});
        // The distance must be exactly 0: stopping between the sweeps and starting again may not
        // change a digit.
        EXPECT_EQ(distance(system.solve(half, {threads, transposed, SolvePart::backward}), x), 0);
      }
    }
  }
  // The plan is read after the runs on four threads. Without a level of several strips they would
  // have had nothing to share out.
  if (threaded_build) {
    EXPECT_TRUE(
        std::ranges::any_of(system.work.plan->levels, [](const auto& level) { return level.strips.size() > 1; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Sweeps, EveryKind,
                         testing::Values(Kind{1}, Kind{1, true, true}, Kind{2}, Kind{-2}, Kind{-2, false},
                                         Kind{-2, true, true}, Kind{3}, Kind{4}, Kind{-4}, Kind{-4, false}, Kind{6},
                                         Kind{6, false}, Kind{11}, Kind{13}));

// A factor in single precision brings each column of b into the range of a float by a power of two of its own, which
// changes no digit: 2ᵏ·b is solved as 2ᵏ times the solution of b, alone or beside columns of other sizes, whole or in
// halves, on one thread or by the plan.
TEST(Sweeps, SinglePrecisionSolvesEachColumnAtItsOwnScale) {
  constexpr Index side = 9;
  // Floats end near 2¹²⁸ and lose digits below 2⁻¹²⁶, so 2⁻¹⁴⁰ would survive a plain conversion
  // only in part, and 2¹⁴⁰ and 2^±900 not at all.
  const double powers[] = {1, 0x1p-900, 0x1p-140, 0x1p140, 0x1p900};
  for (const int type : {1, -2}) {
    const Matrix a = pivoting_matrix(type, side);
    Factored system(a, analyse_by_points(a, side), true, true);
    const Values unit = random_values(a.n, false);
    Values b;
    for (const double power : powers)
      for (const Complex value : unit) b.push_back(power * value);

    for (const int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << threads << " threads");
      const Values x = system.solve(unit, {threads}), together = system.solve(b, {threads});
      EXPECT_LT(a.backward_error(together, b), 1e-5);
      for (Index k = 0; k < std::ssize(powers); ++k) {
        const Values column(b.begin() + k * a.n, b.begin() + (k + 1) * a.n);
        const Values alone = system.solve(column, {threads});
        const Values half = system.solve(column, {threads, false, SolvePart::forward});
        EXPECT_EQ(system.solve(half, {threads, false, SolvePart::backward}), alone) << k;
        for (Index i = 0; i < a.n; ++i) {
          ASSERT_EQ(alone[i], powers[k] * x[i]) << k << ' ' << i;
          // Columns solved together are compared with the first of them and not with x, because
          // the kernels for one side and for many need not round alike.
          ASSERT_EQ(together[k * a.n + i], powers[k] * together[i]) << k << ' ' << i;
        }
      }
    }
  }
}

// A b inside the floats' range whose solution leaves it, above or below, is solved again where both fit, which
// changes no digit either: with 2ᵏ·A in place of A, 2ʲ·b is solved as 2ʲ⁻ᵏ times the solution of b.
TEST(Sweeps, SinglePrecisionSolvesAgainWhereTheSolutionFits) {
  constexpr Index side = 5;
  // In the first case b is near 2⁶⁰ and A near 2⁻⁸⁰, which puts the solution near 2¹⁴⁰, above the
  // floats; the second puts it near 2⁻¹⁴⁰.
  const struct {
    int k, j;
  } cases[] = {{-80, 60}, {80, -60}};
  for (const int type : {1, -2}) {
    const Matrix a = pivoting_matrix(type, side);
    // Both factors share one analysis, so they differ in nothing but the power of two.
    const Analysis analysis = analyse_by_points(a, side);
    Factored system(a, analysis, true, true);
    const Values unit = random_values(a.n, false);
    for (const auto [k, j] : cases) {
      Matrix scaled = a;
      for (double& value : scaled.a) value = std::ldexp(value, k);
      Factored other(scaled, analysis, true, true);
      Values b;
      for (const Complex value : unit) b.push_back(std::ldexp(value.real(), j));
      for (const int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "type " << type << ", k " << k << ", " << threads << " threads");
        const Values x = system.solve(unit, {threads}), solution = other.solve(b, {threads});
        for (Index i = 0; i < a.n; ++i) ASSERT_EQ(solution[i], std::ldexp(x[i].real(), j - k)) << i;
      }
    }
  }
}

TEST(Sweeps, TheBitsDoNotDependOnTheTeamThatArrives) {
  const Matrix a = random_matrix(-2, grid(16, 16, 16));
  Factored system(a, analyse(a));
  for (const Index nb : {1, 5}) {
    const Values b = random_values(a.n * nb, false), x = system.solve(b, {.threads = 8});
    // This repeat shows that two like runs agree, so a difference in the next one points to alone,
    // which lives to the end of the loop body.
    EXPECT_EQ(distance(system.solve(b, {.threads = 8}), x), 0);
    const SerialBlas alone;
    EXPECT_EQ(distance(system.solve(b, {.threads = 8}), x), 0);
  }
}

TEST(Sweeps, ThePlanSuitsTreesOfAnyShape) {
  const Index n = 20000;
  Graph arrow{n}, forest{n};
  // In arrow each point is tied to 20 or 10 of the last 20, so all the leaves hang from one root.
  // In forest every run of 20 points is a clique of its own, with no root in common, and the last
  // 20 points stay single.
  for (Index i = 0; i < n - 20; ++i) {
    for (Index j = n - 20; j < n; j += 1 + i % 2) arrow.edges.emplace_back(i, j);
    for (Index j = i + 1; j % 20 != 0; ++j) forest.edges.emplace_back(i, j);
  }
  for (const Graph& graph : {grid(300, 6), arrow, forest, random_graph(1500, 4, 1)}) {
    const Matrix a = random_matrix(11, graph);
    Factored system(a, analyse_in_order(a));
    const Values b = random_values(2 * a.n, false);
    EXPECT_LT(a.backward_error(system.solve(b, {.threads = 3}), b), 1e-13);
    EXPECT_EQ(system.work.plan != nullptr, threaded_build);
  }
}

// The definite factor is L = [2 0; 1 3], giving 4/2 = 2 and (11 - 2)/3 = 3. The indefinite one has
// l21 = 0.5 and D = diag(4, -4): 4 and 11 - 2 = 9 come back not yet divided by D.
TEST(Sweeps, TheForwardHalfStopsBeforeD) {
  const Matrix definite = Matrix::dense(2, {{4, 2}, {2, 10}}), indefinite = Matrix::dense(-2, {{4, 2}, {2, -3}});
  const SolveOptions forward{.part = SolvePart::forward};
  EXPECT_EQ(Factored(definite, analyse_in_order(definite)).solve({4, 11}, forward), (Values{2, 3}));
  EXPECT_EQ(Factored(indefinite, analyse_in_order(indefinite)).solve({4, 11}, forward), (Values{4, 9}));
}

TEST(Sweeps, RowsAndColumnsKeepTheirOwnOrderAndScale) {
  const Matrix a = Matrix::dense(11, {{0, 2, 0}, {1, 0, 3}, {4, 5, 6}});
  // The matching brings 4, 2 and 3 to the diagonal, where A has zeros. The scales have nothing to
  // do with A, so one left in place, or taken from the wrong side, shows in x.
  const Matching matching{.match_perm = {2, 0, 1}, .scale_rc = {2, 3, 5, 0.7, 0.11, 0.13}};
  Factored system(
      a, analyse(a, {.ordering = OrderingMethod::minimum_degree, .matching_mode = 1, .scaling = true}, matching));
  EXPECT_LT(distance(system.solve({4, 10, 32}, {}), {1, 2, 3}), 1e-14);
  EXPECT_LT(distance(system.solve({14, 17, 24, 28, 34, 48}, {.transposed = true}), {1, 2, 3, 2, 4, 6}), 1e-13);
}

// The sweeps above run only the best kernels of this processor.
template <class T>
void expect_kernels_agree(Simd simd, Index count) {
  constexpr Index height = 23, width = 11;
  const Values values = random_values((height + width) * (width + count), is_complex<T>);
  std::vector<T> all;
  for (const Complex value : values) {
    if constexpr (is_complex<T>) {
      all.push_back(value);
    } else {
      all.push_back(static_cast<T>(value.real()));
    }
  }
  std::vector<Index> rows(height);
  // The rows run down from 33 to 11, below the panel's own 0 to 10, so a kernel that took them for
  // ascending would fail. The stride exceeds the height for a like reason.
  std::iota(rows.rbegin(), rows.rend(), width);
  const DenseView<const T> a{all.data(), height, width, height + 1};

  const auto result = [&](Simd chosen) {
    // Each run starts from a fresh copy of the tail of all, which lies beyond the elements that a
    // covers.
    std::vector<T> x(all.end() - (height + width) * count, all.end());
    const auto kernels = count == 1 ? PanelKernels<T>::for_one_side(chosen) : PanelKernels<T>::for_many_sides(chosen);
    kernels.push(a, rows.data(), 0, {x.data(), count});
    kernels.pull(a, rows.data(), 0, {x.data(), count}, is_complex<T>);
    kernels.substitute({a.data, 1, a.stride, 2, 0, 1, false, is_complex<T>}, {x.data(), count});
    return Values(x.begin(), x.end());
  };
  const Values best = result(best_simd());
  const double size = distance(best, Values(best.size()));
  // Instruction sets may round differently, so the bound is relative: 100 units of rounding times
  // the norm of the best result.
  EXPECT_LT(distance(result(simd), best), 100 * size * std::numeric_limits<RealOf<T>>::epsilon());
}

TEST(PanelKernels, EveryInstructionSetGivesTheSame) {
  for (const Simd simd : {Simd::baseline, Simd::avx2}) {
    // A set above the best cannot run here, and the best would only be compared with itself.
    if (simd >= best_simd()) continue;
    // 0 lines stands for a single side, which takes the kernels made for one; 1 and 3 give whole
    // lines of sides.
    for (const Index lines : {0, 1, 3}) {
      expect_kernels_agree<float>(simd, std::max(1, lines * Sides<float>::per_line));
      expect_kernels_agree<double>(simd, std::max(1, lines * Sides<double>::per_line));
      expect_kernels_agree<Complex>(simd, std::max(1, lines * Sides<Complex>::per_line));
    }
  }
}

}  // namespace
}  // namespace tessolv::test
