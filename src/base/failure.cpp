#include "base/failure.hpp"

#include <cstdio>
#include <cstdlib>

namespace tessolv {

void abort_without_memory(const char* routine) noexcept {
  std::fprintf(stderr, "%s: out of memory.\n", routine);
  std::abort();
}

void abort_on_broken_contract(const char* condition, const char* module, int line, const char* routine) noexcept {
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", module, line, routine, condition);
  std::abort();
}

}  // namespace tessolv
