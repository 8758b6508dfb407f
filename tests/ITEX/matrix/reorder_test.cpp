/*
 * Runs ordering routines on small paths, grids and hand-written matrices and compares the
 * permutations with worked results or with properties such as low fill. A permutation holds the
 * new position of each old index, so p[i] = k moves index i to place k. Pivot bits are set for
 * single pivots and clear for members of a pair. Arrays that a routine allocates are released with
 * std::free by the test.
 */
#include <gmock/gmock.h>

#include "ITEX/corelib/matrix/smat_reorder.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/support.hpp"
#include "sparse/bitvec.hpp"
#include "sparse/cycles.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;
using testing::Not;
using Indices = std::vector<Index>;

Indices list(const PermPtr& p) { return {p->p, p->p + p->n}; }
SmatPtr path(Index n, int type = 11) { return to_smat(stencil(type, grid(n), 2)); }

// Sets the first word only, so the size must fit into one word.
Owned<bitvec> bits(unsigned size, unsigned word) {
  auto made = new_bitvec(size);
  made->words[0] = word;
  return made;
}

TEST(PivotOrder, CutsCyclesAndPlacesWhatIsLeftOverFromTheBack) {
  // The matching has the cycles (0 1 2), (3) and (4 5 6 7). The odd cycle leaves index 0 over,
  // which goes to position 7, while 1 and 2 take positions 0 and 1. Index 3 sits at position 2,
  // and the 4-cycle becomes two pairs at 3 to 6. The set bits 2 and 7 are thus the single pivots.
  const PermPtr matching = new_perm(Indices{1, 2, 0, 3, 5, 6, 7, 4}), p = new_perm(8);
  const auto pivots = bits(8, 0xff);
  const auto log = log_of([&] { smat_reordering_matching_sym2(path(8).get(), matching.get(), p.get(), pivots.get()); });
  EXPECT_EQ(list(p), (Indices{7, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(pivots->words[0], 0b10000100u);
  EXPECT_THAT(log, HasSubstr("Cycle lengths:  (len 1: 1) (len 3: 1) (len 4: 1) \n"));
}

TEST(PivotOrder, CondensesPairsAndExpandsThemAgain) {
  const SmatPtr A = path(4, 2);
  const auto pivots = bits(4, 0b1100);
  // The 9 marks the slot of cmap that three condensed nodes do not need; it must survive the
  // compression.
  const PermPtr cmap = new_perm(Indices(4, 9)), order = new_perm(Indices{1, 2, 0});
  // This has to run before compress_2x2_blocks, which shrinks A in place from order 4 to 3.
  const PermPtr dissected(condense_metis_perm(A.get(), pivots.get(), new_perm(Indices{3, 2, 1, 0}).get()));
  EXPECT_TRUE(is_consistent(elements(*dissected)));
  EXPECT_EQ(dissected->p[1], dissected->p[0] + 1);

  compress_2x2_blocks(A.get(), pivots.get(), cmap.get());
  EXPECT_EQ(to_dense(*structure_of(*A)), (Dense{{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}));
  EXPECT_EQ(std::tie(A->linop.m, A->linop.n), std::tuple(3, 3));
  EXPECT_EQ(list(cmap), (Indices{0, 2, 3, 9}));
  // Condensed node 0 stands for the pair 0 and 1. The order {1, 2, 0} puts node 2 first, then the
  // pair at positions 1 and 2, then node 1, so the original indices go to 1, 2, 3 and 0.
  EXPECT_EQ(list(PermPtr(expand_cond_perm(pivots.get(), cmap.get(), order.get()))), (Indices{1, 2, 3, 0}));
  EXPECT_DEATH(expand_cond_perm(pivots.get(), cmap.get(), new_perm(Indices{7, 7, 7}).get()), "perm_is_consistent");
}

TEST(PivotOrder, SmallDiagonalsWaitForTheirPartnersOrGoLast) {
  // Index 0 has a zero diagonal and the partner 3, so it is moved right behind 3. Index 1 also has
  // a zero diagonal but no partner, and this step does not send it to the end.
  const SmatPtr A = to_smat(Matrix::dense(-2, {{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 5, 0}, {1, 0, 0, 2}}));
  PermPtr p = new_perm(identity_permutation(4));
  enforce_2x2_blocking_order(A.get(), p.get(), cycles_of(Indices{3, 1, 2, 0}).get());
  EXPECT_EQ(list(p), (Indices{3, 0, 1, 2}));

  // The previous call reordered p in place, so it starts from the identity again. With all pivots
  // single, indices 2 and 3 with diagonals 5 and 2 come before 0 and 1.
  p = new_perm(identity_permutation(4));
  put_zero_1x1s_to_end(A.get(), p.get(), bits(4, 0b1111).get());
  EXPECT_EQ(list(p), (Indices{3, 2, 0, 1}));
}

TEST(Reordering, EquationsAndCouplings) {
  const PermPtr p = new_perm(7);
  // Index i belongs to equation i % 2 and node i / 2. With 7 / 2 = 3 full nodes it goes to 3 * (i
  // % 2) + i / 2, so 3 lands at 4, and the incomplete last index stays at the end.
  smat_reordering_equations(path(7).get(), p.get(), 2);
  EXPECT_EQ(list(p), (Indices{0, 3, 1, 4, 2, 5, 6}));
  // The list names the equations in the order they are placed: equation 2 first, with indices 2
  // and 5 at positions 0 and 1, then 0, then 1.
  smat_reordering_equations_expl(path(7).get(), p.get(), 3, Indices{2, 0, 1}.data());
  EXPECT_EQ(list(p), (Indices{2, 4, 0, 3, 5, 1, 6}));

  // Index 3 is reached from blocks 0 and 1, index 2 only weakly. Block (1, 0) is empty.
  const SmatPtr A = sparse({{1, 0, 0.1, 4}, {0, 1, 0, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const Indices sizes{1, 1, 2};
  const PermPtr q = new_perm(4);
  int* made = nullptr;
  // The entry 4 exceeds the threshold 0.5 and draws index 3 into block 0, while 0.1 is too weak to
  // draw index 2 anywhere. The new sizes {2, 1, 1} still add up to 4.
  smat_reordering_block_coupling(A.get(), 3, sizes.data(), &made, 0.5, q.get());
  EXPECT_EQ(list(q), (Indices{0, 2, 3, 1}));
  EXPECT_EQ(Indices(made, made + 3), (Indices{2, 1, 1}));
  std::free(made);
  smat_reordering_blocknorm_coupling(A.get(), 3, sizes.data(), &made, 3, 0, 0, q.get());
  EXPECT_EQ(list(q), (Indices{0, 2, 3, 1}));
  std::free(made);
}

TEST(Reordering, IndependentSets) {
  PermPtr p = new_perm(4);
  EXPECT_EQ(smat_reordering_indset_greedy(path(4).get(), p.get()), 2);
  EXPECT_EQ(list(p), (Indices{0, 2, 1, 3}));

  // On a 3 × 3 grid the corner takes both neighbours, then one from the later of them.
  p = new_perm(9);
  EXPECT_EQ(smat_reordering_block_indset(to_smat(stencil(11, grid(3, 3), 4)).get(), p.get(), 4), 5);
  // The block 0, 1, 3, 4 fills positions 0 to 3 and index 8, which touches none of them, follows
  // at 4. The separator 2, 5, 6, 7 comes last in its old order.
  EXPECT_EQ(list(p), (Indices{0, 1, 5, 2, 3, 6, 7, 8, 4}));

  Graph star{300};
  for (Index i = 1; i < star.n; ++i) star.edges.emplace_back(0, i);
  p = new_perm(star.n);
  // Once a block of 250 holds the centre, the 50 leaves left over all touch it, so no further
  // block can be formed.
  EXPECT_EQ(smat_reordering_block_indset(to_smat(stencil(11, star, 4)).get(), p.get(), 250), 250);
}

TEST(Reordering, MissingOrderingsLeaveThePermutationAlone) {
  const PermPtr p = new_perm(Indices{7, 7});
  EXPECT_THAT(log_of([&] { smat_reordering_amd(path(2).get(), p.get()); }), HasSubstr("AMD reordering not available!"));
  EXPECT_EQ(list(p), (Indices{7, 7}));
  EXPECT_EXIT(smat_reordering_metis_partinf(nullptr, p.get()), testing::ExitedWithCode(1), "metis_partinf not");
}

TEST(Dissection, TheGraphHasBothDirectionsAndNoLoops) {
  const SmatPtr A = sparse({{1, 0, 0}, {1, 0, 1}, {0, 0, 1}});
  int *xadj = nullptr, *adjncy = nullptr;
  // Only (1, 0) and (1, 2) are stored off the diagonal. Each of the 2 counted edges appears from
  // both ends, hence 4 neighbours in adjncy.
  EXPECT_THAT(log_of([&] { EXPECT_EQ(smat_build_adjacency(A.get(), &xadj, &adjncy), 2); }),
              HasSubstr("Matrix has 1 missing diagonal elements."));
  EXPECT_EQ(Indices(xadj, xadj + 4), (Indices{0, 1, 3, 4}));
  EXPECT_EQ(Indices(adjncy, adjncy + 4), (Indices{1, 0, 2, 1}));
  std::free(xadj);
  std::free(adjncy);
}

TEST(Dissection, ReducesFillAndServesTheSmallestMatrices) {
  const SmatPtr A = to_smat(stencil(2, grid(40, 40), 4));
  const PermPtr p = new_perm(identity_permutation(A->m));
  // Reads p at the time of the call, so the value for the natural order must be taken before the
  // dissection overwrites it.
  const auto fill = [&] { return SmatPtr(smat_symbolic_fact(A.get(), p.get()))->nnz; };
  const Index banded = fill();
  EXPECT_THAT(log_of([&] { smat_reordering_metis(A.get(), p.get()); }, debug_level),
              HasSubstr("(libtessolv, 0.0*afg)"));
  EXPECT_LT(fill(), banded / 2);

  // The starting value 7 is no valid index at these sizes, so the routine has to write every entry
  // itself.
  for (const Index n : {0, 1, 2}) {
    const PermPtr q = new_perm(Indices(n, 7));
    EXPECT_THAT(log_of([&] { smat_reordering_metis(identity_matrix(n).get(), q.get()); }), Not(HasSubstr("ERROR")));
    EXPECT_TRUE(is_consistent(elements(*q)));
  }
}

TEST(Dissection, NoEntryJoinsTwoSubdomains) {
  const SmatPtr A = to_smat(stencil(2, grid(40, 40), 4));
  const PermPtr p = new_perm(A->m), ddist = new_perm(8);
  smat_reordering_metis_ddist(A.get(), p.get(), ddist.get());
  ASSERT_TRUE(is_consistent(elements(*p)));
  ASSERT_EQ(ddist->n, 8u);
  Indices domain(A->m, none);
  for (Index d = 0; d < 4; ++d)
    std::fill(domain.begin() + ddist->p[2 * d], domain.begin() + ddist->p[2 * d + 1] + 1, d);
  for_each_stored(*A, [&](Index i, Index j, Index) {
    const Index x = domain[p->p[i]], y = domain[p->p[j]];
    EXPECT_TRUE(x == y || x == none || y == none);
  });
}

}  // namespace
}  // namespace tessolv::test
