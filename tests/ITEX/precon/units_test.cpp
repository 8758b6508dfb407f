// Every class answers 2ᵏ·A as it answers A: M(2ᵏ·A)⁻¹ = 2⁻ᵏ·M(A)⁻¹, because the figures that a set-up compares
// entries with, or puts in their place, hold at the unit size of A.
#include <functional>

#include <gmock/gmock.h>

#include "ITEX/precon/problems.hpp"
#include "tessolv/itex/smat_utils.h"

namespace tessolv::test {
namespace {

using namespace itex;
using Units = Quiet;

// Where the entries of A, and of the results, stay normal numbers.
constexpr int powers[] = {-1000, -300, -60, -30, -20, -1, 1, 20, 30, 60, 300, 1000};

enum class Agreement {
  bits,            // 2ᵏ·M(2ᵏ·A)⁻¹·v has the bits of M(A)⁻¹·v
  bits_at_even_k,  // the same, where the factor's square roots are exact
  rounding,        // the direct solver's matching takes logarithms of the entries
};

struct Case {
  const char* name;
  std::function<precon_t*()> make;
  Agreement agreement = Agreement::bits;
  bool general = false;  // the storage of A; symmetric otherwise
};

precon_t* by_name(const char* name) { return precon_new_by_name(name); }

template <class Tweak>
std::function<precon_t*()> tweaked(const char* name, Tweak tweak) {
  return [=] {
    precon_t* M = by_name(name);
    tweak(*M);
    return M;
  };
}

// 2ᵏ·M(2ᵏ·A)⁻¹·v
Values scaled_back(const Case& c, const smat& A, int k, const Values& v) {
  const SmatPtr scaled = power_of_two_times(k, A);
  const PreconPtr M = ready(c.make(), *scaled);
  return power_of_two_times(k, applied(*M, v));
}

void expect_units_free(const Case& c, const smat& A) {
  SCOPED_TRACE(c.name);
  const Values v = random_values(A.m, false);
  const Values unscaled = scaled_back(c, A, 0, v);
  for (const int k : powers) {
    SCOPED_TRACE(k);
    const Values result = scaled_back(c, A, k, v);
    if (c.agreement == Agreement::bits || (c.agreement == Agreement::bits_at_even_k && k % 2 == 0)) {
      EXPECT_EQ(result, unscaled);
    } else {
      EXPECT_LT(distance(result, unscaled), 1e-13 * distance(unscaled, Values(A.m)));
    }
  }
}

TEST_F(Units, EveryClassOnAGridAnswers2kAAs2minuskTimesA) {
  const auto inverse_based = [](precon_t& M) { M.iparam[0] = ITEX_DROP_INVERSE; };
  const Case cases[] = {
      {"DIAG", [] { return by_name("DIAG"); }},
      {"SOR", [] { return by_name("SOR"); }},
      {"ILUT", [] { return by_name("ILUT"); }},
      {"ILU0", [] { return by_name("ILU0"); }},
      {"ILUC", [] { return by_name("ILUC"); }},
      {"ICHOL", [] { return by_name("ICHOL"); }, Agreement::bits_at_even_k},
      {"ILDLT", [] { return by_name("ILDLT"); }},
      {"ILDLT_BK", [] { return by_name("ILDLT_BK"); }},
      {"ILDLT_CP", [] { return by_name("ILDLT_CP"); }},
      {"ILDLT_CP inverse-based", tweaked("ILDLT_CP", inverse_based)},
      {"ILDLT_SP", [] { return by_name("ILDLT_SP"); }},
      {"ILDLT_SP inverse-based", tweaked("ILDLT_SP", inverse_based)},
      {"ILDLT_WS", [] { return by_name("ILDLT_WS"); }},
      {"ILDLT_PM", precon_ildltpm_create},
      {"MILDLT", [] { return by_name("MILDLT"); }, Agreement::rounding},
      {"MILDLT without a preorder", tweaked("MILDLT", [](precon_t& M) { M.iparam[4] = 0; }), Agreement::rounding},
      {"XFSAI", [] { return by_name("XFSAI"); }, Agreement::bits, true},
      {"MFSAI", [] { return by_name("MFSAI"); }, Agreement::bits, true},
      {"SPAIONE", [] { return by_name("SPAIONE"); }},
      {"SPAINDIAG", [] { return by_name("SPAINDIAG"); }},
      {"BLOCKLU", [] { return by_name("BLOCKLU"); }},
      {"LU", [] { return by_name("LU"); }, Agreement::rounding},
  };
  const Dense grid = laplacian(8, 8);
  const SmatPtr symmetric = sparse(grid, SMAT_SYMMETRIC), general = sparse(grid);
  for (const Case& c : cases) expect_units_free(c, c.general ? *general : *symmetric);
}

TEST_F(Units, SaddlePointClassesAnswer2kAAs2minuskTimesA) {
  const Case cases[] = {
      {"AUGBLOCK", [] { return by_name("AUGBLOCK"); }},
      {"SCHILDERS", [] { return by_name("SCHILDERS"); }, Agreement::rounding},
      {"CP_DIRECT", [] { return by_name("CP_DIRECT"); }, Agreement::rounding},
      {"ILDLT_SP", [] { return by_name("ILDLT_SP"); }},
      {"MILDLT without a preorder", tweaked("MILDLT", [](precon_t& M) { M.iparam[4] = 0; }), Agreement::rounding},
  };
  const SmatPtr A = saddle_point();
  for (const Case& c : cases) expect_units_free(c, *A);
}

// A diagonal entry of 0 counts as the unit size of A, which is 4 for this one.
TEST_F(Units, DiagAndSorTakeAZeroDiagonalAtTheUnitSize) {
  const SmatPtr A = sparse({{0, 2}, {2, 8}});
  for (const int k : {-1000, -300, -30, 0, 30, 300, 1000}) {
    SCOPED_TRACE(k);
    const SmatPtr scaled = power_of_two_times(k, *A);
    EXPECT_EQ(applied(*ready(by_name("DIAG"), *scaled), {4, 8}), power_of_two_times(-k, Values{1, 1}));
  }
  expect_units_free({"SOR", [] { return by_name("SOR"); }}, *A);
}

// Row 1 has nothing right of its diagonal. Beside the rest of its row, that diagonal is no constraint's zero in any
// units, so the guess finds none, and AUGBLOCK takes the whole matrix for its leading block.
TEST_F(Units, TheConstraintGuessOfTheSaddlePointClassesIsFreeOfUnits) {
  const SmatPtr A = sparse({{4, 1, 0}, {1, 1, 0}, {0, 1, 1}});
  for (const int k : powers) {
    const SmatPtr scaled = power_of_two_times(k, *A);
    EXPECT_EQ(smat_guess_constraint_size(scaled.get()), 0) << k;
    EXPECT_EQ(set_up_quietly(*adopt(by_name("SCHILDERS")), *scaled), 0) << k;
  }
  expect_units_free({"AUGBLOCK", [] { return by_name("AUGBLOCK"); }}, *A);
  expect_units_free({"CP_DIRECT", [] { return by_name("CP_DIRECT"); }, Agreement::rounding}, *A);
}

}  // namespace
}  // namespace tessolv::test
