// What a call prints.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/solver.hpp"

namespace tessolv::test {

struct Printed {
  int error;
  std::string out, err;
};

// The caller must not already be capturing stdout or stderr, since googletest allows one capturer
// per stream at a time.
inline Printed run_with_messages(Solver& solver, int ido) {
  const int level = std::exchange(solver.message_level, 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int error = solver.run(ido);
  solver.message_level = level;
  // Each Get call also ends its capture and restores the stream.
  return {error, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

}  // namespace tessolv::test
