#include "analysis/matching.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "analysis/pivot_ordering.hpp"
#include "base/failure.hpp"
#include "sparse/assignment.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/permutation.hpp"
#include "sparse/pivot_blocks.hpp"
#include "sparse/structure.hpp"
#include "sparse/unit_size.hpp"
#include "support/matrices.hpp"

namespace tessolv::test {
namespace {

using testing::DoubleNear;
using testing::Each;
using testing::ElementsAre;
using testing::Pointwise;

Matching match(const Matrix& a, int mode, bool scaling = true) {
  return match_and_scale(a.input(),
                         {.ordering = OrderingMethod::minimum_degree, .matching_mode = mode, .scaling = scaling});
}

// Random values, and a zero on two thirds of the diagonal.
Matrix hollow_matrix(int type, const Graph& graph) {
  std::vector<Triplet> entries = random_matrix(type, graph).triplets();
  for (Triplet& entry : entries) {
    if (entry.row == entry.column && entry.row % 3 != 0) entry.value = 0;
  }
  return {type, graph.n, entries};
}

// At any power of two whose entries stay normal doubles.
TEST(Matching, ScaledEntriesAreAtMostOneAndEveryRowHasSuchAnEntry) {
  std::vector<std::pair<int, int>> cases;  // type and power
  for (const int type : {11, 13, -2, -4, 6})
    for (const int k : {0, -1000, 1000}) cases.emplace_back(type, k);
  for (const auto& [type, k] : cases) {
    SCOPED_TRACE(std::to_string(type) + " at 2^" + std::to_string(k));
    Matrix a = hollow_matrix(type, grid(6, 5));
    for (double& value : a.a) value = std::ldexp(value, k);
    ASSERT_TRUE(std::ranges::all_of(a.a, [](double value) { return value == 0 || std::isnormal(value); }));
    const Matching found = match(a, 1);
    const bool symmetric = stores_triangle(MatrixType{type});
    ASSERT_FALSE(permutation_defects(found.match_perm).any());

    std::vector<double> largest(a.n), matched(a.n, symmetric ? 1.0 : 0.0);
    for (const auto& [i, j, value] : a.triplets()) {
      const double scaled = found.scale_rc[symmetric ? i : a.n + i] * std::abs(value) * found.scale_rc[j];
      largest[i] = std::max(largest[i], scaled);
      if (!symmetric && found.match_perm[j] == i) matched[j] = scaled;
    }
    EXPECT_THAT(largest, Each(DoubleNear(1, 1e-12)));
    EXPECT_THAT(matched, Each(DoubleNear(1, 1e-12)));
    EXPECT_TRUE(match(a, 1, false).scale_rc.empty());
  }
}

TEST(Matching, ModesByType) {
  const Matrix real = hollow_matrix(-2, grid(4, 3)), complex = hollow_matrix(6, grid(4, 3));
  EXPECT_TRUE(match(real, 0).match_perm.empty());
  for (const int mode : {1, 2, 3, 4}) EXPECT_EQ(match(real, mode).padded.has_value(), mode % 2 == 0);
  for (const int mode : {2, 3, 4, 5}) {
    EXPECT_EQ(match(complex, mode).scale_rc, match(complex, 1).scale_rc);
    EXPECT_FALSE(match(complex, mode).padded);
  }

  const auto failure = [](int code) {
    return testing::Throws<Failure>(
        testing::AllOf(testing::Field(&Failure::error, Error::matching), testing::Field(&Failure::code, code)));
  };
  EXPECT_THAT([&] { match(real, 5); }, failure(0));
  Matrix spoilt = real;
  spoilt.a[1] = std::numeric_limits<double>::quiet_NaN();
  for (const int mode : {1, 3}) EXPECT_THAT([&] { match(spoilt, mode); }, failure(1));
}

TEST(Matching, ConstraintsArePairedAsIfTheLeadingBlockWereScaled) {
  // The first constraint prefers 2/√1 to 3/√16. The second is coupled to nothing, and must take nobody's variable. Its
  // factor is 1 at the unit size, 2^2 here, so that it follows the units of the others: 2^−1.
  const Matrix a =
      Matrix::dense(-2, {{16, 0, 0, 3, 0}, {0, 1, 0, 2, 0}, {0, 0, 4, 0, 0}, {3, 2, 0, 0, 0}, {0, 0, 0, 0, 0}});
  const Matching found = match(a, 3);
  const std::vector<Index> position = inverse_of(found.match_perm);
  EXPECT_EQ(position[3], position[1] + 1);
  EXPECT_THAT(std::vector(found.scale_rc.begin(), found.scale_rc.begin() + 5),
              Pointwise(DoubleNear(1e-15), {0.25, 1.0, 0.5, 0.5, 0.5}));

  // Without constraints, and without a column from the diagonal on in some row, nothing moves.
  EXPECT_THAT(match(Matrix::dense(11, {{4, 1, 1}, {1, 0, 0}, {0, 1, 1}}), 3).match_perm, ElementsAre(0, 1, 2));
}

// An interior-point matrix [H Bᵀ; B −δ·I]: a grid for H, with 10⁻¹⁰ on every third diagonal entry, and constraints
// of three random terms each, with δ = 10⁻¹⁰. Whether a diagonal entry is negligible is decided against its own row, so
// the pairs, the padding and the constraints found are those of A at 2^k·A too.
Matrix regularised_saddle_point(Index variables, Index constraints) {
  std::vector<Triplet> entries = stencil(-2, grid(variables), 4).triplets();
  for (Triplet& entry : entries) {
    if (entry.row == entry.column && entry.row % 3 == 0) entry.value = 1e-10;
  }
  const Values coupling = random_values(3 * Offset{constraints}, false);
  for (Index c = 0; c < constraints; ++c) {
    for (Index t = 0; t < 3; ++t) entries.push_back({(7 * c + 5 * t) % variables, variables + c, coupling[3 * c + t]});
    entries.push_back({variables + c, variables + c, -1e-10});
  }
  return {-2, variables + constraints, entries};
}

// The matching reads the logarithms of the entries at the unit size, which are the same to the bit in any units: so
// are the matching and its pairs, also where two weights are nearly equal, as they are among random values.
TEST(Matching, PairsAndConstraintsAreFoundAlikeInAnyUnits) {
  const struct {
    Matrix matrix;
    int mode;
  } cases[] = {{regularised_saddle_point(40, 10), 2},
               {regularised_saddle_point(40, 10), 4},
               {hollow_matrix(-2, grid(30, 30)), 2},
               {hollow_matrix(11, grid(30, 30)), 1}};
  for (const auto& [a, mode] : cases) {
    const Matching reference = match(a, mode);
    for (const int k : {-1000, -300, -30, -1, 1, 30, 300, 1000}) {
      SCOPED_TRACE("type " + std::to_string(a.type) + ", mode " + std::to_string(mode) + " at 2^" + std::to_string(k));
      Matrix scaled = a;
      for (double& value : scaled.a) value = std::ldexp(value, k);
      const Matching found = match(scaled, mode);
      EXPECT_EQ(found.match_perm, reference.match_perm);
      ASSERT_EQ(found.padded.has_value(), reference.padded.has_value());
      if (found.padded) {
        EXPECT_EQ(found.padded->ia, reference.padded->ia);
        EXPECT_EQ(found.padded->ja, reference.padded->ja);
      }
    }
  }
}

TEST(PivotOrder, PairsStayTogetherInsideIndependentSubtreesAndPaddingEvensTheirRows) {
  const Matrix matrix = hollow_matrix(-2, grid(30, 30));
  const CsrView<double> a = matrix.input().as<double>();
  const std::vector<Index> matching = mps_tessolv(a, true)->match;
  for (const int method : {0, 1, 2, 3}) {
    SCOPED_TRACE(method);
    const PivotOrder order = order_matched_pivots(
        a, unit_exponent(a), matching,
        {.npart = 4, .ordering = OrderingMethod{std::min(method, 2)}, .threaded_dissection = method == 3});
    ASSERT_FALSE(permutation_defects(order.perm).any());
    const Pattern padded = pad_pairs(a, order.perm, *order.singles), rows = symmetrized(padded.view());

    std::vector<Index> subtree(a.rows, none);
    for (const Range range : order.subtrees) {
      for (Index k = range.first; k <= range.last; ++k) subtree[order.perm[k]] = range.first;
    }
    EXPECT_EQ(order.subtrees.size(), method < 2 ? 1 : 4);
    for_each_entry(padded.view(), [&](Index i, Index j, Index) {
      EXPECT_TRUE(subtree[i] == subtree[j] || subtree[i] == none || subtree[j] == none);
    });
    for_each_entry(a, [&](Index i, Index j, Index) { EXPECT_NE(find_entry(padded.view(), i, j), none); });

    Index pairs = 0;
    for (Index k = 0; k < a.rows; ++k) {
      if (is_set(*order.singles, k)) continue;
      const Index x = order.perm[k], y = order.perm[++k];
      ++pairs;
      EXPECT_EQ(matching[x], y);
      EXPECT_EQ(subtree[x], subtree[y]);
      EXPECT_TRUE(std::ranges::equal(rows.row(x), rows.row(y)));
    }
    EXPECT_GE(pairs, a.rows / 3);
  }
}

}  // namespace
}  // namespace tessolv::test
