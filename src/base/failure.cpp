#include "base/failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace tessolv {

void abort_process() noexcept {
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}

void abort_without_memory(const char* routine) noexcept {
  std::fprintf(stderr, "%s: out of memory.\n", routine);
  abort_process();
}

void abort_on_broken_contract(const char* condition, const char* module, int line, const char* routine) noexcept {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", module, line, routine, condition);
  abort_process();
}

}  // namespace tessolv
