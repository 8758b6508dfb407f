/*
 * Checks how a supernode tree is cut into jobs, and that small or purely sequential factorizations
 * are kept from using threads.
 */
#include "analysis/schedule.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/analyse.hpp"

namespace tessolv::test {
namespace {

using testing::ElementsAre;

TEST(Schedule, CutsIntoJobsThatAreHeaviestFirst) {
  // Not a postorder. Supernode 5 has the subtree {0, 2, 4} and the leaves 1 and 3, and 6 stands alone.
  const std::vector<Index> parent{2, 5, 4, 5, 5, none, none};
  const std::vector<double> work{3, 2, 3, 2, 3, 1, 5};
  const TreeCut cut = cut_tree(parent, work, 10);
  // The jobs weigh 3 + 3 + 3 = 9, then 5, then 2 + 2 = 4. Supernode 5 has children in two jobs, so
  // it belongs to none and comes last.
  EXPECT_THAT(cut.order, ElementsAre(0, 2, 4, 6, 1, 3, 5));
  EXPECT_THAT(cut.job_start, ElementsAre(0, 3, 4, 6));
  EXPECT_THAT(cut.job_of, ElementsAre(0, 2, 0, 2, 0, none, 1));
}

TEST(Schedule, KeepsSmallAndSequentialWorkFromATeam) {
  const auto plan = [](const Graph& graph) { return analyse(stencil(2, graph, 6)).factor_plan; };
  EXPECT_FALSE(plan(grid(10, 10)).worth_threads);
  EXPECT_TRUE(plan(grid(100, 100)).worth_threads);

  // A path in its own order is one long chain, so no two steps can run side by side.
  const FactorPlan path = analyse_in_order(stencil(2, grid(20000), 2)).factor_plan;
  EXPECT_FALSE(path.worth_threads);
  EXPECT_LT(path.tasks.size(), 100U);
}

}  // namespace
}  // namespace tessolv::test
