/*
 * Runs matching, scaling and pairing routines on small matrices and checks them against exhaustive
 * search, hand-worked results or bounds that must hold. The helpers allocate an Outputs, lend its
 * raw pointers to one routine and hand it back, so a test reads permutation, pair bits and
 * scalings from one owner. Random trials use fixed seeds and small integers; a permutation is
 * indexed by column and yields the matched row. The two front ends return scalings as exponents,
 * whereas the symmetric routines return plain factors.
 */
#include <gmock/gmock.h>

#include <random>

#include "ITEX/corelib/matrix/smat_match.hpp"
#include "ITEX/support.hpp"
#include "sparse/bitvec.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::HasSubstr;
using Indices = std::vector<Index>;

// The outputs of any matching routine.
struct Outputs {
  // The filler 77 is no valid index for the small orders of the random trials, so a slot that a
  // routine leaves unwritten fails the permutation check instead of passing for a plausible 0.
  explicit Outputs(Index n)
      : match(new_perm(Indices(n, 77))), bits(new_bitvec(n)), r(to_vec(Values(n, 77))), c(to_vec(Values(n, 77))) {}
  Indices list() const { return {match->p, match->p + match->n}; }

  PermPtr match;
  Owned<bitvec> bits;
  VecPtr r, c;
};

// This routine takes the column scaling before the row scaling, while the one in by_kernel takes
// the row scaling first. Both have the same type, so a swap would compile and show up only in the
// scaled values.
Outputs by_service(const smat& A) {
  Outputs out(A.n);
  smat_unsym_reordering_mps(&A, out.match.get(), out.c.get(), out.r.get());
  return out;
}

Outputs by_kernel(const smat& A) {
  Outputs out(A.n);
  smat_unsym_reordering_mps_ps(&A, out.match.get(), out.r.get(), out.c.get(), nullptr);
  return out;
}

// The parameter type is that of one routine, so a routine passed here must share its signature. A
// return value other than 1 counts as a failure, but the outputs are still handed back for
// inspection.
Outputs symmetric(decltype(smat_symmatch_mps) routine, const smat& A) {
  Outputs out(A.n);
  EXPECT_EQ(routine(&A, out.match.get(), out.bits.get(), out.r.get()), 1);
  return out;
}

// Small integers, so that ties are common; a third of the entries are missing.
Dense random_dense(Index n, int type, std::mt19937& random) {
  Dense a(n, Values(n));
  for (Index i = 0; i < n; ++i) {
    for (Index j = 0; j < n; ++j) {
      // The real part lies in -4..4 and can itself be 0, so somewhat more than a third of the real
      // entries end up zero.
      a[i][j] =
          Complex(int(random() % 9) - 4, type >= SMAT_COMPLEX_GENERAL ? random() % 3 : 0) * double(random() % 3 > 0);
      // Row j is complete when j < i, so the mirror entry can be copied. It is copied without
      // conjugation: complex matrices here are symmetric, not Hermitian.
      if (type % 2 == 1 && j < i) a[i][j] = a[j][i];
    }
  }
  return a;
}

// Multiplies the entries a matching picks, where row_of[j] is the row chosen for column j. For
// {{1, 2}, {3, 4}} and row_of = {1, 0} that is 3 * 2 = 6.
double product(const Dense& a, const Indices& row_of) {
  double result = 1;
  for (std::size_t j = 0; j < a.size(); ++j) result *= std::abs(a[row_of[j]][j]);
  return result;
}

// The search starts from the identity, the first permutation in lexicographic order, so
// next_permutation visits all n! of them, 5040 at n = 7. A result of 0 means that each permutation
// meets a zero, so the matrix is structurally singular.
double best_product(const Dense& a) {
  Indices rows = identity_permutation(a.size());
  double best = 0;
  do best = std::max(best, product(a, rows));
  while (std::ranges::next_permutation(rows).found);
  return best;
}

// Here d multiplies rows and columns directly; passing the exponents that by_service or by_kernel
// return would give a meaningless bound.
double largest_scaled(const smat& A, const vec& d) {
  const Dense a = to_dense(A);
  double largest = 0;
  for_each_stored(A,
                  [&](Index i, Index j, Index) { largest = std::max(largest, std::abs(d.v[i] * a[i][j] * d.v[j])); });
  return largest;
}

// A permutation that equals its own inverse has cycles of length 1 and 2 only. The defect check
// comes first, so inverse_of never sees an invalid list.
bool is_pairing(const Indices& p) { return !permutation_defects(p).any() && inverse_of(p) == p; }

TEST(Matching, BothFrontEndsReachTheOptimumAndScaleItToOne) {
  const ScopedLogLevel quiet(silent_level);
  std::mt19937 random(1);
  for (int trial = 0; trial < 560; ++trial) {
    // Since 7 and 4 have no common factor, the 560 trials cover each of the 28 pairs of order and
    // type 20 times.
    const Index n = 1 + trial % 7, type = trial % 4;
    const Dense a = random_dense(n, type, random);
    const double best = best_product(a);
    for (const auto front_end : {by_service, by_kernel}) {
      const Outputs out = front_end(*sparse(a, type));
      ASSERT_FALSE(permutation_defects(out.list()).any());
      // A structurally singular matrix keeps the bound, but what completes its matching need not reach it.
      const bool singular = best == 0;
      if (!singular) {
        ASSERT_NEAR(product(a, out.list()), best, 1e-12 * best) << "trial " << trial;
      }
      for (Index i = 0; i < n; ++i) {
        for (Index j = 0; j < n; ++j) {
          // The scalings are logarithms, so their sum goes through exp. Together the two bounds
          // below force matched entries to 1 within 1e-12, while unmatched ones need only stay at
          // or below 1.
          const double scaled = std::abs(a[i][j]) * std::exp(out.r->v[i] + out.c->v[j]);
          ASSERT_LE(scaled, 1 + 1e-12) << "trial " << trial;
          ASSERT_GE(scaled, out.match->p[j] == i && !singular ? 1 - 1e-12 : 0);
        }
      }
    }
  }
}

TEST(Matching, AComplexSaddlePointIsMatchedCrosswise) {
  const SmatPtr A = to_smat(Matrix::dense(6, {{0, {1, 1}}, {{1, 1}, 0}}));
  EXPECT_EQ(by_service(*A).list(), (Indices{1, 0}));
  EXPECT_EQ(by_kernel(*A).list(), (Indices{1, 0}));
}

TEST(Matching, BadInputStillGivesAPermutationAndUsableScalings) {
  for (const auto front_end : {by_service, by_kernel}) {
    const auto log = log_of([&] {
      // Scaling 1e-200 to 1 would need r[0] + c[1] of about 460.5, which is 200 ln 10. The routine
      // gives up the scaling but keeps the matching; exponents of 0 mean factors of 1.
      const Outputs out = front_end(*sparse({{0, 1e-200}, {1, 0}}));
      EXPECT_EQ(out.list(), (Indices{1, 0}));
      EXPECT_EQ(norm(*out.r) + norm(*out.c), 0);
    });
    EXPECT_THAT(log, HasSubstr("Large scaling factors from MPS: Don't scale."));
  }
  // A NaN makes the matching fail, and the caller then gets the identity with zero exponents, so
  // the outputs can still be applied.
  const Outputs failed = by_service(*sparse({{0, std::nan("")}, {1, 0}}));
  EXPECT_EQ(failed.list(), (Indices{0, 1}));
  EXPECT_EQ(norm(*failed.r) + norm(*failed.c), 0);

  // Row 1 and column 0 are both empty. The matching is completed by joining them, which still
  // yields a full permutation.
  EXPECT_THAT(log_of([] { EXPECT_EQ(by_kernel(*sparse({{0, 1}, {0, 0}})).list(), (Indices{1, 0})); }),
              HasSubstr("Structurally singular matrix (row 1)."));
  // Row 1 takes the only column from row 0.
  EXPECT_THAT(log_of([] { by_kernel(*sparse({{1, 0}, {1, 0}})); }), HasSubstr("Structurally singular matrix (row 0)."));
  // The matrix has three rows and one column, so the matching needs one slot while the row scaling
  // needs three. That is why the row vector is made separately instead of using tall.r.
  const Outputs tall(1);
  smat_maxmatching(sparse({{1}, {0}, {0}}).get(), tall.match.get(), make_vec(3).get(), tall.c.get(), nullptr);
  EXPECT_EQ(tall.list(), (Indices{0}));
}

TEST(SymmetricMatching, OddCyclesAreCutIntoPairsAndASingle) {
  const SmatPtr A = sparse({{1, 2, 2}, {2, 1, 2}, {2, 2, 1}}, SMAT_SYMMETRIC);
  // The 3-cycle wins with the product 2 * 2 * 2 = 8, against 4 for a swap and 1 for the identity.
  // Cutting it leaves a pair, whose two members set the two bits, and a single.
  EXPECT_THAT(log_of([&] { EXPECT_EQ(std::popcount(symmetric(smat_symmatch_mps, *A).bits->words[0]), 2); }),
              HasSubstr("Cycle lengths:  (len 1: 1) (len 2: 1)"));

  const ScopedLogLevel quiet(silent_level);
  std::mt19937 random(2);
  for (int trial = 0; trial < 100; ++trial) {
    // Orders run up to 20, where trying all permutations is out of reach, so the loop checks the
    // pairing and the bound but not optimality.
    const SmatPtr B = sparse(random_dense(1 + trial % 20, SMAT_SYMMETRIC, random), SMAT_SYMMETRIC);
    const Outputs out = symmetric(smat_symmatch_mps, *B);
    ASSERT_TRUE(is_pairing(out.list()));
    ASSERT_LE(largest_scaled(*B, *out.r), 1 + 1e-12);
  }
}

TEST(SymmetricMatching, GreedyRules) {
  struct Case {
    decltype(&smat_symmatch_greedy) routine;
    Dense rows;
    Indices match;
    Values scaling;
  };
  // In the first case row 0 has two entries of size 4 and the earlier one wins. The same 1x1
  // matrix separates the routines: the first keeps the factor 1, the second lifts 2^-30 to 1 with
  // 2^15 on both sides. Greedy factors do not bound every entry by 1: in the last case the 9
  // becomes 0.5 * 9 * 0.5 = 2.25.
  const Case cases[] = {
      {smat_symmatch_greedy, {{1, 4, -4}, {4, 1, 0}, {-4, 0, 16}}, {1, 0, 2}, {0.25, 0.25, 0.25}},
      {smat_symmatch_greedy, {{0x1p-30}}, {0}, {1}},
      {smat_symmatch_greedy2, {{0x1p-30}}, {0}, {0x1p15}},
      {smat_symmatch_greedy2, {{0, 0.5, 8}, {0.5, 4, 0}, {8, 0, 0}}, {1, 0, 2}, {1, 1, 1}},
      {smat_symmatch_greedy2, {{4, 9, 0}, {9, 1, 2}, {0, 2, 1}}, {0, 2, 1}, {0.5, 0.5, 0.5}},
  };
  for (const auto& [routine, rows, match, scaling] : cases) {
    const Outputs out = symmetric(routine, *sparse(rows, SMAT_SYMMETRIC));
    EXPECT_EQ(out.list(), match);
    // Exact comparison works because the expected factors are powers of two.
    EXPECT_EQ(to_values(*out.r), scaling);
  }
  // The off-diagonal zero is stored explicitly. It must not disturb the unit factors that the two
  // diagonal ones give.
  const SmatPtr stored_zero = to_smat(Matrix(-2, 2, {{0, 0, 1}, {0, 1, 0}, {1, 1, 1}}));
  EXPECT_EQ(to_values(*symmetric(smat_symmatch_greedy, *stored_zero).r), (Values{1, 1}));
}

TEST(Combine2x2, KeepsEachConstraintBesideItsPartnerUnderAnyOrdering) {
  const Index half = 50;
  std::vector<Triplet> entries = stencil(2, grid(half), 2).triplets();
  // Index half + i couples only to i, through the 7, and its own diagonal is a stored zero. A
  // nonsingular matching therefore has to pair the two.
  for (Index i = 0; i < half; ++i) entries.insert(entries.end(), {{i, half + i, 7}, {half + i, half + i, 0}});
  for (const int type : {-2, 6}) {
    const SmatPtr A = to_smat(Matrix(type, 2 * half, entries));
    for (const auto order : {smat_reordering_metis, smat_reordering_amd}) {
      const Outputs out(A->m);
      ASSERT_EQ(smat_symmetrize_combine_2x2_frr(A.get(), out.match.get(), out.r.get(), smat_unsym_reordering_mps, order,
                                                out.bits.get()),
                1);
      ASSERT_FALSE(permutation_defects(out.list()).any());
      EXPECT_NEAR(largest_scaled(*A, *out.r), 1, 1e-12);
      // match->p holds the new position of each index, so the constraint must land directly behind
      // its partner whichever ordering ran.
      for (Index i = 0; i < half; ++i) EXPECT_EQ(out.match->p[half + i], out.match->p[i] + 1);
    }
  }
}

TEST(Pairs, ArePlacedSideBySideAndPaddedToOnePattern) {
  const SmatPtr A = sparse({{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, SMAT_SYMMETRIC);
  const Outputs out(4);
  const auto paired = new_bitvec(4);
  // Bits 0 and 3 mark the two indices that the matching joins. In the result 0 goes to position 0
  // and 3 to position 1, while the singles 1 and 2 go to positions 2 and 3. The output bits 0b1100
  // flag those single positions, not the pair.
  paired->words[0] = 0b1001;
  build_diag22_reordering(new_perm(Indices{3, 1, 2, 0}).get(), paired.get(), out.match.get(), out.bits.get());
  EXPECT_EQ(out.list(), (Indices{0, 2, 3, 1}));
  EXPECT_EQ(out.bits->words[0], 0b1100u);

  const PermPtr map = new_perm(A->nnz);
  // Index 1 is coupled to 0, so it is also given an entry with 3, the partner of 0. The upper
  // triangle grows from 5 to 7 entries; the new (0, 3) and (1, 3) take slots 2 and 4, which the
  // map skips. The call also rewrites the bits, so their earlier value has to be checked before
  // it.
  const SmatPtr padded(build_padded_2x2_mat(A.get(), out.match.get(), out.bits.get(), map.get()));
  EXPECT_EQ(to_dense(*padded), (Dense{{1, 1, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 0}, {1, 1, 0, 1}}));
  EXPECT_EQ(Indices(map->p, map->p + 5), (Indices{0, 1, 3, 5, 6}));
  EXPECT_EQ(out.bits->words[0], 0b1111u);
}

TEST(Equilibration, NoScaledEntryExceedsOneAndTheDenseFormAgrees) {
  VecPtr d;
  EXPECT_THAT(log_of([&] { d.reset(smat_equilibrate(sparse({{0, 2}, {2, 0}}, SMAT_SYMMETRIC).get())); }),
              HasSubstr("1 zero rows."));
  EXPECT_LT(distance(to_values(*d), {0.5, 1}), 1e-15);
  // The same with zeros stored on the diagonal. Row 1 takes its size 2 from row 0, which has none yet, and divides the
  // entry to 1; only then does row 0, which has nothing on or left of its diagonal, take that 1 as its size.
  const Outputs crosswise(2);
  EXPECT_THAT(log_of([&] {
                const SmatPtr A = to_smat(Matrix(-2, 2, {{0, 0, 0}, {0, 1, 2}, {1, 1, 0}}));
                d.reset(smat_equilibrate_ts(A.get(), crosswise.match.get()));
              }),
              HasSubstr("Cycles (len 1: 0) (len 2: 1)."));
  EXPECT_EQ(to_values(*d), (Values{1, 0.5}));
  EXPECT_EQ(crosswise.list(), (Indices{1, 0}));

  const ScopedLogLevel quiet(silent_level);
  std::mt19937 random(3);
  for (int trial = 0; trial < 100; ++trial) {
    const Index n = 1 + trial % 6;
    const Dense a = random_dense(n, SMAT_SYMMETRIC, random);
    const SmatPtr A = to_smat(Matrix::dense(-2, a));
    const Outputs out(n);
    d.reset(smat_equilibrate_ts(A.get(), out.match.get()));
    ASSERT_TRUE(is_pairing(out.list()));
    ASSERT_LE(largest_scaled(*A, *d), 1 + 1e-12);
    ASSERT_LE(largest_scaled(*A, *VecPtr(smat_equilibrate(A.get()))), 1 + 1e-12);

    // symequil is driven with indices from 1, so slot 0 stays unused and the order may not exceed
    // 6. Its second argument is n + 1, the extent including that slot.
    double lower[7][7], *rows[7], size[7];
    for (Index i = 1; i <= n; ++i) {
      rows[i] = lower[i];
      for (Index j = 1; j <= i; ++j) lower[i][j] = a[i - 1][j - 1].real();
    }
    symequil(rows, n + 1, size);
    for (Index i = 1; i <= n; ++i) {
      // The sizes are the reciprocals of the factors in d, and lower has been divided in place, so
      // multiplying the sizes back must restore the original entries.
      ASSERT_NEAR(size[i] * d->v[i - 1], 1, 1e-12);
      for (Index j = 1; j <= i; ++j) ASSERT_NEAR(lower[i][j] * size[i] * size[j], a[i - 1][j - 1].real(), 1e-12);
    }
  }
}

TEST(RemoveVars, OnlyTheLeadingRowsFeedTheRemovedBlock) {
  const SmatPtr A = sparse({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  const VecPtr x = to_vec({1, 2, 3, 4});
  Index removed[] = {1, 3};
  const jdxlist list{2, 2, removed};
  // R starts as an alias of A and must point to a new matrix after the call, because the SmatPtr
  // below frees it.
  smat* R = A.get();
  // The printed map renumbers the kept indices 0 and 2 to 0 and 1, and gives the removed ones -1
  // and -2. R takes columns 1 and 3 of the one leading row.
  EXPECT_EQ(output_of([&] { smat_remove_vars(A.get(), x.get(), 1, &list, &R); }), "[0 -1 1 -2 ]\n");
  EXPECT_EQ(to_dense(*SmatPtr(R)), (Dense{{2, 4}}));
  EXPECT_EQ(to_dense(*A), (Dense{{1, 3}, {9, 11}}));
  // The product shows that x was compacted as well: with {1, 3} it gives 1 + 9 = 10 and 9 + 33 =
  // 42. It also goes through linop, whose sizes must have shrunk with A.
  EXPECT_EQ(to_values(*VecPtr(linop_vecmul(nullptr, &A->linop, x.get()))), (Values{10, 42}));
}

}  // namespace
}  // namespace tessolv::test
