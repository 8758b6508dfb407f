/*
 * Checks the small exported entries around the solver: the initial settings for each type, the two
 * identifying phases and the service routines. Most tests call a routine with plain arrays and
 * compare what it wrote; the thread query is judged by the exit code of a child process.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "base/config.hpp"
#include "support/solver.hpp"
#include "tessolv/kernels.h"

namespace tessolv::test {
namespace {

TEST(Interface, InitialSettingsFollowTheType) {
  // The type, and iparam(8), (10), (11), (13) and (21).
  const std::array<int, 6> rows[] = {{1, 1, 13, 0, 0, 0},  {3, 1, 13, 0, 0, 0}, {2, 1, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0},
                                     {-2, 1, 8, 0, 0, 0},  {-4, 1, 8, 1, 2, 1}, {6, 1, 8, 1, 2, 1}, {7, 1, 0, 0, 0, 0},
                                     {11, 2, 12, 1, 1, 0}, {13, 2, 12, 1, 1, 0}};
  for (const auto& [type, refinement, perturbation, scaling, matching, pivoting] : rows) {
    std::array<void*, 64> handle;
    std::array<int, 64> iparam, expected{1, 2, 5};
    // Handle and settings start with nonzero contents, so an entry that the call does not write
    // shows up. That is expected of iparam(3) alone, which keeps its 5.
    handle.fill(&handle);
    iparam.fill(5);
    tessolvinit_(handle.data(), &type, iparam.data());

    const Settings by_type{{8, refinement}, {10, perturbation}, {11, scaling}, {13, matching}, {21, pivoting}};
    for (const Settings& settings : {by_type, Settings{{18, -1}, {19, -1}, {24, 1}, {25, 1}}})
      for (const auto& [entry, value] : settings) expected[entry - 1] = value;
    EXPECT_EQ(iparam, expected) << type;
    EXPECT_THAT(handle, testing::Each(nullptr));
  }
}

TEST(Interface, TwoPhasesIdentifyTheLibrary) {
  Solver solver(stencil(2, grid(3), 2));
  EXPECT_EQ(solver.run(-3), macos_variant ? 330000 : 300000);
  EXPECT_EQ(solver.iparam(1), 1);
  EXPECT_EQ(solver.run(-2), 18);
  EXPECT_EQ(solver.iparam(1), 23);
}

TEST(Services, APaddedTextBecomesOneLine) {
  const int length = 12, two = 2, five = 5, values[] = {3, 4};
  char format[13];
  int copied = 0;
  conv_atoi_(&length, "%d of %d \t  ", &copied, format);
  EXPECT_EQ(copied, 9);
  testing::internal::CaptureStdout();
  prints_ci_(&copied, format, &two, values);
  // A count of five yields an empty line, the second line break in the expected output.
  prints_ci_(&copied, format, &five, values);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "3 of 4\n\n");
}

TEST(Services, ALongIntegerIsCopiedInEitherDirection) {
  int from[] = {7, -1}, got[2] = {}, set[2] = {};
  EXPECT_EQ(getj8_comi_(got, from), 7);
  setj8_comi_(got, set);
  EXPECT_EQ(std::pair(set[0], set[1]), std::pair(7, -1));
}

TEST(Services, TwoListsArePackedWithOneGap) {
  // The second pair lands at target[3], as nsub says, and target[2] between the pairs keeps its 0.
  const int kind = 1, nsub = 3, m = 2, source[] = {1, 2, 9, 9, 3, 4};
  int target[5] = {};
  vmovup_fc_(&kind, &nsub, &m, source, target);
  EXPECT_THAT(target, testing::ElementsAre(1, 2, 0, 3, 4));
}

TEST(Services, TheThreadQueryNeedsItsVariable) {
  int threads = 0;
  // The variable is changed in the child process only, and the thread count comes back as its exit
  // code. Without the variable the query itself ends the process with 9.
  EXPECT_EXIT((setenv("OMP_NUM_THREADS", "4", 1), get_proc_tessolv_(&threads), std::exit(threads)),
              testing::ExitedWithCode(4), "");
  EXPECT_EXIT((unsetenv("OMP_NUM_THREADS"), get_proc_tessolv_(&threads)), testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace tessolv::test
