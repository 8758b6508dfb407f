// The routines that work on a caller's own supernodal arrays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dense/block_factor.hpp"
#include "factor/factored.hpp"
#include "tessolv/kernels/solve.h"
#include "tessolv/kernels/supernodal.h"

namespace tessolv::test {
namespace {

using testing::ElementsAre;

// The standard lays a std::complex out as its real part followed by its imaginary part, which
// permits this cast.
double* pairs(Values& values) { return reinterpret_cast<double*>(values.data()); }

// The target has columns 2 and 3, and rows 2, 3, 5 and 7. The source has rows 3 and 7.
TEST(UpdatePrimitives, AddressATargetFromTheEndsOfItsColumns) {
  // Column 2 of the target takes places 2 to 5 of lnz and column 3 places 6 to 9, counted from
  // one. The end of column 3 is given as -10, so the routines must use the magnitude of a pointer
  // and not its sign.
  const int target_rows[] = {2, 3, 5, 7}, source_rows[] = {3, 7}, xlnz[] = {1, 2, 6, -10}, height = 4, m = 2, q = 1;
  // The nines show which entries of the map are left alone: those of rows that the target does not
  // have.
  std::vector<int> indmap(7, 9), relind(2);
  ldindx_tessolv_(&height, target_rows, indmap.data());
  EXPECT_THAT(indmap, ElementsAre(9, 3, 2, 9, 1, 9, 0));
  // Rows 3 and 7 lie 2 and 0 places before the end of a column, so relind becomes {2, 0}.
  igtr_tessolv_(&m, source_rows, indmap.data(), relind.data());

  std::vector<double> lnz(9), temp{10, 20};
  const double x[] = {1, 2}, y[] = {3};
  scatt_tessolv_(&m, &q, temp.data(), relind.data(), relind.data(), xlnz + 1, lnz.data(), &height);
  mmpyi_tessolv_(&m, &q, source_rows, source_rows, x, y, xlnz, lnz.data(), indmap.data());
  // In column 3, row 3 is at place 9 - 2 = 7 and row 7 at place 9. The scatter adds 10 and 20 and
  // the product is subtracted: 10 - 1·3 = 7 and 20 - 2·3 = 14. The scatter also clears temp.
  EXPECT_THAT(lnz, ElementsAre(0, 0, 0, 0, 0, 0, 7, 0, 14));
  EXPECT_THAT(temp, ElementsAre(0, 0));

  const Complex i(0, 1);
  Values complex_lnz(9), u{1, i}, v{i};
  ch_mmpyi_tessolv_(&m, &q, source_rows, source_rows, pairs(u), pairs(v), xlnz, pairs(complex_lnz), indmap.data());
  // This variant conjugates the second factor: 0 - 1·conj(i) = i. The entry for row 7 becomes
  // -i·conj(i) = -1.
  EXPECT_EQ(complex_lnz[6], i);
  // Without the conjugate the update subtracts 1·i from i and i·i from -1, which brings both
  // entries back to zero, so the scatter after it leaves u itself.
  c_mmpyi_tessolv_(&m, &q, source_rows, source_rows, pairs(u), pairs(v), xlnz, pairs(complex_lnz), indmap.data());
  c_scatt_tessolv_(&m, &q, pairs(u), relind.data(), relind.data(), xlnz + 1, pairs(complex_lnz), &height);
  EXPECT_EQ(Values(complex_lnz.begin() + 6, complex_lnz.end()), (Values{1, 0, i}));
}

TEST(UpdatePrimitives, ExchangeScatterAndConvert) {
  const int one = 1, two = 2, three = 3, ipiv[] = {-3, 3, 1}, places[] = {-2, 1};
  std::vector<float> panel{1, 0, 2, 0, 3};
  // The sign of a pivot is ignored and the exchanges run in order: 1 2 3 becomes 3 2 1 and then 3
  // 1 2. The last entry is not applied, or the result would be 2 1 3. The zeros between the
  // columns stay.
  luspym_32_tessolv_(&one, &three, panel.data(), &two, ipiv);
  EXPECT_THAT(panel, ElementsAre(3, 0, 1, 0, 2));

  Values from{{1, 2}, {3, 4}}, to(2);
  // Each source value goes to the place named for it, and a negative place asks for the conjugate:
  // the first, 1 + 2i, lands in place 2 as 1 - 2i.
  ch_scat_cmplx_(&two, places, pairs(from), pairs(to));
  EXPECT_EQ(to, (Values{{3, 4}, {1, -2}}));

  const double alpha = 2, beta = 10;
  std::vector<double> sum{1, 1, 1};
  // The sum becomes alpha·panel + beta·sum: 2·3 + 10 = 16, 2·1 + 10 = 12 and 2·2 + 10 = 14. The
  // leading dimensions, 2 for the panel and 1 for the sum, are kept apart.
  add48_(&one, &three, &alpha, panel.data(), &two, &beta, sum.data(), &one);
  conv84_(&one, &three, sum.data(), &one, panel.data(), &two);
  EXPECT_THAT(panel, ElementsAre(16, 0, 12, 0, 14));
}

// An analysis as the arrays of a Fortran caller.
struct CallersArrays {
  // Held by reference, so the matrix must outlive these arrays.
  const Matrix& matrix;
  int nsuper;
  // xlnz begins with the 1 of the first column, and the constructor appends the start of each next
  // one.
  std::vector<int> xsuper, snode, xlindx, lindx, xlnz{1}, nmod, xlmap, lmap, luperm, pivot;
  std::vector<double> lnz;
  PivotCounts counts;

  CallersArrays(const Matrix& matrix, const Analysis& analysis) : matrix(matrix), nsuper(analysis.supernodes.count()) {
    const auto from_one = [](const auto& values) {
      std::vector<int> shifted;
      for (const auto value : values) shifted.push_back(static_cast<int>(value) + 1);
      return shifted;
    };
    const Supernodes& supernodes = analysis.supernodes;
    xsuper = from_one(supernodes.xsuper), snode = from_one(supernodes.snode), xlindx = from_one(supernodes.xlindx);
    lindx = from_one(supernodes.lindx), xlmap = from_one(analysis.lmap.start), luperm = from_one(analysis.lmap.luperm);
    for (Index s = 0; s < nsuper; ++s)
      nmod.push_back(static_cast<int>(analysis.updates.xmod[s + 1] - analysis.updates.xmod[s]));
    for (Index j = 0; j < matrix.n; ++j) {
      for (Index k = xlmap[j] - 1; k < xlmap[j + 1] - 1; ++k) {
        // A marked place is stored as its complement, so that place 0 can be marked too. In a
        // column that starts at 5, place 3 gives 8, and the marked place ~3 = -4 gives -(5 + 3) =
        // -8.
        const Index place = analysis.lmap.place[k];
        lmap.push_back(place < 0 ? -(xlnz[j] + ~place) : xlnz[j] + place);
      }
      // Every column takes the full height of its supernode, including the part above the
      // diagonal.
      xlnz.push_back(xlnz[j] + supernodes.height(supernodes.snode[j]));
    }
    lnz.resize(xlnz.back() - 1);
    pivot.resize(matrix.n);
  }

  // Scales both sides by 2.
  int factorize(int diagonal_pivoting, int tsize) {
    std::vector<int> link(matrix.n), length(nsuper), first(matrix.a.size(), 1);
    const std::vector<double> scale(matrix.n, 2);
    const double eps = 0;
    const int scaled = 1;
    int error = 1;
    blkldlooc1_tessolv_(nullptr, matrix.ja.data(), matrix.a.data(), &nsuper, nullptr, &matrix.n, nullptr, nullptr,
                        xlindx.data(), lindx.data(), xlnz.data(), lnz.data(), pivot.data(), nullptr, nullptr, nullptr,
                        &tsize, nullptr, nmod.data(), link.data(), snode.data(), xsuper.data(), length.data(), &error,
                        &counts.nperturbed, &eps, &diagonal_pivoting, &counts.npospiv, &counts.nnegpiv, xlmap.data(),
                        lmap.data(), scale.data(), luperm.data(), first.data(), first.data(), nullptr, &scaled);
    return error;
  }

  // Solves in place with the factor, its supernodes in one range.
  void solve(int diagonal_pivoting, std::vector<double>& b) const {
    // The supernodes 1 to nsuper form the one range; the second pair, from nsuper + 1 to nsuper,
    // is empty.
    const int ddist[] = {1, nsuper, nsuper + 1, nsuper}, npart = 1, solpart = 0;
    blkldlslvs1ooc1_tessolv_(nullptr, nullptr, nullptr, nullptr, &nsuper, nullptr, xsuper.data(), xlindx.data(),
                             lindx.data(), xlnz.data(), lnz.data(), pivot.data(), b.data(), nullptr, nullptr, nullptr,
                             nullptr, nullptr, &diagonal_pivoting, &npart, ddist, nullptr, &solpart, nullptr);
  }
};

TEST(SignedPointers, GiveTheFactorInLapacksForm) {
  const Graph graph = grid(4, 4, 1, 5);
  std::vector<Triplet> entries = random_matrix(-2, graph).triplets();
  // The binding is a reference, so this shrinks the diagonal in place. Against the larger entries
  // beside it, the pivoting has real choices to make.
  for (auto& [row, column, value] : entries) value *= row == column ? 0.02 : 1;
  const Matrix matrix(-2, graph.n, entries);

  for (const bool bunch_kaufman : {true, false}) {
    Factored f(matrix, {-2, bunch_kaufman});
    // Set before either factorization, and equal to the scale that the caller's arrays use, so
    // that both factor the same matrix.
    f.analysis.row_scale = f.analysis.column_scale = std::vector<double>(matrix.n, 2);
    CallersArrays arrays(matrix, f.analysis);
    // The sign goes on only after the constructor has used the pointers to build lmap. The
    // factorization and the solve must both read it as 1.
    arrays.xlnz[0] = -1;
    // Work space of 10 is too small and is reported as -2. The same arrays must then serve the
    // call with enough of it.
    EXPECT_EQ(arrays.factorize(!bunch_kaufman, 10), -2);
    ASSERT_EQ(arrays.factorize(!bunch_kaufman, 10000), 0);
    ASSERT_EQ(f.factorize(), 0);
    EXPECT_EQ(arrays.counts, f.factor.counts);

    const Supernodes& supernodes = f.analysis.supernodes;
    auto& values = std::get<FactorValues<double>>(f.factor.values);
    // The caller's factor replaces the values just computed, so product_error below judges the
    // caller's numbers with the library's structure.
    std::ranges::copy(arrays.lnz, values.lnz.begin());
    // Positive pivots go from counting from one to counting from zero, 4 to 3. A negative one
    // stays, as -4 is already ~3, the complement of the same row counted from zero.
    std::ranges::transform(arrays.pivot, f.factor.pivot.begin(), [](int p) { return p > 0 ? p - 1 : p; });
    // Only the Bunch-Kaufman factor needs the conversion; the loop condition skips it for the
    // other kind of pivoting.
    for (Index s = 0; s < supernodes.count() && bunch_kaufman; ++s)
      to_triangular_form<false>(values.panel(supernodes, s), f.factor.pivots(supernodes, s));
    EXPECT_LT(f.product_error(), 1e-11);

    // The arrays hold the factor of 4·PᵀAP.
    const Values x = random_values(matrix.n, false);
    Values callers_x(matrix.n);
    // The solve works in the order of the factor, so x is first put into the caller's order for
    // the product, and the product is then brought back.
    for (Index j = 0; j < matrix.n; ++j) callers_x[f.analysis.perm[j]] = x[j];
    const Values product = matrix.times(callers_x);
    std::vector<double> b(matrix.n);
    // The factor of 4 is the scale of 2 on the rows times that on the columns.
    for (Index i = 0; i < matrix.n; ++i) b[i] = 4 * product[f.analysis.perm[i]].real();
    arrays.solve(!bunch_kaufman, b);
    EXPECT_LT(distance(Values(b.begin(), b.end()), x), 1e-11);
  }
}

}  // namespace
}  // namespace tessolv::test
