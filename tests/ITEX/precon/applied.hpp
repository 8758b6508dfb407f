// Setting up and applying a preconditioner in a test.
#pragma once

#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/support.hpp"

namespace tessolv::test {

// Without the log and the listings, which few tests are about.
inline int set_up_quietly(precon_t& M, smat& A) {
  const itex::ScopedLogLevel quiet(itex::silent_level);
  int result = 0;
  output_of([&] { result = precon_setup(&M, &A); });
  return result;
}

inline Values applied(precon_t& M, const Values& b, bool complex = false) {
  return to_values(*itex::VecPtr(precon_solve(nullptr, &M, to_vec(b, complex).get())));
}

// ‖M⁻¹·A·v − v‖∞
inline double defect(precon_t& M, const smat& A, const Values& v) {
  return distance(applied(M, times(to_dense(A), v), A.is_complex), v);
}

}  // namespace tessolv::test
