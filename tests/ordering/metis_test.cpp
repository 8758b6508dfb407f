// What rests on METIS: the domain decomposition, the constrained minimum degree and the forwarded entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <metis.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "ordering/graphs.hpp"
#include "ordering/minimum_degree.hpp"
#include "ordering/ordering.hpp"
#include "tessolv/ordering.h"

namespace tessolv::test {
namespace {

using testing::Each;

// The constructor runs the decomposition. part_of looks up a vertex's new place among the starts
// in ptr: with ptr {0, 4, 8}, place 4 gives part 1 and place 9 gives 2, the interface. upper_bound
// steps over equal starts, so an empty domain is not chosen.
struct Domains {
  std::vector<int> perm, iperm, ptr;
  int cut = -1;

  Domains(const Pattern& pattern, int parts) : perm(pattern.rows()), iperm(pattern.rows()), ptr(parts + 1) {
    const int n = pattern.rows();
    ::METIS41TESSOLV_ddecomp_(&n, pattern.ia.data(), pattern.ja.data(), &parts, perm.data(), iperm.data(), ptr.data(),
                              &cut);
  }

  // The interface counts as one part more.
  auto part_of(Index v) const { return std::ranges::upper_bound(ptr, iperm[v]) - ptr.begin() - 1; }
};

// Several have fewer vertices than the 16 domains asked of them below, so some domains must come
// out empty.
const Graph graphs[] = {grid(1),
                        grid(2),
                        grid(3),
                        {9},
                        clique(7),
                        grid(30, 30),
                        star(50),
                        side_by_side({}, grid(2), 8),
                        random_graph(300, 2, 1),
                        grid(6, 6, 6, 2)};

TEST(DomainDecomposition, NoEdgeJoinsTwoInteriors) {
  for (const Graph& edges : graphs)
    for (const int parts : {1, 2, 5, 16}) {
      SCOPED_TRACE(testing::Message() << edges.n << " vertices, " << parts << " parts");
      testing::internal::CaptureStdout();
      const Domains domains(lists_of(edges), parts);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      ASSERT_FALSE(permutation_defects(domains.perm).any());
      EXPECT_EQ(inverse_of(domains.perm), domains.iperm);
      EXPECT_TRUE(domains.ptr[0] == 0 && std::ranges::is_sorted(domains.ptr));
      // One end of each cut edge is enough to part the domains, so the interface has at most as
      // many vertices as edges were cut; with a single part it must be empty.
      EXPECT_LE(edges.n - domains.ptr[parts], parts == 1 ? 0 : domains.cut);
      for (const auto& [u, v] : edges.edges) {
        // The interface has the highest number, so minmax puts it second, and an edge passes if it
        // stays in one part or touches the interface. Given a braced list, minmax returns copies,
        // so no reference dangles.
        const auto [first, second] = std::minmax({domains.part_of(u), domains.part_of(v)});
        ASSERT_TRUE(first == second || second == parts);
      }
    }
}

TEST(DomainDecomposition, KeepsOneEndOfACutEdgeAndTakesAnyPattern) {
  Graph dumbbell = side_by_side(clique(10), clique(10));
  dumbbell.edges.emplace_back(9, 10);
  const Matrix triangle = stencil(2, dumbbell, 1);
  Pattern pattern{triangle.ia, triangle.ja};
  for (Index& value : pattern.ia) --value;
  for (Index& value : pattern.ja) --value;
  const Domains domains(pattern, 2);
  EXPECT_EQ(domains.cut, 1);
  // 19 interior vertices and one held out: of the bridge 9–10 only vertex 10 goes to the
  // interface.
  EXPECT_EQ(domains.ptr[2], 19);
  EXPECT_EQ(domains.perm[19], 10);

  int *xadj = nullptr, *adjncy = nullptr;
  METIS41TESSOLV_MakeSymmetric(20, pattern.ia.data(), pattern.ja.data(), &xadj, &adjncy);
  // The symmetric lists hold each edge twice and no diagonal: 2 × (45 + 45 + 1) = 182 entries.
  EXPECT_EQ(std::vector(adjncy, adjncy + xadj[20]), lists_of(dumbbell).ja);
  std::free(xadj), std::free(adjncy);
}

TEST(ConstrainedMinimumDegree, HoldsBackTheInterfaceAndTwoMore) {
  for (const Graph& edges : graphs) {
    const Pattern graph = lists_of(edges);
    std::vector<Index> perm(edges.n), invp(edges.n);
    gepmmd_tessolv_(graph.view(), perm, invp);
    EXPECT_EQ(gepcmd_tessolv_(graph.view(), 1).perm, perm);

    for (const int nproc : {2, 8}) {
      SCOPED_TRACE(testing::Message() << edges.n << " vertices, " << nproc << " domains");
      const Domains domains(graph, nproc);
      // The interface and the two vertices placed just before it. The bound at 0 keeps the
      // iterator inside the vector when the domains hold fewer than two vertices.
      std::vector<Index> held(domains.perm.begin() + std::max(domains.ptr[nproc] - 2, 0), domains.perm.end());
      std::erase_if(held, [&](Index v) { return graph.row(v).empty(); });
      for (const bool release : {false, true}) {
        const Ordering ordering = gepcmd_tessolv_(graph.view(), nproc, release);
        ASSERT_FALSE(permutation_defects(ordering.perm).any());
        const auto last = std::span(ordering.perm).last(held.size());
        // Without release the held vertices keep the order of the decomposition; with it only the
        // set is fixed.
        EXPECT_TRUE(release ? std::ranges::is_permutation(last, held) : std::ranges::equal(last, held));
      }
    }
  }
}

TEST(ForwardedEntries, GiveWhatMetisGivesUnderItsOwnName) {
  Pattern graph = lists_of(grid(25, 25));
  idx_t n = graph.rows();
  std::vector<idx_t> perm(n), iperm(n), options(METIS_NOPTIONS);
  METIS_SetDefaultOptions(options.data());
  options[METIS_OPTION_IPTYPE] = METIS_IPTYPE_EDGE;
  options[METIS_OPTION_RTYPE] = METIS_RTYPE_SEP2SIDED;
  ASSERT_EQ(METIS_NodeND(&n, graph.ia.data(), graph.ja.data(), nullptr, options.data(), perm.data(), iperm.data()),
            METIS_OK);

  // The forwarded entry counts from one, so the graph moves up by one, and with it perm, the
  // expected answer. iperm is left alone because the next call overwrites it.
  for (auto* array : {&graph.ia, &graph.ja, &perm})
    for (int& value : *array) ++value;
  const int one = 1, three = 3, two_sided[] = {1, 3, 1, 1, 0, 1, 0, 1}, defaults[5] = {};
  std::vector<int> forwarded(n);
  metis41tessolv_nodend_(&n, graph.ia.data(), graph.ja.data(), &one, two_sided, forwarded.data(), iperm.data());
  EXPECT_EQ(forwarded, perm);

  // One vertex weighs as much as the others together, and so gets a part almost to itself.
  std::vector<int> vwgt(n, 1), adjwgt(graph.ja.size(), 3), part(n);
  // Vertex 0 weighs 625 and the other 624 together weigh 624, so in an even split its part has
  // room for hardly any other.
  vwgt[0] = n;
  const int two = 2;
  int cut = 0;
  ::METIS41TESSOLV_PartGraphKway(&n, graph.ia.data(), graph.ja.data(), vwgt.data(), adjwgt.data(), &three, &one, &two,
                                 defaults, &cut, part.data());
  EXPECT_THAT(part, Each(testing::AnyOf(1, 2)));
  EXPECT_LT(std::ranges::count(part, part[0]), n / 10);
  // Each edge weighs 3, so any other remainder would mean that the edge weights were not used.
  EXPECT_TRUE(cut > 0 && cut % 3 == 0);
}

TEST(ForwardedEntries, OrderDegenerateGraphsWithPruning) {
  for (const Graph& edges : graphs) {
    const Ordering ordering = METIS41TESSOLV_NodeND(lists_of(edges).view(), dense_row_options);
    ASSERT_FALSE(permutation_defects(ordering.perm).any());
    EXPECT_EQ(inverse_of(ordering.perm), ordering.iperm);
  }
}

TEST(MetisCalls, LeaveTheProcessAsItWasAndMayRunAtOnce) {
  struct sigaction ours{}, before{}, after{};
  ours.sa_sigaction = [](int, siginfo_t*, void*) {};
  // signal() could not put back a handler of this three-argument kind, so the flag is compared at
  // the end as well as the address.
  ours.sa_flags = SA_SIGINFO;
  sigaction(SIGTERM, &ours, &before);
  std::srand(9);
  std::rand();
  // The draw to expect after the runs. The sequence is then restarted and advanced by one, so a
  // library call that drew from rand() or reseeded it would show.
  const int second_draw = std::rand();
  std::srand(9);
  std::rand();

  const Pattern graph = lists_of(grid(40, 40));
  const auto run = [&] { return std::pair(METIS41TESSOLV_NodeND(graph.view(), {}).perm, Domains(graph, 4).perm); };
  std::vector results(4, run());
  const auto alone = results[0];
  {
    // Each thread writes its own element, and the threads join at the end of this block, before
    // the results are read.
    std::vector<std::jthread> callers;
    for (auto& result : results) callers.emplace_back([&] { result = run(); });
  }
  EXPECT_THAT(results, Each(alone));
  EXPECT_EQ(std::rand(), second_draw);
  sigaction(SIGTERM, &before, &after);
  EXPECT_EQ(after.sa_sigaction, ours.sa_sigaction);
  EXPECT_TRUE(after.sa_flags & SA_SIGINFO);
}

}  // namespace
}  // namespace tessolv::test
