#include "base/team.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "base/buffer.hpp"
#include "base/tasks.hpp"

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

// A call's BLAS sees a default team of one, which an OpenMP BLAS sizes its team by, on its own and inside a caller's
// region; and the calling thread's setting comes back after it. A serial build sets the runtime that BLAS brings.
TEST(Team, BlasStaysOnTheCallingThreadWhoseSettingIsKept) {
  const int own = omp_get_max_threads();
  std::atomic<int> changed = 0, blas_teams = 0;
  const auto call = [&] {
    omp_set_num_threads(5);
    run_team(4, [&](int, int) { blas_teams += omp_get_max_threads() != 1; });
    changed += omp_get_max_threads() != 5;
  };
  call();
#pragma omp parallel num_threads(2)
  call();
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(blas_teams, 0);
  omp_set_num_threads(own);
}

// Counts the objects that still own their share, and says when the last owner of one lets it go.
class Counted {
 public:
  explicit Counted(std::atomic<int>& live, std::atomic<bool>* released = nullptr) : live_(&live), released_(released) {
    ++live;
  }
  Counted(Counted&& other) noexcept
      : live_(std::exchange(other.live_, nullptr)), released_(std::exchange(other.released_, nullptr)) {}
  Counted& operator=(Counted&&) = delete;
  ~Counted() {
    if (live_ != nullptr) --*live_;
    if (released_ != nullptr) *released_ = true;
  }

 private:
  std::atomic<int>* live_;
  std::atomic<bool>* released_;
};

// The team releases a payload once the body's exception is taken, so that the tasks started after that are skipped:
// under an emulator, unwinding the exception can take longer than the runtime takes to run a thousand tasks.
TEST(Team, ATaskReleasesItsPayloadAlsoWhenAnExceptionSkipsIt) {
  for (const int threads : {1, 4}) {
    std::atomic<int> live = 0, ran = 0;
    std::atomic<bool> failed = false;
    const auto root = [&](TaskTeam& team) {
      team.spawn(Counted(live, &failed), [](const Counted&) { throw std::runtime_error("the first task fails"); });
      while (!failed) std::this_thread::yield();  // it may run on another thread, and after the tasks below
      for (int k = 0; k < 1000; ++k) team.spawn(Counted(live), [&ran](Counted) { ++ran; });
    };
    EXPECT_THROW(TaskTeam::run(threads, root), std::runtime_error);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(ran, 0);
  }
}

// Enough small tasks that the runtime hands the storage of ended ones on to new ones.
TEST(Team, EveryTaskRunsOnceWithItsOwnPayload) {
  for (const int threads : {1, 4}) {
    std::vector<int> visits(2000);
    TaskTeam::run(threads, [&](TaskTeam& team) {
      for (int task = 0; task < 1000; ++task) {
        team.spawn(task, [&](int first) { team.for_each(2, [&](int job) { ++visits[2 * first + job]; }); });
      }
    });
    EXPECT_EQ(visits, std::vector<int>(2000, 1));
  }
}

}  // namespace
}  // namespace tessolv
