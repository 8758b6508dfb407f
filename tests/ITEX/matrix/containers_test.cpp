/*
 * Exercises the small index containers: permutations, bit vectors, a priority queue, cycle lists
 * and an index list. The expected values are worked out by hand, except for bit ranges, which are
 * compared with single bits over every range of a short vector. Many steps change a container in
 * place and the next expectation builds on that, so their order matters. Broken preconditions are
 * checked as process deaths, matched by a part of the message.
 */
#include <climits>

#include "ITEX/matrix/samples.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ElementsAre;

TEST(Perm, InversionCompositionAndBlocks) {
  const PermPtr p = to_perm({2, 0, 1}), q(perm_copy_invert(nullptr, p.get()));
  EXPECT_THAT(elements(*q), ElementsAre(1, 2, 0));
  // Source and destination are the same permutation here, so the inversion must not read entries
  // it has already overwritten. The next line inverts p back to {2, 0, 1}.
  EXPECT_TRUE(perm_equal(perm_copy_invert(p.get(), p.get()), q.get()));
  perm_invert(p.get());
  perm_permute(q.get(), p.get());
  EXPECT_TRUE(perm_is_ident(q.get()));
  EXPECT_DEATH(perm_invert(to_perm({0, -1}).get()), "src/ITEX/corelib/perm");

  EXPECT_THAT(taken(perm_copy_condense(to_perm({2, 3, 0, 1}).get(), 2)), ElementsAre(1, 0));
  // The second pair, 1 0, covers the right block but descends, so it cannot shrink to one index.
  EXPECT_DEATH(perm_copy_condense(to_perm({2, 3, 1, 0}).get(), 2), "perm is not really blocked.");
}

TEST(Perm, ReportsWhatIsNoPermutation) {
  EXPECT_EQ(log_of([] { EXPECT_FALSE(perm_is_consistent(to_perm({0, 0, 5}).get())); }),
            lines({"ERROR: Permutation contains 1 out-of-range elements (first:  2 -> 5)",
                   "ERROR: Permutation contains 1 multiple element pairs (first: 0 -> 0)",
                   "ERROR: Permutation is inconsistent!"}));
  EXPECT_TRUE(perm_is_consistent(to_perm({}).get()));
  int min, max;
  perm_range(to_perm({}).get(), &min, &max);
  // An empty permutation leaves the starting values of the search, with min above max.
  EXPECT_TRUE(min == INT_MAX && max == INT_MIN);
  perm_range(to_perm({3, -2, 1}).get(), &min, &max);
  EXPECT_TRUE(min == -2 && max == 3);
}

TEST(Bitvec, EveryRangeAgreesWithSingleBits) {
  // 70 bits do not fill whole words of 32 or 64 bits, so ranges cross word boundaries and the last
  // word is partial.
  constexpr unsigned size = 70;
  const Owned<bitvec> bits(bitvec_new(size));
  for (unsigned lo = 0; lo < size; ++lo) {
    for (unsigned hi = lo; hi < size; ++hi) {
      bitvec_clear(bits.get());
      // One bit inside the range is set beforehand, so the next call adds one less than the
      // length: for 3 to 5, bit 4 is there already and the result is 2.
      bitvec_set(bits.get(), (lo + hi) / 2);
      ASSERT_EQ(bitvec_add_range(bits.get(), lo, hi), hi - lo);
      // For hi = 69 the answer is 70, the size, which means that no zero was found.
      ASSERT_EQ(bitvec_first_zero(bits.get(), lo), hi + 1);
      for (unsigned i = 0; i < size; ++i) ASSERT_EQ(bitvec_is_set(bits.get(), i), lo <= i && i <= hi);
      // Nothing outside the range is set at this point, so this shows that the range is cleared,
      // not what happens to its neighbours.
      bitvec_unset_range_sloppily(bits.get(), lo, hi);
      ASSERT_TRUE(bitvec_is_zero(bits.get()));
    }
  }
}

TEST(Bitvec, QueriesIgnoreTheSpareBits) {
  const Owned<bitvec> bits(bitvec_new(33)), empty(bitvec_new(0));
  bitvec_set_range(bits.get(), 0, 32);
  EXPECT_EQ(bitvec_first_zero(bits.get(), 40), 40u);
  EXPECT_FALSE(bitvec_is_zero(Owned<bitvec>(bitvec_copy(bits.get())).get()));
  // All 33 bits become 0, while unused bits of the last word may become 1 and must not count.
  bitvec_invert(bits.get());
  EXPECT_TRUE(bitvec_is_zero(bits.get()));
  EXPECT_TRUE(empty->nwords == 0 && bitvec_is_zero(empty.get()));
  EXPECT_DEATH(bitvec_set(bits.get(), 33), "i < bv->size");
}

TEST(Prioq, ChangedPrioritiesDecideTheOrder) {
  const double priorities[] = {5, 5, 3, 4.5};
  const Owned<prioq> queue(pq_new_from_array(priorities, 4));
  EXPECT_EQ(pq_remove_max(queue.get()), 0);
  EXPECT_FALSE(prioq_insert_replace_larger(queue.get(), 2, 3));
  EXPECT_TRUE(prioq_insert_replace_larger(queue.get(), 2, 3.75));
  // The priorities end as 4.75 for 2, 4.5 for 3, 4.25 for 0 and 4 for 1, which is the order of
  // removal below.
  pq_inc1(queue.get(), 2);
  pq_dec1(queue.get(), 1);
  prioq_insert(queue.get(), 0, 4.25);
  EXPECT_EQ(pq_get_max_priority(queue.get()), 4.75);
  for (const int next : {2, 3, 0, 1}) EXPECT_EQ(pq_remove_max(queue.get()), next);
  EXPECT_EQ(output_of([&] { pq_print(queue.get()); }),
            "values:  (4.2, 4.0, 4.8, 4.5)\ninvperm: (-1, -1, -1, -1)\norg.ind: ( 1)\n\n");
  EXPECT_DEATH(pq_remove_max(queue.get()), "size > 0");
}

TEST(Permcycle, CyclesAreCutIntoSinglesAndPairs) {
  const Owned<permcycle> cycles(permcycle_new_from(to_perm({1, 2, 0, 3}).get()));
  const Owned<permcycle> pairs(permcycle_split_2(cycles.get()));
  EXPECT_THAT(taken(permcycle_to_new_perm(cycles.get())), ElementsAre(1, 2, 0, 3));
  EXPECT_EQ(log_of([&] { permcycle_print_hist(cycles.get()); }), lines({"Cycle lengths:  (len 1: 1) (len 3: 1) "}));

  const PermPtr mates = to_perm({-1, -1, -1, -1});
  const Owned<bitvec> singles(bitvec_new(4));
  // Splitting turned (0 1 2) into (0) and (1 2). The result 3 equals the number of cycles: two
  // singles and one pair.
  EXPECT_EQ(permcycle_map_2_cycles(pairs.get(), mates.get(), singles.get()), 3);
  EXPECT_EQ(output_of([&] { permcycle_print(pairs.get()), perm_print(mates.get()), bitvec_print(singles.get()); }),
            "(0) (1 2) (3) \n[-1 2 1 -1 ]\n[1001]\n");
  EXPECT_DEATH(permcycle_new_from(to_perm({1, 1}).get()), "is_permutation");
}

TEST(Jdxlist, TheLastItemFillsAGap) {
  const Owned<jdxlist> list(jdxlist_new(3));
  for (const int item : {4, 5, 6}) list->items[list->count++] = item;
  EXPECT_TRUE(jdxlist_contains_remove(list.get(), 4) && !jdxlist_contains(list.get(), 4));
  EXPECT_EQ(output_of([&] { jdxlist_print_as_int(list.get()), jdxlist_print_as_int(nullptr); }),
            "[> 6, 5 >]\n[>  >]\n");
}

}  // namespace
}  // namespace tessolv::test
