// One call of the solver, as typed arguments.
#pragma once

#include <cstring>

#include "control/handle.hpp"
#include "control/iparam.hpp"
#include "sparse/input_matrix.hpp"

namespace tessolv {

// The caller's `ido`: 10 · first stage + last stage, or a release.
struct Phase {
  static constexpr int release_factor = 0, release_all = -1;

  int ido = 0;

  int first() const { return ido / 10; }
  int last() const { return ido % 10; }
  // One of 11, 12, 13, 22, 23 and 33.
  bool runs_stages() const { return 1 <= first() && first() <= last() && last() <= 3; }
  bool analyses() const { return runs_stages() && first() == 1; }
  bool factorizes() const { return runs_stages() && first() <= 2 && last() >= 2; }
  bool solves() const { return runs_stages() && last() == 3; }
};

// A release needs only the handle, the phase and iparam and, for one factor, the message level and its number.
struct Call {
  Handle handle;
  Phase phase;
  Iparam iparam;
  int message_level = 0;
  int max_fac_store = 1, matrix_number = 1;
  InputMatrix matrix;
  Index* perm = nullptr;  // counted from 1
  Index nb = 0;
  void* b = nullptr;
  void* x = nullptr;

  // A phase that also factorizes has something to do without any.
  bool lacks_right_hand_sides() const { return phase.solves() && nb < (phase.factorizes() ? 0 : 1); }

  // b := x, if iparam asks for the solution there.
  void copy_solution_to_b() const {
    const std::size_t value_size = has_complex_values(matrix.type) ? sizeof(Complex) : sizeof(double);
    if (iparam[Param::solution_in_b] == 1 && nb > 0) std::memmove(b, x, value_size * matrix.n() * nb);
  }
};

}  // namespace tessolv
