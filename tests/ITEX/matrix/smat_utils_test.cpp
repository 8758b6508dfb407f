/*
 * Splits, joins, permutes, mirrors and completes sparse matrices and compares the outcome with
 * plain Dense tables. The tests run by for_each_sample get a Sample, which holds the matrix A
 * beside its values in dense. Operations that work in place change A while dense keeps the old
 * state, so the order of the steps in a test body matters. Size and index errors are expected as
 * aborts, and warnings as captured log lines.
 */
#include "ITEX/corelib/matrix/smat_utils.hpp"

#include "ITEX/matrix/samples.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using namespace std::complex_literals;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(SmatSplit, SplitThenAppendGivesTheMatrixBack) {
  for_each_sample([](const Sample& s) {
    // The samples have 6 rows, so the cuts 0 and 6 leave blocks without rows or columns.
    for (const Index cut : {0, 2, 6}) {
      smat *a11, *a12, *a21, *a22;
      smat_fc_split(s.A.get(), cut, &a11, &a12, &a21, &a22);
      // The owners free the four blocks at the end of the loop body, also after the continue. The
      // raw pointers stay in use until then, because a11 grows in place into the whole matrix.
      const SmatPtr owners[] = {SmatPtr(a11), SmatPtr(a12), SmatPtr(a21), SmatPtr(a22)};
      EXPECT_THAT((std::array{a11->sym, a12->sym, a21->sym, a22->sym}), ElementsAre(s.A->sym, 0, 0, s.A->sym));
      smat_append_col(a11, a12);
      smat_append_col(a21, a22);
      smat_append_row(a11, a21);
      EXPECT_EQ(checked(*a11), s.dense);
      if (s.A->sym) continue;

      smat *first, *second;
      smat_horiz_split(s.A.get(), cut, &first, &second);
      // The temporary SmatPtr lives to the end of the full expression, so second is freed after
      // its entries have been appended.
      smat_append_col(first, SmatPtr(second).get());
      EXPECT_EQ(checked(first), s.dense);
      smat_vert_split(s.A.get(), cut, &first, &second);
      smat_append_row(first, SmatPtr(second).get());
      EXPECT_EQ(checked(first), s.dense);
    }
  });
  EXPECT_DEATH(smat_append_col(identity_matrix(2).get(), identity_matrix(3).get()), "A11->m == A12->m");
}

TEST(SmatSplit, EmptyBlocksAreNullAndEmptySizesAreSkipped) {
  const SmatPtr A = sparse({{1, 0, 0, 0}, {0, 0, 0, 0}, {2i, 0, 3, 4}, {0, 0, 0, 0}}, SMAT_COMPLEX_GENERAL);
  const int sizes[] = {1, 0, 3};
  smat* blocks[9];
  // The sizes cut rows and columns alike, and block (i, j) lands in blocks[3 * i + j]. Five blocks
  // are null because of the size 0, and blocks[2], row 0 with columns 1 to 3, because it holds no
  // entry.
  smat_split(A.get(), 3, sizes, blocks);
  EXPECT_EQ(std::ranges::count(blocks, nullptr), 6);
  EXPECT_EQ(checked(blocks[0]), (Dense{{1}}));
  EXPECT_EQ(checked(blocks[6]), (Dense{{0}, {2i}, {0}}));
  EXPECT_EQ(checked(blocks[8]), (Dense{{0, 0, 0}, {0, 3, 4}, {0, 0, 0}}));
}

TEST(SmatSplit, AnInsertedBlockReplacesWhatItCovers) {
  const SmatPtr A = sparse(Dense(3, {1, 1, 1, 1})), B = sparse({{2, 0}, {3, 4}});
  // The 0 of B counts too: it wipes out the 1 of A at (0, 2).
  EXPECT_EQ(checked(smat_insert_at(A.get(), B.get(), 0, 1)), (Dense{{1, 2, 0, 1}, {1, 3, 4, 1}, {1, 1, 1, 1}}));
  // From column 3 of 4 on, just the first column of B fits, and its second is cut off.
  EXPECT_EQ(checked(smat_insert_at(A.get(), B.get(), 1, 3)), (Dense{{1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 1, 3}}));
}

TEST(SmatPermute, ThePermutedMatrixActsOnPermutedVectors) {
  for_each_sample([](const Sample& s) {
    const PermPtr p = to_perm({3, 5, 0, 4, 2, 1});
    const bool complex = s.A->is_complex;
    const VecPtr x = to_vec(integers(6, complex, 2), complex), ax = to_vec(times(s.dense, to_values(*x)), complex);
    // For a permutation P, the matrix P·A·Pᵀ times P·x must equal P·(A·x), so ax has to be
    // computed before x is permuted.
    vec_permute(x.get(), p.get());
    vec_permute(ax.get(), p.get());
    const SmatPtr B(smat_copy_permute(s.A.get(), p.get()));
    EXPECT_EQ(B->sym, s.A->sym);
    EXPECT_EQ(times(checked(*B), to_values(*x)), to_values(*ax));

    const SmatPtr structure = structure_of(*s.A);
    smat_permute(structure.get(), p.get());
    EXPECT_EQ(checked(*structure), to_dense(*structure_of(*B)));
    // Permuting columns alone would break the symmetry, so a matrix in symmetric storage stops
    // here.
    if (s.A->sym) return;
    // This changes s.A in place, and the rows follow in a copy. Both steps together must give B.
    smat_permute_columns(s.A.get(), p.get());
    EXPECT_EQ(checked(smat_copy_permute_rows(s.A.get(), p.get())), to_dense(*B));
  });
}

TEST(SmatStructure, FullStorageMirrorsEveryOffDiagonalEntry) {
  for_each_sample([](const Sample& s) {
    const SmatPtr stored = copy_of(*s.A);
    Index stored_diagonals = 0;
    // A diagonal entry has no mirror image and counts once in the full form: 6 stored entries with
    // 3 on the diagonal become 2 * 6 - 3 = 9.
    for_each_stored(*s.A, [&](Index i, Index j, Index) { stored_diagonals += i == j; });
    // Exactly the room that the header gives, so that the address sanitizer sees a step beyond it.
    const Index room = s.A->sym ? 2 * s.A->nnz - stored_diagonals : s.A->nnz;
    std::vector<Index> map(room), map_in_place(map);
    const SmatPtr full(smat_copy_full_structure(s.A.get(), 1, map.data()));
    EXPECT_EQ(full->nnz, room);
    EXPECT_EQ(checked(*full), s.dense);
    // A complex value takes two neighbouring doubles, so entry k starts at a[2 * k]. The loop
    // below compares the real parts.
    const Index width = 1 + full->is_complex;
    // map[k] is the index of the stored entry that gave full entry k its value.
    for (Index k = 0; k < full->nnz; ++k) EXPECT_EQ(full->a[k * width], stored->a[map[k] * width]);
    EXPECT_EQ(SmatPtr(smat_copy_full_structure(s.A.get(), 0, nullptr))->a, nullptr);

    smat_to_full_structure(s.A.get(), 1, map_in_place.data());
    EXPECT_TRUE(!s.A->sym && !full->sym);
    EXPECT_EQ(checked(*s.A), s.dense);
    // The flag is read from the copy, because s.A has lost its own in the conversion.
    if (!stored->sym) return;
    EXPECT_EQ(map_in_place, map);
    smat_to_symmetric_structure(s.A.get());
    EXPECT_EQ(checked(*s.A), s.dense);
  });
  const auto warnings = [](bool gaps) { return log_of([&] { full_copy(*Sample(SMAT_SYMMETRIC, gaps).A); }); };
  EXPECT_EQ(warnings(false), "");
  EXPECT_EQ(warnings(true), lines({"WARNING: Matrix has incomplete diagonal!"}));
}

TEST(SmatStructure, ASymmetrizedMatrixStillHasAValueForEveryEntry) {
  for_each_sample([](const Sample& s) {
    smat_symmetrize_structure(s.A.get());
    EXPECT_FALSE(s.A->sym);
    // s.dense still describes the matrix before the call, so the expected pattern is the union of
    // its pattern with that of its transpose.
    EXPECT_EQ(checked(smat_copy_structure(copy_of(*s.A).get())),
              tabulate(6, 6, [&](Index i, Index j) { return s.dense[i][j] != 0.0 || s.dense[j][i] != 0.0; }));
  });
}

TEST(SmatStructure, TheStrictUpperTriangleByColumnsNeedsTheDiagonal) {
  Index pos[3];
  // The upper triangle is stored by rows as (0,0), (0,1), (0,2), (1,1), (1,2), (2,2). Row j of AT
  // lists the rows i < j that have an entry (i, j), and pos gives its place in the stored order:
  // (0,1) is 1, (0,2) is 2 and (1,2) is 4.
  const SmatPtr AT(smat_sym_trans_pta(sparse(Dense(3, {1, 1, 1}), SMAT_SYMMETRIC).get(), pos));
  EXPECT_THAT(std::vector(AT->ia, AT->ia + 4), ElementsAre(0, 0, 1, 3));
  EXPECT_THAT(std::vector(AT->ja, AT->ja + 3), ElementsAre(0, 0, 1));
  EXPECT_THAT(pos, ElementsAre(1, 2, 4));
  EXPECT_DEATH(smat_sym_trans_pta(sparse({{0, 1}, {1, 0}}, SMAT_SYMMETRIC).get(), pos), "AT->nnz == AT->ia");
}

TEST(SmatStructure, ZeroDiagonalsAreInsertedOnce) {
  for (const int type : {SMAT_GENERAL, SMAT_COMPLEX_SYMMETRIC}) {
    const Sample s(type, true);
    const auto insert = [&] { (s.A->is_complex ? smat_insert_zero_diags_cpx : smat_insert_zero_diags)(s.A.get()); };
    EXPECT_EQ(log_of(insert), lines({s.A->is_complex ? "WARNING: Filled in 2 missing COMPLEX diagonal entries."
                                                     : "Filled in 2 missing diagonal entries."}));
    EXPECT_EQ(checked(*s.A), s.dense);
    // The first call has stored the zeros, so the second finds nothing missing.
    EXPECT_EQ(log_of(insert), "");
  }
}

TEST(SmatCoordinates, OneTriangleMakesASymmetricMatrix) {
  const int low[] = {3, 2, 1, 3}, high[] = {1, 1, 1, 3}, mixed[] = {1, 3, 1, 3};
  const double re[] = {1, 2, 3, 4}, im[] = {5, 0, 0, 0};
  const Dense symmetric{{3, 2, 1. + 5i}, {2, 0, 0}, {1. + 5i, 0, 4}};
  // The last argument is the index base, so (3, 1) is the lower left corner. No two entries lie on
  // opposite sides of the diagonal, which makes the result symmetric, whichever triangle is given.
  EXPECT_EQ(checked(smat_new_from_coord(3, 4, low, high, re, im, 1)), symmetric);
  EXPECT_EQ(checked(smat_new_from_coord(3, 4, high, low, re, im, 1)), symmetric);
  // Here (3, 1) and (2, 3) lie on opposite sides, so nothing is mirrored.
  EXPECT_EQ(checked(smat_new_from_coord(3, 4, low, mixed, re, nullptr, 1)), (Dense{{3, 0, 0}, {0, 0, 2}, {1, 0, 4}}));
  // Counted from 0, the index 3 is outside a matrix of size 3.
  EXPECT_DEATH(smat_new_from_coord(3, 4, low, high, re, im, 0), "in_range");
}

TEST(SmatCoordinates, RepeatedEntriesAreAddedWithAWarning) {
  const int rows[] = {0, 0, 0, 2, 2, 2, 2}, columns[] = {2, 0, 2, 2, 2, 2, 0};
  const double re[] = {1, 9, 2, 3, 4, 5, 6};
  const SmatPtr A(smat_new_from_coord(3, 7, rows, columns, re, nullptr, 0));
  // The place (0,2) occurs twice and (2,2) three times, which makes 1 + 2 = 3 surplus entries. The
  // listing names just the first clash.
  EXPECT_EQ(log_of([&] { smat_eliminate_double_entries(A.get()); }),
            lines({"WARNING: Double entry: a(0,2) = 1.000000e+00, 2.000000e+00",
                   "WARNING: Matrix had 3 inconsistent multiple entries.  Values were ADDED!"}));
  EXPECT_EQ(checked(*A), (Dense{{9, 0, 3}, {0, 0, 0}, {6, 0, 12}}));
  EXPECT_EQ(smat_simplify(A.get()), 3);
  // Stored diagonal entries become 100 and the others -1, while row 1, which stores nothing, stays
  // empty.
  EXPECT_EQ(checked(*A), (Dense{{100, 0, -1}, {0, 0, 0}, {-1, 0, 100}}));
}

TEST(SmatEstimates, TheConstraintBlockNeedsItsStoredDiagonal) {
  const SmatPtr A = sparse({{2, 1, 1}, {1, 0, 0}, {1, 0, 0}}, SMAT_SYMMETRIC);
  // The zeros at (1, 1) and (2, 2) are not stored yet, and the guess is 0. Once they are stored,
  // the last two rows count as constraints.
  EXPECT_EQ(log_of([&] { EXPECT_EQ(smat_guess_constraint_size(A.get()), 0); }), lines({"Constraint size:  0"}));
  const ScopedLogLevel quiet(silent_level);
  smat_insert_zero_diags(A.get());
  EXPECT_EQ(smat_guess_constraint_size(A.get()), 2);
}

TEST(SmatEstimates, TheProfileCountsBucketsFromTheTop) {
  const auto profile = [](const Dense& a) {
    return log_of([&] { smat_profile_matrix(sparse(a).get()); }, debug_level);
  };
  const std::string equal = profile({{4, -1}, {-1, 2}});
  EXPECT_THAT(equal, testing::StartsWith(lines({"max_diag: 4.000000e+00,  min_diag: 2.000000e+00",
                                                "max_mat:  1.000000e+00,  min_mat:  1.000000e+00"})));
  EXPECT_THAT(equal, HasSubstr("Need 101 buckets"));
  EXPECT_THAT(profile({{0, 3}, {1, 0}}), HasSubstr("Need 2 buckets"));
}

}  // namespace
}  // namespace tessolv::test
