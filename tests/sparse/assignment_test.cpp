/*
 * Checks the matchings of mps_tessolv, maximum_product_matching and Auction against a brute-force
 * search on small matrices, and against fixed answers or the scaling bounds on others. In the
 * random tests a dense matrix is drawn, compress turns it into a WeightGraph, a search runs on its
 * view, and expect_best_and_scaled compares the result with best_product. The factors are
 * logarithms, so an entry is scaled by exp(row + column), while match is indexed by column and
 * holds a row. Each random test seeds its own generator, so its matrices repeat from run to run.
 */
#include "sparse/assignment.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "sparse/auction.hpp"
#include "sparse/permutation.hpp"
#include "support/matrices.hpp"

namespace tessolv {
namespace {

using testing::Each;
using testing::ElementsAre;
using Dense = std::vector<std::vector<double>>;

// Zeros are stored too where `keep_zeros` says so.
WeightGraph compress(const Dense& a, bool keep_zeros = false) {
  // Needs at least one row, since the first gives the number of columns. A NaN compares unequal to
  // 0, so it is stored like any other value.
  WeightGraph graph;
  graph.columns = static_cast<Index>(a[0].size());
  for (const auto& row : a) {
    for (Index j = 0; j < graph.columns; ++j) {
      if (row[j] == 0 && !keep_zeros) continue;
      graph.ja.push_back(j);
      graph.val.push_back(row[j]);
    }
    graph.ia.push_back(static_cast<Index>(graph.ja.size()));
  }
  return graph;
}

// Few different moduli, so that there are many ties, and zeros enough to make some singular.
Dense small_integers(Index rows, Index columns, std::mt19937& random) {
  const int zeros = random() % 8;
  Dense a(rows, std::vector<double>(columns));
  for (auto& row : a) {
    // Of the zeros + 4 possible draws, `zeros` of them end at 0 and the other four give 1 to 4.
    // With zeros = 7 the draws 0 to 10 become −6 to 4, and seven of the eleven are cut off at 0.
    for (double& entry : row) entry = std::max(0, static_cast<int>(random() % (zeros + 4)) - zeros + 1);
    for (double& entry : row) entry *= random() % 2 ? 1 : -1;
  }
  return a;
}

// Tries every order of the columns, starting from the ascending one so that next_permutation
// misses none, and gives row i the i-th column. A wide matrix uses only the front of each order,
// so its choices recur but none is left out. The result is 0 if every choice meets a zero.
double best_product(const Dense& a) {
  std::vector<Index> columns = identity_permutation(static_cast<Index>(a[0].size()));
  double best = 0;
  do {
    double product = 1;
    for (std::size_t i = 0; i < a.size(); ++i) product *= std::abs(a[i][columns[i]]);
    best = std::max(best, product);
  } while (std::ranges::next_permutation(columns).found);
  return best;
}

// The bounds are a proof of their own for a square matrix: if no scaled entry exceeds 1 and the
// matched ones equal 1, no other permutation has a larger product. A failed ASSERT leaves only
// this function, which is why the loops of the callers also ask HasFailure.
void expect_best_and_scaled(const Dense& a, const ScaledMatching& found, double best) {
  double product = 1;
  for (Index j = 0; j < std::ssize(a[0]); ++j) {
    if (found.match[j] != none) product *= std::abs(a[found.match[j]][j]);
    for (Index i = 0; i < std::ssize(a); ++i) {
      const double scaled = std::abs(a[i][j]) * std::exp(found.row[i] + found.column[j]);
      ASSERT_LE(scaled, 1 + 1e-12);
      ASSERT_GE(scaled, found.match[j] == i ? 1 - 1e-12 : 0);
    }
  }
  // For the small integers both products are exact, at most 4^7 = 16384, so the order of the
  // factors cannot make them differ.
  ASSERT_EQ(product, best);
}

TEST(Assignment, BothSearchesReachTheBestProductOrAPermutationIfThereIsNone) {
  std::mt19937 random(1);
  int singular = 0;
  for (int trial = 0; trial < 3000 && !HasFailure(); ++trial) {
    SCOPED_TRACE(trial);
    const Index n = 1 + trial % 7;
    const Dense a = small_integers(n, n, random);
    const WeightGraph matrix = compress(a, trial % 2);
    const double best = best_product(a);
    singular += best == 0;

    std::vector<double> duals(n);
    for (double& v : duals) v = std::log(1.0 + random() % 3);
    // The third run starts from arbitrary duals, logarithms of 1, 2 or 3, which must not change
    // how good the result is.
    for (ScaledMatching found : {*mps_tessolv(matrix.view(), false), maximum_product_matching(matrix.view(), false),
                                 maximum_product_matching(matrix.view(), false, duals)}) {
      ASSERT_FALSE(permutation_defects(found.match).any());
      ASSERT_FALSE(found.drop_extreme_scaling());
      if (best > 0) expect_best_and_scaled(a, found, best);
    }
  }
  // Guards the test itself: enough matrices must be singular, and enough regular, for both
  // outcomes to be exercised.
  EXPECT_THAT(singular, testing::AllOf(testing::Gt(300), testing::Lt(1500)));
}

TEST(Assignment, AuctionProvesTheBestProductOrGivesNoAnswer) {
  std::mt19937 random(3);
  for (int trial = 0; trial < 1000 && !HasFailure(); ++trial) {
    SCOPED_TRACE(trial);
    const Index rows = 1 + trial % 6;
    const Dense a = small_integers(rows, rows + trial / 6 % 2, random);
    const WeightGraph weights = log_weights(compress(a).view(), false);
    std::optional<Assignment> found = Auction(weights.view()).advance(10'000);
    const double best = best_product(a);
    // Giving up is accepted only where no full matching exists or there is a column to spare,
    // which every second group of six trials has.
    ASSERT_TRUE(found || best == 0 || rows < weights.columns);
    if (!found) continue;

    // A row with entries must appear exactly once in the match, and an empty row not at all.
    for (Index i = 0; i < rows; ++i) ASSERT_EQ(std::ranges::count(found->match, i), !weights.row(i).empty());
    // The auction's duals have the opposite sign to the logarithms of the factors, so they are
    // negated before the common check.
    for (auto* duals : {&found->u, &found->v}) std::ranges::transform(*duals, duals->begin(), std::negate{});
    if (best > 0) expect_best_and_scaled(a, {found->match, found->u, found->v}, best);
  }
}

// Large enough for the auction to join the searches. Duals that scale like this prove the matching best.
TEST(Assignment, StencilsFullOfTiesAreMatchedAndScaled) {
  const test::Graph cube = test::grid(16, 16, 16);
  // Across an edge the two entries have a larger product than two diagonal ones, as 11 · 9 = 99
  // against 6 · 6 = 36, so pairs of neighbours beat the diagonal.
  for (const auto& [below, diagonal, above] : {std::array{1.0, 0.5, 1.0}, {11.0, 6.0, 9.0}, {3.0, 0.0, 2.0}}) {
    std::vector<test::Triplet> entries = test::stencil(11, cube, 1).triplets();
    for (auto& [i, j, value] : entries) value = i > j ? below : i < j ? above : diagonal;
    const ScaledMatching found = *mps_tessolv(test::Matrix(11, cube.n, entries).input().as<double>(), false);

    Index matched = 0;
    for (const auto& [i, j, value] : entries) {
      const double scaled = value.real() * std::exp(found.row[i] + found.column[j]);
      ASSERT_LE(scaled, 1 + 1e-12);
      // The positions are distinct, so the count reaches n only if every column is matched to a
      // stored entry that is scaled to 1.
      matched += found.match[j] == i && scaled >= 1 - 1e-12;
    }
    EXPECT_EQ(matched, cube.n);
    EXPECT_FALSE(permutation_defects(found.match).any());
  }
}

TEST(Assignment, WideMatrixGetsItsBestColumns) {
  std::mt19937 random(2);
  for (int trial = 0; trial < 500 && !HasFailure(); ++trial) {
    const Dense a = small_integers(1 + trial % 4, 6, random);
    if (const double best = best_product(a); best > 0) {
      expect_best_and_scaled(a, maximum_product_matching(compress(a).view(), false), best);
    }
  }
}

TEST(Assignment, RowsThatFindNoColumnLeaveTheOthersMatched) {
  // Column 0 can only take row 1 and column 1 only row 0. That leaves rows 2 and 3 stranded, with
  // the neutral logarithm 0 as their factor.
  const ScaledMatching found = maximum_product_matching(compress({{0, 4}, {2, 0}, {0, 0}, {0, 0}}).view(), false);
  EXPECT_THAT(found.match, ElementsAre(1, 0));
  EXPECT_THAT(found.stranded, ElementsAre(2, 3));
  EXPECT_THAT(found.row, ElementsAre(-std::log(4.0), -std::log(2.0), 0, 0));
}

TEST(Assignment, TriangleIsMatchedAsTheWholeMatrixEvenWithoutItsDiagonal) {
  const Dense whole{{0, 3, 0}, {3, 0, 1}, {0, 1, 2}};
  // Only the upper triangle is passed. Its 3 counts twice through its mirror image, so the best
  // product is 3 · 3 · 2 = 18.
  expect_best_and_scaled(whole, *mps_tessolv(compress({{0, 3, 0}, {0, 0, 1}, {0, 0, 2}}).view(), true), 18);
}

TEST(Assignment, TiesGoToTheLastEntryInOneSearchAndTheFirstInTheOther) {
  const WeightGraph ones = compress({{1, 1}, {1, 1}});
  // Both permutations have the product 1, so only the order in which a search looks at the entries
  // decides between them.
  EXPECT_THAT(mps_tessolv(ones.view(), false)->match, ElementsAre(1, 0));
  EXPECT_THAT(maximum_matching(ones.view()).match, ElementsAre(0, 1));
}

TEST(Assignment, ValuesThatAreNotFiniteEndTheSearch) {
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const WeightGraph matrix = compress({{1, bad, 2}, {3, bad, 0}, {3, 1, bad}});
    EXPECT_FALSE(mps_tessolv(matrix.view(), false));
    ScaledMatching found = maximum_product_matching(matrix.view(), false);
    EXPECT_FALSE(permutation_defects(found.match).any());
  }
}

TEST(Assignment, ExtremeFactorsAreDroppedAndTheMatchingKept) {
  ScaledMatching found = *mps_tessolv(compress({{0, 1e-200}, {1, 0}}).view(), false);
  EXPECT_TRUE(found.drop_extreme_scaling());
  EXPECT_THAT(found.match, ElementsAre(1, 0));
  EXPECT_THAT(found.row, Each(0));
  EXPECT_THAT(found.column, Each(0));
}

// Factors that are applied one at a time may be as large as a double, so the smallest normal entries are scaled to 1.
// Entries of 1e-300 on the diagonal under one of 1e300 need factors of 1e450, and are left unscaled.
TEST(Assignment, SingleFactorsReachTheSmallestNormalEntries) {
  const double smallest = std::numeric_limits<double>::min();
  const struct {
    Dense a;
    bool dropped;
  } cases[] = {{{{0, 1e-200}, {1, 0}}, false},
               {{{0, smallest}, {smallest, 0}}, false},
               {{{smallest, 0}, {0, 1}}, false},
               {{{1e-300, 1e300}, {0, 1e-300}}, true}};
  for (const auto& [a, dropped] : cases) {
    // The first matrix is the one whose factors are dropped under the default limit in the test
    // above; with log_of_single_factors they are kept.
    ScaledMatching found = *mps_tessolv(compress(a).view(), false);
    EXPECT_EQ(found.drop_extreme_scaling(log_of_single_factors), dropped);
    if (dropped) {
      EXPECT_THAT(found.row, Each(0));
      EXPECT_THAT(found.column, Each(0));
    } else {
      expect_best_and_scaled(a, found, best_product(a));
    }
  }
}

}  // namespace
}  // namespace tessolv
