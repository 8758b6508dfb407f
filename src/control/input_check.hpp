// The tests that a call must pass before it may change anything.
#pragma once

#include <array>

#include "base/failure.hpp"
#include "control/call.hpp"

namespace tessolv {

// Input that the solver does not accept, with the line of the error report that says why.
struct Refusal : Failure {
  std::array<char, 160> line{};

  [[gnu::format(printf, 3, 4)]] Refusal(int code, const char* format, ...);
};

// What an analysis fixed, and later calls must agree with. All 0 when there is none.
struct Problem {
  int max_fac_store = 0;
  MatrixType type{};
  Index n = 0;
  Index last_start = 0;  // ia(n + 1)

  static Problem of(const Call& call) {
    return {call.max_fac_store, call.matrix.type, call.matrix.n(), call.matrix.pattern.ia[call.matrix.n()]};
  }
};

// Which of the caller's arrays a phase reads, beside ia, and b and x when it solves.
struct ArraysRead {
  bool ja = false, a = false, perm = false;
};

// The name of the first array that the call reads and that is null, or null. The call has passed check_arguments, or
// has an n >= 0.
const char* missing_array(const Call& call, ArraysRead read);

// Each throws a Refusal at the first test that fails.

// Refuses a null array that the call reads.
void check_arrays(const Call& call, ArraysRead read);
// The same for a call that analyses, before it releases the old analysis, so that such a refusal leaves the handle as
// it was. Other faults of the arguments are left to check_input_fc_, which refuses them in their order.
void check_arrays_before_analysis(const Call& call);

// The scalar arguments, against each other and against the stored problem. Constant time.
void check_arguments(const Call& call, const Problem& stored);
// The promises of InputMatrix. Linear time.
void check_pattern(const InputMatrix& matrix);
// All that the call's phase needs: the arguments and, for an analysis, the pattern and the caller's order.
void check_input_fc_(const Call& call, const Problem& stored);

}  // namespace tessolv
