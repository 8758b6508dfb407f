// The steps of a bisection, and the tools that expose some of them to callers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <random>
#include <ranges>
#include <string>

#include "ordering/coarsening.hpp"
#include "ordering/graphs.hpp"
#include "ordering/node_bisection.hpp"
#include "ordering/pair_sort.hpp"
#include "ordering/reduction.hpp"
#include "tessolv/kernels/dissection.h"

namespace tessolv::test {
namespace {

using testing::ElementsAre;

template <class T>
std::vector<std::remove_const_t<T>> values(T* first, int count) {
  return {first, first + count};
}

class Multilevel : public testing::Test {
 protected:
  Arena arena;
  TaskTeam alone;
  NDTimers timers{};
  // Declared last because it is built from the members above, and members are initialised in the
  // order of declaration.
  NDContext context{{}, 1.1F, arena, alone, timers};
};

TEST_F(Multilevel, TheArenaGrowsWithoutMovingAndReusesWhatWasGivenBack) {
  const auto first = arena.take<Index>(100, 1);
  const Index* second = nullptr;
  {
    // When the frame ends, both arrays taken under it go back together, so the next array starts
    // where the second did, while the first stays in place.
    const Arena::Frame frame(arena);
    second = arena.take<Index>(5000, 2).data();
    arena.take<Index>(20000, 3);
  }
  const auto third = arena.take<Index>(4000, 4);
  EXPECT_EQ(third.data(), second);
  EXPECT_THAT(values(first.data(), 100), testing::Each(1));
  // The last array may give up its end, which the next one then takes.
  const auto kept = arena.shorten_last(third, 16);
  EXPECT_THAT(values(kept.data(), std::ssize(kept)), testing::ElementsAreArray(std::vector<Index>(16, 4)));
  EXPECT_EQ(arena.take<Index>(10).data(), third.data() + 16);

  EXPECT_EQ(estmem_local(100, 400), 3731);
  EXPECT_EQ(estmem_graph(100, 400, 1, 0.5, 0.5, 1), 3331);
  // More than 2147483648, which a signed 32-bit sum could not hold.
  EXPECT_GT(estmem_graph(10'000'000, 260'000'000, 1, 0.7, 0.7, 1), Offset{1} << 31);
}

// The threads of a dissection share their scratch: what one arena gives back, the next takes.
TEST(ArenaPool, LendsTheLowestFreeMemoryAndJoinsWhatComesBack) {
  ArenaPool pool;
  const Extent a = pool.borrow(100, 100, 1000), b = pool.borrow(100, 100, 0), c = pool.borrow(100, 100, 0);
  EXPECT_EQ(b.data(), a.data() + 128);  // whole cache lines, one after the other
  EXPECT_EQ(c.data(), b.data() + 128);
  pool.give_back(b);
  // a and b are neighbours and join into 256 entries, enough for the next loan; c is still out and
  // lies behind them.
  pool.give_back(a);
  EXPECT_EQ(pool.borrow(200, 256, 0).data(), a.data());

  const Index* taken = nullptr;
  {
    Arena busy(pool);
    const Arena::Frame frame(busy);
    taken = busy.take<Index>(100).data();
    busy.take<Index>(1000);  // too long for what is left: goes on in a block of its own
  }
  Arena next(pool);
  EXPECT_EQ(next.take<Index>(50).data(), taken);

  // An arena need not wait until it is empty to give back what lies above its top.
  const Index* above = nullptr;
  {
    const Arena::Frame frame(next);
    above = next.take<Index>(5000).data();
  }
  // Hands back the 5000 entries whose frame has ended, while the 50 taken before stay with this
  // arena; the other arena then gets the same memory.
  next.give_back_unused();
  Arena other(pool);
  EXPECT_EQ(other.take<Index>(5000).data(), above);
}

// A gap in memory that has been lent before is filled if it holds a quarter of what is wanted; a smaller one is not.
TEST(ArenaPool, FillsAGapThatHoldsAFairPartOfALoan) {
  ArenaPool pool;
  // The wall lies right behind the first loan and stays out, so the gap cannot grow. A wish for
  // 2048 takes it, as 1024 is more than a quarter, 512; one for 8192 would need 2048 and goes
  // behind the wall.
  const Extent first = pool.borrow(64, 1024, 4096), wall = pool.borrow(64, 64, 0);
  pool.give_back(first);
  const Extent gap = pool.borrow(64, 2048, 0);
  EXPECT_EQ(gap.data(), first.data());
  EXPECT_EQ(gap.size(), 1024U);
  pool.give_back(gap);
  EXPECT_EQ(pool.borrow(64, 8192, 0).data(), wall.data() + 64);
}

TEST_F(Multilevel, BothFormsOfTheQueueFollowTheGainsAndBreakTiesTheirOwnWay) {
  struct Case {
    Index entry_limit, top_gain, first_of_equals;
  };
  // 500 entries with a top gain of 500 give the form that returns the later of two equals; one
  // entry fewer, or a gain of 501, gives the form that returns the earlier.
  for (const auto [n, top_gain, first_of_equals] : {Case{500, 500, 2}, Case{499, 500, 1}, Case{500, 501, 1}}) {
    GainQueue queue(arena, n, top_gain);
    queue.insert(1, 7), queue.insert(2, 7);
    EXPECT_EQ(queue.top(), first_of_equals);
    queue.reset();

    std::map<Index, Index> gains;
    std::mt19937 random(2);
    for (int step = 0; step < 5000; ++step) {
      const Index v = static_cast<Index>(random() % 60), gain = static_cast<Index>(random() % 1001) - 500;
      if (!gains.contains(v)) {
        queue.insert(v, gains[v] = gain);
      } else if (step % 3 == 0) {
        queue.erase(v), gains.erase(v);
      } else {
        // add() takes a change, not a new gain: exchange stores the new gain in the map and
        // returns the old one, so 20 turning into -5 is passed as -25.
        queue.add(v, gain - std::exchange(gains[v], gain));
      }
      if (step % 5 != 0 || gains.empty()) continue;
      const Index best = std::ranges::max(gains | std::views::values), popped = queue.pop();
      // Among equal gains each form may choose its own vertex, so the gain is compared and not the
      // vertex.
      ASSERT_EQ(gains.at(popped), best);
      gains.erase(popped);
    }
  }
}

// On a team, the jobs of a contraction write their lists apart; the coarse graph closes the gaps between them.
TEST_F(Multilevel, ContractionSumsTheWeightsAndLeavesNoGaps) {
  for (const auto& [vertices, threads] : {std::pair{900, 1}, std::pair{40'000, 4}}) {
    SCOPED_TRACE(threads);
    const Subgraph graph = working_copy(lists_of(side_by_side({40}, random_graph(vertices, 5, 3))).view());
    TaskTeam::run(threads, [&](TaskTeam& team) {
      const NDContext on_team{{}, 1.1F, arena, team, timers};
      const Hierarchy hierarchy = Coarsen2Way_tessolv(on_team, graph.view(), {40, 60});
      ASSERT_GE(hierarchy.cmaps.size(), 3U);
      for (std::size_t level = 0; level < hierarchy.cmaps.size(); ++level) {
        const WeightedGraph &fine = hierarchy.graphs[level], &coarse = hierarchy.graphs[level + 1];
        const auto cmap = hierarchy.cmaps[level];
        std::map<std::pair<Index, Index>, Index> expected, found;
        std::vector<Index> vwgt(coarse.nvtxs);
        // Works out the coarse graph independently from the fine one: weights of vertices with the
        // same cmap add up, as do edges between the same two coarse vertices, and an edge inside
        // one vanishes.
        for (Index v = 0; v < fine.nvtxs; ++v) {
          vwgt[cmap[v]] += fine.vwgt[v];
          for (Index k = fine.xadj[v]; k < fine.xend[v]; ++k)
            if (cmap[fine.adjncy[k]] != cmap[v]) expected[{cmap[v], cmap[fine.adjncy[k]]}] += fine.edge_weight(k);
        }
        for (Index c = 0; c < coarse.nvtxs; ++c) {
          EXPECT_EQ(coarse.xadj[c], c == 0 ? 0 : coarse.xend[c - 1]);
          // Assigned and not summed, so a neighbour listed twice leaves fewer pairs here than
          // nedges counts, and the checks below notice.
          for (Index k = coarse.xadj[c]; k < coarse.xend[c]; ++k) found[{c, coarse.adjncy[k]}] = coarse.adjwgt[k];
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(coarse.nedges, std::ssize(expected));
        EXPECT_EQ(coarse.xend[coarse.nvtxs - 1], coarse.nedges);
        EXPECT_EQ(std::ssize(coarse.adjncy), coarse.nedges);
        EXPECT_EQ(values(coarse.vwgt.data(), coarse.nvtxs), vwgt);
      }
    });
  }
}

// The running weights and the list of the separator must survive every kind of move and its undoing.
TEST_F(Multilevel, ABisectionKeepsItsBooksAndItsBalance) {
  const Subgraph owner = working_copy(lists_of(grid(13, 13, 13)).view());
  const WeightedGraph graph = owner.view();
  for (const int scheme : {1, 2, 3, 4, 5}) {
    context.options.refine_scheme = scheme;
    const Separator separator = MlevelNodeBisectionMultiple_tessolv(context, graph);
    std::array<std::vector<Index>, 3> zones;
    for (Index v = 0; v < graph.nvtxs; ++v) zones[separator.where()[v]].push_back(v);
    // Each vertex counts as one, so the three weights must equal the numbers of vertices on the
    // two sides and in the separator.
    EXPECT_THAT(separator.pwgts(), ElementsAre(zones[0].size(), zones[1].size(), zones[2].size()));
    EXPECT_TRUE(std::ranges::is_permutation(separator.border_list(), zones[2]));
    // A plane through the cube has 13 × 13 = 169 vertices. The larger side may have 0.56 × 2197,
    // so at most 1230.
    EXPECT_LE(zones[2].size(), 13U * 13);
    EXPECT_LE(std::max(zones[0].size(), zones[1].size()), 0.56 * graph.nvtxs);
  }
}

TEST(Reduction, MergesOnlyJoinedTwinsAndOnlyIfItPays) {
  // 0 and 1 are joined and share 2; 3 and 4 share 2 as well, but are not joined.
  const Graph twins{5, {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {2, 4}}};
  const auto groups = CompressGraph_tessolv(lists_of(twins).view(), 1);
  ASSERT_TRUE(groups);
  // The groups are {0, 1}, {3}, {4} and {2}. A sum includes the vertex itself: 0 and 1 both give 0
  // + 1 + 2 = 3, while 3 and 4 give 5 and 6 in spite of their common neighbour.
  EXPECT_THAT(groups->cptr, ElementsAre(0, 2, 3, 4, 5));
  EXPECT_THAT(groups->cind, ElementsAre(testing::Lt(2), testing::Lt(2), 3, 4, 2));  // by the sums 3, 3, 5, 6, 10
  EXPECT_THAT(values(groups->graph.view().adjncy.data(), 6), ElementsAre(3, 3, 3, 0, 1, 2));

  // 14 loners and three pairs are 20 vertices in 17 groups, which is too little gain; with 13
  // loners, 16 groups for 19 vertices are 84.2 % and are accepted.
  EXPECT_FALSE(CompressGraph_tessolv(lists_of(side_by_side({14}, grid(2), 3)).view(), 1));  // keeps exactly 85 %
  EXPECT_TRUE(CompressGraph_tessolv(lists_of(side_by_side({13}, grid(2), 3)).view(), 1));
}

TEST(PairSorts, SortAndKeepEveryPair) {
  std::mt19937 random(4);
  for (const auto sort : {METIS_ikeysort, metis_quicksort_int_int})
    for (const int size : {0, 1, 2, 3, 11, 12, 13, 500})
      for (const unsigned distinct : {1U, 3U, 1000U}) {
        std::vector<KeyedValue> pairs;
        for (Index k = 0; k < size; ++k) pairs.push_back({static_cast<Index>(random() % distinct) - 1, k});
        const std::vector<KeyedValue> before = pairs;
        sort(pairs);
        EXPECT_TRUE(std::ranges::is_sorted(pairs, {}, &KeyedValue::key));
        EXPECT_TRUE(std::ranges::is_permutation(pairs, before, {}, &KeyedValue::value, &KeyedValue::value));
      }
}

TEST(DissectionTools, MatchAndContractACallersGraph) {
  // An island, and the ring 1–2–3–4 whose heavy edges are 1–4 and 2–3.
  Pattern ring = lists_of({5, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}});
  // The weights run along the sorted lists: vertex 1 has the neighbours 2 and 4 with weights 1 and
  // 5, vertex 2 has 1 and 3 with 1 and 7.
  int adjwgt[] = {1, 5, 1, 7, 7, 2, 5, 2}, blocks = 4;
  NDControl control{.vwgt_limit = 2, .vfrac = 0.7};
  NDGraph graph;
  METIS_SetUpGraph(&graph, 4, 5, 1, ring.ia.data(), ring.ja.data(), nullptr, adjwgt, 1);
  EXPECT_THAT(values(graph.wdegree, 5), ElementsAre(0, 6, 8, 9, 7));

  testing::internal::CaptureStdout();
  ASSERT_EQ(Match_SHEM_tessolv_parallel(&control, &graph, &blocks), 0);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::StartsWith("counter1: 2, counter2: 1 \nSHEM parallel: "));
  // The coarse vertices are {0, 4}, {1, 2} and {3}. Edge 1–4 then joins the first two with weight
  // 5, 3–4 joins 0 and 2 with 2, and 2–3 joins 1 and 2 with 7.
  EXPECT_THAT(values(graph.cmap, 5), ElementsAre(0, 1, 1, 2, 0));  // the island takes the last vertex
  NDGraph* coarse = graph.coarser_graph;
  EXPECT_THAT(values(coarse->xadj, 4), ElementsAre(0, 2, 4, 6));
  EXPECT_THAT(values(coarse->adjncy, 6), ElementsAre(1, 2, 0, 2, 1, 0));
  EXPECT_THAT(values(coarse->adjwgt, 6), ElementsAre(5, 2, 5, 7, 7, 2));
  EXPECT_THAT(values(coarse->wdegree, 3), ElementsAre(7, 12, 9));
  METIS_FreeGraph(coarse);

  blocks = 3;  // {0}, {1, 2} and {3, 4}
  ASSERT_EQ(Match_RM_tessolv_parallel(&control, &graph, &blocks), 0);
  EXPECT_THAT(values(graph.cmap, 5), ElementsAre(0, 1, 1, 2, 2));
  EXPECT_EQ(blocks, 3);
  METIS_FreeGraph(graph.coarser_graph);
  METIS_GKfree(graph.gdata, nullptr, graph.label, &METIS_dummy);

  METIS_SetUpGraphKway(&graph, 5, ring.ia.data(), ring.ja.data());
  METIS_Match_RM_NVW(&control, &graph);
  EXPECT_THAT(values(graph.coarser_graph->vwgt, 3), ElementsAre(1, 2, 2));
  // Of the ring's four unit edges two lie inside the pairs and two run between the same pairs, so
  // these merge into one of weight 2.
  EXPECT_THAT(values(graph.coarser_graph->adjwgt, 2), ElementsAre(2, 2));
  METIS_FreeGraph(graph.coarser_graph);
  METIS_GKfree(graph.gdata, &METIS_dummy);
}

TEST(DissectionTools, ArrayRoutines) {
  const int keys[] = {2, 0, 2, 1}, tperm[] = {3, 2, 1, 0};
  int perm[4];
  METIS_BucketSortKeysInc(4, 2, keys, tperm, perm);
  // Equal keys keep the order of tperm: 2 and 0 share key 2, and tperm names 2 first.
  EXPECT_THAT(perm, ElementsAre(1, 3, 2, 0));
  EXPECT_EQ(METIS_idxamax(4, keys), 0);
  EXPECT_EQ(METIS_idxsum_strd(2, keys, 2), 4);

  // The 9 lies past the end of the lists, which have 3 - 1 = 2 entries, and must stay as it is.
  int xadj[] = {1, 2, 3}, adjncy[] = {2, 1, 9}, iperm[] = {1, 0};
  Change2CNumbering_tessolv(2, xadj, adjncy);
  EXPECT_THAT(adjncy, ElementsAre(1, 0, 9));
  Change2FNumberingOrder_tessolv(2, xadj, adjncy, perm, iperm);
  EXPECT_THAT(xadj, ElementsAre(1, 2, 3));
  EXPECT_THAT(adjncy, ElementsAre(2, 1, 9));
  EXPECT_THAT(iperm, ElementsAre(2, 1));
}

TEST(DissectionToolsDeathTest, ChecksNameTheFirstViolation) {
  int xadj[] = {0, 1, 3, 4}, adjncy[] = {1, 0, 2, 1}, where[] = {0, 2, 1};
  const NDGraph path{.nvtxs = 3, .nedges = 4, .xadj = xadj, .adjncy = adjncy, .cmap = where, .where = where};
  // A death test matches the standard error of its child process, so the child sends its standard
  // output there too; the parent is not affected.
  const auto aloud = [] { dup2(STDERR_FILENO, STDOUT_FILENO); };
  TestGraph(&path, "g"), TestPartition(&path, "p"), TestCMap(&path, 3, "c");
  EXPECT_DEATH((aloud(), TestCMap(&path, 2, "c")), "c: cmap invalid: cmap.1. = 2, cnvtxs: 2, nvtxs: 3\n");
  where[1] = 0;
  // Vertex 1 is now on side 0, and entry k = 2 is its neighbour 2 on side 1, with no separator
  // between them.
  EXPECT_DEATH((aloud(), TestPartition(&path, "p")), "p: graph partition is wrong!!! i: 1, k: 2, mypart: 0\n");
  xadj[2] = 0;
  EXPECT_DEATH((aloud(), TestGraph(&path, "g")),
               "g: nvtxs: 3, nedges: 4\ng: xadj is inconsistent: i: 2, xadj.i.: 0, xadj.i-1.: 1\n");
  // A message of 5000 characters must be cut to 255.
  EXPECT_DEATH((aloud(), METIS_errexit("%s", std::string(5000, 'x').c_str())), "Error! x{255}($|[^x])");
}

}  // namespace
}  // namespace tessolv::test
