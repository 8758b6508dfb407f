// The exported support routines, as a C caller sees them.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include <sstream>

#include "analysis/support/faces.hpp"
#include "tessolv/kernels.h"

namespace tessolv {
namespace {

using support::MatrixPtr;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;
using Rows = std::vector<std::vector<std::pair<int, double>>>;

// GoogleTest allows one capture of standard output at a time, so calls must not be nested.
template <class Body>
std::string printed(Body&& body) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

// The result outlives p, which is often a temporary, so it must hold its own copy.
Owned<AUXLTSLV_perm> perm_of(const Ints& p) {
  return Owned<AUXLTSLV_perm>(AUXLTSLV_perm_new_copy_from(p.size(), p.data()));
}
Ints ints(const AUXLTSLV_perm& p) { return {p.p, p.p + p.n}; }
std::string bits(const AUXLTSLV_bitvec* bv) {
  return printed([&] { AUXLTSLV_bitvec_print(bv); });
}

// Stores the entries just as given, unsorted or repeated ones included, since several tests need
// such rows. Zero columns means a square matrix.
MatrixPtr matrix_of(const Rows& rows, int sym = 0, unsigned columns = 0) {
  MatrixPtr matrix(AUXLTSLV_smat_new(rows.size(), columns ? columns : rows.size(), sym));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int k = matrix->ia[i];
    // The row end is set and the arrays are grown before anything is written. The loop reads ja
    // and a through the matrix again, because growing may move them.
    AUXLTSLV_smat_realloc(matrix.get(), matrix->ia[i + 1] = k + rows[i].size());
    for (const auto& [column, value] : rows[i]) matrix->ja[k] = column, matrix->a[k++] = value;
  }
  return matrix;
}

// A pattern has the values 0.
Rows rows_of(const MatrixPtr& matrix) {
  EXPECT_EQ(matrix->ia[matrix->m], static_cast<int>(matrix->nnz));
  Rows rows(matrix->m);
  for (unsigned i = 0; i < matrix->m; ++i) {
    for (int k = matrix->ia[i]; k < matrix->ia[i + 1]; ++k)
      rows[i].emplace_back(matrix->ja[k], matrix->a ? matrix->a[k] : 0);
  }
  return rows;
}
// Takes ownership, so a matrix fresh from a routine is freed after the comparison and must not be
// used again.
Rows rows_of(AUXLTSLV_smat* fresh) { return rows_of(MatrixPtr(fresh)); }

const Rows upper{{{0, 1}, {1, 2}}, {{1, 3}, {2, 4}}, {{2, 5}}};
const Rows full{{{0, 1}, {1, 2}}, {{0, 2}, {1, 3}, {2, 4}}, {{1, 4}, {2, 5}}};

TEST(SupportPerm, InvertsComposesAndReports) {
  const auto p = perm_of({2, 0, 1});
  const Owned<AUXLTSLV_perm> inverse(AUXLTSLV_perm_copy_invert(nullptr, p.get()));
  EXPECT_THAT(ints(*inverse), ElementsAre(1, 2, 0));
  // The argument is the permutation being changed. A cycle of length three applied twice is its
  // own inverse.
  AUXLTSLV_perm_permute(p.get(), p.get());
  EXPECT_TRUE(AUXLTSLV_perm_equal(p.get(), inverse.get()));
  AUXLTSLV_perm_permute(p.get(), perm_of({1, 0, 2}).get());
  // The argument is applied after p: entry 0 goes to 1 by p and then to 0, entry 1 to 2 and stays
  // there.
  EXPECT_THAT(ints(*p), ElementsAre(0, 2, 1));

  EXPECT_EQ(printed([] { EXPECT_FALSE(AUXLTSLV_perm_is_consistent(perm_of({0, 0, 5}).get())); }),
            "Permutation contains 1 out-of-range elements (first:  2 -> 5)"
            "Permutation contains 1 multiple element pairs (first: 0 -> 0)Permutation is inconsistent!");
  EXPECT_TRUE(AUXLTSLV_perm_is_consistent(perm_of({}).get()));
  // With 41 elements, the first and last twenty are printed and the middle one gives way to dots.
  EXPECT_THAT(printed([] { AUXLTSLV_perm_print(perm_of(Ints(41, -1)).get()); }),
              testing::MatchesRegex(R"(\[(-1 ){20} \.\.\. (-1 ){20}\].)"));
  EXPECT_DEATH(AUXLTSLV_perm_copy(nullptr, nullptr), R"(src/perm.*AUXLTSLV_perm_copy.*src != \(\(void \*\)0\))");
}

TEST(SupportPerm, CyclesAreCutIntoPairs) {
  const auto p = perm_of({1, 2, 0, 4, 3, 5});
  const Owned<permcycle> cycles(AUXLTSLV_permcycle_new_from(p.get())), pieces(AUXLTSLV_permcycle_split_2(cycles.get()));
  // A cycle of odd length leaves its first element alone and pairs the others; a cycle of two
  // stays whole.
  EXPECT_EQ(printed([&] {
              AUXLTSLV_permcycle_print(cycles.get());
              AUXLTSLV_permcycle_print(pieces.get());
              AUXLTSLV_permcycle_print_hist(cycles.get());
            }),
            "(0 1 2) (3 4) (5) \n(0) (1 2) (3 4) (5) \nCycle lengths:  (len 1: 1) (len 2: 1) (len 3: 1) \n");
  EXPECT_EQ(ints(*Owned<AUXLTSLV_perm>(AUXLTSLV_permcycle_to_new_perm(cycles.get()))), ints(*p));
  EXPECT_EQ(AUXLTSLV_permcycle_new_from(perm_of({1, 1}).get()), nullptr);
}

TEST(SupportContainers, BitsAndLists) {
  EXPECT_EQ(Owned<bitvec>(AUXLTSLV_bitvec_new(0))->nwords, 0u);
  unsigned words[] = {~0u, 0};
  const Owned<bitvec> wrapped(AUXLTSLV_bitvec_new_from(33, words));
  AUXLTSLV_bitvec_set(wrapped.get(), 32);
  AUXLTSLV_bitvec_unset_sloppily(wrapped.get(), 5);
  // The vector works on the caller's words. Bit 32 is the lowest of the second word, and the
  // sloppy removal of bit 5 clears the whole first word, not just that bit.
  EXPECT_THAT(words, ElementsAre(0, 1));
  const Owned<bitvec> three(AUXLTSLV_bitvec_new_from(3, words + 1));
  AUXLTSLV_bitvec_permute(three.get(), perm_of({2, 0, 1}).get());
  // Bit i moves to place p[i], so the set bit goes from 0 to 2.
  EXPECT_EQ(bits(three.get()), "[001]\n");

  const Owned<jdxlist> list(AUXLTSLV_jdxlist_new(3));
  for (const int item : {4, 5, 6}) list->items[list->count++] = item;
  EXPECT_TRUE(AUXLTSLV_jdxlist_contains_remove(list.get(), 4));
  EXPECT_FALSE(AUXLTSLV_jdxlist_contains(list.get(), 4));
  // Removal fills the gap with the last item, so 6 now stands before 5. A null list prints as an
  // empty one.
  EXPECT_EQ(printed([&] {
              AUXLTSLV_jdxlist_print_as_int(list.get());
              AUXLTSLV_jdxlist_print_as_int(nullptr);
            }),
            "[> 6, 5 >]\n[>  >]\n");
}

TEST(SupportContainers, QueueOrdersByPriorityAndBreaksTiesByPlace) {
  const Owned<prioq> ties(AUXLTSLV_prioq_new(3));
  for (const int element : {0, 1, 2}) AUXLTSLV_prioq_insert(ties.get(), element, 5);
  // An equal priority is not larger, so nothing is replaced.
  EXPECT_FALSE(AUXLTSLV_prioq_insert_replace_larger(ties.get(), 1, 5));
  EXPECT_EQ(AUXLTSLV_pq_remove_max(ties.get()), 0);
  // The last element, 2, has moved into the place of 0 at the top. The removed element has place
  // −1 but still shows its old value.
  EXPECT_EQ(printed([&] { AUXLTSLV_pq_print(ties.get()); }),
            "values:  (5.0, 5.0, 5.0)\ninvperm: (-1,  1,  0)\norg.ind: ( 2,  1)\n\n");

  const Doubles priorities{1, 6.5, 3, 7, 0, 5.5, 2.5};
  const Owned<prioq> queue(AUXLTSLV_pq_new_from_array(priorities.data(), priorities.size()));
  AUXLTSLV_pq_dec1(queue.get(), 3);
  AUXLTSLV_pq_inc1(queue.get(), 6);
  EXPECT_TRUE(AUXLTSLV_prioq_insert_replace_larger(queue.get(), 4, 9));
  Ints order;
  while (queue->size > 0) order.push_back(AUXLTSLV_pq_remove_max(queue.get()));
  // The priorities are now 9 for 4, 6.5 for 1, 6 for 3, 5.5 for 5, 3.5 for 6, 3 for 2 and 1 for 0.
  EXPECT_THAT(order, ElementsAre(4, 1, 3, 5, 6, 2, 0));
}

TEST(SupportMatrix, WrapsOneBasedArraysAndChecksThem) {
  Ints ia{1, 3, 4}, ja{1, 2, 2};
  // The arrays belong to the vectors, so the deleter must release only the wrapper. They are
  // shifted to zero-based in place, and have to be shifted back before they are saved below as
  // one-based.
  const Owned<AUXLTSLV_smat, Free> wrapper(AUXLTSLV_smat_new_from(2, 2, ia.data(), ja.data(), nullptr, 1, 1));
  EXPECT_THAT(ja, ElementsAre(0, 1, 1));
  EXPECT_TRUE(AUXLTSLV_smat_is_consistent(wrapper.get()));
  EXPECT_EQ(MatrixPtr(AUXLTSLV_smat_copy_trans(wrapper.get()))->a, nullptr);
  AUXLTSLV_smat_to_fortran_indexing(wrapper.get());
  EXPECT_THAT(ia, ElementsAre(1, 3, 4));

  const std::string path = testing::TempDir() + "saved_matrix_" + std::to_string(getpid());
  ASSERT_EQ(AUXLTSLV_smat_save_iajaa(path.c_str(), 2, ia.data(), ja.data(), Doubles{1, -2, 0.5}.data()), 0);
  EXPECT_EQ((std::stringstream() << std::ifstream(path).rdbuf()).str(),
            "2\n3\n1\n3\n4\n1\n2\n2\n  1.0000000000000000e+00\n -2.0000000000000000e+00\n  5.0000000000000000e-01\n");
  // A path below a regular file cannot be opened, so this must run while the file still exists.
  EXPECT_EQ(AUXLTSLV_smat_save_iajaa((path + "/below_a_file").c_str(), 2, ia.data(), ja.data(), nullptr), EOF);
  std::remove(path.c_str());

  // Each case fails on its own ground; the flags are those of the checks for ia, ja, diagonal and
  // symmetry. In turn: an empty row, which also lacks its diagonal; columns out of order; column 2
  // in a matrix of two; a missing diagonal entry; and an entry below the diagonal.
  const std::pair<Rows, Ints> faults[] = {{{{{0, 1}}, {}}, {0, 1, 0, 1}},
                                          {{{{1, 1}, {0, 1}}, {{1, 1}}}, {1, 0, 1, 1}},
                                          {{{{0, 1}, {2, 1}}, {{1, 1}}}, {1, 0, 1, 1}},
                                          {{{{1, 1}}, {{1, 1}}}, {1, 1, 0, 1}},
                                          {{{{0, 1}}, {{0, 1}, {1, 1}}}, {1, 1, 1, 0}}};
  for (const auto& [rows, passes] : faults) {
    const MatrixPtr a = matrix_of(rows, 1);
    EXPECT_EQ((Ints{AUXLTSLV_smat_check_ia(a.get()), AUXLTSLV_smat_check_ja(a.get()),
                    AUXLTSLV_smat_check_diagonal(a.get()), AUXLTSLV_smat_check_symmetry(a.get())}),
              passes);
    EXPECT_FALSE(AUXLTSLV_smat_is_consistent(a.get()));
  }
}

TEST(SupportMatrix, TriangleIsExpandedPermutedAndTransposed) {
  const MatrixPtr a = matrix_of(upper, 1);
  Ints sources(2);
  EXPECT_EQ(rows_of(AUXLTSLV_smat_sym_trans_pta(a.get(), sources.data())), (Rows{{}, {{0, 0}}, {{1, 0}}}));
  // The places in a of the two entries above the diagonal, (0,1) and (1,2).
  EXPECT_THAT(sources, ElementsAre(1, 3));
  // Old index i becomes p[i]. The value 2 at (0,1) would go to (2,0), below the diagonal, and is
  // therefore kept at (0,2).
  EXPECT_EQ(rows_of(AUXLTSLV_smat_copy_permute(a.get(), perm_of({2, 0, 1}).get(), 1)),
            (Rows{{{0, 3}, {1, 4}, {2, 2}}, {{1, 5}}, {{2, 1}}}));
  EXPECT_EQ(rows_of(AUXLTSLV_smat_copy_full_structure(a.get(), 1, nullptr)), full);

  // The expansion in place comes last because it changes a, which the calls above need as a
  // triangle. Mirrored entries share a source: 1 and 3 occur twice.
  sources.resize(7);
  AUXLTSLV_smat_to_full_structure(a.get(), 1, sources.data());
  EXPECT_EQ(rows_of(a), full);
  EXPECT_EQ(a->sym, 0);
  EXPECT_THAT(sources, ElementsAre(0, 1, 1, 2, 3, 3, 4));
}

TEST(SupportMatrix, GeneralMatrixIsRearranged) {
  const Rows general{{{2, 1}, {2, 2}}, {}, {{2, 3}, {1, 4}}};
  const MatrixPtr a = matrix_of(general);
  AUXLTSLV_smat_insert_zero_diags(a.get());
  // Besides receiving zeros on the diagonal, rows are sorted and repeated entries added: 1 + 2 = 3
  // at (0,2).
  EXPECT_EQ(rows_of(a), (Rows{{{0, 0}, {2, 3}}, {{1, 0}}, {{1, 4}, {2, 3}}}));

  AUXLTSLV_smat* blocks[4];
  // Leading block, upper right, lower left and trailing block, each numbered from zero. The 3 at
  // (0,2) is thus in column 0 of the second block.
  AUXLTSLV_smat_fc_split(a.get(), 2, blocks, blocks + 1, blocks + 2, blocks + 3);
  EXPECT_EQ(rows_of(blocks[0]), (Rows{{{0, 0}}, {{1, 0}}}));
  EXPECT_EQ(rows_of(blocks[2]), (Rows{{{1, 4}}}));
  EXPECT_EQ(rows_of(blocks[3]), (Rows{{{0, 3}}}));
  AUXLTSLV_smat_trans(blocks[1]);
  EXPECT_EQ(rows_of(blocks[1]), (Rows{{{0, 3}}}));

  AUXLTSLV_smat_col_index* const index = AUXLTSLV_smat_col_index_new(a.get());
  EXPECT_THAT(Ints(index->col_start, index->col_start + 4), ElementsAre(0, 1, 3, 5));
  // Places of the entries in a, column by column: column 1 has its entries at 2 and 3, column 2 at
  // 1 and 4.
  EXPECT_THAT(Ints(index->pos, index->pos + 5), ElementsAre(0, 2, 3, 1, 4));
  AUXLTSLV_smat_col_index_free(index);

  const MatrixPtr b = matrix_of(general);
  // The routine fills the xadj it is given, but allocates adjncy because that is null, and the
  // caller frees it. The repeated (0,2) counts once and the diagonal is left out.
  int xadj[4], *given = xadj, *adjncy = nullptr;
  AUXLTSLV_smat_build_adjacency(b.get(), &given, &adjncy);
  EXPECT_THAT(xadj, ElementsAre(0, 1, 2, 4));
  EXPECT_THAT(Ints(adjncy, adjncy + 4), ElementsAre(2, 2, 0, 1));
  std::free(adjncy);
  AUXLTSLV_smat_symmetrize_structure(b.get());
  // Only the pattern remains. The diagonal entry (2,2) is kept, and none is added to the other
  // rows.
  EXPECT_EQ(rows_of(AUXLTSLV_smat_copy(b.get())), (Rows{{{2, 0}}, {{2, 0}}, {{0, 0}, {1, 0}, {2, 0}}}));
}

TEST(SupportMatrix, ShortAndLongRowsAreSortedStably) {
  for (const int length : {30, 100}) {
    Rows rows(1);
    for (int k = 0; k < length; ++k) rows[0].emplace_back(k * 7 % 10, k);
    const MatrixPtr a = matrix_of(rows, 0, 10);
    AUXLTSLV_sort_row(a.get(), 0, 1);
    // Each column occurs several times, with values that rise in the order of insertion. Sorting
    // the pairs therefore gives just what a stable sort by column gives.
    std::ranges::sort(rows[0]);
    EXPECT_EQ(rows_of(a), rows);
  }
}

TEST(SupportMatching, ConstraintsAreFoundMatchedAndScaled) {
  for (const auto& [diagonal, size] : {std::pair{1e-8, 2}, {1.1e-8, 0}}) {
    const MatrixPtr a = matrix_of({{{0, 1}, {1, 1}, {2, 1}}, {{1, diagonal}}, {{2, 0}}}, 1);
    // The limit is inclusive at 1e-8. Just above it the answer is 0, although the last diagonal
    // entry is still zero.
    EXPECT_EQ(AUXLTSLV_smat_guess_constraint_size(a.get()), size);
  }
  const MatrixPtr b = matrix_of({{{0, 1}, {1, -2}}, {{0, 3}, {1, 4}, {2, 0}}}, 0, 3);
  const auto match = perm_of({7, 7, 7});
  double u[2], v[3];
  AUXLTSLV_smat_unsym_reordering_mps(b.get(), match.get(), u, v, 0);
  // The product 2 · 3 beats 1 · 4, so rows and columns 0 and 1 are matched crosswise. Column 2 has
  // no row left and gets −1 in place of the 7.
  EXPECT_THAT(ints(*match), ElementsAre(1, 0, -1));
  AUXLTSLV_smat_scale_exp(b.get(), u, v);
  // The entries −2, 3 and 4 all reach size 1, which fixes the factor of the remaining one:
  // (1/2)(1/3)/(1/4) = 2/3. Signs are kept.
  EXPECT_THAT(Doubles(b->a, b->a + 5), Pointwise(DoubleNear(1e-14), {2 / 3.0, -1.0, 1.0, 1.0, 0.0}));
}

TEST(SupportMatching, EquilibrationAndItsAdaptations) {
  // Row 0 has no diagonal to go by, and row 3 nothing at all.
  const MatrixPtr a = matrix_of({{{0, 0}, {1, 1}}, {{1, 4}, {2, 8}}, {{2, 1}}, {{3, 0}}}, 1);
  double d[4];
  AUXLTSLV_smat_equilibrate_ts(a.get(), d);
  // Row 1 takes 1/√4 = 0.5. Row 2 could have 1 by its diagonal, but then the 8 would become 4, so
  // it gets 1/(8 · 0.5) = 0.25.
  EXPECT_THAT(d, ElementsAre(2, 0.5, 0.25, 1));

  // B = [1 0.75; 0 1] is matched on its diagonal; the change reaches the other pair only through the 0.75.
  const MatrixPtr b = matrix_of({{{0, 1}, {1, 0.75}}, {{1, 1}}}), bt(AUXLTSLV_smat_copy_trans(b.get()));
  const auto pairing = perm_of({2, 3, 0, 1});
  Doubles r{1, 1}, c{1, 1};
  AUXLTSLV_adapt_symscaling_greater(2, 2, 0, 4, r.data(), c.data(), pairing.get(), nullptr, b.get());
  // With r/c = 4, pair 0 has r = 2 and c = 0.5. That alone would raise the 0.75 to 2 · 0.75 · 1 =
  // 1.5, so pair 1 follows.
  EXPECT_EQ(std::pair(r, c), std::pair(Doubles{2, 2}, Doubles{0.5, 0.5}));
  r = {1, 0.5}, c = {1, 1};
  adapt_symscaling_smaller(2, 2, 1, 0.25, r.data(), c.data(), pairing.get(), bt.get());
  // The reverse case: c = 2 for pair 1 would again raise the 0.75 to 1.5, so row 0 goes down. The
  // transpose is given because the change now spreads from a column to its rows.
  EXPECT_EQ(std::pair(r, c), std::pair(Doubles{0.5, 0.5}, Doubles{2, 2}));
}

TEST(SupportPivots, CyclesBecomePivotsAndThePatternIsPadded) {
  // A graph this small keeps the order of the pairing: fixed points, pairs, what the odd cycles leave.
  const MatrixPtr a =
      matrix_of({{{0, 1}, {1, 1}}, {{1, 1e-8}}, {{2, 1}, {5, 1}}, {{3, 1}, {4, 1}}, {{4, 1}}, {{5, 0}}}, 1);
  const auto order = perm_of({1, 2, 0, 4, 3, 5});
  const Owned<bitvec> pivots(AUXLTSLV_bitvec_new(6));
  int parts = 2, entry = 0, found, ddist[4];
  ASSERT_EQ(AUXLTSLV_mps_sym_tessolv(6, a->ia, a->ja, a->a, 2, &parts, order->p, pivots.get(), &found, ddist, &entry),
            1);
  EXPECT_THAT(ints(*order), ElementsAre(5, 1, 2, 3, 4, 0));
  // The zeros mark the pair 1, 2, where 1 has only 1e-8 on its diagonal. The pair 3, 4 stays
  // adjacent, but both have a diagonal of 1 and count as single pivots.
  EXPECT_EQ(bits(pivots.get()), "[100111]\n");
  EXPECT_THAT((Ints{found, ddist[0], ddist[1]}), ElementsAre(1, 0, 5));

  const auto places = perm_of(Ints(a->nnz));
  // Vertex 1 is coupled to 0 and vertex 2 to 5. Both rows of the pair must have the same pattern,
  // so (0,2), (1,2) and (1,5) are added.
  const Rows padded{
      {{0, 0}, {1, 0}, {2, 0}}, {{1, 0}, {2, 0}, {5, 0}}, {{2, 0}, {5, 0}}, {{3, 0}, {4, 0}}, {{4, 0}}, {{5, 0}}};
  EXPECT_EQ(rows_of(AUXLTSLV_build_padded_2x2_mat(a.get(), order.get(), pivots.get(), places.get())), padded);
  // Where each entry of a went in the padded pattern; the gaps 2, 4 and 5 are the added ones.
  EXPECT_THAT(ints(*places), ElementsAre(0, 1, 3, 6, 7, 8, 9, 10, 11));
  // The padding rewrites the pivots, so their earlier state has to be checked before it.
  EXPECT_EQ(bits(pivots.get()), "[111111]\n");
}

TEST(SupportPivots, SmallDiagonalsWaitForTheirPartners) {
  const MatrixPtr a = matrix_of({{{0, 1e-5}}, {{1, 1}}, {{2, 1}}, {{3, 0}}, {{4, 0}}}, 1);
  Ints order{4, 3, 2, 1, 0};
  int parts = 1, entry = 0, found, ddist[4];
  EXPECT_EQ(printed([&] { AUXLTSLV_mps_sym_2(5, a->ia, a->ja, a->a, 2, &parts, order.data(), &found, ddist, &entry); }),
            "Cycle lengths:  (len 1: 1) (len 2: 2) \nCycle lengths:  (len 1: 1) (len 2: 2) \n");
  // The cycles are (0 4), (1 3) and (2). Vertices 3 and 4 have a zero diagonal and come after
  // their partners 1 and 0.
  EXPECT_THAT(order, ElementsAre(1, 2, 3, 0, 4));
  EXPECT_THAT(ddist, ElementsAre(0, 4, 5, 5));
}

TEST(SupportOrdering, EveryMethodPutsTheCentreOfAStarLateAndReturnsPositions) {
  constexpr int n = 300;
  Rows rows(n);
  for (int i = 0; i < n; ++i) rows[0].emplace_back(i, 1);
  const MatrixPtr star = matrix_of(rows);
  const auto positions = perm_of(Ints(n)), ddist = perm_of(Ints(4));
  for (const int method : {0, 1, 2}) {
    // Cleared so that no method can pass on the result of the one before.
    AUXLTSLV_perm_clear(positions.get());
    ASSERT_TRUE(method == 0   ? AUXLTSLV_smat_reordering_gepmmd(star.get(), positions.get())
                : method == 1 ? AUXLTSLV_smat_reordering_gepcmd(star.get(), positions.get(), 2)
                              : AUXLTSLV_smat_reordering_metis_ddist(star.get(), positions.get(), 2, ddist.get(), 1));
    EXPECT_TRUE(AUXLTSLV_perm_is_consistent(positions.get()));
    // Eliminating the centre early would join all the leaves left. The array gives places by
    // vertex, so p[0] is the place of the centre.
    EXPECT_GT(positions->p[0], n / 3);
  }
  // Only the last method is given ddist, hence the check after the loop.
  EXPECT_THAT((Ints{static_cast<int>(ddist->n), ddist->p[0], ddist->p[3]}), ElementsAre(4, 0, n - 2));
}

}  // namespace
}  // namespace tessolv
