/*
 * Runs one minimum degree object through its plain, leaf and held-back forms and checks the orders
 * it gives: exact tie-breaks, the fill they cause and the place of nodes held back. The helper
 * order() turns a graph into adjacency lists, picks the call by Form and reports a result whose
 * two permutations are not inverse to each other. Because its object is static, each call runs on
 * the state left by the one before.
 */
#include "ordering/minimum_degree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ordering/graphs.hpp"
#include "sparse/permutation.hpp"
#include "support/matrices.hpp"

namespace tessolv {
namespace {

using testing::ElementsAre;

enum class Form { plain, leaf, released, listed };

// One object serves every test, as it serves a thread's leaves.
std::vector<Index> order(const test::Graph& edges, Form form, const std::vector<Index>& held_back = {}) {
  static MinimumDegree ordering;
  const Pattern graph = test::lists_of(edges);
  std::vector<Index> perm(edges.n), invp(edges.n);
  if (form == Form::plain) {
    ordering.pmmd_tessolv_(graph.view(), perm, invp);
  } else if (form == Form::leaf) {
    ordering.METIS_genmmd(graph.view(), perm, invp);
  } else {
    ordering.cmd_tessolv_(graph.view(), held_back, form == Form::released, perm, invp);
  }
  EXPECT_FALSE(permutation_defects(perm).any());
  EXPECT_EQ(inverse_of(perm), invp);
  return perm;
}

// The entries of L below the diagonal.
std::size_t fill(const test::Graph& graph, const std::vector<Index>& perm) {
  return static_cast<std::size_t>(test::entries_of_l(test::lists_of(graph), perm) - graph.n);
}

TEST(MinimumDegree, BreaksTiesAlikeOnEveryRun) {
  const test::Graph clique = test::grid(1, 1, 1, 4), edge_and_loners{4, {{2, 3}}};
  for (const Form form : {Form::plain, Form::leaf}) {
    EXPECT_THAT(order({3}, form), ElementsAre(2, 1, 0));
    EXPECT_THAT(order(clique, form), ElementsAre(3, 0, 1, 2));
    EXPECT_THAT(order(test::grid(3), form), ElementsAre(2, 0, 1));
  }
  // A leaf ordering takes nodes with one neighbour for isolated.
  EXPECT_THAT(order(edge_and_loners, Form::plain), ElementsAre(1, 0, 3, 2));
  // All four count as isolated here and come in falling order, as the three edgeless nodes do
  // above.
  EXPECT_THAT(order(edge_and_loners, Form::leaf), ElementsAre(3, 2, 1, 0));
}

TEST(MinimumDegree, KeepsTheFillLow) {
  test::Graph tree{500};
  // Node v hangs from (v - 1) / 3, so 4, 5 and 6 hang from 1. Eliminating leaves first adds no
  // fill, which leaves one entry per edge, 499.
  for (Index v = 1; v < tree.n; ++v) tree.edges.emplace_back((v - 1) / 3, v);
  EXPECT_EQ(fill(tree, order(tree, Form::plain)), tree.edges.size());

  const test::Graph plane = test::grid(40, 40, 1, 2);
  const std::size_t band = fill(plane, identity_permutation(plane.n));
  for (const Form form : {Form::plain, Form::leaf}) EXPECT_LT(fill(plane, order(plane, form)), band * 0.36);
}

TEST(MinimumDegree, HeldBackNodesComeLast) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    const test::Graph graph = test::random_graph(1 + seed / 3, seed % 7, seed);
    std::set<Index> joined;
    for (const auto& [u, v] : graph.edges) joined.insert({u, v});
    std::vector<Index> held_back, last;  // every node, down to one in four; isolated ones are numbered first anyway
    // The numbers fall, so an ordering that sorted the held-back nodes instead of keeping the
    // caller's order would fail below.
    for (Index v = graph.n - 1; v >= 0; v -= 1 + seed % 4) held_back.push_back(v);
    std::ranges::copy_if(held_back, std::back_inserter(last), [&](Index v) { return joined.contains(v); });

    const auto tail = [&](const std::vector<Index>& perm) { return std::vector(perm.end() - last.size(), perm.end()); };
    EXPECT_EQ(tail(order(graph, Form::listed, held_back)), last);
    EXPECT_THAT(tail(order(graph, Form::released, held_back)), testing::UnorderedElementsAreArray(last));
    // Leaves the shared object in the state of a leaf ordering before the next seed.
    order(graph, Form::leaf);
  }
}

TEST(MinimumDegree, ReleasedNodesAreOrderedByDegree) {
  const test::Graph plane = test::grid(12, 12);
  // With every node held back and released, no other is left to go first, so the result must be
  // the plain order.
  EXPECT_EQ(order(plane, Form::released, identity_permutation(plane.n)), order(plane, Form::plain));
}

}  // namespace
}  // namespace tessolv
