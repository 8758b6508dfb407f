// The block factorizations and solves, through their exported faces.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "dense/pivots.hpp"
#include "support/matrices.hpp"
#include "tessolv/kernels/dense.h"

namespace {
// Holds the last report made to xerbla_, whose fixed C interface leaves no other way to hand it to
// a test.
std::string refusal;
}

// Takes the place of LAPACK's.
extern "C" void xerbla_(const char* routine, const int* position, std::size_t length) {
  // A Fortran name carries no terminating null, so its length has to come from the hidden last
  // argument.
  refusal = std::string(routine, length) + " " + std::to_string(*position);
}

namespace tessolv::test {
namespace {

using testing::ElementsAre;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A column-major block, and what the routines say about it.
template <class T>
struct Block {
  // The order of the members matters: ipiv takes its size from m and n, and jpiv is copied from
  // ipiv. `info` starts at 1, so a 0 found later was written by a routine.
  int m, n;
  std::vector<T> values;
  double eps = 0;
  std::vector<int> ipiv = std::vector<int>(std::min(m, n)), jpiv = ipiv;
  int npert = 0, npos = 0, nneg = 0, info = 1;

  static Block random(int m, int n) {
    Block block{m, n};
    for (const Complex z : random_values(m * n, is_complex<T>)) {
      if constexpr (is_complex<T>) {
        block.values.push_back(z);
      } else {
        block.values.push_back(static_cast<T>(z.real()));
      }
    }
    return block;
  }

  T& operator()(int i, int j) { return values[i + j * m]; }
  // The exported routines take complex blocks as pointers to reals; std::complex guarantees that
  // its two parts lie next to each other.
  RealOf<T>* data() { return reinterpret_cast<RealOf<T>*>(values.data()); }

  // The complex routines do not count signs, so npos and nneg stay 0 for them. `hermitian` has no
  // effect on real blocks.
  Block& sytf2(bool hermitian = false) {
    if constexpr (is_complex<T>) {
      (hermitian ? zhetf2_tessolv_ : zsytf2_tessolv_)("L", &n, data(), &m, ipiv.data(), &npert, &eps, &info);
    } else if constexpr (std::is_same_v<T, float>) {
      ssytf2_tessolv_("L", &n, data(), &m, ipiv.data(), &npert, &npos, &nneg, &eps, &info);
    } else {
      dsytf2_tessolv_("L", &n, data(), &m, ipiv.data(), &npert, &npos, &nneg, &eps, &info);
    }
    return *this;
  }
  template <class Routine>
  Block& getf2(Routine routine) {
    if constexpr (is_complex<T>) {
      routine(&m, &n, data(), &m, ipiv.data(), &npert, &eps, &info);
    } else {
      routine(&m, &n, data(), &m, ipiv.data(), &npert, &npos, &nneg, &eps, &info);
    }
    // These routines take their pivots from the diagonal and swap the row and the column alike, so
    // one list serves lu_error for both.
    jpiv = ipiv;
    return *this;
  }
  Block& getc2() {
    (is_complex<T> ? zgetc2_tessolv_ : dgetc2_tessolv_)(&n, data(), &m, ipiv.data(), jpiv.data(), &npert, &eps, &info);
    return *this;
  }

  // The largest entry of P·A·Q − L·U.
  double lu_error(Block a) {
    const DenseView<T> view(a.values.data(), m, n);
    // The pivots count from 1 and describe swaps made one after another, so they must be replayed
    // in the same order before L·U is subtracted.
    for (int k = 0; k < std::ssize(ipiv); ++k) {
      swap_rows(view, k, ipiv[k] - 1);
      if (jpiv[k] - 1 != k) swap_columns(view, k, jpiv[k] - 1);
    }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i)
        for (int k = 0; k <= std::min(i, j); ++k) a(i, j) -= (i == k ? T{1} : (*this)(i, k)) * (*this)(k, j);
    return distance(Values(a.values.begin(), a.values.end()), Values(a.values.size()));
  }
};

// `pieces` is forward with D, forward, diagonal, backward.
template <class T, class Piece>
void expect_pieces_solve(bool hermitian, std::array<Piece*, 4> pieces, double tolerance) {
  const int n = 23, nrhs = 2;
  auto a = Block<T>::random(n, n), x = Block<T>::random(n, nrhs), b = Block<T>{n, nrhs, std::vector<T>(n * nrhs)};
  for (int j = 0; j < n; ++j) {
    if (hermitian) a(j, j) = std::real(a(j, j));
    for (int i = 0; i < j; ++i) a(i, j) = hermitian ? conj_if(a(j, i)) : a(j, i);
  }
  for (int c = 0; c < nrhs; ++c)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) b(i, c) += a(i, j) * x(j, c);
  // Done only after b has been formed from the full matrix. A routine that read above the diagonal
  // would now carry NaN into its results.
  for (int j = 0; j < n; ++j) std::fill_n(&a(0, j), j, static_cast<RealOf<T>>(nan));
  ASSERT_EQ(a.sytf2(hermitian).info, 0);
  // A negative entry marks a 2x2 pivot; without one, the solves below would exercise 1x1 pivots
  // alone.
  EXPECT_LT(std::ranges::min(a.ipiv), 0) << "no 2x2 pivot was tried";

  // Forward with D and then backward must give the same solution as the three separate steps.
  for (const std::vector<int>& sequence : {std::vector{0, 3}, {1, 2, 3}}) {
    Block<T> y = b;
    for (const int piece : sequence) pieces[piece]("L", &n, &nrhs, a.data(), &n, a.ipiv.data(), y.data(), &n, &y.info);
    EXPECT_EQ(y.info, 0);
    EXPECT_LT(distance({y.values.begin(), y.values.end()}, {x.values.begin(), x.values.end()}), tolerance);
  }
}

TEST(BunchKaufman, ThePiecesTogetherSolve) {
  expect_pieces_solve<double, tessolv_block_solve>(
      false, {dsytrs_bklfw_tessolv_, dsytrs_bklfw_noscal_tessolv_, dsytrs_bkl_scal_tessolv_, dsytrs_bklbw_tessolv_},
      1e-11);
  expect_pieces_solve<float, tessolv_block_solve_32>(
      false, {ssytrs_bklfw_tessolv_, ssytrs_bklfw_noscal_tessolv_, ssytrs_bkl_scal_tessolv_, ssytrs_bklbw_tessolv_},
      1e-3);
  expect_pieces_solve<Complex, tessolv_block_solve>(
      false, {zsytrs_bklfw_tessolv_, zsytrs_bklfw_noscal_tessolv_, zsytrs_bkl_scal_tessolv_, zsytrs_bklbw_tessolv_},
      1e-11);
  expect_pieces_solve<Complex, tessolv_block_solve>(
      true, {zhetrs_bklfw_tessolv_, zhetrs_bklfw_noscal_tessolv_, zhetrs_bkl_scal_tessolv_, zhetrs_bklbw_tessolv_},
      1e-11);
}

TEST(BunchKaufman, ChoosesAndCountsItsPivots) {
  // In the second case 4 is moved to the front and leaves 0 - 1/4, hence one positive and one
  // negative pivot. In the fourth, 0.5 is below about 0.64 of its column's 1, but the 4 in row 2
  // lowers the bound to 0.64·1/4 = 0.16. The later cases show that -0.0 counts as negative, that a
  // column no larger than eps is perturbed without a search, that a negative eps perturbs nothing
  // and that NaN counts as positive.
  const struct {
    Block<double> block;
    std::vector<int> ipiv;
    std::array<int, 3> counts;  // perturbed, positive, negative
  } cases[] = {
      {{2, 2, {0, 1, 1, 0}}, {-2, -2}, {0, 1, 1}},
      {{2, 2, {0, 1, 1, 4}}, {2, 2}, {0, 1, 1}},
      {{3, 3, {0, 1, 1, 1, 0, 0, 1, 0, 0}}, {-2, -2, 3}, {1, 2, 1}},    // the first of two equal entries
      {{3, 3, {0.5, 1, 0, 1, 0, 4, 0, 4, 0}}, {1, -3, -3}, {0, 2, 1}},  // a large row admits a small pivot
      {{2, 2, {-0.0, 0, 0, 0}}, {1, 2}, {2, 1, 1}},
      {{2, 2, {-1e-5, 1e-4, 1e-4, 1}, 1e-4}, {1, 2}, {1, 1, 1}},
      {{1, 1, {0}, -1}, {1}, {0, 1, 0}},
      {{2, 2, {nan, 1, 1, nan}}, {1, 2}, {0, 2, 0}},
  };
  // The block is copied out of the table because sytf2 factors it in place.
  for (auto [block, ipiv, counts] : cases) {
    EXPECT_EQ(block.sytf2().ipiv, ipiv);
    EXPECT_EQ((std::array{block.npert, block.npos, block.nneg}), counts) << testing::PrintToString(ipiv);
  }
}

// With eps = 5e-8 a pivot of 1e-9 stays as it is and a zero becomes 1e-8 with its sign kept; with
// eps = 1e-4, 1e-5 is raised to eps.
TEST(BunchKaufman, SinglePrecisionHasAFloorAndRefusesAZeroPivot) {
  EXPECT_THAT((Block<float>{1, 1, {1e-9F}, 5e-8}.sytf2().values), ElementsAre(1e-9F));
  EXPECT_THAT((Block<float>{1, 1, {-0.0F}, 5e-8}.sytf2().values), ElementsAre(-1e-8F));
  EXPECT_THAT((Block<float>{1, 1, {1e-5F}, 1e-4}.sytf2().values), ElementsAre(1e-4F));
  // colmax² / rowmax underflows.
  EXPECT_EQ((Block<float>{3, 3, {0, 1e-23F, 0, 0, 1, 1, 0, 0, 3}}.sytf2().ipiv[0]), 2);
}

// 1/a(0, 0) overflows, but the multiplier is an ordinary number.
TEST(BunchKaufman, DividesByAPivotWhoseReciprocalOverflows) {
  // 1/d would be 1e310, beyond the range of double, while c/d is about 1e-5.
  const double d = 1e-310, c = 1e-315;
  EXPECT_EQ((Block<double>{2, 2, {d, c, c, 1}}.sytf2().values[1]), c / d);
  EXPECT_EQ((Block<float>{2, 2, {1e-40F, 1e-42F, 1e-42F, 1}}.sytf2().values[1]), 1e-42F / 1e-40F);
  for (const bool hermitian : {false, true})
    EXPECT_EQ((Block<Complex>{2, 2, {d, Complex(0, c), 0, 1}}.sytf2(hermitian).values[1]), Complex(0, c / d));
}

TEST(BunchKaufman, ComplexBlocksPerturbInTheirOwnWays) {
  const double eps = 1.0 / 1024;
  // The symmetric routine raises the pivot to -eps and leaves the column below it undivided.
  EXPECT_THAT((Block<Complex>{2, 2, {-eps / 2, eps / 4, 0, 1}, eps}.sytf2().values),
              ElementsAre(-eps, eps / 4, 0., 1.));
  // The Hermitian one goes on to eliminate: (eps/4)/(-eps) = -0.25, and the last entry becomes 1 +
  // (eps/4)²/eps = 1 + eps/16.
  EXPECT_THAT((Block<Complex>{2, 2, {-eps / 2, eps / 4, 0, 1}, eps}.sytf2(true).values),
              ElementsAre(-eps, -0.25, 0., 1 + eps / 16));

  // The entry below the diagonal is raised, and a(1, 1) stays unless the 2×2 pivot would then be singular.
  for (const auto& [a22, a11] : {std::pair(2 * eps, eps / 4), std::pair(4 * eps, 0.0)}) {
    // With the raised entry eps, the determinant is a11·a22 - eps². For a22 = 2·eps it is -eps²/2
    // and a11 may stay; for 4·eps it would be exactly 0, so a11 is set to 0.
    Block<Complex> block{3, 3, {eps / 4, eps / 2, 0, 0, a22, 1, 0, 0, 1}, eps};
    EXPECT_THAT(block.sytf2(true).ipiv, ElementsAre(-2, -2, 3));
    EXPECT_EQ(block(0, 0), a11);
    EXPECT_EQ(block(1, 0), eps);
    EXPECT_TRUE(is_finite(block(2, 2)));
    EXPECT_EQ(block.npert, 1);
  }
}

TEST(BlockLu, FactorsMultiplyBack) {
  // Adds 20, 27, 23 and so on up to 30 to the diagonal. Pivots come from the diagonal alone, so it
  // has to be large, and its uneven values give the routines a reason to swap.
  const auto dominant = []<class T>(Block<T> a) {
    for (int k = 0; k < std::min(a.m, a.n); ++k) a(k, k) += static_cast<RealOf<T>>(20 + k * 7 % 11);
    return a;
  };
  for (const auto& [m, n] : {std::pair(9, 9), {12, 5}, {5, 12}, {81, 81}, {190, 170}, {170, 190}}) {
    const auto d = dominant(Block<double>::random(m, n));
    const auto s = dominant(Block<float>::random(m, n));
    const auto z = dominant(Block<Complex>::random(m, n));
    EXPECT_LT(Block(d).getf2(dgetf2_tessolv_).lu_error(d), 1e-12);
    EXPECT_LT(Block(z).getf2(zgetf2_tessolv_).lu_error(z), 1e-12);
    EXPECT_LT(Block(s).getf2(sgetf2_tessolv_).lu_error(s), 1e-3);
    EXPECT_LT(Block(s).getf2(sgetrf_p_tessolv_).lu_error(s), 1e-3);
    EXPECT_EQ(Block(s).getf2(sgetrf_p_tessolv_).npos, std::min(m, n));
  }
  // Complete pivoting may take any entry of the remaining block, so these need no enlarged
  // diagonal.
  const auto d = Block<double>::random(9, 9);
  const auto z = Block<Complex>::random(9, 9);
  EXPECT_LT(Block(d).getc2().lu_error(d), 1e-14);
  EXPECT_LT(Block(z).getc2().lu_error(z), 1e-14);
}

TEST(BlockLu, TiesGoToTheLastAndNaNIsNeverChosen) {
  EXPECT_THAT((Block<double>{2, 2, {2, 0, 0, -2}}.getf2(dgetf2_tessolv_).ipiv), ElementsAre(2, 2));
  EXPECT_THAT((Block<double>{2, 2, {nan, nan, nan, nan}}.getf2(dgetf2_tessolv_).ipiv), ElementsAre(1, 2));
  EXPECT_THAT((Block<Complex>{2, 2, {nan, nan, nan, nan}}.getc2().jpiv), ElementsAre(1, 2));

  for (const double scale : {1.0, 0x1p600, 0x1p-600}) {  // the squares of the last two are out of range
    // |3 + 4i| = 5 ties with the 5 in the other corner, and a search row by row meets the one in
    // row 2 last. If the squares overflowed or vanished, the smaller entry at the end would seem
    // equal and win.
    Block<Complex> block{2, 2, {0, Complex(3, 4) * scale, 5 * scale, scale}};
    EXPECT_EQ(block.getc2().ipiv[0], 2);
    EXPECT_EQ(block.jpiv[0], 1);
  }

  Block<double> zeros{2, 2, {0, 0, 0, -0.0}};
  // The -0.0 is the last of four equal entries, so it moves to the front and becomes -1e-13,
  // keeping its sign.
  EXPECT_THAT(zeros.getc2().values, ElementsAre(-1e-13, 0, 0, 1e-13));
  EXPECT_THAT(zeros.jpiv, ElementsAre(2, 2));
  EXPECT_EQ(zeros.npert, 2);
  // A pivot equal to eps already counts as perturbed.
  EXPECT_EQ((Block<double>{1, 1, {0.25}, 0.25}.getc2().npert), 1);
}

TEST(BlockLu, CompletePivotingCountsARepeatedRow) {
  // 49 · (1/49) is not 1.
  EXPECT_EQ((Block<double>{2, 2, {49, 49, 3, 3}}.getc2().npert), 1);
  // The rows are equal, so a multiplier of exactly 1 leaves 3 - 3 = 0, the one perturbed pivot. A
  // multiplier just off 1 would leave a small remainder instead.
  EXPECT_EQ((Block<Complex>{2, 2, {49, 49, 3, 3}}.getc2().npert), 1);
}

TEST(DenseEntries, RefuseBadArguments) {
  // The null arrays are harmless only because the sizes are refused before any array is read. A
  // leading dimension of 0 is refused even for an empty block.
  const int one = 1, zero = 0, negative = -1;
  const double eps = 0;
  int info = 0;
  const auto outcome = [&] { return refusal + ", " + std::to_string(info); };
  dgetf2_tessolv_(&negative, &negative, nullptr, &one, nullptr, nullptr, nullptr, nullptr, &eps, &info);
  EXPECT_EQ(outcome(), "DGETF2 1, -1");
  sgetrf_p_tessolv_(&one, &one, nullptr, &zero, nullptr, nullptr, nullptr, nullptr, &eps, &info);
  EXPECT_EQ(outcome(), "SGETRF_P 4, -4");
  zhetf2_tessolv_("L", &zero, nullptr, &zero, nullptr, nullptr, &eps, &info);
  EXPECT_EQ(outcome(), "ZHETF2 4, -4");
  ssytrs_bklbw_tessolv_("L", &zero, &one, nullptr, &one, nullptr, nullptr, &zero, &info);
  EXPECT_EQ(outcome(), "SSYTRS 8, -8");
}

}  // namespace
}  // namespace tessolv::test
