/*
 * Predicts which entries the triangular factor or the inverse of a sparse matrix can have, and
 * compares the patterns with known ones. Random graphs are judged against a dense elimination,
 * small cases against patterns and counts worked out by hand. Results are turned into lists of
 * columns per row, so that a wrong order within a row shows up as well.
 */
#include <gtest/gtest.h>

#include <random>

#include "ITEX/corelib/matrix/perm.hpp"
#include "ITEX/corelib/matrix/smat_utils.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using Rows = std::vector<std::vector<Index>>;

Rows rows_of(const smat& A) {
  Rows rows(A.m);
  for_each_stored(A, [&](Index i, Index j, Index) { rows[i].push_back(j); });
  return rows;
}

// Takes ownership of A, which is freed once its rows are copied.
Rows take(smat* A) { return rows_of(*SmatPtr(A)); }

// The upper factor by dense elimination.
Rows fill_of(const smat& A) {
  // The elimination works on the pattern and writes nothing but ones, so no cancellation can hide
  // an entry.
  Dense a = to_dense(*structure_of(A));
  Rows rows(A.m);
  for (Index k = 0; k < A.m; ++k) {
    for (Index i = k; i < A.m; ++i) {
      if (a[k][i] != 0.0) rows[k].push_back(i);
    }
    // Eliminating row k couples its columns with one another: a row 0 of {0, 1, 2} makes (1, 2)
    // nonzero, which row 1 then picks up.
    for (const Index i : rows[k]) {
      for (const Index j : rows[k]) a[i][j] = 1;
    }
  }
  return rows;
}

TEST(Symbolic, EveryFormEqualsDenseElimination) {
  const ScopedLogLevel quiet(silent_level);
  for (unsigned seed = 0; seed < 20; ++seed) {
    const SmatPtr A = to_smat(stencil(seed % 2 ? 2 : 11, random_graph(40, 2.5, seed), 9));
    const PermPtr p = new_perm(identity_permutation(A->m));
    std::ranges::shuffle(elements(*p), std::mt19937(seed));
    const SmatPtr B = permuted(*A, elements(*p));
    const Rows expected = fill_of(*B);
    EXPECT_EQ(take(smat_symbolic_fact(A.get(), p.get())), expected);
    EXPECT_EQ(take(smat_symbolic_fact_rc(A.get(), p.get())), expected);
    keep_upper_triangle(*B);
    // This form takes no permutation, so it gets the matrix already permuted.
    EXPECT_EQ(take(gen_symbolic_fact(B.get())), expected);

    Rows compressed = take(smat_symbolic_fact_dbc(A.get(), p.get()));
    for (Index i = 0; i < A->m; ++i) {
      // Row i begins with the last column of its dense diagonal block and leaves out the columns
      // from i up to it: {5, 8} in row 3 stands for {3, 4, 5, 8}. The block must be as long as
      // possible, so column block_end + 1 may not occur.
      const Index block_end = compressed[i][0];
      EXPECT_EQ(std::ranges::count(compressed[i], block_end + 1), 0);
      for (Index j = i; j < block_end; ++j) compressed[i].push_back(j);
      std::ranges::sort(compressed[i]);
    }
    EXPECT_EQ(compressed, expected);
  }
}

TEST(Symbolic, LaplaciansFillTheirBands) {
  // On the 3 by 3 grid the band reaches 3 columns past the diagonal and has 6 * 4 + 3 + 2 + 1 = 30
  // places. One of them, (0, 2), is never filled.
  EXPECT_EQ(SmatPtr(gen_symbolic_fact(to_smat(stencil(2, grid(3, 3), 4)).get()))->nnz, 29);
  EXPECT_EQ(SmatPtr(gen_symbolic_fact(to_smat(stencil(2, grid(10, 10), 4)).get()))->nnz, 1009);
  const SmatPtr tridiagonal = to_smat(stencil(11, grid(6), 2));
  EXPECT_EQ(take(gen_symbolic_fact(tridiagonal.get())), rows_of(*tridiagonal));
}

TEST(Symbolic, OnlyTheRangeFormLeavesOutADiagonalThatNothingReaches) {
  const SmatPtr A = sparse({{0, 1, 1}, {1, 0, 0}, {1, 0, 0}}, SMAT_SYMMETRIC);
  const PermPtr p = new_perm(identity_permutation(3));
  // The entry (0, 0) is not stored: the first form adds it, the range form does not. The diagonals
  // of rows 1 and 2 appear in both, since eliminating row 0 fills them.
  EXPECT_EQ(take(smat_symbolic_fact(A.get(), p.get())), (Rows{{0, 1, 2}, {1, 2}, {2}}));
  EXPECT_EQ(take(smat_symbolic_fact_rc(A.get(), p.get())), (Rows{{1, 2}, {1, 2}, {2}}));
}

TEST(Symbolic, InversesOfABidiagonalFactor) {
  const SmatPtr L = sparse({{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}});
  EXPECT_EQ(take(gen_symbolic_inv(L.get())), (Rows{{0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 3}}));
  // The approximate form stops two rows back, so row 3 loses column 0.
  EXPECT_EQ(take(gen_symbolic_inv_approx(L.get())), (Rows{{0}, {0, 1}, {0, 1, 2}, {1, 2, 3}}));
}

}  // namespace
}  // namespace tessolv::test
