// Preconditions whose reports have a fixed wording, which callers may know, however the test itself is written.
#pragma once

#include "base/failure.hpp"

namespace tessolv::itex {

inline void require(const char* source, const char* wording, bool holds, int line = __builtin_LINE(),
                    const char* routine = __builtin_FUNCTION()) noexcept {
  if (!holds) abort_on_broken_contract(wording, source, line, routine);
}

}  // namespace tessolv::itex
