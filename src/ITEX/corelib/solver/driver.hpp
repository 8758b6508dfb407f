// The steps of the iterative path, for tessolv_ and for IterativeItexScalar. They keep nothing between calls.
#pragma once

#include <optional>

#include "ITEX/corelib/precon/precon.hpp"
#include "ITEX/corelib/solver/krylov.hpp"
#include "tessolv/itex/driver.h"

namespace tessolv::itex {

// What MILDLT has found out.
struct FactorFigures {
  int perturbed, positive, negative, entries;
};

// What one solve hands back: b if it has received the best iterate, else x.
struct Answer {
  Outcome outcome;      // with the true residual of the best iterate
  double rel_residual;  // ‖b − A·x‖₂/‖b‖₂ of the answer, or ‖b − A·x‖₂ for b = 0
  bool not_finite;      // though b is
};

// One call, on a symmetric matrix that has been checked and that is only read. While it lives, this thread logs as
// pars.verbosity asks.
class IterativeRun {
 public:
  IterativeRun(const itexPars_t& pars, smat& A);

  // Whether pars names a preconditioner and a method that can take the matrix.
  bool can_precondition() const;
  bool can_solve() const;
  // The class of the preconditioner that pars asks for; null for none, or for a kind that cannot be built.
  const precon_t* preconditioner_class() const;
  // Whether the method can run with M: QMR needs its transposed solve.
  bool can_solve_with(const precon_t* M) const;

  // Null if pars asks for none. Throws a Failure if the set-up does not succeed. The result does not refer to A.
  PreconPtr build_preconditioner(int expected_negative);
  const std::optional<FactorFigures>& figures() const { return figures_; }

  // Iterates from x, which receives the last iterate; on request, b then receives the best.
  Answer solve(precon_t* M, vec b, vec x, bool best_into_b);

  void report(itexInfo_t& info) const;

 private:
  PreconPtr create_preconditioner() const;
  void take_figures(const precon_t& M, int expected_negative);
  // Of x, with r as scratch.
  double relative_residual(const vec& x, const vec& b, vec& r) const;

  const itexPars_t& pars_;
  smat& A_;
  const ScopedLogLevel level_;
  double precon_bytes_ = 0, method_bytes_ = 0;
  std::optional<FactorFigures> figures_;
  std::optional<int> permuted_factor_entries_;  // of ILDLT_PM
  std::optional<Outcome> last_solve_;           // with the true residual of its best iterate
};

}  // namespace tessolv::itex
