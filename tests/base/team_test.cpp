#include "base/team.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <new>
#include <vector>

#include "base/buffer.hpp"

namespace tessolv {
namespace {

TEST(Team, BlocksCoverTheRangeOnceOnAnyTeam) {
  for (const int threads : {1, 3, 64}) {
    std::vector<int> visits(1000);
    for_each_block(threads, 1000, 64, [&](Offset begin, Offset end) {
      for (Offset i = begin; i < end; ++i) ++visits[i];
    });
    EXPECT_EQ(visits, std::vector<int>(1000, 1));
  }
}

TEST(Team, AnExceptionReachesTheCallerWhoseSettingsAreKept) {
  const int before = default_team();
  for (const int threads : {1, 4}) {
    const auto fail = [](Offset job, int) {
      if (job == 7) Buffer<double>(std::numeric_limits<Offset>::max() / 4).data();
    };
    EXPECT_THROW(for_each_job(threads, 20, fail), std::bad_alloc);
    EXPECT_EQ(default_team(), before);
  }
}

}  // namespace
}  // namespace tessolv
