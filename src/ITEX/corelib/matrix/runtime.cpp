/*
 * Writes the layer's log lines to stderr, ends the process after fatal ones, and serves the C
 * entries for allocation, wall-clock timing and stack traces. The logging functions compare their
 * level with log_level(), which prefers a thread's own level to the shared _itex_debug_level, and
 * most of them pass their arguments through one macro to write_line. ScopedLogLevel replaces the
 * thread's level and puts the former one back, so its objects must be destroyed in reverse order
 * of creation.
 */
#include "ITEX/corelib/matrix/runtime.hpp"

#include <execinfo.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "sparse/owned.hpp"
#include "tessolv/itex/runtime.h"

int _itex_debug_level = tessolv::itex::status_level;

namespace tessolv::itex {
namespace {

constexpr char prefix[] = "[TESSOLV/ML]>> ";
constexpr char warning_label[] = "WARNING: ";
constexpr char error_label[] = "ERROR: ";

// Empty while the thread has no ScopedLogLevel, which is different from a level of 0.
thread_local std::optional<int> thread_level;

// A line goes out in one call, so that those of other threads and processes cannot cut into it.
void write_line(const char* label, const char* format, std::va_list arguments) {
  std::array<char, 1024> line_format;
  // Prefix and label become part of the format itself, so a percent sign in a label would be read
  // as a conversion.
  const int length = std::snprintf(line_format.data(), line_format.size(), "%s%s%s\n", prefix, label, format);
  // snprintf returns the length it needed without the final null: 1023 fits, 1024 does not. Only
  // the format is limited, not the expanded text. A longer one is written in pieces under the
  // stream's lock, which keeps other threads out.
  if (length < std::ssize(line_format)) return void(std::vfprintf(stderr, line_format.data(), arguments));
  flockfile(stderr);
  std::fprintf(stderr, "%s%s", prefix, label);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  funlockfile(stderr);
}

// The bytes of a block, or 0 if there can be none that large. An empty block still has an address.
std::size_t block_size(unsigned count, unsigned size) {
  std::ptrdiff_t bytes;
  // The product is checked against ptrdiff_t, the signed type. A result of 0 therefore means
  // overflow alone, since a count or size of 0 gives 1.
  return __builtin_mul_overflow(count, size, &bytes) ? 0 : std::max<std::size_t>(bytes, 1);
}

itex_timing now() {
  using namespace std::chrono;
  const auto micro = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return {static_cast<unsigned>(micro / std::micro::den), static_cast<unsigned>(micro % std::micro::den)};
}

}  // namespace

// The body of a variadic function whose last named argument is `format`.
#define TESSOLV_LOG_LINE(level, label)    \
  if (log_level() >= (level)) {           \
    std::va_list arguments;               \
    va_start(arguments, format);          \
    write_line(label, format, arguments); \
    va_end(arguments);                    \
  }

int log_level() { return thread_level ? *thread_level : _itex_debug_level; }

// The former value is kept even if it was empty, so leaving the outermost scope returns the thread
// to the shared level.
ScopedLogLevel::ScopedLogLevel(int level) : outer_(std::exchange(thread_level, level)) {}
ScopedLogLevel::~ScopedLogLevel() { thread_level = outer_; }

void log_status(const char* format, ...) { TESSOLV_LOG_LINE(status_level, ""); }
void log_warning(const char* format, ...) { TESSOLV_LOG_LINE(status_level, warning_label); }
void log_error(const char* format, ...) { TESSOLV_LOG_LINE(status_level, error_label); }
void log_iteration(const char* format, ...) { TESSOLV_LOG_LINE(debug_level, ""); }

void log_debug(const char* source, const char* format, ...) {
  if (log_level() < debug_level) return;
  std::array<char, 128> label;
  std::snprintf(label.data(), label.size(), "\t%s: ", source);
  TESSOLV_LOG_LINE(debug_level, label.data());
}

void stop(Stop status, const char* format, ...) {
  // At silent level the process still ends, but without a line.
  TESSOLV_LOG_LINE(status_level, error_label);
  exit_process(static_cast<int>(status));
}

void abort_with(const char* format, ...) {
  TESSOLV_LOG_LINE(status_level, error_label);
  abort_process();
}

}  // namespace tessolv::itex

using namespace tessolv::itex;

int itex_debug_set_level(int level) { return _itex_debug_level = level; }
int itex_debug_get_level() { return _itex_debug_level; }

void _itex_print_stat_msg(const char* format, ...) { TESSOLV_LOG_LINE(status_level, ""); }
void _itex_print_warn_msg(const char* format, ...) { TESSOLV_LOG_LINE(status_level, warning_label); }
void _itex_print_error_msg(const char* format, ...) { TESSOLV_LOG_LINE(status_level, error_label); }
void _itex_print_iter_msg(const char* format, ...) { TESSOLV_LOG_LINE(debug_level, ""); }

void _itex_print_debug_msg(const char* format, ...) {
  if (log_level() < debug_level) return;
  std::va_list arguments;
  // Written as given, without prefix or newline.
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

void* _itex_malloc(unsigned count, unsigned size) { return _itex_realloc(nullptr, count, size); }

void* _itex_calloc(unsigned count, unsigned size) {
  const std::size_t bytes = block_size(count, size);
  return bytes ? std::calloc(bytes, 1) : nullptr;
}

void* _itex_realloc(void* block, unsigned count, unsigned size) {
  const std::size_t bytes = block_size(count, size);
  // For an impossible size realloc is not called, so the old block stays valid and still belongs
  // to the caller, just as when realloc itself fails.
  return bytes ? std::realloc(block, bytes) : nullptr;
}

int start_timing(itex_timing* start) {
  *start = now();
  return 0;
}

double get_time_span(const itex_timing* start) {
  const itex_timing end = now();
  const auto seconds = static_cast<int>(end.seconds - start->seconds);
  const auto microseconds = static_cast<int>(end.microseconds - start->microseconds);
  // The microsecond difference may be negative and then borrows from the seconds: from 10 s 900000
  // µs to 12 s 100000 µs it is (2e6 - 800000) / 1e6 = 1.2.
  return (seconds * 1e6 + microseconds) / 1e6;
}

void print_trace() {
  std::array<void*, 16> frames;
  const int count = backtrace(frames.data(), frames.size());
  std::printf("Obtained %d stack frames.\n", count);
  const tessolv::CArray<char*> descriptions(backtrace_symbols(frames.data(), count));
  // backtrace_symbols puts the strings in the same block as the array, so they are not freed one
  // by one. It returns null on failure, and then no frame is printed.
  for (int i = 0; descriptions && i < count; ++i) std::puts(descriptions[i]);
}

void itex_not_implemented() { stop(Stop::not_implemented, "Function not implemented."); }
