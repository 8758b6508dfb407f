/*
 * Checks the log levels, the stopping function, the allocators and the timer. The level is partly
 * global state and partly per thread, so the tests put back what they change or make the change in
 * the child process of an exit test.
 */
#include <gmock/gmock.h>

#include <climits>
#include <thread>

#include "ITEX/support.hpp"

namespace tessolv::test {
namespace {

using namespace itex;

void log_every_kind() {
  // Of these calls, the debug message alone appears without prefix or line break, which is why the
  // expected text runs on after the bar.
  _itex_print_stat_msg("%d%%", 1);
  _itex_print_warn_msg("w%d", 2);
  _itex_print_error_msg("e");
  _itex_print_iter_msg("i");
  _itex_print_debug_msg("raw %d|", 3);
  log_debug("src/ITEX/corelib/smat", "d%d", 4);
}

TEST(Log, TheLevelChoosesTheKindsOfLine) {
  const std::string status = "[TESSOLV/ML]>> 1%\n[TESSOLV/ML]>> WARNING: w2\n[TESSOLV/ML]>> ERROR: e\n";
  EXPECT_EQ(log_of(log_every_kind, 0), "");
  EXPECT_EQ(log_of(log_every_kind, 1), status);
  EXPECT_EQ(log_of(log_every_kind, 2), status + "[TESSOLV/ML]>> i\nraw 3|[TESSOLV/ML]>> \tsrc/ITEX/corelib/smat: d4\n");

  // A format this long shows that a message is not cut off at a fixed buffer size.
  const std::string text(200000, 'x');
  EXPECT_EQ(log_of([&] { _itex_print_stat_msg((text + "%d").c_str(), 7); }), "[TESSOLV/ML]>> " + text + "7\n");
}

TEST(Log, AScopedLevelBelongsToItsThread) {
  const int global = itex_debug_get_level();
  {
    const ScopedLogLevel outer(5);
    {
      const ScopedLogLevel inner(0);
    }
    EXPECT_EQ(log_level(), 5);
    // The new thread sees the global level, although 5 is in force on the thread that started it.
    std::thread([&] { EXPECT_EQ(log_level(), global); }).join();
  }
  itex_debug_set_level(3);
  EXPECT_EQ(log_level(), 3);
  itex_debug_set_level(global);
}

TEST(Runtime, NotImplementedStopsEvenWhenSilent) {
  EXPECT_EXIT(itex_not_implemented(), testing::ExitedWithCode(7), "ERROR: Function not implemented.");
  // The level changes only in the child process, so nothing has to be restored here.
  EXPECT_EXIT((itex_debug_set_level(0), itex_not_implemented()), testing::ExitedWithCode(7), "^$");
}

TEST(Runtime, AnOverflowingSizeGivesNullAndKeepsTheOldBlock) {
  EXPECT_EQ(_itex_malloc(UINT_MAX, UINT_MAX), nullptr);
  EXPECT_EQ(_itex_calloc(UINT_MAX, UINT_MAX), nullptr);
  const CArray<int> block(static_cast<int*>(_itex_calloc(4, sizeof(int))));
  // A failed resize must leave the old block alive, since block still owns it and reads it below.
  EXPECT_EQ(_itex_realloc(block.get(), UINT_MAX, UINT_MAX), nullptr);
  EXPECT_EQ(block[3], 0);
}

TEST(Runtime, TheTimingRecordIsTwoWords) {
  struct {
    itex_timing start;
    // The guard lies directly behind the record, so a write past its 8 bytes would change a 7.
    unsigned guard[2] = {7, 7};
  } record;
  static_assert(sizeof(itex_timing) == 8);
  EXPECT_EQ(start_timing(&record.start), 0);
  EXPECT_THAT(record.guard, testing::Each(7));
  record.start.seconds -= 1000;
  EXPECT_GT(get_time_span(&record.start), 999);
}

}  // namespace
}  // namespace tessolv::test
