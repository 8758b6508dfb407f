// The layer's log and its stops.
//
// Debug lines and failed preconditions name the module they come from. Each source file states its own,
//   constexpr char source[] = "src/ITEX/corelib/smat";
// and passes it to log_debug and TESSOLV_REQUIRE.
#pragma once

#include <optional>

#include "base/clock.hpp"
#include "base/failure.hpp"

namespace tessolv::itex {

// The least level at which a kind of line is written.
inline constexpr int silent_level = 0;
inline constexpr int status_level = 1;  // also warnings and errors
inline constexpr int debug_level = 2;   // also iterations

// The level of this thread's innermost ScopedLogLevel, or else _itex_debug_level.
int log_level();

// Sets the level for this thread alone, so that concurrent solves do not see each other's.
class ScopedLogLevel {
 public:
  explicit ScopedLogLevel(int level);
  ~ScopedLogLevel();
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

 private:
  std::optional<int> outer_;
};

// One line each; the prefix and the newline are added.
[[gnu::format(printf, 1, 2)]] void log_status(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void log_warning(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void log_error(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void log_iteration(const char* format, ...);
[[gnu::format(printf, 2, 3)]] void log_debug(const char* source, const char* format, ...);
// The empty status line that separates groups of lines.
inline void log_separator() { log_status("%s", ""); }

// The exit statuses with which the layer ends the process.
enum class Stop { unavailable = 1, no_partition = 5, not_implemented = 7, direct_solver = 9 };

// Logs an error line and exits.
[[noreturn, gnu::format(printf, 2, 3)]] void stop(Stop status, const char* format, ...);
// Logs an error line and aborts.
[[noreturn, gnu::format(printf, 1, 2)]] void abort_with(const char* format, ...);

// The body of a C entry that resizes a record: 1, or an error line and 0 when there is no memory.
template <class Body>
int report_resize(Body&& body, const char* routine = __builtin_FUNCTION()) noexcept {
  const int done = or_on_failure(0, [&] { return body(), 1; });
  if (!done) log_error("%s: out of memory.", routine);
  return done;
}

}  // namespace tessolv::itex
