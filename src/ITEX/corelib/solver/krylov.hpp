// The Krylov methods as the library's own callers use them. Unlike the C entries, these say whether they converged, and
// let std::bad_alloc and a preconditioner's Failure through.
//
//   pcg({A, x, b, M}, {.maxiter = 300, .epsilon = 1e-6});
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/solver.h"

namespace tessolv::itex {

struct LinearSystem {
  const smat& A;
  vec& x;  // the first iterate, then the last
  const vec& b;
  precon_t* M = nullptr;
  vec* x_best = nullptr;
};

// The defaults are those of a new solver object.
struct Controls {
  int maxiter = 100;
  double epsilon = 1e-8;
  int max_no_improve = maxiter;
  int criterion = ITEX_SC_RELATIVE_RESIDUAL;
  int restart = 50;

  Controls with_positive_restart() const { return {maxiter, epsilon, max_no_improve, criterion, std::max(restart, 1)}; }
};

struct Outcome {
  bool converged = false;  // the stopping test was met, or the residual is exactly 0
  int iterations = 0;      // by the method's own convention
  double rel_residual = 0;
  int status = 0;  // of symmetric QMR
};

Outcome pcg(const LinearSystem& system, const Controls& controls);
Outcome bicgstab(const LinearSystem& system, const Controls& controls);
Outcome qmr(const LinearSystem& system, const Controls& controls);
Outcome sqmr(const LinearSystem& system, const Controls& controls);
Outcome gmres(const LinearSystem& system, const Controls& controls);
Outcome gmres_dr(const LinearSystem& system, const Controls& controls);

// GMRES for a caller that solves again and again, such as a smoother: the vectors of one solve serve the next.
class Gmres {
 public:
  Gmres();
  Gmres(Gmres&&) noexcept;
  Gmres& operator=(Gmres&&) noexcept;
  ~Gmres();

  // After this, not even the first solve of order n allocates, unless it makes more steps between restarts.
  void reserve(Index n, Index steps);
  Outcome solve(const LinearSystem& system, const Controls& controls);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

// What a C entry does with its outcome: stores it in the solver object, if there is one, and returns the count.
inline int reported(const Outcome& outcome, solver* report) {
  if (report) {
    report->rel_residual = outcome.rel_residual;
    report->iterations = outcome.iterations;
  }
  return outcome.iterations;
}

}  // namespace tessolv::itex
