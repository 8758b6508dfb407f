/*
 * Runs the exported ordering and symbolic services on small graphs and patterns, with one-based
 * arrays as a C or Fortran caller passes them. CallersGraph builds its adjacency, order and
 * elimination tree with the services themselves; the rotation tests then rewrite those arrays in
 * place and measure the result. The other tests pass plain arrays, and some feed the output of one
 * call to the next, so the order of their calls matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "analysis/elimination_tree.hpp"
#include "analysis/services/one_based.hpp"
#include "sparse/permutation.hpp"
#include "support/matrices.hpp"
#include "tessolv/kernels/analysis.h"

namespace tessolv {
namespace {

using testing::ElementsAre;
using Ints = std::vector<int>;

// A graph in its own order, as a caller holds it.
struct CallersGraph {
  int n;
  Ints xadj, adjncy, perm, invp, parent;

  // The tree comes last because ordered() reads the adjacency and both permutations, which must be
  // filled by then. Each edge takes two places in adjncy.
  explicit CallersGraph(const test::Graph& graph)
      : n(graph.n), xadj(n + 1), adjncy(2 * graph.edges.size()), perm(n), parent(n) {
    const test::Matrix matrix = test::stencil(2, graph, 1);
    ladj_tessolv_(&n, nullptr, nullptr, matrix.ia.data(), matrix.ja.data(), nullptr, xadj.data(), adjncy.data(),
                  nullptr);
    std::iota(perm.begin(), perm.end(), 1);
    invp = perm;
    one_based::write(etep_tessolv_(ordered()), parent.data());
  }
  OrderedGraph ordered() const {
    return {one_based::view(n, xadj.data(), adjncy.data()), one_based::read(perm.data(), n),
            one_based::read(invp.data(), n)};
  }
  // Works from the current order alone and does not look at parent.
  int fill() const {
    const Ints colcnt = lnnt_tessolv_(ordered(), etdr_tessolv_(ordered()));
    return std::accumulate(colcnt.begin(), colcnt.end(), 0);
  }
  // Reads parent, so after a rotation it means something only if the routine has renewed parent
  // along with the order.
  int height() const {
    Ints level(n);
    int height = 0;
    treeht_tessolv_(&n, parent.data(), &height, level.data());
    return height;
  }
};

TEST(AnalysisServices, GraphsOfAnUnsortedPattern) {
  const int n = 4;
  const Ints ia{1, 4, 5, 7, 8}, ja{4, 1, 3, 2, 3, 1, 2};
  Ints xadj(n + 1), adjncy(6);
  // Edge 1-3 is given from both sides, 1-4 and 2-4 from one. Each appears once in both of its
  // rows, sorted, and the diagonal is gone.
  diafree_adj_tessolv_(&n, nullptr, nullptr, ia.data(), ja.data(), xadj.data(), adjncy.data());
  EXPECT_THAT(xadj, ElementsAre(1, 3, 4, 5, 7));
  EXPECT_THAT(adjncy, ElementsAre(3, 4, 4, 1, 1, 2));
  adjncy.resize(4);
  // Here only entries above the diagonal count: (3,1) and (4,2) are ignored, and row 1 keeps the
  // given order 4, 3. Two edges need four places.
  ladj_tessolv_(&n, nullptr, nullptr, ia.data(), ja.data(), nullptr, xadj.data(), adjncy.data(), nullptr);
  EXPECT_THAT(xadj, ElementsAre(1, 3, 3, 4, 5));
  EXPECT_THAT(adjncy, ElementsAre(4, 3, 1, 1));
}

TEST(AnalysisServices, PiecesBeyondTheCapacityAreCountedButNotStored) {
  const CallersGraph g({7, {{1, 4}, {2, 6}, {5, 6}}});
  Ints component(g.n), queue(g.n), sizes(2), seeds(2);
  // On entry count holds the capacity of sizes and seeds, on return the number of pieces.
  int count = 2, largest, size, after, longest_row, flag;
  connected_sets_fc_(&g.n, g.xadj.data(), g.adjncy.data(), component.data(), queue.data(), &count, sizes.data(),
                     seeds.data(), &largest, &size, &after, &longest_row, &flag);
  EXPECT_THAT(component, ElementsAre(1, 2, 3, 4, 2, 3, 3));
  EXPECT_THAT(queue, ElementsAre(1, 2, 5, 3, 7, 6, 4));
  EXPECT_THAT(sizes, ElementsAre(1, 2));
  EXPECT_THAT(seeds, ElementsAre(1, 2));
  // The pieces are {1}, {2, 5}, {3, 7, 6} and {4}. The third is reported as the largest although
  // its size was not stored; it fills places 4 to 6 of the queue, so the place after it is 7.
  // Vertex 7 has two neighbours, the most of all.
  EXPECT_THAT((Ints{count, largest, size, after, longest_row, flag}), ElementsAre(4, 3, 3, 7, 2, 0));
}

TEST(AnalysisServices, WalksOfAForest) {
  const int n = 6;
  Ints parent{4, 5, 4, 6, 0, 0}, start(n + 1), children(4), order(n), work(n);
  int roots = 0;
  son_tessolv_(&n, parent.data(), start.data(), children.data(), order.data(), nullptr, &roots);
  EXPECT_THAT(start, ElementsAre(1, 1, 1, 1, 3, 4, 5));
  EXPECT_THAT(children, ElementsAre(1, 3, 2, 4));
  // Level by level from the roots: 6 and 5, their children 4 and 2, then 1 and 3.
  EXPECT_THAT(order, ElementsAre(6, 5, 4, 2, 1, 3));
  EXPECT_EQ(roots, 2);

  sched_tessolv_(&n, parent.data(), order.data(), work.data());
  // Leaves come first, with a minus sign, and a node follows once its last child is done: 2
  // releases 5 before 3 releases 4.
  EXPECT_THAT(order, ElementsAre(-1, -2, -3, 5, 4, 6));

  const Ints fson{0, 0, 0, 1, 2, 4}, brother{3, 0, 0, 0, 0, 5};
  etst_tessolv_(&n, fson.data(), brother.data(), order.data(), parent.data(), nullptr);
  // The roots are chained as brothers, 6 before 5, so the postorder is 1, 3, 4, 6, 2, 5. Here
  // order gives the place of each node, and parent is renumbered to match.
  EXPECT_THAT(order, ElementsAre(1, 5, 2, 3, 6, 4));
  EXPECT_THAT(parent, ElementsAre(3, 3, 4, 0, 6, 0));
}

TEST(AnalysisServices, LabelledTreeOfADissectedPath) {
  const CallersGraph g(test::grid(5));
  const int npart = 2;
  const Ints ddist{1, 2, 3, 4}, node{1, 2, 5, 4, 3}, label{1, 3, 2, 4, 5};
  Ints node_label(g.n), parent(g.n);
  etee2_tessolv_(&g.n, &npart, nullptr, ddist.data(), g.xadj.data(), g.adjncy.data(), node.data(), label.data(),
                 node_label.data(), parent.data(), nullptr);
  // Along the path the vertices get the numbers 1, 2, 5, 4, 3, which label turns into 1, 3, 5, 4,
  // 2. Eliminating 1 and 2 leads to 3 and 4, and both of these to 5.
  EXPECT_THAT(parent, ElementsAre(3, 4, 5, 5, 0));
}

TEST(AnalysisServices, RotationsOfAPath) {
  // The copies are taken before the first rotation rewrites g, so that all three routines start
  // from the same chain.
  CallersGraph g(test::grid(7)), first = g, all = g;
  Ints list(g.n), marks(g.n);
  const int node = 3;
  etrotn_tessolv_(&g.n, g.xadj.data(), g.adjncy.data(), g.perm.data(), g.invp.data(), g.parent.data(), &node,
                  list.data(), marks.data());
  EXPECT_THAT(g.perm, ElementsAre(1, 2, 3, 7, 6, 5, 4));

  petrot_tessolv_(&g.n, nullptr, g.xadj.data(), g.adjncy.data(), first.perm.data(), first.invp.data(),
                  first.parent.data(), list.data());
  EXPECT_THAT(first.perm, ElementsAre(1, 7, 6, 5, 4, 3, 2));

  genhtd_tessolv_(&g.n, nullptr, g.xadj.data(), g.adjncy.data(), all.perm.data(), all.invp.data(), all.parent.data());
  // Without fill a path can only be eliminated from its ends, so the tree is two chains that meet.
  // Meeting at vertex 4 gives the least height, 4 instead of 7.
  EXPECT_EQ(all.height(), 4);
}

TEST(AnalysisServices, RotationsNeverAddFillOrHeight) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    CallersGraph g(test::random_graph(1 + seed, 1 + seed % 3, seed));
    const int fill = g.fill(), height = g.height();
    genhtd_tessolv_(&g.n, nullptr, g.xadj.data(), g.adjncy.data(), g.perm.data(), g.invp.data(), g.parent.data());
    ASSERT_FALSE(permutation_defects(one_based::read(g.perm.data(), g.n)).any());
    // A stale parent would make the height compared below meaningless.
    EXPECT_EQ(one_based::read(g.parent.data(), g.n), etep_tessolv_(g.ordered()));
    EXPECT_LE(g.fill(), fill);
    EXPECT_LE(g.height(), height);
  }
}

TEST(AnalysisServices, GroupingIsStable) {
  const int n = 6, npart = 2, length = 6;
  Ints pairs{1, 2, 4, 5, 0, 0}, list{3, 1, 2, 6, 4, 5}, source(n), work(n);
  const Ints order{5, 4, 1, 2, 3, 6};
  prtee_tessolv_(&n, &npart, &length, pairs.data(), list.data(), order.data(), source.data(), work.data());
  // Places 1 to 2 and 4 to 5 of list hold the groups {3, 1} and {6, 4}, and the rest is {2, 5}.
  // Each is put in the sequence of order, giving 1 3, 4 6 and 5 2; source tells where in order
  // each item stood.
  EXPECT_THAT(list, ElementsAre(1, 3, 4, 6, 5, 2));
  EXPECT_THAT(source, ElementsAre(3, 5, 2, 6, 1, 4));
  EXPECT_THAT(pairs, ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST(AnalysisServices, RowsSortAlikeByEveryMethodWithSharedMarks) {
  const int n = 6, scan_from = 3, clean_below = 4;
  // The marks start dirty, and they and clean carry over from call to call. The lengths lie below,
  // at and above both limits.
  Ints by_key(n), marks(n, 9);
  int clean = 0;
  for (Ints keys : {Ints{5, 2}, {6, 1, 3}, {4, 2, 5, 1}, {3, 6, 1, 5, 2, 4}, {6, 3, 2}}) {
    const int length = static_cast<int>(keys.size());
    Ints values = keys, sorted = keys;
    std::ranges::sort(sorted);
    ipermuted_row_tessolv_(&length, &n, &scan_from, &clean, &clean_below, keys.data(), values.data(), by_key.data(),
                           nullptr, marks.data());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(values, sorted);
  }

  const int left = 2, right = 2, length = 4;
  Ints keys{2, 7, 1, 2}, values{1, 2, 3, 4}, order(length);
  dcsort_tessolv_(&length, keys.data(), order.data());
  keymerge_(&left, &right, keys.data(), values.data());
  // Of the two equal keys 2, the one from the left run, value 1, stays ahead of value 4.
  EXPECT_THAT(order, ElementsAre(3, 1, 4, 2));
  EXPECT_EQ(values, order);
}

TEST(AnalysisServices, PlacesOfATridiagonalMatrix) {
  // Supernodes {1} and {2, 3}: L takes places 1 to 6, and U place 7.
  const int n = 3, nsuper = 2, type = 13;
  const Ints xsuper{1, 2, 4}, xlindx{1, 3, 5}, lindx{1, 2, 2, 3}, xlnz{1, 3, 5, 7}, xunz{1, 2, 2, 2};
  const Ints identity{1, 2, 3}, reversed{3, 2, 1};
  const test::Matrix upper = test::stencil(2, test::grid(n), 2), full = test::stencil(type, test::grid(n), {2, 1});
  Ints map(5), xmap(n + 1), luperm(7), work(n);
  invs_perm_tessolv_(&n, upper.ia.data(), upper.ja.data(), identity.data(), &nsuper, xsuper.data(), xlindx.data(),
                     lindx.data(), xlnz.data(), map.data());
  // The entries (1,2) and (2,3) land transposed in L at places 2 and 4, and carry a minus sign.
  EXPECT_THAT(map, ElementsAre(1, -2, 3, -4, 6));

  map.resize(7);
  inv_perm_mod_tessolv_(&n, full.ia.data(), full.ja.data(), reversed.data(), &nsuper, xsuper.data(), xlindx.data(),
                        lindx.data(), xlnz.data(), xunz.data(), map.data());
  // Reversal sends (1,1) to (3,3), place 6, and (3,2) to (1,2), the one place in U.
  EXPECT_THAT(map, ElementsAre(6, 4, 5, 3, 2, 7, 1));
  transp_str_ia_tessolv_(&n, nullptr, full.ia.data(), full.ja.data(), map.data(), work.data());
  // Entries (1,2) and (2,1) swap their places, and so do (2,3) and (3,2).
  EXPECT_THAT(map, ElementsAre(6, 5, 4, 3, 7, 2, 1));

  const Ints match_perm{2, 1, 3};  // puts the caller's (2, 3) at (1, 3), which the structure lacks
  int missing = 0;
  inv_perm_tessolv_(&n, &type, full.ia.data(), full.ja.data(), match_perm.data(), identity.data(), &nsuper,
                    xsuper.data(), xlindx.data(), lindx.data(), xlnz.data(), xunz.data(), map.data(), xmap.data(),
                    luperm.data(), &missing);
  EXPECT_THAT(map, ElementsAre(2, 3, 1, 7, 0, 4, 6));
  EXPECT_THAT(xmap, ElementsAre(1, 5, 7, 8));
  // Entries are grouped by the smaller of their new row and column: four at 1, two at 2, one at 3.
  EXPECT_THAT(luperm, ElementsAre(1, 3, 4, 5, 2, 6, 7));
  EXPECT_EQ(missing, 1);

  const std::vector<double> rows{1, 2, 3}, columns{1, 10, 100};
  std::vector<double> lnz(14);
  c_scat_cmplx_(&n, &type, full.ia.data(), full.ja.data(), full.a.data(), map.data(), rows.data(), columns.data(),
                lnz.data());
  // Each value is multiplied by the factors of the caller's row and column: (3,3) gives (2 + i) ·
  // 3 · 100 at place 6. The entry mapped to 0 is skipped, and place 5, which no entry reaches,
  // stays zero.
  EXPECT_THAT(lnz, ElementsAre(-2, 0, 2, 1, -10, 0, -30, 0, 0, 0, 600, 300, 40, 20));
}

}  // namespace
}  // namespace tessolv
