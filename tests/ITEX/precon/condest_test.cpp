// The estimators, against steps worked by hand.
#include <gmock/gmock.h>

#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;
using testing::ElementsAre;

// The sums of rows 0 to 3, behind an offset of one.
struct State {
  std::array<double, 5> sums{9, 9, 0.5, 1, -3};
  std::array<int, 5> counters{};
  // x and cnt refer to the arrays above, so what a call changes through them shows in sums and
  // counters.
  vec x = as_vec(sums);
  ::perm cnt{5, counters.data()};
};
// Row 0 is listed although it comes before the pivot row 1, and its sum has to stay at 9.
constexpr int idx[] = {3, 0, 2, 1};

TEST(Condest, WholeFactor) {
  // With −2 below the diagonal, y = (1, 3, 7) and ‖L‖∞ = 2.
  const SmatPtr L = sparse({{0, -2, 0}, {0, 0, -2}, {0, 0, 0}});
  // Each y is 1 plus twice the one before it, and the estimate is 7·2 = 14.
  EXPECT_EQ(condest_L_simple(L.get()), 14);
  EXPECT_EQ(output_of([&] { EXPECT_EQ(condest_L(L.get()), 14); }), "1.000000e+00\n3.000000e+00\n7.000000e+00\n");
}

TEST(Condest, ImmediateStepAndItsReversal) {
  State s;
  const double col[] = {9, 2, 4, -2};
  double y = 0;
  // The steps 0.25 and −0.75 give (2, −3.5) and (−2, −1.5).
  EXPECT_EQ(condest_L_k_delayed(idx, col, 4, &s.x, &s.cnt, 1, &y, 1), 1.5);
  // y is 1 − 0.5, not yet divided by the pivot 2. The undo needs it to find the step 0.25 again.
  EXPECT_EQ(y, 0.5);
  EXPECT_THAT(s.sums, ElementsAre(9, 9, 0.5, 2, -3.5));
  EXPECT_THAT(s.counters, ElementsAre(0, 0, 0, 1, 1));
  condest_L_k_delayed_undo(idx, col, 4, &s.x, &s.cnt, 1, y, 1);
  EXPECT_EQ(s.sums, State().sums);
  EXPECT_EQ(s.counters, State().counters);
}

TEST(Condest, StrategiesOfAScalarPivot) {
  const struct {
    int strategy;
    double threshold, bound, g, y;
  } cases[] = {{0, 9, 0.25, 0.25, -0.25}, {1, 9, 0.5, 0.5, 0.5},     {2, 9, 0.25, 0.25, 2.5}, {3, 9, 3.5, 0.5, -0.25},
               {3, 3, 3.5, -1, 0},        {4, 9, 0.25, 0.25, -0.25}, {6, 9, 0, -1, 0}};
  const double col[] = {9, -2, -4, 2};
  for (const auto& c : cases) {
    State s;
    // Where a case expects g = −1, the call must leave g alone but still clear y from 7 to 0.
    // Strategy 3 would take the sums to 2 and −3.5, so it passes a threshold of 9 and fails one of
    // 3.
    double y = 7, g = -1;
    const double bound = cond_Lk11_delayed_est(idx, col, 4, c.strategy, &s.x, &s.cnt, 1, &y, 1, &g, c.threshold, 0);
    EXPECT_THAT((std::array{bound, g, y}), ElementsAre(c.bound, c.g, c.y)) << c.strategy;
    EXPECT_EQ(s.sums, State().sums);
  }
}

TEST(Condest, APairGivesMagnitudesAndCommitsSigns) {
  // D = [0 2; 2 0] and x = (0.5, 1): the steps are ((s₂ − 1)/2, (s₁ − 0.5)/2), and (−,−) takes −3 to −7.75.
  const double col1[] = {9, 0, 2, 4}, col2[] = {9, 9, 0, 1};
  for (const auto& [strategy, bound, growth1, growth2] :
       {std::array{0.0, 1.0, 1.0, 0.75}, {1, 2, 1, 0.75}, {3, 6.75, 0.5, 2}}) {
    State s;
    double y1, y2, g1, g2;
    EXPECT_EQ(cond_Lk22_delayed_est(idx, col1, col2, 4, strategy, &s.x, &s.cnt, 1, &y1, &y2, 1, &g1, &g2, 9, 0), bound);
    EXPECT_EQ(std::pair(g1, g2), std::pair(growth1, growth2));
    // The commit is not told the strategy and goes by the signs left in y1 and y2. Strategy 3
    // leaves (+,−), hence −3 + 4·(−1) + 1·0.25 = −6.75.
    cond_Lk22_delayed_commit(idx, col1, col2, 4, &s.x, &s.cnt, 1, &y1, &y2, 1, 0);
    EXPECT_THAT(s.sums, ElementsAre(9, 9, 0.5, 1, strategy == 3 ? -6.75 : -7.75));
  }
}

}  // namespace
}  // namespace tessolv::test
