/*
 * Sorts the entries of a sparse row, by falling magnitude or by column index, and checks whether
 * the values travel with their indices. For magnitudes, expect_ranked derives the expected order
 * from a stable sort and runs the routines on fresh copies of the row. The sort by column is tried
 * on small matrices with one row out of order.
 */
#include "ITEX/matrix/samples.hpp"
#include "tessolv/kernels/sparse_matrix.h"

namespace tessolv::test {
namespace {

using namespace itex;
using namespace std::complex_literals;
using testing::ElementsAre;

// Checks the sort, and the selection of every `step`-th count, against a stable sort.
void expect_ranked(const Values& row, bool complex, Index step) {
  const auto n = Index(row.size());
  std::vector<Index> expected = identity_permutation(n);
  // NaN ranks as infinitely large and so comes first. Ties keep their index order in the stable
  // sort, and the routines must reproduce that.
  const auto magnitude = [&](Index k) { return std::isnan(row[k].real()) ? HUGE_VALL : std::abs(row[k]); };
  std::ranges::stable_sort(expected, std::greater(), magnitude);

  const auto run = [&](auto routine, Index count) {
    std::vector<Index> indices = identity_permutation(n);
    const VecPtr v = to_vec(row, complex);
    routine(indices.data(), v->v, n, count, complex);
    const Values moved = to_values(*v);
    // NaN differs from itself, so entries of infinite magnitude are exempt from the comparison.
    for (Index k = 0; k < n; ++k) EXPECT_TRUE(moved[k] == row[indices[k]] || magnitude(indices[k]) == HUGE_VALL);
    return indices;
  };
  EXPECT_EQ(run(sort_factor_row_by_abs_value, 0), expected);
  for (Index count = 0; count <= n; count += step) {
    std::vector<Index> indices = run(split_factor_row_by_abs_value, count);
    // Up to 15 entries, the split must deliver the full order. In a longer row the first count
    // places must hold the right entries, in any order.
    EXPECT_TRUE(n <= 15 ? indices == expected
                        : std::is_permutation(indices.begin(), indices.begin() + count, expected.begin()))
        << count << " of " << n;
  }
}

TEST(SortByMagnitude, IsExactWithTiesAndWithNaN) {
  for (const Index n : {0, 1, 15, 16, 41, 700}) {
    for (const bool complex : {false, true}) {
      // Short rows are tried at every count, long ones at about 20 counts: n = 700 gives a step of
      // 36.
      const Index step = 1 + n / 20;
      expect_ranked(Values(n, -1), complex, step);
      Values row = integers(n, complex, 1);
      expect_ranked(row, complex, step);
      for (Index k = 5; k < n; k += 9) row[k] = NAN;
      expect_ranked(row, complex, step);
    }
  }
}

TEST(SortRow, ValuesMoveOnlyOnRequest) {
  for (const bool move : {false, true}) {
    const SmatPtr A = sparse({{9, 0, 0}, {1i, 2i, 3i}}, SMAT_COMPLEX_GENERAL);
    // Row 1 now has the columns 2, 1, 0 with the values 1i, 2i, 3i. Sorting the columns alone
    // leaves the values in their places, whereas with move 3i goes along to column 0.
    std::swap(A->ja[1], A->ja[3]);
    sort_row_qs(A.get(), 1, move);
    EXPECT_EQ(checked(*A)[1], (move ? Values{3i, 2i, 1i} : Values{1i, 2i, 3i}));

    int ia[] = {0, 1, 3}, ja[] = {1, 1, 0};
    double a[] = {1, 2, 3};
    AUXLTSLV_smat record{2, 2, 3, 0, ia, ja, a};
    ITEXTSLV_sort_row_qs(&record, 1, move);
    EXPECT_THAT(ja, ElementsAre(1, 0, 1));
    EXPECT_EQ(a[1], move ? 3 : 2);
  }
}

}  // namespace
}  // namespace tessolv::test
