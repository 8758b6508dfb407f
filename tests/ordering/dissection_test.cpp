// Nested dissection through its C entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "ordering/graphs.hpp"
#include "ordering/ordering.hpp"
#include "support/address_space.hpp"
#include "tessolv/ordering.h"

namespace tessolv::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;

using Words = std::array<int, 9>;
using Entry = tessolv_subtree_ordering*;
// The first word of METIS options says whether the words after it count. The ninth is the
// library's own, and it has an effect even where the first is 0: see
// KeepsIdenticalVerticesTogetherUnlessTold.
constexpr Words defaults{0, 0, 0, 0, 0, 0, 0, 0, 1}, pruning{1, 3, 1, 2, 0, 1, 200, 1, 1};
constexpr Entry default_entry = ::METIS41TESSOLV_NodeND_tessolv, threaded_entry = ::METIS_NodeND_tessolv;
// The entries take their numbers by address, hence the named 0 and 1. The value of `untouched`
// differs from the -1 that the entries write into unused table slots, so a slot that was not
// written can be told from one that was cleared.
constexpr int zero = 0, one = 1, untouched = -7;

// The outputs of one call. Equality covers the whole table, including slots that the entry left
// alone, so two results compare equal only if their tables have the same length.
struct Result {
  std::vector<int> perm, iperm, ddist;
  int npart = untouched, err = untouched;

  explicit Result(int n, int table = 0) : perm(n), iperm(n), ddist(table, untouched) {}
  bool operator==(const Result&) const = default;

  // Only the first 2·npart slots of the table hold positions, so the -1 and untouched slots after
  // them must not be shifted. With npart still untouched (-7) the loop does not run and the table
  // stays as the entry wrote it.
  void count_from_zero() {
    for (int& value : perm) --value;
    for (int& value : iperm) --value;
    for (int k = 0; k < 2 * npart; ++k) --ddist[k];
  }
};

// Calls an entry with a table of two slots a range, for the number of domains rounded up to a
// power of two: 6 domains give 8 ranges and 16 slots, and 0 domains count as 1 and give 2 slots.
Result order(Entry entry, const Pattern& graph, int ndomains, const Words& options = defaults, int numflag = 0) {
  const int n = graph.rows();
  Result result(n, 2 * static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(ndomains, 1)))));
  entry(&n, graph.ia.data(), graph.ja.data(), &numflag, options.data(), result.perm.data(), result.iperm.data(),
        &ndomains, result.ddist.data(), &result.npart, &result.err);
  return result;
}

// The same for the entry that also takes the treatment of the leaves and the imbalance. It asks
// for 4 domains, so the table has 8 slots.
Result order_tuned(const Pattern& graph, const Words& options, int leafmethod, int leaf_size, float imbalance = 1.1F) {
  const int n = graph.rows(), ndomains = 4;
  Result result(n, 2 * ndomains);
  METIS_NodeND_tessolv_ord(&n, graph.ia.data(), graph.ja.data(), &zero, options.data(), result.perm.data(),
                           result.iperm.data(), &ndomains, result.ddist.data(), &result.npart, &leafmethod, &leaf_size,
                           &result.err, &imbalance);
  return result;
}

// Takes the graph by value, so the caller's arrays stay counted from 0.
Pattern counted_from_one(Pattern graph) {
  for (Index& value : graph.ia) ++value;
  for (Index& value : graph.ja) ++value;
  return graph;
}

// A permutation with its inverse, and ascending ranges whose vertices have no neighbours but each other and later
// vertices outside every range.
void expect_sound(const Pattern& graph, const Result& result) {
  // From here on perm[position] is a vertex and iperm[vertex] its position. A failed ASSERT leaves
  // this function only; the calling test goes on.
  const Index n = graph.rows();
  ASSERT_EQ(result.err, 0);
  ASSERT_FALSE(permutation_defects(result.perm).any());
  ASSERT_EQ(inverse_of(result.perm), result.iperm);
  // An empty graph may have no range; any other must have at least one.
  ASSERT_GE(result.npart, std::min(n, 1));
  std::vector<int> range_of(n, none);
  // The step stores the end of range k in `previous` before it moves to k + 1. Starting from -1
  // lets the first range begin at 0. Gaps between ranges are allowed, since separators lie there.
  for (int k = 0, previous = -1; k < result.npart; previous = result.ddist[2 * k++ + 1]) {
    const int first = result.ddist[2 * k], last = result.ddist[2 * k + 1];
    ASSERT_TRUE(previous < first && first <= last && last < n) << "range " << k;
    for (int position = first; position <= last; ++position) range_of[result.perm[position]] = k;
  }
  // An edge that leaves a range must end at a vertex of no range that is eliminated later. An edge
  // between two ranges would make their subtrees depend on each other. Vertices outside the ranges
  // are free to have neighbours anywhere.
  for (Index v = 0; v < n; ++v)
    for (const Index u : graph.row(v))
      if (range_of[v] != none && range_of[u] != range_of[v]) {
        ASSERT_TRUE(range_of[u] == none && result.iperm[u] > result.iperm[v]) << "edge " << v << "-" << u;
      }
}

// Built at the first call and then shared by the tests that walk through it, so the graphs must
// stay const.
const std::map<std::string, Pattern>& awkward_graphs() {
  static const std::map<std::string, Pattern> graphs{
      {"empty", {}},
      {"one vertex", lists_of(grid(1))},
      {"two vertices", lists_of(grid(2))},
      {"path of 200", lists_of(grid(200))},
      {"path of 201", lists_of(grid(201))},
      {"no edges", lists_of({1500})},
      {"star", lists_of(star(2500))},
      {"clique", lists_of(clique(230))},
      {"pairs", lists_of(side_by_side({}, grid(2), 700))},
      {"two components", lists_of(side_by_side(grid(40, 40), grid(9, 9, 9)))},
      {"three unknowns a node", lists_of(grid(33, 33, 1, 3))},
      {"grid and cliques", lists_of(side_by_side(grid(35, 35), clique(20), 41))},
  };
  return graphs;
}

TEST(NestedDissection, OrdersAwkwardGraphsIntoIndependentSubtrees) {
  for (const auto& [name, graph] : awkward_graphs())
    for (const Entry entry : {default_entry, threaded_entry})
      for (const Words& options : {defaults, pruning}) {
        SCOPED_TRACE(name + (entry == threaded_entry ? ", threaded" : "") + (options == pruning ? ", pruning" : ""));
        const Result result = order(entry, graph, 6, options);
        expect_sound(graph, result);
        // Slots beyond the ranges found are cleared to -1, up to the rounded number of domains:
        // with 5 ranges, slots 10 to 15 of the 16.
        EXPECT_THAT(std::vector(result.ddist.begin() + 2 * result.npart, result.ddist.end()), Each(-1));

        // The same graph counted from 1 must give the same result, one higher throughout. The
        // arrays are compared afterwards because the entry gets pointers to them and must hand
        // them back with their old contents.
        Pattern shifted = counted_from_one(graph);
        Result from_one = order(entry, shifted, 6, options, 1);
        from_one.count_from_zero();
        EXPECT_EQ(from_one, result);
        EXPECT_TRUE(shifted.ia == counted_from_one(graph).ia && shifted.ja == counted_from_one(graph).ja);
      }
}

TEST(NestedDissection, IsSoundWithAnyOptionsOnRandomGraphs) {
  // A fixed seed makes a failing trial come back when the same build runs again; the trace below
  // names its number.
  std::mt19937 random(1);
  // A value listed more than once is picked more often: {0, 0, 0, 15} gives 0 in about three
  // trials of four.
  const auto pick = [&](std::initializer_list<int> choices) { return choices.begin()[random() % choices.size()]; };
  for (unsigned trial = 0; trial < 120; ++trial) {
    const Graph others = grid(pick({1, 2, 9}), pick({1, 5}), 1, pick({1, 3, 12}));
    const Pattern graph = lists_of(
        side_by_side(random_graph(pick({3, 40, 600, 2100}), pick({1, 3, 7}), trial), others, pick({0, 0, 1, 8})));
    const Words options{1,           pick({1, 2, 3, 4, 23}), pick({1, 2, 3}),     pick({0, 1, 2, 3, 4, 5, 15}),
                        0,           pick({0, 1, 2, 3}),     pick({0, 0, 0, 15}), pick({0, 3}),
                        pick({0, 1})};
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Even trials take the plain entry, odd ones the tuned entry. The imbalance is picked in
    // hundredths because `pick` deals in ints: 110 becomes 1.1.
    expect_sound(graph, trial % 2 == 0 ? order(default_entry, graph, pick({0, 2, 16}), options)
                                       : order_tuned(graph, options, pick({0, 1}), pick({0, 30, 5000}),
                                                     static_cast<float>(pick({100, 110, 250})) / 100));
  }
}

TEST(NestedDissection, KeepsTheFillLow) {
  const std::pair<Graph, Offset> cases[] = {
      {grid(100, 100), 225'000}, {grid(20, 20, 20), 680'000}, {grid(40, 40, 40), 15'000'000}};
  // The bounds are on the entries of L that the order leads to, so a change of the order passes as
  // long as the fill does not grow beyond them.
  for (const auto& [edges, most] : cases) {
    const Pattern graph = lists_of(edges);
    EXPECT_LE(entries_of_l(graph, order(default_entry, graph, 1).perm), most);
  }
}

TEST(NestedDissection, EverySchemeFindsGoodSeparators) {
  const Pattern graph = lists_of(grid(14, 14, 14));
  // Up to 1.4 times the fill of the default schemes is accepted, reckoned in integers.
  const Offset tolerable = entries_of_l(graph, order(default_entry, graph, 1).perm) * 14 / 10;
  const std::pair<int, int> changes[] = {{1, 1}, {1, 2}, {1, 4}, {2, 2}, {2, 3}, {3, 1},
                                         {3, 3}, {3, 4}, {3, 5}, {5, 2}, {7, 2}};
  for (const auto& [word, value] : changes) {
    // Each round changes one word of this base. The ninth word is not named and so is 0.
    Words options{1, 3, 1, 2, 0, 0, 0, 1};
    options[word] = value;
    const Offset entries = entries_of_l(graph, order(default_entry, graph, 1, options).perm);
    EXPECT_LE(entries, tolerable) << "options[" << word << "] = " << value;
  }
  // The counter-check: without refinement the fill must exceed the bound, which shows that the
  // bound is tight enough to notice a poor separator.
  EXPECT_GT(entries_of_l(graph, order(default_entry, graph, 1, {1, 3, 1, 15}).perm), tolerable);  // without refinement
}

// Runs body(k) for every k < count, each on a new thread and all at once, and waits for them. The threads then sleep
// until the process ends, because LLVM's OpenMP runtime (19.1, which the race build uses) cannot bear their end: a
// thread that ends frees its task memory, though the threads of its teams still keep blocks of it for reuse, and the
// next region in which one of them frees a task crashes. A few lines of OpenMP with no code of ours crash the same
// way; GCC's runtime does not.
template <class Body>
void on_threads_that_stay(int count, Body body) {
  // The latch is shared because the last thread may still be inside count_down when the wait below
  // returns and this function ends. `body` is captured by reference, which holds only because no
  // thread uses it after counting down.
  const auto all_done = std::make_shared<std::latch>(count);
  for (int k = 0; k < count; ++k) {
    std::thread([done = all_done, &body, k]() mutable {
      body(k);
      done->count_down();
      // The lambda never returns, so its copy of the pointer would never be destroyed; without
      // this the latch would never be freed.
      done.reset();
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }).detach();
  }
  all_done->wait();
}

TEST(NestedDissection, DependsOnTheGraphAlone) {
  const Pattern graph = lists_of(grid(230, 230));  // large enough for a contraction in several jobs
  // Notes what the C library's generators give next after seeding with 5, then seeds them again.
  // The last line of the test draws once more: a different pair would mean that the dissection had
  // drawn from them or seeded them.
  std::srand(5), srand48(5);
  const std::pair next_random(std::rand(), drand48());
  std::srand(5), srand48(5);

  const std::vector<Index> expected = gepmetis_tessolv_(graph.view(), 1, false, 1).iperm;
  for (const int threads : {3, 8}) EXPECT_EQ(gepmetis_tessolv_(graph.view(), threads, false, threads).iperm, expected);
  // Four callers at once, each writing a slot of its own. Asking for 64 domains must not change
  // the order either, as `expected` comes from a call with other arguments.
  std::array<std::vector<int>, 4> found;
  on_threads_that_stay(4, [&](int k) { found[k] = order(threaded_entry, graph, 64).iperm; });
  EXPECT_THAT(found, Each(expected));
  EXPECT_EQ(std::pair(std::rand(), drand48()), next_random);
}

TEST(NestedDissection, TheEntriesDifferInTheirPolicies) {
  const Pattern small = lists_of(grid(200)), large = lists_of(grid(250, 250)), arrow = lists_of(star(500));
  // A path of 200 vertices is cut by the default entry, while the threaded entry leaves it as one
  // range, 0 to 199. One vertex more and the threaded entry cuts it too.
  EXPECT_EQ(order(default_entry, small, 4).npart, 2);
  EXPECT_THAT(order(threaded_entry, small, 2).ddist, ElementsAre(0, 199, -1, -1));
  EXPECT_EQ(order(threaded_entry, lists_of(grid(201)), 2).npart, 2);

  EXPECT_GT(order(default_entry, large, 200).npart, 128);
  const Result capped = order(threaded_entry, large, 200);
  EXPECT_EQ(capped.npart, 128);
  // For 200 domains the table has 512 slots. The threaded entry stops at 128 ranges, and does not
  // even clear the slots from 2·128 on.
  EXPECT_EQ(capped.ddist[256], untouched);

  // The pruned hub is last and outside the one subtree.
  EXPECT_EQ(order(default_entry, arrow, 1, pruning).iperm[0], 499);
  // Without the flag the subtree ends at 498 and the hub, at 499, stays outside. With it the
  // subtree takes in all 500 vertices.
  EXPECT_EQ(gepmetis_tessolv_(arrow.view(), 1, false, 1).ddist[0].last, 498);
  EXPECT_EQ(gepmetis_tessolv_(arrow.view(), 1, true, 1).ddist[0].last, 499);
}

// The tuned entry's dissection by components cuts at the imbalance of the other entries, whatever it is given.
TEST(NestedDissection, TheTunedEntryCutsComponentsAtTheUsualImbalance) {
  const Pattern graph = lists_of(side_by_side(grid(40, 40), grid(9, 9, 9)));
  const Words halves{1, 3, 1, 2, 0, 1, 0, 1, 1}, components{1, 3, 1, 2, 0, 3, 0, 1, 1};
  // Shows first that the imbalance does change the order on this graph; otherwise the equality
  // below would prove nothing.
  EXPECT_NE(order_tuned(graph, halves, 1, 200, 2.5F).perm, order_tuned(graph, halves, 1, 200).perm);
  EXPECT_EQ(order_tuned(graph, components, 1, 200, 2.5F).perm, order_tuned(graph, components, 1, 200).perm);
}

TEST(NestedDissection, KeepsIdenticalVerticesTogetherUnlessTold) {
  const Pattern graph = lists_of(grid(20, 20, 1, 3));
  // Vertices v, v + 1 and v + 2 are the unknowns of one node. They are together if their positions
  // span exactly 2, in whatever order: 7, 5, 6 count as together, 5, 6, 9 as scattered.
  const auto scattered_nodes = [&](const Result& result) {
    int count = 0;
    for (int v = 0; v < graph.rows(); v += 3) {
      const auto [first, last] = std::minmax({result.iperm[v], result.iperm[v + 1], result.iperm[v + 2]});
      count += last - first != 2;
    }
    return count;
  };
  // The two calls differ in the ninth word alone.
  EXPECT_EQ(scattered_nodes(order_tuned(graph, defaults, 0, 200)), 0);
  EXPECT_GT(scattered_nodes(order_tuned(graph, Words{}, 0, 200)), 0);
}

TEST(NestedDissection, LeavesCanBeInReverseCuthillMcKeeOrder) {
  // Vertices 0 and 6 are isolated, and 7–8 is a second component.
  const Pattern graph = lists_of({9, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 4}, {7, 8}}});
  // Read backwards: 0 and 6, then 3, a vertex of degree 1, and its neighbour 1. Of the neighbours
  // of 1 still left, 4 (degree 2) comes before 2 (degree 3), then come 5, and 7 and 8.
  EXPECT_THAT(order_tuned(graph, Words{}, 0, 200).perm, ElementsAre(8, 7, 5, 2, 4, 1, 3, 6, 0));
  // A graph with no edges at all keeps its own order; a reversal would give 2, 1, 0.
  EXPECT_THAT(order_tuned(lists_of({3}), Words{}, 0, 200).perm, ElementsAre(0, 1, 2));
}

TEST(NestedDissection, TheTreeTableFramesTheSubtrees) {
  for (const auto& [name, graph] : awkward_graphs()) {
    SCOPED_TRACE(name);
    const int n = graph.rows();
    const Pattern shifted = counted_from_one(graph);
    const Result halves = order(default_entry, graph, 2);
    // The table has four slots a node: one root and two children make 12, and the 13th guards the
    // end.
    Result result(n, 13);
    metis41tessolv_nodend_partinf2_(&n, shifted.ia.data(), shifted.ja.data(), &one, defaults.data(), result.perm.data(),
                                    result.iperm.data(), result.ddist.data(), 1);
    // This entry gives no npart, so only the permutations are shifted. The table counts from 0
    // even when the graph counts from 1, as the checks below rely on.
    result.count_from_zero();
    EXPECT_EQ(result.iperm, halves.iperm);
    const std::vector<int>& table = result.ddist;
    EXPECT_EQ(table[12], untouched);
    if (halves.npart < 2) continue;
    // The root holds the starts of the two halves and of the separator, then the last position.
    // Each part ends just before the next one starts.
    EXPECT_THAT(halves.ddist, ElementsAre(table[0], table[1] - 1, table[1], table[2] - 1));
    EXPECT_EQ(table[3], n - 1);
    for (const int half : {0, 1}) {
      const int* child = &table[4 + 4 * half];
      // A half that was not cut again is marked by -1. One that was cut must span exactly its
      // range in the root.
      if (child[0] == -1) continue;
      EXPECT_EQ(std::pair(child[0], child[3] + 1), std::pair(table[half], table[half + 1]));
    }
    EXPECT_EQ(table[4] != -1, n > 1000);
  }
}

TEST(NestedDissection, TheOtherEntriesGiveTheSameOrder) {
  const Pattern graph = lists_of(grid(30, 30, 1, 2)), shifted = counted_from_one(graph);
  const int n = graph.rows(), m = graph.ia.back(), ndomains = 4, length = 7;
  const Result expected = order(metis41tessolv_nodend_tessolv__, shifted, ndomains, defaults, 1);

  Result plain(n);
  METIS_NodeND_ord(&n, shifted.ia.data(), shifted.ja.data(), &one, defaults.data(), plain.perm.data(),
                   plain.iperm.data(), 1, 200, 1.1F);
  EXPECT_EQ(plain.perm, expected.perm);

  const std::vector<int> five_words{1, 3, 1, 2, 0};
  // The table gets one slot more than the length passed to the entry, so that a write past that
  // length shows.
  Result copied(n, length + 1);
  const int returned =
      i8metis_(&n, &m, shifted.ia.data(), shifted.ja.data(), five_words.data(), copied.perm.data(), copied.iperm.data(),
               &ndomains, &length, copied.ddist.data(), &copied.npart, &copied.err, &one);
  EXPECT_EQ(returned, copied.err);
  // Checks that the slot past the end was left alone, and fills in the expected value so that the
  // comparison below can cover the whole result.
  EXPECT_EQ(std::exchange(copied.ddist[length], expected.ddist[length]), untouched);
  EXPECT_EQ(copied, expected);
}

// A caller written to the header that declared the error word unused passes no address for it.
TEST(NestedDissection, TheCopyingEntryTakesNoErrorWord) {
  const Pattern path = counted_from_one(lists_of(grid(4)));
  const int n = 4, m = path.ia.back(), ndomains = 1, length = 2;
  const std::vector<int> five_words{0, 0, 0, 0, 0};
  for (const int selector : {0, 1}) {
    Result ordered(n, length);
    EXPECT_EQ(
        i8metis_(&n, &m, path.ia.data(), path.ja.data(), five_words.data(), ordered.perm.data(), ordered.iperm.data(),
                 &ndomains, &length, ordered.ddist.data(), &ordered.npart, nullptr, &selector),
        0);
    // With no error word the return value alone tells of success. Here any permutation counted
    // from 1 will do.
    EXPECT_TRUE(std::ranges::is_permutation(ordered.perm, std::vector{1, 2, 3, 4})) << "selector " << selector;
  }
}

TEST(NestedDissection, TracesOnRequest) {
  const Pattern path = lists_of(grid(81));
  testing::internal::CaptureStdout();
  // The fifth word is a sum of bits that switch on separate kinds of trace. Tracing must not alter
  // the result, which the comparison with an untraced run checks.
  const Result traced = order(default_entry, path, 1, {1, 3, 1, 2, 1 + 4 + 8 + 16 + 32 + 128, 1, 0, 1});
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(traced, order(default_entry, path, 1));
  // The low half grows from the middle of the path, so it is cut off twice.
  for (const char* line : {"    81     160 [40] [3 81]\n    41      80 [40] [3 81]\n    40      78 [40] [3 81]\n",
                           "Initial Cut: 2\nPartitions: [    36     37] Nv-Nb[    40      4]. ISep:      8\nMoved ",
                           "\nPartitions-N1: [", "\n\tMinimum sep:      2 at    -1, PWGTS: [", "\nNvtxs:     81, [",
                           "      2]\n\nTiming Information ---", "\n Multilevel: \t\t "})
    EXPECT_THAT(text, HasSubstr(line));
}

TEST(NestedDissectionDeathTest, UnknownSchemesEndTheProcess) {
  const auto run = [](const Words& options) {
    // EXPECT_DEATH looks at stderr only, so stdout is joined to it. This happens in the child
    // process and leaves the test's own stdout as it is.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    order(default_entry, lists_of(grid(9)), 1, options);
  };
  EXPECT_DEATH(run({1, 5, 1, 2}), "Error! Unknown CType: 5\n");
  EXPECT_DEATH(run({1, 3, 4, 2}), "Error! Unknown initial partition type: 4\n");
}

// The entries without an error argument end the process, and say which array they could not have.
TEST(NestedDissectionDeathTest, NameTheArrayThatMemoryRanOutFor) {
  if (!AddressSpaceLimit::works) GTEST_SKIP();
  const Pattern graph = lists_of({3'000'000});  // its arena would take 300 megabytes
  const int n = graph.rows();
  // A tree of depth 2 has 1 + 2 + 4 nodes of four slots each.
  std::vector<int> perm(n), iperm(n), table(4 * 7);
  const std::function<void()> entries[] = {[&] {
                                             METIS_NodeND_ord(&n, graph.ia.data(), graph.ja.data(), &zero,
                                                              defaults.data(), perm.data(), iperm.data(), 1, 200, 1.1F);
                                           },
                                           [&] {
                                             METIS41TESSOLV_NodeND_partinf2(&n, graph.ia.data(), graph.ja.data(), &zero,
                                                                            defaults.data(), perm.data(), iperm.data(),
                                                                            table.data(), 2);
                                           }};
  // Each entry dies in a child process, so the limit set there does not reach this one, and the
  // loop can go on to the next entry.
  for (const auto& entry : entries) {
    EXPECT_DEATH(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          order(default_entry, lists_of(grid(60, 60)), 1);  // starts the team
          const AddressSpaceLimit limit(200 << 20);
          entry();
        },
        "Error! \\*\\*\\*Memory allocation failed for ArenaPool: block\\. Requested size: [0-9]+ bytes$");
  }
}

TEST(NestedDissection, ReportsALackOfMemory) {
  if (!AddressSpaceLimit::works) GTEST_SKIP();
  const Pattern graph = lists_of({3'000'000});      // its arena would take 300 megabytes
  order(default_entry, lists_of(grid(60, 60)), 1);  // starts the team
  const AddressSpaceLimit limit(200 << 20);
  // `order` makes its own two vectors under the limit as well, but these take only 24 megabytes.
  // An entry with an error argument must return 1 here and leave the process running.
  EXPECT_EQ(order(default_entry, graph, 4).err, 1);
}

}  // namespace
}  // namespace tessolv::test
