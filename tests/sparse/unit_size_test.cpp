#include "sparse/unit_size.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessolv {
namespace {

int exponent_of(std::vector<double> values, int k = 0) {
  for (double& value : values) value = std::ldexp(value, k);
  return unit_exponent(std::span<const double>(values));
}

// m is the mean of the binary exponents, rounded to the nearest integer with halves upward, below zero too. It moves
// with 2^k exactly, also for a value just below √2, where a rounded mean of log2 would not.
TEST(UnitSize, ShiftsExactlyWith2k) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> values;
    int m;
  } cases[] = {
      {{1.4142135623730949}, 0},
      {{4, -1, -1, -1, -1}, 0},  // mean 0.4
      {{4, 1, 1}, 1},            // mean 2/3
      {{2, 1}, 1},               // mean ½, upward
      {{0.5, 1}, 0},             // mean −½, upward
      {{0.25, 1}, -1},           // mean −1
      {{0.5, 0.5, 1}, -1},       // mean −2/3
      {{0, -0.0, inf, nan, 8}, 3},
      {{}, 0},
      {{0x1p-1074, 0x1p-1060}, -1067},  // below the normal numbers
  };
  for (const auto& [values, m] : cases) {
    EXPECT_EQ(exponent_of(values), m) << values.size() << " values";
    for (const int k : {-900, -31, 1, 30, 900}) {
      const bool normal = std::ranges::all_of(
          values, [k](double v) { return v == 0 || !std::isfinite(v) || std::isnormal(std::ldexp(v, k)); });
      if (normal && !values.empty()) {
        EXPECT_EQ(exponent_of(values, k), m + k) << k;
      }
    }
  }
  const std::vector<Complex> complex{{3, -8}, {0.5, 0.25}};  // the larger parts: 8 and 0.5
  EXPECT_EQ(unit_exponent(std::span<const Complex>(complex)), 1);
}

// A diagonal entry is weighed against the largest magnitude beside it in its row of the whole matrix, which for a
// stored triangle includes its column, or against the unit size where there is nothing beside it.
TEST(UnitSize, ADiagonalEntryIsNegligibleBesideItsRow) {
  // The upper triangle of [1e-9 1 0; 1 4 1e-3; 0 1e-3 5e-12], and a row that holds only its diagonal. The unit size
  // is 2^-18.
  const std::vector<Index> ia{0, 2, 4, 5, 6}, ja{0, 1, 1, 2, 2, 3};
  const std::vector<double> a{1e-9, 1, 4, 1e-3, 5e-12, 1e-9};
  const CsrView<double> upper{{4, 4, ia.data(), ja.data()}, a.data()};
  for (const int k : {-600, 0, 600}) {
    std::vector<double> scaled = a;
    for (double& value : scaled) value = std::ldexp(value, k);
    const CsrView<double> at_k{upper, scaled.data()};
    const DiagonalTest test(at_k, true, unit_exponent(at_k), 1e-8);
    EXPECT_TRUE(test.negligible(0, scaled[0])) << k;   // 1e-9 beside 1
    EXPECT_FALSE(test.negligible(1, scaled[2])) << k;  // 4 beside 1
    EXPECT_TRUE(test.negligible(2, scaled[4])) << k;   // 5e-12 beside 1e-3 in its column
    EXPECT_FALSE(test.negligible(3, scaled[5])) << k;  // 1e-9 alone, beside the unit size
    EXPECT_TRUE(test.negligible(3, std::ldexp(1e-18, k))) << k;
  }
}

}  // namespace
}  // namespace tessolv
