// The routines that are exported for callers only.
#include <gtest/gtest.h>

#include <bit>
#include <numeric>
#include <vector>

#include "base/scalar.hpp"
#include "tessolv/kernels/solve.h"
#include "tessolv/kernels/vectors.h"

namespace tessolv {
namespace {

using Doubles = std::vector<double>;

// An argument by reference.
const int* in(const int& value) { return &value; }

// y counts up from 1, so its first n elements add up to n(n + 1)/2, 6 for n = 3, and an element
// missed or taken twice shows. Whole numbers of this size add exactly in any order, hence the
// exact comparisons.
TEST(Vectors, SumsCountEveryElementOnce) {
  for (const int n : {0, 3, 100001}) {
    Doubles x(2 * n, 1), y(2 * n);
    std::iota(y.begin(), y.end(), 1);
    // 0.5 comes first to keep the product in doubles: 100001 · 100002 overflows a 32-bit int.
    EXPECT_EQ(pdscap1_(&n, x.data(), y.data()), 0.5 * n * (n + 1));
    double sum = -1;
    sum8_16_(&n, y.data(), x.data(), &sum);
    EXPECT_EQ(sum, 0.5 * n * (n + 1));
    pvsxyry_(&n, y.data(), x.data());
    EXPECT_EQ(cnorm2_(&n, x.data()), 2 * n);
  }
}

// (3 + 4i)² is -7 + 24i, where a conjugate would give 25. c_sum16_32_ adds z to x, so 1 + i
// becomes 4 + 5i, and its sum is |3 + 4i| = 5.
TEST(Vectors, ComplexSumsTakeModuliAndNoConjugates) {
  const Doubles z{3, 4};
  EXPECT_EQ(std::bit_cast<Complex>(zscap1_(in(1), z.data(), z.data())), Complex(-7, 24));
  Doubles x{1, 1};
  double sum = 0;
  c_sum16_32_(in(1), z.data(), x.data(), &sum);
  EXPECT_EQ(x, (Doubles{4, 5}));
  EXPECT_EQ(sum, 5);
}

TEST(Transfer, GatherAndScatterFollowTheMatching) {
  const int perm[] = {2, 3, 1}, match[] = {2, 3, 1};
  const double scale[] = {2, 3, 5, 7, 11, 13};
  // Without matching, gathering takes b at perm: 10, 100, 1. With it, type -2 also scales at those
  // places, 10 · 3 first, while type 11 goes on through match, from 2 to 3, and takes 100 · 13
  // from the second half of scale. itrans swaps the two sides.
  const struct {
    int itrans, type, mm, solpart;
    Doubles gathered, scattered;  // from (1, 10, 100)
  } cases[] = {
      {0, 11, 0, 0, {10, 100, 1}, {100, 1, 10}},   {0, -2, 1, 0, {30, 500, 2}, {200, 3, 50}},
      {0, 11, 1, 0, {1300, 7, 110}, {200, 3, 50}}, {1, 11, 1, 0, {30, 500, 2}, {70, 1100, 13}},
      {0, 11, 1, 1, {1300, 7, 110}, {1, 10, 100}}, {0, 11, 1, 3, {1, 10, 100}, {200, 3, 50}},
  };
  const auto thrice = [](const Doubles& v) { return Doubles{v[0], v[1], v[2], v[0], v[1], v[2], v[0], v[1], v[2]}; };
  for (const auto& c : cases) {
    Doubles x(9), b = thrice({1, 10, 100}), work(6);
    psol_fwgath_tessolv_(&c.itrans, nullptr, in(3), &c.type, in(3), x.data(), b.data(), perm, match, scale, &c.mm,
                         &c.solpart);
    EXPECT_EQ(x, thrice(c.gathered));
    // Both vectors start equal, and into_b = 0 comes out right only if the call before it left x
    // alone.
    x = b;
    for (const int into_b : {1, 0}) {
      psol_bwscat_tessolv_(&c.itrans, &into_b, nullptr, in(3), &c.type, in(3), x.data(), b.data(), work.data(), perm,
                           scale, match, in(2), &c.mm, &c.solpart);
      EXPECT_EQ(into_b ? b : x, thrice(c.scattered));
    }
  }
}

// Except for 0.5 no value here is exact in a float, so a round trip that converts nothing would
// fail.
TEST(Transfer, PrecisionChangesInPlace) {
  Doubles x{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, tmp(2);
  convert64_32_tessolv_(in(2), in(3), x.data(), tmp.data(), reinterpret_cast<float*>(x.data()));
  convert32_64_tessolv_(in(2), in(3), x.data(), tmp.data(), reinterpret_cast<float*>(x.data()));
  EXPECT_EQ(x, (Doubles{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
}

// ipiv acts as a permutation whose signs do not count: the first call sets x(k) to the old
// x(|ipiv(k)|), the second undoes it.
TEST(Transfer, InterchangesRunInBothDirections) {
  const int ipiv[] = {2, -3, 1};
  Doubles x{1, 2, 3};
  luspxmt_tessolv_(in(1), in(3), x.data(), nullptr, ipiv);
  EXPECT_EQ(x, (Doubles{2, 3, 1}));
  luspxm_tessolv_(in(1), in(3), x.data(), nullptr, ipiv);
  EXPECT_EQ(x, (Doubles{1, 2, 3}));
}

// Two supernodes, of two columns and of one, with L21 = (1 2) and a last pivot of 5. The solution is (1, 2, 3).
TEST(CallersLdlt, SolvesWithEitherKindOfPivot) {
  const int xsuper[] = {1, 3, 4}, xlindx[] = {1, 4, 5}, lindx[] = {1, 2, 3, 3}, ddist[] = {1, 1, 2, 2};
  // In the second case the pivots swap the first two unknowns: Lᵀ·(2, 1, 3) = (8, 7, 3), times D
  // (16, -7, 15), times L (16, 41, 17), swapped back (41, 16, 17). The 99 lies above the diagonal
  // and must not enter the result.
  const struct {
    int diagpiv;
    std::vector<int> xlnz, pivot;
    Doubles lnz, b;
  } cases[] = {
      {0, {1, 4, 7, 8}, {-2, -2, 1}, {0, 1, 1, 99, 0, 2, 5}, {8, 4, 31}},    // D = [0 1; 1 0]
      {1, {-1, 4, 7, 8}, {2, 2, 1}, {2, 3, 1, 99, -1, 2, 5}, {41, 16, 17}},  // l21 = 3, D = diag(2, −1)
  };
  for (const auto& c : cases) {
    Doubles x = c.b;
    for (const int solpart : {1, 2})
      blkldlslvs1ooc1_tessolv_(nullptr, nullptr, nullptr, nullptr, in(2), nullptr, xsuper, xlindx, lindx, c.xlnz.data(),
                               c.lnz.data(), c.pivot.data(), x.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                               &c.diagpiv, in(1), ddist, nullptr, &solpart, nullptr);
    EXPECT_EQ(x, (Doubles{1, 2, 3}));
  }
}

}  // namespace
}  // namespace tessolv
