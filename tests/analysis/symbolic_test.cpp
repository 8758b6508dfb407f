/*
 * Compares the symbolic analysis of random matrices with slow recomputations: elimination column
 * by column for the supernodes, a search over pairs of supernodes for the update lists, and a
 * backward reading of the entry maps. The later tests pin figures, subtree partitions, scalings
 * and padding on small or regular matrices. Matching permutations count from zero but a caller's
 * permutation from one, so orders are shifted before they enter the settings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "analysis/stages.hpp"
#include "base/failure.hpp"
#include "sparse/permutation.hpp"
#include "sparse/structure.hpp"
#include "support/analyse.hpp"

namespace tessolv {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FieldsAre;

Offset factor_entries(const Analysis& analysis) { return analysis.figures.nnz_l + analysis.figures.nnz_u; }

std::vector<Index> counted_from_one(std::vector<Index> perm) {
  for (Index& node : perm) ++node;
  return perm;
}

std::vector<Index> shuffled(Index n, std::mt19937& engine) {
  std::vector<Index> perm = identity_permutation(n);
  std::ranges::shuffle(perm, engine);
  return perm;
}

test::Matrix dense_matrix(int type, Index n) { return test::stencil(type, test::grid(1, 1, 1, n), n); }

// A pattern with rows out of order; an unsymmetric one lacks a third of its entries, diagonal ones too.
test::Matrix ragged_matrix(int type, Index n, double degree, std::mt19937& engine) {
  std::vector<test::Triplet> triplets = test::stencil(type, test::random_graph(n, degree, engine()), 1.0).triplets();
  if (is_unsymmetric(MatrixType{type})) std::erase_if(triplets, [&](const auto&) { return engine() % 3 == 0; });
  test::Matrix matrix(type, n, triplets);
  // Where only a triangle is stored, the diagonal entry stays at the head of its row. With ia[i] =
  // 4, which counts from one, the row starts at offset 3 and the shuffle at offset 4.
  const Index diagonal_first = stores_triangle(MatrixType{type});
  for (Index i = 0; i < n; ++i) {
    // Only the column indices move, not the values, so the result suits tests of the pattern
    // alone.
    std::shuffle(matrix.ja.begin() + (matrix.ia[i] - 1 + diagonal_first), matrix.ja.begin() + (matrix.ia[i + 1] - 1),
                 engine);
  }
  return matrix;
}

// The rows of each column of L, by eliminating one column after another.
std::vector<std::set<Index>> eliminate_naively(const test::Matrix& matrix, const Analysis& analysis) {
  const std::vector<Index> row_position = inverse_of(analysis.row_of), invp = inverse_of(analysis.perm);
  std::vector<std::set<Index>> columns(matrix.n);
  for_each_entry(matrix.input().pattern, [&](Index p, Index q, Index) {
    // The smaller position becomes the column, which makes an unsymmetric pattern symmetric: (5,
    // 2) and (2, 5) both put row 5 in column 2.
    columns[std::min(row_position[p], invp[q])].insert(std::max(row_position[p], invp[q]));
  });
  for (Index j = 0; j < matrix.n; ++j) {
    columns[j].insert(j);
    // Eliminating column j couples its rows, so each row i below the diagonal passes itself and
    // the later rows to column i: {0, 2, 3} in column 0 gives {2, 3} to column 2. The targets lie
    // beyond j, so a column is complete when its turn comes.
    for (auto i = columns[j].upper_bound(j); i != columns[j].end(); ++i) columns[*i].insert(i, columns[j].end());
  }
  return columns;
}

void expect_structure(const test::Matrix& matrix, const Analysis& analysis, Index panel_width) {
  const Supernodes& supernodes = analysis.supernodes;
  const std::vector<std::set<Index>> columns = eliminate_naively(matrix, analysis);
  for (Index j = 0; j < matrix.n; ++j) {
    const Index s = supernodes.snode[j];
    ASSERT_THAT(columns[j], ElementsAreArray(supernodes.rows(s).subspan(j - supernodes.first(s))));
    // A boundary between supernodes needs a reason: either the one before is a full panel, or the
    // structure changes, which the next check tests without the head of column j - 1.
    if (j == 0 || j != supernodes.first(s) || supernodes.width(s - 1) == panel_width) continue;
    EXPECT_FALSE(std::equal(++columns[j - 1].begin(), columns[j - 1].end(), columns[j].begin(), columns[j].end()));
  }
}

void expect_updates(const Analysis& analysis) {
  const Supernodes& supernodes = analysis.supernodes;
  UpdateLists expected{.xmod = {0}};
  for (Index t = 0; t < supernodes.count(); ++t) {
    for (Index s = 0; s < t; ++s) {
      const auto rows = supernodes.rows(s);
      // The first row of s that falls in t starts the update, which runs to the end of s: rows {0,
      // 4, 5, 9} and a t holding 4 and 5 give a length of 3.
      const auto hit = std::ranges::find(rows, t, [&](Index row) { return supernodes.snode[row]; });
      if (hit == rows.end()) continue;
      expected.up.push_back(s);
      expected.uplen.push_back(static_cast<Index>(rows.end() - hit));
    }
    expected.xmod.push_back(std::ssize(expected.up));
    const auto below = supernodes.rows_below(t);
    EXPECT_EQ(supernodes.sparent[t], below.empty() ? none : supernodes.snode[below.front()]);
  }
  EXPECT_THAT(analysis.updates, FieldsAre(expected.xmod, expected.up, expected.uplen));
}

// Read backwards, the maps must give every entry its own row and column, once.
void expect_maps(const test::Matrix& matrix, const Analysis& analysis) {
  using Entry = std::array<Index, 3>;
  std::multiset<Entry> stored, mapped;
  for_each_entry(matrix.input().pattern, [&](Index p, Index q, Index k) { stored.insert({p, q, k}); });
  const auto found = [&](Index i, Index j, Index k) { mapped.insert({analysis.row_of[i], analysis.perm[j], k}); };
  const EntryMap &lmap = analysis.lmap, &umap = analysis.umap;
  for (Index j = 0; j < matrix.n; ++j) {
    const Index s = analysis.supernodes.snode[j];
    const auto rows = analysis.supernodes.rows(s), below = analysis.supernodes.rows_below(s);
    for (Index k = lmap.start[j]; k < lmap.start[j + 1]; ++k) {
      // A negative place is the complement of an index, so that index 0 can be marked too: -1
      // means rows[0], -3 means rows[2]. Such an entry lies in row j instead of column j.
      lmap.place[k] < 0 ? found(j, rows[~lmap.place[k]], lmap.luperm[k])
                        : found(rows[lmap.place[k]], j, lmap.luperm[k]);
    }
    if (umap.start.empty()) continue;
    for (Index k = umap.start[j]; k < umap.start[j + 1]; ++k) found(j, below[umap.place[k]], umap.luperm[k]);
  }
  EXPECT_EQ(mapped, stored);
}

TEST(Symbolic, AgreesWithNaiveEliminationOnRandomPatternsAndOrders) {
  std::mt19937 engine(1);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int type = std::array{2, 1, 11}[trial % 3];
    const Index n = 1 + trial / 6;
    const test::Matrix matrix = ragged_matrix(type, n, engine() % 7, engine);
    const std::vector<Index> order = counted_from_one(shuffled(n, engine));
    // n grows to 50, so a width of 80 never cuts a supernode, while a width of 3, in every fourth
    // trial, cuts the wider ones.
    AnalysisSettings settings{.panel_width = trial % 4 ? 80 : 3, .ordering = OrderingMethod::minimum_degree};
    if (trial % 5 > 1) settings.caller_perm = order;
    Matching matching;
    if (type == 11 && trial % 2) matching.match_perm = shuffled(n, engine);

    const Analysis analysis = test::analyse(matrix, settings, matching);
    expect_structure(matrix, analysis, settings.panel_width);
    expect_updates(analysis);
    expect_maps(matrix, analysis);
  }
}

TEST(Symbolic, FiguresOfABand) {
  const Analysis cholesky = test::analyse_in_order(test::stencil(2, test::grid(30, 30), 4));
  // The first 869 columns are supernodes of their own and the last 31 form a dense one. With its
  // diagonal block stored as a square that makes 869 * 31 + 31 * 31 = 27900, less 406 rows that
  // the first 28 columns lack: 27494, and the expected sum is one more.
  EXPECT_EQ(factor_entries(cholesky), 27495);
  EXPECT_EQ(cholesky.supernodes.count(), 870);
  EXPECT_THAT(cholesky.ddist, ElementsAre(FieldsAre(0, 868), FieldsAre(869, 869)));
  EXPECT_EQ(cholesky.figures.tmpsiz, 30 * 31 / 2);
  EXPECT_EQ(factor_entries(test::analyse_in_order(test::stencil(1, test::grid(30, 30), 4))), 53158);
}

TEST(Symbolic, FiguresOfADenseMatrixCutIntoPanels) {
  const Analysis analysis = test::analyse_in_order(dense_matrix(2, 200));
  EXPECT_EQ(factor_entries(analysis), 27201);
  EXPECT_THAT(analysis.supernodes.xsuper, ElementsAre(0, 80, 160, 200));
  EXPECT_EQ(analysis.figures.longest_chain, 200);
  EXPECT_EQ(analysis.figures.longest_column, 200);
  EXPECT_EQ(analysis.figures.tmpsiz, 80 * 120);
  // Diagonal blocks 359149⅓, the panels below them 1024000, updates 2048000.
  EXPECT_NEAR(flops_tessolv_(analysis, MatrixType{2}), 3.431149, 1e-3);
  EXPECT_EQ(flops_tessolv_(analysis, MatrixType{4}), 4 * flops_tessolv_(analysis, MatrixType{2}));
  EXPECT_NEAR(flops_tessolv_(analysis, MatrixType{11}), 2 * 200 * 200 * 200 / 3e6, 1e-2);

  EXPECT_EQ(test::analyse_in_order(dense_matrix(1, 7)).figures.tmpsiz, 7);
}

TEST(Symbolic, MinimumDegreeOrderCanBeFedBack) {
  const test::Matrix matrix = test::stencil(2, test::grid(100, 100), 4);
  const Analysis analysis = test::analyse(matrix);
  EXPECT_LE(factor_entries(analysis), 210000);
  const std::vector<Index> order = counted_from_one(analysis.perm);
  EXPECT_EQ(factor_entries(test::analyse(matrix, {.caller_perm = order})), factor_entries(analysis));
}

TEST(Symbolic, RefusesAFactorBeyond32BitsFromItsCountsAlone) {
  // In this order the hub goes first and couples all 99,999 leaves, so L would need about 100,000²
  // / 2 = 5e9 entries, more than 2³¹ - 1.
  test::Graph star{100'000};
  for (Index leaf = 1; leaf < star.n; ++leaf) star.edges.emplace_back(0, leaf);
  EXPECT_THAT([&] { test::analyse_in_order(test::stencil(2, star, 1)); },
              testing::Throws<Failure>(testing::AllOf(testing::Field(&Failure::error, Error::overflow),
                                                      testing::Field(&Failure::code, -182))));
}

TEST(Subtrees, AreGatheredAheadOfTheSeparatorAndCountedByScheme) {
  // A path of 11 nodes dissected twice, with an inner separator between the subtrees.
  const test::Matrix path = test::stencil(-2, test::grid(11), 2);
  Matching matching{.match_perm = {0, 1, 3, 4, 2, 6, 7, 9, 10, 8, 5}, .subtrees = {{0, 1}, {2, 3}, {5, 6}, {7, 8}}};
  const Analysis subtree = test::analyse(path, {.nproc = 4}, matching);
  // Node 2, the inner separator at position 4 of the matching, moves behind the last subtree to
  // position 8, so that the four subtrees are contiguous.
  EXPECT_THAT(subtree.perm, ElementsAre(0, 1, 3, 4, 6, 7, 9, 10, 2, 8, 5));
  EXPECT_THAT(subtree.supernodes.xsuper, ElementsAre(0, 1, 2, 3, 4, 5, 6, 8, 9, 11));
  EXPECT_THAT(subtree.ddist,
              ElementsAre(FieldsAre(0, 1), FieldsAre(2, 3), FieldsAre(4, 5), FieldsAre(6, 6), FieldsAre(7, 8)));
  EXPECT_TRUE(subtree.subtree_scheme);
  EXPECT_EQ(subtree.figures.separator_supernodes, 2);
  EXPECT_EQ(subtree.figures.updsrc_length, 8);
  EXPECT_EQ(subtree.figures.up_length, 1);

  const Analysis dynamic = test::analyse(path, {.nproc = 4, .subtree_scheme = false}, matching);
  EXPECT_FALSE(dynamic.subtree_scheme);
  EXPECT_EQ(dynamic.figures.updsrc_length, 12);
  EXPECT_EQ(dynamic.figures.up_length, 12);

  matching.subtrees.clear();
  EXPECT_EQ(test::analyse(path, {.nproc = 4}, matching).npart(), 1);
}

TEST(Subtrees, TheLastPositionMovesIntoAnEmptySeparator) {
  const test::Matrix blocks = test::stencil(-2, {3, {{0, 1}}}, 2);
  const Analysis analysis =
      test::analyse(blocks, {.nproc = 2}, {.match_perm = {0, 1, 2}, .subtrees = {{0, 1}, {2, 2}}});
  // The two subtrees take up all three positions. The second one gives up its only supernode and
  // is left as the empty range from 1 to 0, and the separator gets supernode 1.
  EXPECT_THAT(analysis.ddist, ElementsAre(FieldsAre(0, 0), FieldsAre(1, 0), FieldsAre(1, 1)));
}

TEST(Stages, ScalingIsRestatedByPosition) {
  const std::vector<Index> order{3, 1, 2};
  const Matching matching{.match_perm = {1, 2, 0}, .scale_rc = {1, 2, 3, 10, 20, 30}};
  const Analysis unsymmetric = test::analyse(dense_matrix(11, 3), {.caller_perm = order}, matching);
  // The order is {2, 0, 1} from zero, and row_of[i] is the match of perm[i]: 0, 1, 2. The first
  // half of scale_rc scales columns and is read through perm, giving 3, 1, 2; the second half
  // scales rows and is read through row_of.
  EXPECT_THAT(unsymmetric.row_of, ElementsAre(0, 1, 2));
  EXPECT_THAT(unsymmetric.row_scale, ElementsAre(10, 20, 30));
  EXPECT_THAT(unsymmetric.column_scale, ElementsAre(3, 1, 2));
  EXPECT_THAT(test::analyse(dense_matrix(-2, 3), {}, matching).row_scale, ElementsAre(2, 3, 1));
}

TEST(Stages, PaddingWidensTheStructureButMapsOnlyTheCallersEntries) {
  const test::Matrix path = test::stencil(-2, test::grid(4), 2);
  const Matching matching{.match_perm = {0, 1, 2, 3}, .padded = Pattern{{0, 3, 5, 7, 8}, {0, 1, 2, 1, 2, 2, 3, 3}}};
  const Analysis analysis = test::analyse(path, {}, matching);
  // The padded pattern adds entry (0, 2), so columns 0 and 1 share their rows and merge; the path
  // alone would give 0, 1, 2, 4. The maps are still checked against the path.
  EXPECT_THAT(analysis.supernodes.xsuper, ElementsAre(0, 2, 4));
  expect_maps(path, analysis);
}

}  // namespace
}  // namespace tessolv
