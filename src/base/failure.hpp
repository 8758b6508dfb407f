// How failures travel inside the library: as Failure, or as std::bad_alloc, which the phase driver turns into a
// Failure that names the block it was allocating. Neither leaves a C entry or a parallel region.
#pragma once

#include <exception>
#include <utility>

#include "base/scalar.hpp"

namespace tessolv {

// The values of the caller's `error`.
enum class Error : int {
  none = 0,
  input = -1,
  memory = -2,
  reordering = -3,
  numerical = -4,
  internal = -5,
  matching = -6,
  unclassified = -7,
  overflow = -8,
};

struct Failure : std::exception {
  Error error;
  int code;          // the "error_num" of the error report
  Offset bytes = 0;  // the size of the block that could not be had

  Failure(Error error, int code, Offset bytes = 0) : error(error), code(code), bytes(bytes) {}
  const char* what() const noexcept override { return "tessolv::Failure"; }
};

// The body of a C entry that reports any failure by one value, such as a null pointer.
template <class Result, class Body>
Result or_on_failure(Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception&) {
    return fallback;
  }
}

// Ends the process abnormally once what was written on stderr, and then on stdout, has left their buffers: abort
// flushes nothing, and a caller may have made stderr a buffered file, as freopen does.
[[noreturn]] void abort_process() noexcept;
// Ends the process with `status`, once stderr and then stdout are flushed.
[[noreturn]] void exit_process(int status) noexcept;

[[noreturn]] void abort_without_memory(const char* routine) noexcept;

// The body of a C entry that has no way to report a failure.
template <class Body>
decltype(auto) or_abort(Body&& body, const char* routine = __builtin_FUNCTION()) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception&) {
    abort_without_memory(routine);
  }
}

[[noreturn]] void abort_on_broken_contract(const char* condition, const char* module, int line,
                                           const char* routine) noexcept;

}  // namespace tessolv

// A precondition of an exported routine. Unlike assert, it stays under NDEBUG.
#define TESSOLV_REQUIRE(module, condition) \
  ((condition) ? void(0) : ::tessolv::abort_on_broken_contract(#condition, module, __LINE__, __func__))
